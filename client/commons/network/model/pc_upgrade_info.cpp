#include "commons/network/model/pc_upgrade_info.h"

#include "commons/network/model/base_response.h"

#include <cmath>

using namespace json_kind;

namespace {

std::optional<QString> textField(const Json& map, const char* key) {
    const Json* v = find(map, key);
    return v ? std::optional<QString>(textOf(*v)) : std::nullopt;
}

}  // namespace

std::optional<qint64> PcUpgradeInfo::_parseInt(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<qint64>();
    bool ok = false;
    const qint64 n = textOf(*value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

PcUpgradeInfo PcUpgradeInfo::fromJson(const Json& value) {
    static const Json empty = Json::object();
    const Json& map = value.is_object() ? value : empty;
    PcUpgradeInfo p;
    p.createTime = textField(map, "createTime");
    p.updateTime = textField(map, "updateTime");
    p.id = textField(map, "id");
    p.name = textField(map, "name");
    p.packageType = _parseInt(find(map, "packageType"));
    p.code = textField(map, "code");
    p.parentId = textField(map, "parentId");
    p.versionCode = _parseInt(find(map, "versionCode"));
    p.versionName = textField(map, "versionName");
    p.status = _parseInt(find(map, "status"));
    p.url = textField(map, "url");
    p.wgt = textField(map, "wgt");
    p.content = textField(map, "content");
    p.iosOnline = textField(map, "iosOnline");
    p.appStoreUrl = textField(map, "appStoreUrl");
    p.adminVersion = _parseInt(find(map, "adminVersion"));
    p.resVersionCode = textField(map, "resVersionCode");
    p.resVersionName = textField(map, "resVersionName");
    p.resUrl = textField(map, "resUrl");
    return p;
}

Json PcUpgradeInfo::toJson() const {
    Json j = Json::object();
    j["createTime"] = value(createTime);
    j["updateTime"] = value(updateTime);
    j["id"] = value(id);
    j["name"] = value(name);
    j["packageType"] = value(packageType);
    j["code"] = value(code);
    j["parentId"] = value(parentId);
    j["versionCode"] = value(versionCode);
    j["versionName"] = value(versionName);
    j["status"] = value(status);
    j["url"] = value(url);
    j["wgt"] = value(wgt);
    j["content"] = value(content);
    j["iosOnline"] = value(iosOnline);
    j["appStoreUrl"] = value(appStoreUrl);
    j["adminVersion"] = value(adminVersion);
    j["resVersionCode"] = value(resVersionCode);
    j["resVersionName"] = value(resVersionName);
    j["resUrl"] = value(resUrl);
    return j;
}

Json PcUpgradeInfoResponse::_normalizeResponse(const Json& answer) {
    return BaseResponse::_normalizeResponse(answer);
}

double PcUpgradeInfoResponse::_parseNum(const Json* value) {
    if (!value) return 500;
    if (value->is_number()) return value->get<double>();
    bool ok = false;
    const double n = textOf(*value).toDouble(&ok);
    return ok ? n : 500;
}

PcUpgradeInfoResponse PcUpgradeInfoResponse::fromJson(const Json& answer) {
    const Json map = _normalizeResponse(answer);
    PcUpgradeInfoResponse r;
    r.msg = textField(map, "msg");
    r.code = _parseNum(find(map, "code"));
    const Json* data = find(map, "data");
    if (data && data->is_object()) {
        const Json* now = find(*data, "now");
        if (now && now->is_object() && !now->empty()) {
            r.now = PcUpgradeInfo::fromJson(*now);
            r.min.reset();
        }
        const Json* min = find(*data, "min");
        if (min && min->is_object() && !min->empty()) {
            r.min = PcUpgradeInfo::fromJson(*min);
            r.now.reset();
        }
    }
    return r;
}

Json PcUpgradeInfoResponse::toJson() const {
    Json j = Json::object();
    j["msg"] = value(msg);
    // An integral code is written as the integer the service sent.
    if (std::trunc(code) == code && std::abs(code) < 9.0e15) {
        j["code"] = static_cast<qint64>(code);
    } else {
        j["code"] = code;
    }
    if (min) j["data"] = Json{{"min", min->toJson()}};
    if (now) j["data"] = Json{{"now", now->toJson()}};
    return j;
}
