#pragma once

#include "commons/network/model/cloud_responses.h"
#include "screen/commons/devices_tree_common.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QWidget>

class DeviceCloudNotifier;
struct DeviceCloudState;
class QLabel;

// What the cloud-disk page and the cloud-file picker share.
namespace cloud_disk_view {

// Used and total storage (KiB) in GB with two decimals, joined by `separator`: "1.50GB/ 10.00GB".
QString storageText(double useDisk, double totalDisk, const QString& separator);
// The select-all box over every file of the disk, whatever the filter shows.
PickBox selectAllBoxOf(const DeviceCloudState& state);
// An empty box selects every file not selected yet; a mixed or ticked one clears the selection.
void tapSelectAll(DeviceCloudNotifier& holder);
// The text of a file as the lists show it: plain, never rich text.
QString plain(const std::optional<QString>& text);

}  // namespace cloud_disk_view

// The pictures of disk files, each address loaded once through the picture cache; files without one, or
// whose picture cannot be loaded, show the robot icon.
class CloudFilePictures : public QObject {
    Q_OBJECT
  public:
    explicit CloudFilePictures(QObject* parent = nullptr) : QObject(parent) {}
    // The picture at `side` × `side`; starts the load the first time an address is asked for.
    QPixmap picture(const UserFileData& file, int side, qreal ratio);
    static QPixmap robot(int side, qreal ratio);

  Q_SIGNALS:
    void loaded(const QString& address);

  private:
    QHash<QString, QImage> images_;
    QSet<QString> asked_;
};

// Used and total storage with a bar under it.
class CloudStorageBox : public QWidget {
    Q_OBJECT
  public:
    CloudStorageBox(const QString& title, const QString& separator, const QString& picture,
                    DeviceCloudNotifier& holder, QWidget* parent = nullptr);
    QString shownText() const;
    // From 0 to 1.
    double fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void _refresh();

    DeviceCloudNotifier& holder_;
    QString separator_;
    QLabel* figures_ = nullptr;
    QWidget* bar_ = nullptr;
    double fill_ = 0;
};
