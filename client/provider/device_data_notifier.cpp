#include "provider/device_data_notifier.h"

#include <QPointer>

const QList<SupplierItem>& supplierList() {
    static const QList<SupplierItem> lines = {
        {QStringLiteral("baiduyun"), QStringLiteral("线路一"), 0},
        {QStringLiteral("huaweiyun"), QStringLiteral("线路二"), 0},
        {QStringLiteral("zijieyun"), QStringLiteral("线路三"), 0},
        {QStringLiteral("aliyun"), QStringLiteral("线路四"), 0},
        {QStringLiteral("zebyun"), QStringLiteral("线路五"), 0},
    };
    return lines;
}

void DeviceDataNotifier::setLines(QList<SupplierItem> lines, std::optional<QString> active) {
    DeviceDataState next = state();
    next.supplierCodes = std::move(lines);
    next.supplierCode = std::move(active);
    setState(std::move(next));
}

QCoro::Task<> DeviceDataNotifier::filterDevices(std::optional<QString> supplierCode, std::optional<QString>) {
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
