#pragma once

#include "commons/network/model/cloud_responses.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "database/device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

struct DeviceCloudState {
    QList<Device> selectedDevices;
    QList<UserFileData> userCloudFiles;  // in the service's order
    int activeFileTypeIdx = 0;           // 0 all, else the fileType shown
    QList<UserFileData> selectedFiles;   // in selection order, one per id
    double useDisk = 0;
    double totalDisk = 0;

    QList<UserFileData> filteredCloudFiles() const;
    QStringList selectedFileIds() const;
    QStringList selectedDeviceCloudIds() const;

    bool operator==(const DeviceCloudState&) const = default;
};

// The cloud disk's files, filter, selection and storage totals, for the cloud-disk page and the file picker.
class DeviceCloudNotifier : public Notifier<DeviceCloudState> {
    Q_OBJECT
  public:
    explicit DeviceCloudNotifier(StateContainer& container);

    // Loads the list under the loading overlay and returns at once; a failure keeps the old list.
    void getUserCloudFiles();
    // Silent: a failed load keeps the old totals.
    QCoro::Task<> updateCloudDisk();
    void updateCloudFiles(QList<UserFileData> files);
    void clearSelected();
    void clearSelectedDevice();
    void selectFiles(const QList<UserFileData>& files, bool selected);
    void setFileTypeFilter(int index);
    void deleteSelectedSomeFile(const QStringList& ids);

    // Asks every shown cloud-disk view to load the list again (after an upload was saved).
    void requestReload() { Q_EMIT reloadRequested(); }

  Q_SIGNALS:
    void reloadRequested();

  private:
    QCoro::Task<> _loadUserCloudFiles();

    Registration pageSwitch_;
    Registration userCleanUp_;
};
