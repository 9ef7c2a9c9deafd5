#include "commons/network/model/base_response.h"

#include "commons/json/json_text.h"

#include <type_traits>

namespace {

Json failureEnvelope(const QString& msg) {
    Json map = Json::object();
    map["code"] = 500;
    map["msg"] = json_kind::toStd(msg);
    return map;
}

}  // namespace

Json BaseResponse::_normalizeResponse(const Json& answer) {
    if (answer.is_object()) return answer;
    if (!answer.is_string()) return failureEnvelope(QStringLiteral("响应数据格式错误"));
    const QString trimmed = json_kind::toQString(answer.get<std::string>()).trimmed();
    if (trimmed.isEmpty()) return failureEnvelope(QStringLiteral("响应数据为空"));
    Json parsed = json_text::parse(json_kind::toStd(trimmed));
    if (!parsed.is_discarded() && parsed.is_object()) return parsed;
    return failureEnvelope(trimmed);
}

// msg in its text form, code and data as received, total as an integer or a text holding one.
template <class Self, class Io>
void BaseResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.asSent("code", r.code);
    // Reading takes data apart (see fromJson), so that a large list is never copied.
    if constexpr (!std::decay_t<Io>::reading) io.asSent("data", r.data);
    io.integer("total", r.total);
}

BaseResponse BaseResponse::fromJson(Json answer) {
    // Phone lists are large: take the data out of the answer instead of copying it.
    Json map = answer.is_object() ? std::move(answer) : _normalizeResponse(answer);
    std::optional<Json> data;
    if (const auto it = map.find("data"); it != map.end()) data = std::move(*it);
    return fromJsonData(map, std::move(data));
}

BaseResponse BaseResponse::fromJsonData(const Json& answer, std::optional<Json> data) {
    BaseResponse response = answer.is_object()
                                ? record_io::readConverting<BaseResponse>(answer)
                                : record_io::readConverting<BaseResponse>(_normalizeResponse(answer));
    response.data = std::move(data);
    return response;
}

Json BaseResponse::toJson() const {
    return record_io::write(*this);
}

bool BaseResponse::isSuccess() const {
    return code.succeeded() && code->is_number_integer();
}
