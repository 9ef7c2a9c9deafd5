#include "commons/network/model/notice_list_response.h"

#include "commons/network/model/record_fields.h"

TLR_KIND_RECORD_JSON(NoticeData, TLR_NOTICE_FIELDS)

NoticeListResponse NoticeListResponse::fromJson(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    NoticeListResponse response;
    response.msg = json_kind::text(map, "msg");
    response.code = json_kind::number(map, "code");
    response.data = json_kind::list<NoticeData>(map, "data");
    return response;
}

Json NoticeListResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = record_kind::write(code);
    if (data) out["data"] = listToJson(*data);
    return out;
}
