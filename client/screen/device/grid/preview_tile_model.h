#pragma once

#include "database/device.h"
#include "provider/cloud_phone_state.h"
#include "provider/stream_entry.h"

#include <QColor>
#include <QString>

#include <optional>

// What a tile's picture area shows, the first that applies.
enum class TileContent { maintenance, switching, streaming, texture, spinner, refresh };

// Everything a tile depends on besides its frame.
struct PreviewTileInput {
    Device device;
    std::optional<StreamEntry> entry{};    // the phone's stream entry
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
std::optional<qint64> textureOf(const std::optional<StreamEntry>& entry);
// The expiry strip shows below 7 days for own phones, below 3 for phones granted to this account,
// only from zoom 0.6 and when the setting asks for it.
bool expiryDue(qint64 days, std::optional<qint64> authType, double zoom, bool showExpiry);
}  // namespace preview_tile
