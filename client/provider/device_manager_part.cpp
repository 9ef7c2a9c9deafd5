/*
 * Gives each part of DeviceManagerNotifier its reach into the holder: the reset count, the device
 * page's last published state, the switching tracker and the sibling parts. Every accessor reads
 * through owner_ when it is called, so a part always sees the holder's current values.
 */
#include "provider/device_manager_part.h"

#include "provider/device_data_state.h"
#include "provider/device_tokens.h"
#include "provider/preview_recovery.h"
#include "provider/preview_scheduling.h"

// A load that began in generation g on line L may still publish only if no reset has raised the
// count since and the page still shows L. For example, a load from generation 3 is dropped once a
// reset makes the count 4, or once the page switches line.
bool DeviceManagerPart::_isCurrentLoad(quint64 generation, SupplierLine line) const {
    return _loadGeneration() == generation && _activeLine() == line;
}

SupplierLine DeviceManagerPart::_activeLine() const {
    return owner_.page_.state().supplierCode;
}

QList<Device> DeviceManagerPart::_previewSelection() const {
    return owner_.page_.state().selectedDevices;
}

QCoro::Task<QList<Device>> DeviceManagerPart::_orderedDevices(QSet<QString> ids, std::optional<int> count) {
    return owner_.page_.state().getOrderedDevices({.deviceIds = std::move(ids), .count = count});
}

QCoro::Task<> DeviceManagerPart::_waitForPreviewClear() {
    return owner_.page_.waitForPreviewClear();
}

QCoro::Task<QStringList> DeviceManagerPart::getOrderedDeviceIds(QSet<QString> ids, bool cloud) {
    return owner_.getOrderedDeviceIds(std::move(ids), cloud);
}

bool DeviceManagerPart::_isUnderMaintenance(const QString& id) const {
    return owner_.switching_.isUnderMaintenance(id);
}

bool DeviceManagerPart::_isSwitching(const QString& code) const {
    return owner_.switching_.isSwitching(code);
}

// These dereference the holder's unique_ptr members, so they may be used only while the holder's
// parts exist.
DeviceTokens& DeviceManagerPart::tokens() const {
    return *owner_.tokens_;
}

PreviewScheduling& DeviceManagerPart::scheduling() const {
    return *owner_.scheduling_;
}

PreviewRecovery& DeviceManagerPart::recovery() const {
    return *owner_.recovery_;
}
