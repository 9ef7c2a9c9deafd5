#include "commons/network/model/devices_list_response.h"

DevicesListResponse DevicesListResponse::fromJson(const Json& answer) {
    DevicesListResponse response;
    response.msg = json_kind::text(answer, "msg");
    response.code = json_kind::integer(answer, "code");
    if (json_kind::find(answer, "data")) {
        response.data = QList<DeviceData>();
        if (response.code == 200) response.data = json_kind::list<DeviceData>(answer, "data");
    }
    return response;
}

Json DevicesListResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = json_kind::value(code);
    if (data) out["data"] = listToJson(*data);
    return out;
}
