/*
 * Converts stream entries to and from the maps the host and the services use. Two tables pair
 * member pointers with their map keys, so toMap and fromMap walk the same fields in the same way.
 * Text fields are optional strings, while value fields are QVariants kept as they were sent.
 * mergedWith goes through toMap, lays the changes over the result and reads it back with fromMap,
 * so only keys that fromMap knows have any effect.
 */
#include "provider/stream_entry.h"

#include <array>

namespace {

// The text fields and the keys the host knows them by.
constexpr std::array kTextKeys{
    std::pair{&StreamEntry::podId, "podId"},
    std::pair{&StreamEntry::deviceCode, "deviceCode"},
    std::pair{&StreamEntry::connectUrl, "connectUrl"},
    std::pair{&StreamEntry::connectPort, "connectPort"},
    std::pair{&StreamEntry::connectToken, "connectToken"},
    std::pair{&StreamEntry::controlConnectUrl, "controlConnectUrl"},
    std::pair{&StreamEntry::controlConnectPort, "controlConnectPort"},
    std::pair{&StreamEntry::screenConnectUrl, "screenConnectUrl"},
    std::pair{&StreamEntry::screenConnectPort, "screenConnectPort"},
    std::pair{&StreamEntry::connectionInfo, "connectionInfo"},
};

// The fields kept as the service or the host sent them.
constexpr std::array kValueKeys{
    std::pair{&StreamEntry::textureId, "textureId"},
    std::pair{&StreamEntry::ip, "ip"},
    std::pair{&StreamEntry::port, "port"},
    std::pair{&StreamEntry::aesKey, "aes_key"},
    std::pair{&StreamEntry::sessionId, "session_id"},
    std::pair{&StreamEntry::token, "token"},
    std::pair{&StreamEntry::instanceId, "instanceId"},
    std::pair{&StreamEntry::ticket, "ticket"},
};

const QString kState = QStringLiteral("state");
const QString kReconnect = QStringLiteral("reconnect");
const QString kControllable = QStringLiteral("controllable");
const QString kOwner = QStringLiteral("owner");
const QString kKicked = QStringLiteral("kicked");
const QString kNeedsReverseLookup = QStringLiteral("needsReverseLookup");

// A key that is absent gives an invalid QVariant, and a null one is treated the same.
bool isSet(const QVariant& value) {
    return value.isValid() && !value.isNull();
}

// Host numbers arrive as 64-bit integers or reals; texts and booleans are no numbers here.
std::optional<int> intOf(const QVariant& value) {
    // Text and bool values are turned down even when they would convert; for example, "3" and true
    // both give no number.
    const int type = value.typeId();
    if (!isSet(value) || type == QMetaType::QString || type == QMetaType::Bool) return std::nullopt;
    bool ok = false;
    // A real such as 2.0 gives 2. Any value that does not convert gives no number.
    const int number = value.toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

}  // namespace

// Uses isSet, so a key the service sent as null does not count as a credential.
bool StreamEntry::holdsHuaweiyunCredentials() const {
    return isSet(ip) && isSet(port) && isSet(aesKey) && isSet(sessionId) && isSet(token);
}

bool StreamEntry::holdsAliyunCredentials() const {
    return isSet(instanceId) && isSet(ticket);
}

QVariantMap StreamEntry::toMap() const {
    QVariantMap map;
    // A state of 0 is still written, because only an empty optional is left out.
    if (state) map.insert(kState, *state);
    for (const auto& [field, key] : kTextKeys)
        if (this->*field) map.insert(QLatin1String(key), *(this->*field));
    for (const auto& [field, key] : kValueKeys)
        if ((this->*field).isValid()) map.insert(QLatin1String(key), this->*field);
    // The two flags are written only when true; fromMap reads a missing key as false, so a round
    // trip keeps them.
    if (needsReverseLookup) map.insert(kNeedsReverseLookup, true);
    if (reconnect) map.insert(kReconnect, *reconnect);
    if (controllable) map.insert(kControllable, *controllable);
    if (owner) map.insert(kOwner, *owner);
    if (kicked) map.insert(kKicked, true);
    return map;
}

StreamEntry StreamEntry::fromMap(const QVariantMap& map) {
    StreamEntry entry;
    entry.state = intOf(map.value(kState));
    for (const auto& [field, key] : kTextKeys) {
        const QVariant value = map.value(QLatin1String(key));
        // A missing or null text leaves the field unset. Other types go through toString; for
        // example, a port 8080 becomes "8080".
        if (isSet(value)) entry.*field = value.toString();
    }
    // Value fields are copied as they are, and a missing key becomes an invalid QVariant.
    for (const auto& [field, key] : kValueKeys) entry.*field = map.value(QLatin1String(key));
    entry.needsReverseLookup = map.value(kNeedsReverseLookup).toBool();
    entry.reconnect = intOf(map.value(kReconnect));
    // Set only when the key holds something, so a missing key stays empty rather than becoming
    // false.
    if (const QVariant value = map.value(kControllable); isSet(value)) entry.controllable = value.toBool();
    if (const QVariant value = map.value(kOwner); isSet(value)) entry.owner = value.toBool();
    entry.kicked = map.value(kKicked).toBool();
    return entry;
}

// A change overrides the entry's key. A null change to a text field clears it, a text state reads
// back as no state, and keys that fromMap does not know are dropped.
StreamEntry StreamEntry::mergedWith(const QVariantMap& changes) const {
    QVariantMap map = toMap();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) map.insert(it.key(), it.value());
    return fromMap(map);
}
