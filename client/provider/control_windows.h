#pragma once

#include "provider/device_manager_part.h"

#include <QHash>

// The phones' control windows: opening one, the host's reports of shown and closed ones, and closing
// those whose phone went under maintenance or is being replaced.
class ControlWindows : public DeviceManagerPart {
  public:
    using DeviceManagerPart::DeviceManagerPart;

    QCoro::Task<> popupDevices(Device device);
    void onControllerVisible(const QString& deviceId, std::optional<bool> shown, std::optional<int> status);
    QCoro::Task<> closeUnavailableControllers();
    void reset();

  private:
    QSet<QString> _closingControllerIds;
    QHash<QString, QString> _openControllerCodes;
    QHash<QString, QString> _openControllerCloudIds;
};
