#include "provider/device_data_notifier.h"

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

std::function<QCoro::Task<>(DeviceDataNotifier&, SupplierLine)>& DeviceDataNotifier::lineSwitcher() {
    static std::function<QCoro::Task<>(DeviceDataNotifier&, SupplierLine)> switcher;
    return switcher;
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
    if (lineSwitcher()) co_await lineSwitcher()(*this, *supplierCode);
    DeviceDataState next = state();
    next.supplierCode = supplierCode;
    setState(std::move(next));
}
