#include "commons/network/model/user_requests.h"

using json_kind::toStd;

Json RequestLogin::toJson() const {
    Json j = Json::object();
    if (deviceToken) j["deviceToken"] = toStd(*deviceToken);
    j["mobile"] = toStd(mobile);
    j["password"] = toStd(password);
    return j;
}

Json RequestRegister::toJson() const {
    Json j = Json::object();
    j["code"] = toStd(code);
    if (invitationCode && !invitationCode->isEmpty()) j["invitationCode"] = toStd(*invitationCode);
    j["mobile"] = toStd(mobile);
    j["password"] = toStd(password);
    if (inviterType) j["inviterType"] = *inviterType;
    return j;
}

Json RequestResetPw::toJson() const {
    Json j = Json::object();
    j["code"] = toStd(code);
    j["password"] = toStd(password);
    return j;
}
