#include "commons/network/model/base_response.h"

namespace {

Json failureEnvelope(const QString& msg) {
    Json map = Json::object();
    map["code"] = 500;
    map["msg"] = json_kind::toStd(msg);
    return map;
}

std::optional<qint64> totalOf(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_unsigned()) return static_cast<qint64>(value.get<quint64>());
    bool ok = false;
    const qint64 parsed = json_kind::textOf(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

}  // namespace

Json BaseResponse::_normalizeResponse(const Json& answer) {
    if (answer.is_object()) return answer;
    if (!answer.is_string()) return failureEnvelope(QStringLiteral("响应数据格式错误"));
    const QString trimmed = json_kind::toQString(answer.get<std::string>()).trimmed();
    if (trimmed.isEmpty()) return failureEnvelope(QStringLiteral("响应数据为空"));
    Json parsed = Json::parse(json_kind::toStd(trimmed), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) return parsed;
    return failureEnvelope(trimmed);
}

namespace {

BaseResponse readEnvelope(const Json& map, std::optional<Json> data) {
    BaseResponse response;
    if (const auto it = map.find("msg"); it != map.end() && !it->is_null())
        response.msg = json_kind::textOf(*it);
    if (const auto it = map.find("code"); it != map.end()) response.code = *it;
    response.data = std::move(data);
    if (const auto it = map.find("total"); it != map.end()) response.total = totalOf(*it);
    return response;
}

}  // namespace

BaseResponse BaseResponse::fromJson(Json answer) {
    // Phone lists are large: take the data out of the answer instead of copying it.
    Json map = answer.is_object() ? std::move(answer) : _normalizeResponse(answer);
    std::optional<Json> data;
    if (const auto it = map.find("data"); it != map.end()) data = std::move(*it);
    return readEnvelope(map, std::move(data));
}

BaseResponse BaseResponse::fromJsonData(const Json& answer, std::optional<Json> data) {
    if (answer.is_object()) return readEnvelope(answer, std::move(data));
    return readEnvelope(_normalizeResponse(answer), std::move(data));
}

Json BaseResponse::toJson() const {
    Json map = Json::object();
    map["msg"] = json_kind::value(msg);
    map["code"] = code ? *code : Json();
    map["data"] = data ? *data : Json();
    map["total"] = json_kind::value(total);
    return map;
}

bool BaseResponse::isSuccess() const {
    return code && code->is_number_integer() && code->get<qint64>() == 200;
}
