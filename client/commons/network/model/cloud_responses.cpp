#include "commons/network/model/cloud_responses.h"

#include "commons/network/model/record_fields.h"

TLR_KIND_RECORD_JSON(UserFileData, TLR_USER_FILE_FIELDS)
TLR_KIND_RECORD_JSON(FileExistsData, TLR_FILE_EXISTS_FIELDS)
TLR_KIND_RECORD_JSON(CloudDiskData, TLR_CLOUD_DISK_FIELDS)

CloudUserFileResponse CloudUserFileResponse::fromJson(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    CloudUserFileResponse response;
    response.data = json_kind::list<UserFileData>(map, "data");
    response.rows = json_kind::any(map, "rows");
    response.code = json_kind::number(map, "code");
    response.msg = json_kind::text(map, "msg");
    return response;
}

Json CloudUserFileResponse::toJson() const {
    Json out = Json::object();
    if (data) out["data"] = listToJson(*data);
    out["rows"] = record_kind::write(rows);
    out["code"] = record_kind::write(code);
    out["msg"] = json_kind::value(msg);
    return out;
}

FileExistsResponse FileExistsResponse::fromJson(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    FileExistsResponse response;
    response.msg = json_kind::text(map, "msg");
    response.code = json_kind::number(map, "code");
    try {
        response.data = json_kind::record<Data>(map, "data");
    } catch (const JsonKindError&) {
        response.data.reset();
    }
    return response;
}

Json FileExistsResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = record_kind::write(code);
    if (data) out["data"] = data->toJson();
    return out;
}

CloudDiskResponse CloudDiskResponse::fromJson(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    CloudDiskResponse response;
    response.msg = json_kind::text(map, "msg");
    response.code = json_kind::number(map, "code");
    response.data = json_kind::record<Data>(map, "data");
    return response;
}

Json CloudDiskResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = record_kind::write(code);
    if (data) out["data"] = data->toJson();
    return out;
}
