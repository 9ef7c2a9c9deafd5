#pragma once

#include "commons/network/model/cloud_responses.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class CloudFilePictures;
class CloudStorageBox;
class DeviceCloudNotifier;
class LumoTextButton;
class PickBoxButton;
class QLabel;
class StateContainer;

// One entry of the file-type bar; its index in appTypeInfoList is the file type it shows (0 all).
struct CloudAppTypeInfo {
    QString name;
    int count = 0;
    QString icon;
    QString activeIcon;
    bool active = false;
};

// The four entries of the type bar, for the life of the process.
QList<CloudAppTypeInfo>& appTypeInfoList();
void setCloudLeftActive(int index);

// One button of the type bar: icon, name and count; the active one bold on a light ground.
class CloudLeftBar : public QWidget {
    Q_OBJECT
  public:
    CloudLeftBar(int index, QWidget* parent = nullptr);
    void setEntry(const CloudAppTypeInfo& entry);
    QString label() const;
    bool isActive() const { return entry_.active; }

  Q_SIGNALS:
    void tapped(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int index_;
    CloudAppTypeInfo entry_;
};

// The files the filter shows, with whether each is selected.
class CloudFileModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { FileRole = Qt::UserRole + 1, SelectedRole };
    explicit CloudFileModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setFiles(QList<UserFileData> files, QStringList selectedIds);
    const UserFileData& file(int row) const { return files_.at(row); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Repaints the tiles that show this picture.
    void pictureLoaded(const QString& address);

  private:
    QList<UserFileData> files_;
    QStringList selectedIds_;
};

// A tile (CloudFileItem): picture and select box, name, store, size and version, the push link.
class CloudFileItem : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int tileWidth = 140;
    static constexpr int tileHeight = 160;
    CloudFileItem(CloudFilePictures& pictures, QObject* parent);
    static QRect tileRect(const QRect& cell);
    static QRect boxRect(const QRect& cell);
    static QRect linkRect(const QRect& cell);
    static QString linkText(const UserFileData& file);
    // The line under the store name: size, and for an app its version.
    static QString detailText(const UserFileData& file);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    CloudFilePictures& pictures_;
};

// The grid: a press on a tile's box toggles its file, on its link pushes it.
class CloudFileList : public QListView {
    Q_OBJECT
  public:
    CloudFileList(StateContainer& container, QWidget* parent = nullptr);
    CloudFileModel* fileModel() const { return model_; }
    // Where a tile's parts lie, in viewport coordinates.
    QRect tileBox(int row) const;
    QRect tileLink(int row) const;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void _refresh();

    StateContainer& container_;
    DeviceCloudNotifier& holder_;
    CloudFilePictures* pictures_ = nullptr;
    CloudFileModel* model_ = nullptr;
};

// The toolbar: select all, refresh, delete, push to phones, uninstall.
class CloudFileOperate : public QWidget {
    Q_OBJECT
  public:
    CloudFileOperate(StateContainer& container, QWidget* parent = nullptr);
    PickBoxButton* selectAllBox() const { return selectAll_; }
    LumoTextButton* refreshButton() const { return refresh_; }
    LumoTextButton* deleteButton() const { return delete_; }
    LumoTextButton* uninstallButton() const { return uninstall_; }

  private:
    bool _signedIn() const;
    void _openChooser(int mode);

    StateContainer& container_;
    DeviceCloudNotifier& holder_;
    PickBoxButton* selectAll_ = nullptr;
    LumoTextButton* refresh_ = nullptr;
    LumoTextButton* delete_ = nullptr;
    LumoTextButton* push_ = nullptr;
    LumoTextButton* uninstall_ = nullptr;
};

// Page 1 of the home shell: the user's cloud disk.
class CloudScreen : public QWidget {
    Q_OBJECT
  public:
    explicit CloudScreen(StateContainer& container, QWidget* parent = nullptr);

    CloudStorageBox* storageBox() const { return storage_; }
    LumoTextButton* addFileButton() const { return addFile_; }
    const QList<CloudLeftBar*>& typeBars() const { return bars_; }
    CloudFileOperate* toolbar() const { return toolbar_; }
    CloudFileList* grid() const { return grid_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _refreshBars();

    StateContainer& container_;
    DeviceCloudNotifier& holder_;
    CloudStorageBox* storage_ = nullptr;
    LumoTextButton* addFile_ = nullptr;
    QLabel* progress_ = nullptr;
    QList<CloudLeftBar*> bars_;
    CloudFileOperate* toolbar_ = nullptr;
    CloudFileList* grid_ = nullptr;
};
