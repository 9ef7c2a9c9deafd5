/*
 * Builds the maps the host receives for a phone's preview. The stored stream entry's map is
 * extended with the phone's identity, its codes and the preview settings read at load start. The
 * preview record then adds the alias supplier code and whether the phone is operable.
 */
#include "provider/host_records.h"

#include "commons/settings.h"
#include "provider/device_rights.h"

namespace host_records {

namespace {

// An absent text reaches the host as a null QVariant, not as an empty string.
QVariant textOrNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

}  // namespace

PreviewSettings PreviewSettings::read() {
    return {settings::get(settings::videoLevel), settings::get(settings::previewVideoQuality),
            settings::get(settings::landscapeMode)};
}

QVariantMap withPhoneKeys(const StreamEntry& stored, const Device& device, const PreviewSettings& preview) {
    // The inserts below overwrite any keys of the same name that the stored entry already holds.
    QVariantMap entry = stored.toMap();
    // Unlike the other text keys, a missing id is sent as an empty string rather than null.
    entry.insert(QStringLiteral("id"), device.id.value_or(QString()));
    entry.insert(QStringLiteral("name"), textOrNull(device.name));
    entry.insert(QStringLiteral("padCode"), textOrNull(device.cloudId));
    entry.insert(QStringLiteral("videoLevel"), preview.videoLevel);
    entry.insert(QStringLiteral("previewVideoQuality"), preview.previewVideoQuality);
    entry.insert(QStringLiteral("isLandscape"), preview.isLandscape);
    entry.insert(QStringLiteral("supplierCode"), textOrNull(device.supplierCode));
    entry.insert(QStringLiteral("deviceCode"), textOrNull(device.code));
    return entry;
}

QVariantMap previewRecord(const StreamEntry& entry, const Device& device, const PreviewSettings& preview) {
    QVariantMap record = withPhoneKeys(entry, device, preview);
    record.insert(QStringLiteral("subSupplierCode"), device.aliasSupplierCode.value_or(QString()));
    // Computed from the device at record time, so it reflects the device's rights as they are now.
    record.insert(QStringLiteral("controllable"), isOperable(device));
    return record;
}

}  // namespace host_records
