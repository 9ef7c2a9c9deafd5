#include "commons/network/model/user_info_data.h"

using namespace json_kind;

UserInfoData UserInfoData::fromJson(const Json& map) {
    requireObject(map);
    UserInfoData d;
    d.id = text(map, "id");
    d.userNo = text(map, "userNo");
    d.createTime = text(map, "createTime");
    d.updateTime = text(map, "updateTime");
    d.userName = text(map, "userName");
    d.userIcon = text(map, "userIcon");
    d.mobile = text(map, "mobile");
    d.userNick = text(map, "userNick");
    d.email = text(map, "email");
    d.birthday = text(map, "birthday");
    d.address = text(map, "address");
    d.gender = integer(map, "gender");
    d.inviter = integer(map, "inviter");
    d.wechat = text(map, "wechat");
    d.qq = text(map, "qq");
    d.weibo = text(map, "weibo");
    d.status = integer(map, "status");
    d.redEnvelope = integer(map, "redEnvelope");
    d.coupons = integer(map, "coupons");
    d.integral = text(map, "integral");
    d.isCheckEmail = integer(map, "isCheckEmail");
    d.secondVerifyStatus = integer(map, "secondVerifyStatus");
    d.realNameAuthStatus = integer(map, "realNameAuthStatus");
    return d;
}

Json UserInfoData::toJson() const {
    Json j = Json::object();
    j["id"] = value(id);
    j["userNo"] = value(userNo);
    j["createTime"] = value(createTime);
    j["updateTime"] = value(updateTime);
    j["userName"] = value(userName);
    j["userIcon"] = value(userIcon);
    j["mobile"] = value(mobile);
    j["userNick"] = value(userNick);
    j["email"] = value(email);
    j["birthday"] = value(birthday);
    j["address"] = value(address);
    j["gender"] = value(gender);
    j["inviter"] = value(inviter);
    j["wechat"] = value(wechat);
    j["qq"] = value(qq);
    j["weibo"] = value(weibo);
    j["status"] = value(status);
    j["redEnvelope"] = value(redEnvelope);
    j["coupons"] = value(coupons);
    j["integral"] = value(integral);
    j["isCheckEmail"] = value(isCheckEmail);
    j["secondVerifyStatus"] = value(secondVerifyStatus);
    j["realNameAuthStatus"] = value(realNameAuthStatus);
    return j;
}

UserInfoResponse UserInfoResponse::fromJson(const Json& answer) {
    requireObject(answer);
    UserInfoResponse r;
    r.msg = text(answer, "msg");
    r.code = integer(answer, "code");
    const Json* data = find(answer, "data");
    if (data && !(data->is_string() && data->get_ref<const std::string&>().empty())) {
        try {
            r.data = UserInfoData::fromJson(*data);
        } catch (const JsonKindError& e) {
            throw e.nestedUnder("data");
        }
    }
    return r;
}

Json UserInfoResponse::toJson() const {
    Json j = Json::object();
    j["msg"] = value(msg);
    j["code"] = value(code);
    if (data) j["data"] = data->toJson();
    return j;
}
