#include "commons/network/model/device_brand_response.h"

#include "commons/network/model/record_fields.h"

TLR_KIND_RECORD_JSON(MobileBrandList, TLR_MOBILE_BRAND_FIELDS)

DeviceBrandData DeviceBrandData::fromJson(const Json& json) {
    const Json& map = json_kind::requireObject(json);
    DeviceBrandData record;
    record.id = json_kind::text(map, "id");
    record.brandName = json_kind::text(map, "brandName");
    record.brandLevel = json_kind::integer(map, "brandLevel");
    record.parentId = json_kind::any(map, "parentId");
    record.sort = json_kind::integer(map, "sort");
    record.status = json_kind::integer(map, "status");
    record.deleted = json_kind::integer(map, "deleted");
    record.createTime = json_kind::text(map, "createTime");
    record.updateTime = json_kind::text(map, "updateTime");
    record.mobileBrandList = json_kind::list<MobileBrandList>(map, "mobileBrandList");
    return record;
}

Json DeviceBrandData::toJson() const {
    Json out = Json::object();
    out["id"] = json_kind::value(id);
    out["brandName"] = json_kind::value(brandName);
    out["brandLevel"] = json_kind::value(brandLevel);
    out["parentId"] = record_kind::write(parentId);
    out["sort"] = json_kind::value(sort);
    out["status"] = json_kind::value(status);
    out["deleted"] = json_kind::value(deleted);
    out["createTime"] = json_kind::value(createTime);
    out["updateTime"] = json_kind::value(updateTime);
    if (mobileBrandList) out["mobileBrandList"] = listToJson(*mobileBrandList);
    return out;
}

DeviceBrandResponse DeviceBrandResponse::fromJson(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    DeviceBrandResponse response;
    response.msg = json_kind::text(map, "msg");
    response.code = json_kind::integer(map, "code");
    response.data = json_kind::list<Data>(map, "data");
    return response;
}

Json DeviceBrandResponse::toJson() const {
    Json out = Json::object();
    out["msg"] = json_kind::value(msg);
    out["code"] = json_kind::value(code);
    if (data) out["data"] = listToJson(*data);
    return out;
}
