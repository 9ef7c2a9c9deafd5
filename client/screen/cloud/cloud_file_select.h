#pragma once

#include "commons/network/model/cloud_responses.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QWidget>

class CloudFilePictures;
class CloudStorageBox;
class DeviceCloudNotifier;
class LumoTextButton;
class PickBoxButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

// One row of the picker: select box, picture, name, size, and the two actions.
class FileItem : public QWidget {
    Q_OBJECT
  public:
    FileItem(StateContainer& container, UserFileData file, QString phoneId, CloudFilePictures& pictures,
             QWidget* parent = nullptr);
    const UserFileData& file() const { return file_; }
    PickBoxButton* selectBox() const { return box_; }
    LumoTextButton* firstButton() const { return first_; }
    LumoTextButton* secondButton() const { return second_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* sizeLabel() const { return size_; }
    void setSelected(bool selected);
    // The name an app is listed under: its name up to the first ".".
    static QString shownName(const UserFileData& file);

  private:
    QWidget* _buildFileTypeName();
    void _showPicture();

    StateContainer& container_;
    UserFileData file_;
    QString phoneId_;
    CloudFilePictures& pictures_;
    PickBoxButton* box_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* size_ = nullptr;
    LumoTextButton* first_ = nullptr;
    LumoTextButton* second_ = nullptr;
};

// The picker's tabbed file list.
class CloudFileScreen : public QWidget {
    Q_OBJECT
  public:
    CloudFileScreen(StateContainer& container, QString phoneId, QWidget* parent = nullptr);
    PickBoxButton* selectAllBox() const { return selectAll_; }
    const QList<QPushButton*>& tabs() const { return tabs_; }
    QList<FileItem*> items() const;

  private:
    void _refresh();

    StateContainer& container_;
    DeviceCloudNotifier& holder_;
    QString phoneId_;
    CloudFilePictures* pictures_ = nullptr;
    PickBoxButton* selectAll_ = nullptr;
    QList<QPushButton*> tabs_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<UserFileData> shown_;
};

// The cloud disk over the device page: upload, delete, progress, and push or uninstall to the phone it was
// opened for, or else to the device page's control selection.
class CloudFileSelect : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("cloudFileSelect");

    CloudFileSelect(StateContainer& container, QString phoneId, QWidget* parent = nullptr);
    // Not awaited; only its close icon closes it.
    static void open(StateContainer& container, QString phoneId);

    QString phoneId() const { return phoneId_; }
    CloudStorageBox* storageBox() const { return storage_; }
    LumoTextButton* addTile() const { return add_; }
    LumoTextButton* deleteTile() const { return delete_; }
    LumoTextButton* batchPushTile() const { return batchPush_; }
    LumoTextButton* batchUninstallTile() const { return batchUninstall_; }
    CloudFileScreen* fileScreen() const { return files_; }

  private:
    void _refreshTiles();

    StateContainer& container_;
    DeviceCloudNotifier& holder_;
    QString phoneId_;
    CloudStorageBox* storage_ = nullptr;
    LumoTextButton* add_ = nullptr;
    LumoTextButton* delete_ = nullptr;
    LumoTextButton* progress_ = nullptr;
    LumoTextButton* batchPush_ = nullptr;
    LumoTextButton* batchUninstall_ = nullptr;
    CloudFileScreen* files_ = nullptr;
};
