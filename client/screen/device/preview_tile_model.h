#pragma once

#include "database/device.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <optional>

// The preview connection of one phone as the host reports it in the phone's stream entry.
enum class CloudPhoneState : int {
    expired = -5,
    failed = -4,
    busying = -3,
    closed = -2,
    paused = -1,
    idle = 0,
    starting = 1,
    success = 2,
    streaming = 3,
};

namespace cloud_phone_state {
// The state with that code; idle for no code or an unknown one.
CloudPhoneState fromCode(std::optional<int> code);
// The state of a stream entry's "state"; idle without an entry.
CloudPhoneState ofEntry(const std::optional<QVariantMap>& entry);
QString label(CloudPhoneState state);
QColor color(CloudPhoneState state);
}  // namespace cloud_phone_state

// What a tile's picture area shows, the first that applies.
enum class TileContent { maintenance, switching, streaming, texture, spinner, refresh };

// Everything a tile depends on besides its frame.
struct PreviewTileInput {
    Device device;
    std::optional<QVariantMap> entry{};    // the phone's stream entry
    bool windowOpen = false;               // its control window is shown
    bool selected = false;                 // in the control selection
    bool switching = false;                // being replaced
    std::optional<QString> maintenance{};  // under maintenance: the end time text ("" when unknown)
    double zoom = 1.0;
    bool showExpiry = false;
};

// What one tile shows, worked out from its input alone.
struct PreviewTileModel {
    CloudPhoneState state = CloudPhoneState::idle;
    TileContent content = TileContent::spinner;
    std::optional<qint64> texture;
    bool kicked = false;
    bool selected = false;
    QString chipText;
    QColor chipColor;
    // Below 0.6 the chip and the badge are dots and the expiry strip is never shown.
    bool dots = false;
    // Below 0.5 the maintenance and replacement pictures take their small form.
    bool minimalPictures = false;
    QString maintenanceText;
    QString attributeLabel;  // trimmed; empty: no badge
    QColor attributeColor;
    QString attributeIcon;
    // Whole days left (toward zero), none when `now` or `endTime` is missing or unreadable.
    std::optional<qint64> remainingDays;
    // "--" when the remaining time cannot be worked out.
    QString remainingText;
    bool expiryStrip = false;
    QString name;  // "unknown" for a phone without one

    bool showsSpinner() const { return content == TileContent::spinner || content == TileContent::switching; }
    bool operator==(const PreviewTileModel&) const = default;

    static PreviewTileModel of(const PreviewTileInput& input);
};

namespace preview_tile {
// The texture id of a stream entry: numbers truncated, texts parsed; none otherwise.
std::optional<qint64> textureOf(const std::optional<QVariantMap>& entry);
// The expiry strip shows below 7 days for own phones, below 3 for phones granted to this account,
// only from zoom 0.6 and when the setting asks for it.
bool expiryDue(qint64 days, std::optional<qint64> authType, double zoom, bool showExpiry);
}  // namespace preview_tile
