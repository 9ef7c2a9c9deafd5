#include "provider/device_data_notifier.h"

#include <QPointer>

const QList<SupplierItem>& supplierList() {
    static const QList<SupplierItem> lines = {
        {SupplierLine::baiduyun, QStringLiteral("线路一"), 0},
        {SupplierLine::huaweiyun, QStringLiteral("线路二"), 0},
        {SupplierLine::zijieyun, QStringLiteral("线路三"), 0},
        {SupplierLine::aliyun, QStringLiteral("线路四"), 0},
        {SupplierLine::zebyun, QStringLiteral("线路五"), 0},
    };
    return lines;
}

void DeviceDataNotifier::setLines(QList<SupplierItem> lines, std::optional<SupplierLine> active) {
    DeviceDataState next = state();
    next.supplierCodes = std::move(lines);
    next.supplierCode = std::move(active);
    setState(std::move(next));
}

QCoro::Task<> DeviceDataNotifier::filterDevices(std::optional<SupplierLine> supplierCode,
                                                std::optional<QString>) {
    if (!supplierCode || supplierCode == state().supplierCode) co_return;
    if (!lineSwitcher_.isPlugged()) {
        lineSwitcher_(*this, *supplierCode);    // logs that nothing was done
        setState(state(), /*republish=*/true);  // a selector showing the choice goes back
        co_return;
    }
    QPointer<DeviceDataNotifier> self(this);
    co_await lineSwitcher_(*this, *supplierCode);
    if (!self) co_return;
    DeviceDataState next = state();
    next.supplierCode = supplierCode;
    setState(std::move(next));
}
