#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "provider/supplier_line.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct SupplierItem {
    SupplierLine code;
    QString name;
    qint64 count = 0;
    bool operator==(const SupplierItem&) const = default;
};

// The five provider lines in display order.
const QList<SupplierItem>& supplierList();

struct DeviceDataState {
    QList<SupplierItem> supplierCodes = {SupplierItem{SupplierLine::baiduyun, QStringLiteral("线路一"), 0}};
    std::optional<SupplierLine> supplierCode = SupplierLine::baiduyun;
    bool operator==(const DeviceDataState&) const = default;
};

// The phone and group lists of the session and the active provider line.
class DeviceDataNotifier : public Notifier<DeviceDataState> {
  public:
    explicit DeviceDataNotifier(StateContainer& container) : Notifier(container) {}

    void setLines(QList<SupplierItem> lines, std::optional<SupplierLine> active);
    QCoro::Task<> filterDevices(std::optional<SupplierLine> supplierCode,
                                std::optional<QString> keyword = std::nullopt);

    // Switching the line drives the native host and the preview state; the device state plugs it in.
    // Until then a line cannot be chosen: the attempt is logged and the line stays as it is.
    using LineSwitch = QCoro::Task<>(DeviceDataNotifier&, SupplierLine line);
    PlugPoint<LineSwitch>& lineSwitcher() { return lineSwitcher_; }

  private:
    PlugPoint<LineSwitch> lineSwitcher_{QStringLiteral("The line switch")};
};
