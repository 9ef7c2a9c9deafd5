#pragma once

#include "provider/device_manager_part.h"

// The device page's commands on the selected phones: shaking, screenshots, synchronous operation, and
// the windows the host asks for.
class DevicePageCommands : public DeviceManagerPart {
  public:
    using DeviceManagerPart::DeviceManagerPart;

    QCoro::Task<> setPhoneSwipe(QString deviceId, double code);
    QCoro::Task<> setAllPhoneSwipe(int code);
    void batchScreenSave();
    QCoro::Task<> setSyncOperation(bool value);
    void hintOperateFormOver();
    void showUploadWindow(const QString& deviceId);
    void showRestartWindow(const QString& deviceId);

  private:
    QCoro::Task<> _swipe(QStringList cloudIds, qint64 label, const QString& loadingText,
                         std::optional<int> failureToastMs);
};
