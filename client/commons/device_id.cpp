/*
 * Derives a stable UUID-formatted id for this computer from the JSON sections reported by the
 * device-information library. Up to four hardware ids are normalized and joined after a fixed
 * prefix, and the text is hashed with SHA-256. Bits are then set for the name-based UUID layout.
 * Missing sections or ids are skipped, and nothing at all yields an empty result.
 */
#include "commons/device_id.h"

#include "commons/json/json_kind.h"

#include <QCryptographicHash>
#include <QStringList>

namespace device_id {

namespace {

// Gives null for a null or non-object section, so the lookups below chain through missing
// sections.
const nlohmann::ordered_json* member(const nlohmann::ordered_json* section, const char* key) {
    if (!section || !section->is_object()) return nullptr;
    const auto it = section->find(key);
    return it == section->end() ? nullptr : &*it;
}

}  // namespace

QString _normalized(const nlohmann::ordered_json* value) {
    // The library reports an unknown id as JSON null; as text it would read "null" on every such machine.
    if (!value || value->is_null()) return {};
    // Trimming and lowercasing make ids that differ only in spacing or case give the same device
    // id.
    return json_kind::textOf(*value).trimmed().toLower();
}

QString buildPcDeviceId(const std::optional<nlohmann::ordered_json>& map) {
    const nlohmann::ordered_json* root = map ? &*map : nullptr;
    const auto* os = member(root, "os");
    const auto* baseboard = member(root, "baseboard");
    const auto* cpu = member(root, "cpu");

    QStringList parts;
    // The order is fixed, and an id that is missing or normalizes to empty is left out, so the
    // other ids alone determine the result.
    for (const auto* value : {member(os, "UUID"), member(os, "MachineGuid"),
                              member(baseboard, "SerialNumber"), member(cpu, "ProcessorId")}) {
        const QString part = _normalized(value);
        if (!part.isEmpty()) parts << part;
    }
    if (parts.isEmpty()) return {};

    const QString input = QLatin1String(kNamespacePrefix) + QLatin1Char('|') + parts.join(QLatin1Char('|'));
    // The first 16 bytes of the digest become the 128 UUID bits.
    QByteArray digest = QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).left(16);
    // Sets the version nibble to 5; for example, 0xAB becomes 0x5B.
    digest[6] = char((uchar(digest[6]) & 0x0F) | 0x50);
    // Sets the top two bits to 10, the standard UUID variant; for example, 0xFF becomes 0xBF.
    digest[8] = char((uchar(digest[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(digest.toHex());
    // The 32 hex digits are grouped 8-4-4-4-12.
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

}  // namespace device_id
