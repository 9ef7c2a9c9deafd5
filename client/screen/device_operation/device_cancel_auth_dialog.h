#pragma once

#include "database/device.h"
#include "screen/commons/operation_dialog.h"

#include <QStringList>

// Ends the grant of an own phone given to another account. Closes with true once the service ended
// it and the phone lists were reloaded, so the grant's label is gone before the opener says so.
class DeviceCancelAuthDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("DeviceCancelAuthDialog");

    DeviceCancelAuthDialog(StateContainer& container, QStringList ids, QWidget* parent = nullptr);
    QCoro::Task<> _confirm();

  private:
    QStringList ids_;
};

namespace device_cancel_auth {

inline const QString noIdToast = QStringLiteral("未找到云机ID，无法取消授权");
inline const QString cancelledToast = QStringLiteral("取消授权成功");

// Asks for the confirmation and reports the outcome; a phone without an id opens nothing.
QCoro::Task<> showDeviceCancelAuthDialog(StateContainer& container, Device device);

}  // namespace device_cancel_auth
