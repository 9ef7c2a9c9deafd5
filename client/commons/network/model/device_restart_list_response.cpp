#include "commons/network/model/device_restart_list_response.h"

#include "commons/network/model/record_fields.h"

TLR_KIND_RECORD_JSON(RestartRecordData, TLR_RESTART_RECORD_FIELDS)

DeviceRestartListResponse DeviceRestartListResponse::fromJson(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    DeviceRestartListResponse response;
    response.msg = json_kind::text(map, "msg");
    response.code = json_kind::number(map, "code");
    response.data = json_kind::list<RestartRecordData>(map, "data");
    return response;
}

Json DeviceRestartListResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = record_kind::write(code);
    if (data) out["data"] = listToJson(*data);
    return out;
}
