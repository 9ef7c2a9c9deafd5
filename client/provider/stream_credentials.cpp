/*
 * Turns the service's credential answers into per-phone credential maps keyed by upId, and
 * converts JSON into QVariant. foldBaiduyunAnswers reads each item through baiduyunItem, which
 * only tries the first control group and its first endpoint. buildBaiduStreamTokens instead
 * accepts resultInfo as an object or as JSON text, scans every group for usable endpoints, and
 * falls back to the plain url and token form. Both readers skip non-object items, and a repeated
 * upId keeps the last item.
 */
#include "provider/stream_credentials.h"

#include "commons/json/json_text.h"

namespace device_manager {

namespace {

// Keys shared by both readers, so the two credential forms use the same names.
const QString kPodId = QStringLiteral("podId");
const QString kConnectUrl = QStringLiteral("connectUrl");
const QString kConnectPort = QStringLiteral("connectPort");
const QString kConnectToken = QStringLiteral("connectToken");

// Null both for a non-object value and for a missing key, so lookups can be chained on absent or
// malformed parts without type checks.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The value's text, empty when it is absent or null.
QString plainText(const Json* value) {
    if (!value || value->is_null()) return {};
    return json_kind::textOf(*value);
}

// The first element of a list, when the value is a list that has one.
const Json* firstOf(const Json* value) {
    if (!value || !value->is_array() || value->empty()) return nullptr;
    return &value->front();
}

std::optional<QVariantMap> baiduyunItem(const Json& item) {
    // An absent, null or empty resultInfo falls to the plain form below. A resultInfo that is a
    // string but enters here is dropped by the object check that follows.
    if (!plainText(member(item, "resultInfo")).isEmpty()) {
        const QString upId = plainText(member(item, "upId"));
        const QString cmNo = plainText(member(item, "cmNo"));
        const Json* info = member(item, "resultInfo");
        if (upId.isEmpty() || cmNo.isEmpty() || !info->is_object()) return std::nullopt;
        // Without a session id and a control list, the item still yields a credential with only
        // podId set and empty url, port and token.
        QVariantMap credential{
            {kPodId, cmNo}, {kConnectUrl, QString()}, {kConnectPort, QString()}, {kConnectToken, QString()}};
        const QString sessionId = plainText(member(*info, "sessionId"));
        const Json* controls = member(*info, "controlList");
        if (!sessionId.isEmpty() && controls && controls->is_array()) {
            const Json* group = firstOf(controls);
            // If the first group or its first control is not an object, or the ip is empty, the
            // whole item is dropped; there is no fallback to the empty credential.
            if (!group || !group->is_object()) return std::nullopt;
            const Json* control = firstOf(member(*group, "controlInfoList"));
            if (!control || !control->is_object()) return std::nullopt;
            const QString ip = plainText(member(*control, "controlIp"));
            if (ip.isEmpty()) return std::nullopt;
            // The port is kept only when its trimmed text parses as an integer. For example, "
            // 8080 " is stored as "8080", while "80a" is stored as empty text and the ip and token
            // are still set.
            const QString port = plainText(member(*control, "controlPort")).trimmed();
            bool isNumber = false;
            port.toLongLong(&isNumber);
            credential[kConnectUrl] = ip;
            credential[kConnectPort] = isNumber ? port : QString();
            credential[kConnectToken] = sessionId;
        }
        return credential;
    }
    // In the plain form all four fields must be non-empty; the uuId serves as the connect url and
    // there is no port.
    const QString upId = plainText(member(item, "upId"));
    const QString cmNo = plainText(member(item, "cmNo"));
    const QString uuId = plainText(member(item, "uuId"));
    const QString token = plainText(member(item, "connectToken"));
    if (upId.isEmpty() || cmNo.isEmpty() || uuId.isEmpty() || token.isEmpty()) return std::nullopt;
    return QVariantMap{
        {kPodId, cmNo}, {kConnectUrl, uuId}, {kConnectPort, QString()}, {kConnectToken, token}};
}

}  // namespace

// Integers are tested before the general number check, so they stay qint64 rather than double.
// Null and any other kind give an invalid QVariant, and lists and maps convert recursively.
QVariant variantOf(const Json& value) {
    if (value.is_string()) return json_kind::toQString(value.get_ref<const std::string&>());
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return QVariant::fromValue(value.get<qint64>());
    if (value.is_number()) return value.get<double>();
    if (value.is_array()) {
        QVariantList list;
        for (const Json& item : value) list << variantOf(item);
        return list;
    }
    if (value.is_object()) {
        QVariantMap map;
        for (const auto& [key, item] : value.items()) map.insert(json_kind::toQString(key), variantOf(item));
        return map;
    }
    return {};
}

std::optional<QString> _nonEmptyText(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    const QString text = json_kind::textOf(*value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// A string is trimmed and parsed as JSON, so resultInfo may arrive embedded or serialized. A blank
// string, or text that parses to anything but an object, gives none.
std::optional<Json> _asMap(const Json& value) {
    if (value.is_object()) return value;
    if (!value.is_string()) return std::nullopt;
    const QString text = json_kind::toQString(value.get_ref<const std::string&>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    Json decoded = json_text::parse(json_kind::toStd(text));
    if (!decoded.is_object()) return std::nullopt;
    return decoded;
}

std::optional<Json> _firstValidEndpoint(const Json& info, const char* listKey, const char* innerListKey,
                                        const char* ipKey, const char* portKey) {
    const Json* groups = member(info, listKey);
    if (!groups || !groups->is_array()) return std::nullopt;
    for (const Json& group : *groups) {
        const Json* inner = member(group, innerListKey);
        if (!inner || !inner->is_array()) continue;
        for (const Json& endpoint : *inner) {
            if (!endpoint.is_object()) continue;
            if (_nonEmptyText(member(endpoint, ipKey)) && _nonEmptyText(member(endpoint, portKey)))
                return endpoint;
        }
    }
    return std::nullopt;
}

std::optional<_BaiduEndpoint> _baiduEndpoint(const std::optional<Json>& info) {
    if (!info) return std::nullopt;
    const auto sessionId = _nonEmptyText(member(*info, "sessionId"));
    if (!sessionId) return std::nullopt;
    const auto control =
        _firstValidEndpoint(*info, "controlList", "controlInfoList", "controlIp", "controlPort");
    if (!control) return std::nullopt;
    const auto controlUrl = _nonEmptyText(member(*control, "controlIp"));
    const auto controlPort = _nonEmptyText(member(*control, "controlPort"));
    if (!controlUrl || !controlPort) return std::nullopt;
    // The screen starts as the control endpoint and is replaced only by a usable screen endpoint,
    // so screenUrl and screenPort are never empty.
    _BaiduEndpoint endpoint{*sessionId, *controlUrl, *controlPort, *controlUrl, *controlPort};
    if (const auto screen =
            _firstValidEndpoint(*info, "screenList", "screenInfoList", "screenIp", "screenPort")) {
        const auto screenUrl = _nonEmptyText(member(*screen, "screenIp"));
        const auto screenPort = _nonEmptyText(member(*screen, "screenPort"));
        if (screenUrl && screenPort) {
            endpoint.screenUrl = *screenUrl;
            endpoint.screenPort = *screenPort;
        }
    }
    return endpoint;
}

StreamCredentials foldBaiduyunAnswers(const Json& list) {
    StreamCredentials answers;
    if (!list.is_array()) return answers;
    for (const Json& item : list) {
        if (!item.is_object()) continue;
        // Items that baiduyunItem accepts always have a non-empty upId, since both of its forms
        // check it, so the key below is never empty.
        if (auto credential = baiduyunItem(item))
            answers.insert(plainText(member(item, "upId")), std::move(*credential));
    }
    return answers;
}

StreamCredentials buildBaiduStreamTokens(const Json& list) {
    StreamCredentials answers;
    if (!list.is_array()) return answers;
    for (const Json& item : list) {
        if (!item.is_object()) continue;
        // Unlike the baiduyun reader, ids here are trimmed, and a blank one skips the item.
        const auto upId = _nonEmptyText(member(item, "upId"));
        const auto cmNo = _nonEmptyText(member(item, "cmNo"));
        if (!upId || !cmNo) continue;
        QVariantMap credential{{kPodId, *cmNo}};
        const Json* rawInfo = member(item, "resultInfo");
        const std::optional<Json> info = rawInfo ? _asMap(*rawInfo) : std::nullopt;
        if (const auto endpoint = _baiduEndpoint(info)) {
            credential[kConnectUrl] = endpoint->controlUrl;
            credential[QStringLiteral("controlConnectUrl")] = endpoint->controlUrl;
            credential[kConnectPort] = endpoint->controlPort;
            credential[QStringLiteral("controlConnectPort")] = endpoint->controlPort;
            credential[kConnectToken] = endpoint->sessionId;
            credential[QStringLiteral("screenConnectUrl")] = endpoint->screenUrl;
            credential[QStringLiteral("screenConnectPort")] = endpoint->screenPort;
            // The stored description is the re-serialized parsed object, even when resultInfo
            // arrived as text.
            credential[QStringLiteral("connectionInfo")] = json_kind::toQString(info->dump());
        } else {
            // An empty object stands in for a missing info, so the lookups below simply miss and
            // the item-level fallbacks apply.
            const Json empty = Json::object();
            const Json& plain = info ? *info : empty;
            auto url = _nonEmptyText(member(plain, "connectUrl"));
            // The url and token come from resultInfo first, else from the item's uuId and
            // connectToken; the port comes only from resultInfo.
            if (!url) url = _nonEmptyText(member(item, "uuId"));
            auto token = _nonEmptyText(member(plain, "connectToken"));
            if (!token) token = _nonEmptyText(member(item, "connectToken"));
            if (!url || !token) continue;
            const QString port = _nonEmptyText(member(plain, "connectPort")).value_or(QString());
            credential[kConnectUrl] = *url;
            credential[kConnectPort] = port;
            credential[kConnectToken] = *token;
            // For example, info {connectUrl:"h", connectToken:"t"} without connectPort gives port
            // "" and needsReverseLookup true.
            if (port.isEmpty()) credential[QStringLiteral("needsReverseLookup")] = true;
        }
        answers.insert(*upId, std::move(credential));
    }
    return answers;
}

}  // namespace device_manager
