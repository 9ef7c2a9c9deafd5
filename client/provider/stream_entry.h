#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A phone's stream entry: the credentials the host connects its preview and control window with, and
// what the host last reported of them. The host gets it as a map (`toMap`); answers and host reports
// come in as maps (`fromMap`).
struct StreamEntry {
    // A `CloudPhoneState` code.
    std::optional<int> state;
    // The host's render texture: 0 or more rendered, -1 invalidated. Kept as the host sent it (an
    // integer, a real or a text), since readers tell these apart.
    QVariant textureId;
    std::optional<QString> podId;
    std::optional<QString> deviceCode;

    // baiduyun and zebyun.
    std::optional<QString> connectUrl;
    std::optional<QString> connectPort;
    std::optional<QString> connectToken;
    // zebyun, endpoint form.
    std::optional<QString> controlConnectUrl;
    std::optional<QString> controlConnectPort;
    std::optional<QString> screenConnectUrl;
    std::optional<QString> screenConnectPort;
    std::optional<QString> connectionInfo;
    // zebyun, plain form without a port.
    bool needsReverseLookup = false;

    // huaweiyun, as the service sends them.
    QVariant ip;
    QVariant port;
    QVariant aesKey;
    QVariant sessionId;
    QVariant token;

    // aliyun, as the service sends them; `reconnect` is 1 after a new ticket, 0 when one is reused.
    QVariant instanceId;
    QVariant ticket;
    std::optional<int> reconnect;

    std::optional<bool> controllable;
    std::optional<bool> owner;
    // Another viewer took the stream over.
    bool kicked = false;

    // ip, port, aes_key, session_id and token are all there.
    bool holdsHuaweiyunCredentials() const;
    // instanceId and ticket are both there.
    bool holdsAliyunCredentials() const;

    // Only the keys that are set.
    QVariantMap toMap() const;
    // Unknown keys are left out; a state that is not a number counts as none.
    static StreamEntry fromMap(const QVariantMap& map);
    // This entry with the keys of `changes` set as they are there.
    StreamEntry mergedWith(const QVariantMap& changes) const;

    bool operator==(const StreamEntry&) const = default;
};
