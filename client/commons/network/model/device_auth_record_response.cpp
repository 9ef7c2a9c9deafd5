#include "commons/network/model/device_auth_record_response.h"

TLR_RECORD_JSON_FUNCTIONS(AuthRecordData, TLR_AUTH_RECORD_FIELDS)

DeviceAuthRecordResponse DeviceAuthRecordResponse::fromJson(const Json& answer) {
    DeviceAuthRecordResponse response;
    response.msg = json_kind::text(answer, "msg");
    response.code = json_kind::integer(answer, "code");
    response.total = json_kind::integer(answer, "total");
    response.data = json_kind::list<AuthRecordData>(answer, "data");
    return response;
}

Json DeviceAuthRecordResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = json_kind::value(code);
    out["total"] = json_kind::value(total);
    if (data) out["data"] = listToJson(*data);
    return out;
}
