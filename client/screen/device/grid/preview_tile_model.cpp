/*
 * Turns one phone's tile input into the values its preview tile paints. The state comes from the
 * stream entry unless the control window is open. The chip text and colour prefer kicked, then
 * maintenance, then the state. The picture area takes the first content that applies, and
 * remaining time, expiry and name fall back to placeholders when the device lacks data.
 */
#include "screen/device/grid/preview_tile_model.h"

#include "commons/methods.h"
#include "provider/device_item_status.h"
#include "provider/phone_status_palette.h"

#include <array>
#include <cmath>
#include <exception>

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

}  // namespace

namespace preview_tile {

std::optional<qint64> textureOf(const std::optional<StreamEntry>& entry) {
    if (!entry) return std::nullopt;
    const QVariant& value = entry->textureId;
    if (!value.isValid() || value.isNull()) return std::nullopt;
    // Numeric variants are read by type first. Anything else is trimmed and parsed as text, so "
    // 42 " gives 42 and unparsable text gives none.
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            // Out of qint64's range the conversion is undefined; no texture has such an id.
            if (!std::isfinite(number) || std::abs(number) >= 9.0e18) return std::nullopt;
            // Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3. A negative id is later
            // treated as no texture.
            return qint64(std::trunc(number));
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        default:
            break;
    }
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional(parsed) : std::nullopt;
}

bool expiryDue(qint64 days, std::optional<qint64> authType, double zoom, bool showExpiry) {
    if (!showExpiry || zoom < 0.6) return false;
    // With 4 days left this is false for authType 2 and true for any other or missing authType;
    // with 2 days left it is true for all.
    return authType == 2 ? days < 3 : days < 7;
}

}  // namespace preview_tile

PreviewTileModel PreviewTileModel::of(const PreviewTileInput& input) {
    PreviewTileModel model;
    const Device& device = input.device;
    // An open control window overrides whatever the stream entry reports.
    model.state = input.windowOpen ? CloudPhoneState::streaming : cloud_phone_state::ofEntry(input.entry);
    model.texture = preview_tile::textureOf(input.entry);
    model.kicked = input.entry && input.entry->kicked;
    model.selected = input.selected;
    model.dots = input.zoom < 0.6;
    model.minimalPictures = input.zoom < 0.5;

    // A kicked entry wins over maintenance, and maintenance wins over the plain state label.
    if (model.kicked) {
        model.chipText = QStringLiteral("被踢");
        model.chipColor = phone_status_palette::stateWaiting;
    } else if (input.maintenance) {
        model.chipText = QStringLiteral("维护中");
        model.chipColor = phone_status_palette::maintenance;
    } else {
        model.chipText = cloud_phone_state::label(model.state);
        model.chipColor = cloud_phone_state::color(model.state);
    }

    const bool hasTexture = model.texture && *model.texture >= 0;
    // The order of this chain is the priority: maintenance hides even a live stream, and a success
    // or paused phone without a non-negative texture falls through to refresh.
    if (input.maintenance) {
        model.content = TileContent::maintenance;
        model.maintenanceText = *input.maintenance;
    } else if (input.switching) {
        model.content = TileContent::switching;
    } else if (model.state == CloudPhoneState::streaming) {
        model.content = TileContent::streaming;
    } else if ((model.state == CloudPhoneState::success || model.state == CloudPhoneState::paused) &&
               hasTexture) {
        model.content = TileContent::texture;
    } else if (model.state == CloudPhoneState::idle || model.state == CloudPhoneState::starting) {
        model.content = TileContent::spinner;
    } else {
        model.content = TileContent::refresh;
    }

    const DeviceItemCheckableAttribute attribute =
        device_item_status::getDeviceItemCheckableAttribute(device);
    model.attributeLabel = attribute.label.value_or(QString()).trimmed();
    model.attributeColor = attribute.color.value_or(QColor());
    model.attributeIcon = attribute.iconPath.value_or(QString());

    // The service always sends both times; a record without them must still paint.
    std::optional<methods::Duration> remaining;
    if (device.now && device.endTime) {
        // A throw from getDuration is handled like missing times: days stay none and the text
        // becomes "--".
        try {
            remaining = methods::getDuration(*device.now, *device.endTime);
        } catch (const std::exception&) {
            remaining.reset();
        }
    }
    if (remaining) {
        // Integer division truncates toward zero. 3 days 5 hours gives 3, and a phone one hour
        // past its end gives 0, so it still passes expiryDue.
        model.remainingDays = remaining->count() / kDayMs;
        model.remainingText = methods::formatDuration(*remaining);
        model.expiryStrip =
            preview_tile::expiryDue(*model.remainingDays, device.authType, input.zoom, input.showExpiry);
    } else {
        model.remainingText = QStringLiteral("--");
    }

    const QString name = device.name.value_or(QString());
    model.name = name.isEmpty() ? QStringLiteral("unknown") : name;
    return model;
}
