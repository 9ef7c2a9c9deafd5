#pragma once

#include "commons/state/plug_point.h"
#include "database/device.h"
#include "provider/supplier_line.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class LumoTextButton;
class QAbstractButton;
class StateContainer;

// The daily card about own phones and granted phones that expire soon. With own phones expiring its
// button leads to the renewal page with those phones ticked where they can be.
class DeviceExpireConfirmationDialog : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceExpireConfirmationDialog");
    static constexpr int cardWidth = 380;

    explicit DeviceExpireConfirmationDialog(StateContainer& container, QWidget* parent = nullptr);

    // 410 with both kinds, 244 with own phones only, 330 with granted ones only.
    static int heightFor(qint64 expireNum, qint64 authedNum);
    LumoTextButton* button() const { return button_; }
    QAbstractButton* closeButton() const { return close_; }
    QSize sizeHint() const override;

    // Ticks the expiring phones of one line for renewal: the device page switches to the line; the
    // phones are ticked only when they are of one model, and their group opens when they share one.
    static QCoro::Task<> _judgePayRenewShow(StateContainer& container, QList<Device> devices,
                                            SupplierLine line);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static QCoro::Task<> goRenew(StateContainer& container);

    StateContainer& container_;
    qint64 expireNum_;
    qint64 authedNum_;
    LumoTextButton* button_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

// Shown instead of a control window for a phone whose rental has ended.
class DeviceOverExpireConfirmationDialog : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceOverExpireConfirmationDialog");
    static constexpr QSize size{380, 200};

    DeviceOverExpireConfirmationDialog(StateContainer& container, Device device, QWidget* parent = nullptr);
    LumoTextButton* button() const { return button_; }

    static void open(StateContainer& container, const Device& device);

  private:
    LumoTextButton* button_ = nullptr;
};

namespace device_expire_confirmation_dialog {

// After a sign-in: the expiring-phones card, at most once a local day per user.
QCoro::Task<> dealDeviceExpireConfirmation(StateContainer& ref);
// The day key of now and the signed-in user: "2026-3-7-&&13800138000".
QString dayKey(StateContainer& ref);

}  // namespace device_expire_confirmation_dialog
