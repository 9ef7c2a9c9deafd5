#pragma once

#include "database/device.h"
#include "provider/stream_entry.h"

#include <QVariantMap>

// The records the host gets for a phone's preview and control window.
namespace host_records {

// Preview settings as they stand when a load starts.
struct PreviewSettings {
    qint64 videoLevel = 0;
    qint64 previewVideoQuality = 0;
    bool isLandscape = false;

    static PreviewSettings read();
};

// The entry with the eight keys every record for the host carries.
QVariantMap withPhoneKeys(const StreamEntry& stored, const Device& device, const PreviewSettings& preview);
// The record AddToPreviewSection gets for a phone.
QVariantMap previewRecord(const StreamEntry& entry, const Device& device, const PreviewSettings& preview);

}  // namespace host_records
