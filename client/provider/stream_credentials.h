#pragma once

#include "commons/json/json_kind.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Reading the service's credential answers of the baiduyun and zebyun lines. Every item of an answer
// is one phone; a malformed item is skipped on its own and never spoils the rest of the answer.
namespace device_manager {

// A JSON value as the stream entry keeps it: texts, integers, reals, booleans, lists and maps.
QVariant variantOf(const Json& value);

// Phone id (`upId`) to its credentials, as the stream entry keeps them.
using StreamCredentials = QHash<QString, QVariantMap>;

// One zebyun endpoint: the session, where the screen comes from and where control goes to.
struct _BaiduEndpoint {
    QString sessionId;
    QString screenUrl;
    QString screenPort;
    QString controlUrl;
    QString controlPort;
    bool operator==(const _BaiduEndpoint&) const = default;
};

// baiduyun: {podId, connectUrl, connectPort, connectToken} per phone, all texts.
StreamCredentials foldBaiduyunAnswers(const Json& list);
// zebyun: the endpoint form with the whole description kept as `connectionInfo`, or the plain form.
StreamCredentials buildBaiduStreamTokens(const Json& list);

std::optional<_BaiduEndpoint> _baiduEndpoint(const std::optional<Json>& info);
std::optional<Json> _firstValidEndpoint(const Json& info, const char* listKey, const char* innerListKey,
                                        const char* ipKey, const char* portKey);
// A map as it is, or a text holding a JSON object.
std::optional<Json> _asMap(const Json& value);
// The trimmed text of a value; none when absent or blank.
std::optional<QString> _nonEmptyText(const Json* value);

}  // namespace device_manager
