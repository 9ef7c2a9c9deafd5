#pragma once

#include "commons/network/model/payment_records.h"
#include "commons/state/notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <compare>

// A pay type the client offers by itself when the service lists none. Values compare by their code.
struct PayType {
    int code = 0;
    QString name;
    QString icon;  // a picture of the resources

    static const PayType aliPay;
    static const PayType wxPay;
    // The built-in pay types in the order they are offered.
    static QList<PayType> builtIns();

    std::strong_ordering operator<=>(const PayType& other) const { return code <=> other.code; }
    bool operator==(const PayType& other) const { return code == other.code; }
    QString toString() const;
};

struct DevicePayTypeState {
    QList<PayTypeData> payTypes;  // in the service's order; empty until fetched or when it offers none
    bool operator==(const DevicePayTypeState&) const = default;
};

// The pay types the service offers to this client; kept until the client ends.
class DevicePayTypeNotifier : public Notifier<DevicePayTypeState> {
  public:
    explicit DevicePayTypeNotifier(StateContainer& container) : Notifier(container) {}

    // Fetches the pay types without a loading overlay. A failure is told by a toast and keeps the list
    // as it was.
    QCoro::Task<> getPayTypeInfo();
};
