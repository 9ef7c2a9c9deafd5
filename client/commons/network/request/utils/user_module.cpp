/*
 * Builds each account request. It picks the path, often by `type`, packs the arguments into query
 * parameters or a JSON body, and hands the transport task to endpoint_routine's api, envelope or
 * raw reader, which sets the result kind the routine declares. The local helpers shape the
 * requests: param makes one query entry, body builds a JSON map from pairs, and postQuery sends a
 * POST whose values travel only in the query. _withCaptcha is the shared step that appends the
 * captcha pair to a routine's own parameters.
 */
#include "commons/network/request/utils/user_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

using endpoint_routine::url;
using json_kind::toStd;

namespace user_module {

namespace {

// The optional is kept as it is, so the query layer can tell an unset value from an empty string.
QueryParam param(const char* key, std::optional<QString> value) {
    return {QString::fromLatin1(key), std::move(value)};
}

// A repeated key would overwrite the earlier pair, and every call here passes distinct keys.
Json body(std::initializer_list<std::pair<const char*, Json>> entries) {
    Json map = Json::object();
    for (const auto& [key, value] : entries) map[key] = value;
    return map;
}

// The body argument is nullopt, so every value of the request rides in the query.
QCoro::Task<Json> postQuery(const char* path, QueryParams params) {
    return HttpUtils::post(url(path), std::nullopt, std::move(params));
}

}  // namespace

// Both strings must be non-empty. With only one of them set, neither is added and the request goes
// out without a captcha. The pair is appended after the caller's own parameters.
QueryParams _withCaptcha(QueryParams params, const QString& captchaToken, const QString& captchaCode) {
    if (!captchaToken.isEmpty() && !captchaCode.isEmpty()) {
        params.push_back(param("captchaToken", captchaToken));
        params.push_back(param("captchaCode", captchaCode));
    }
    return params;
}

// The request record is flattened into query parameters, and envelope yields the BaseResponse
// directly rather than an ApiResponse.
QCoro::Task<BaseResponse> login(RequestLogin request) {
    return endpoint_routine::envelope(postQuery("/api/login/v2", queryParams(request.toJson())));
}

// Type 1 posts a JSON body to the e-mail login, with the account still under the key "mobile".
// Every other type sends mobile and code in the query of the SMS login.
QCoro::Task<BaseResponse> smsLogin(QString account, QString code, int type) {
    if (type == 1) {
        return endpoint_routine::envelope(HttpUtils::post(
            url("/api/emailLogin"), body({{"mobile", toStd(account)}, {"code", toStd(code)}})));
    }
    return endpoint_routine::envelope(
        postQuery("/api/smsLogin/v2", {param("mobile", account), param("code", code)}));
}

QCoro::Task<ApiResponse<BaseResponse>> register_(RequestRegister request) {
    return endpoint_routine::api(postQuery("/api/register/v2", queryParams(request.toJson())));
}

QCoro::Task<ApiResponse<BaseResponse>> smsLoginCode(QString mobile, QString captchaCode,
                                                    QString captchaToken) {
    return endpoint_routine::api(
        HttpUtils::getOnce(url("/api/public/sms/send/login/v4"),
                           _withCaptcha({param("mobile", mobile)}, captchaToken, captchaCode)));
}

QCoro::Task<ApiResponse<BaseResponse>> refreshSmsCaptchaImage() {
    return endpoint_routine::api(HttpUtils::get(url("/api/sms/captchaImage")));
}

QCoro::Task<ApiResponse<BaseResponse>> getRegisterCode(QString mobile, QString captchaCode,
                                                       QString captchaToken) {
    return endpoint_routine::api(
        postQuery("/api/public/sms/send/registerV1",
                  _withCaptcha({param("mobile", mobile)}, captchaToken, captchaCode)));
}

// Type 1 selects the e-mail check path and any other value the new-device SMS path. Both send
// mobile and code in the query.
QCoro::Task<ApiResponse<BaseResponse>> verification(int type, QString mobile, QString code) {
    return endpoint_routine::api(postQuery(type == 1 ? "/api/loginEmailCheck" : "/api/newDevice/smsLogin",
                                           {param("mobile", mobile), param("code", code)}));
}

// The e-mail variant sends both mobile and email, and the other variant leaves email out entirely.
QCoro::Task<ApiResponse<BaseResponse>> getVerificationCode(int type, QString captchaCode,
                                                           QString captchaToken, std::optional<QString> email,
                                                           QString mobile) {
    if (type == 1) {
        return endpoint_routine::api(HttpUtils::getOnce(
            url("/api/public/email/send/thirdLoginV1"),
            _withCaptcha({param("mobile", mobile), param("email", email)}, captchaToken, captchaCode)));
    }
    return endpoint_routine::api(
        HttpUtils::getOnce(url("/api/public/mobile/newDeviceV1"),
                           _withCaptcha({param("mobile", mobile)}, captchaToken, captchaCode)));
}

// type only selects the path. Both variants send the same three body keys, with the account under
// "mobile".
QCoro::Task<BaseResponse> resetPsw(QString code, QString account, QString password, int type) {
    return endpoint_routine::envelope(HttpUtils::post(
        url(type == 1 ? "/api/user/email/reset/pwd" : "/api/user/recoverPwd"),
        body({{"mobile", toStd(account)}, {"code", toStd(code)}, {"password", toStd(password)}})));
}

QCoro::Task<BaseResponse> getResetCode(QString mobile, QString captchaCode, QString captchaToken) {
    return endpoint_routine::envelope(
        HttpUtils::getOnce(url("/api/public/reset/pwd/codeV1"),
                           _withCaptcha({param("mobile", mobile)}, captchaToken, captchaCode)));
}

// The e-mail variant posts the record as a JSON body, while the other variant flattens the same
// record into the query.
QCoro::Task<BaseResponse> resetPw(RequestResetPw request, int type) {
    if (type == 1)
        return endpoint_routine::envelope(
            HttpUtils::post(url("/api/user/email/update/pwd"), request.toJson()));
    return endpoint_routine::envelope(postQuery("/api/user/resetPwd", queryParams(request.toJson())));
}

// captchaToken comes before captchaCode here, unlike the other code routines. It is passed to
// _withCaptcha by name, so the pair is still added token first.
QCoro::Task<BaseResponse> getForgetCode(int type, QString mobile, QString captchaToken, QString captchaCode) {
    // The e-mail variant names no address: the service uses the signed-in account's.
    if (type == 1) {
        return endpoint_routine::envelope(HttpUtils::getOnce(url("/api/update/pwd/email/codeV1"),
                                                             _withCaptcha({}, captchaToken, captchaCode)));
    }
    return endpoint_routine::envelope(postQuery(
        "/api/user/sms/send/resetV1", _withCaptcha({param("mobile", mobile)}, captchaToken, captchaCode)));
}

// All three values go in a JSON body as strings converted with toStd.
QCoro::Task<ApiResponse<BaseResponse>> bindNewEmail(QString code, QString email, QString unbindCode) {
    return endpoint_routine::api(HttpUtils::post(
        url("/api/user/email/binding"),
        body({{"code", toStd(code)}, {"email", toStd(email)}, {"unbindCode", toStd(unbindCode)}})));
}

// Type 1 picks the unbind path and any other value the binding path. Both send the email parameter
// plus the captcha pair.
QCoro::Task<ApiResponse<BaseResponse>> getEmailBindCode(int type, QString captchaCode, QString captchaToken,
                                                        std::optional<QString> email) {
    return endpoint_routine::api(
        HttpUtils::getOnce(url(type == 1 ? "/api/email/unbind/codeV1" : "/api/email/binding/codeV1"),
                           _withCaptcha({param("email", email)}, captchaToken, captchaCode)));
}

QCoro::Task<ApiResponse<BaseResponse>> checkOldEmail(QString code) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api/user/email/unbind/check"), body({{"code", toStd(code)}})));
}

QCoro::Task<ApiResponse<BaseResponse>> removeTrustDevice(QString id) {
    return endpoint_routine::api(
        HttpUtils::post(url("/api//user/login/device/remove"), body({{"id", toStd(id)}})));
}

QCoro::Task<BaseResponse> realNameAuth(QString realName, QString idCard) {
    return endpoint_routine::envelope(HttpUtils::post(
        url("/api/user/realName"), body({{"realName", toStd(realName)}, {"idCard", toStd(idCard)}})));
}

// codeType goes out as a JSON number, and the two codes as strings.
QCoro::Task<ApiResponse<BaseResponse>> modifySecurityCode(int codeType, QString code, QString securityCode) {
    return endpoint_routine::api(HttpUtils::post(
        url("/api/user/securityCode"),
        body({{"codeType", codeType}, {"securityCode", toStd(securityCode)}, {"code", toStd(code)}})));
}

QCoro::Task<ApiResponse<BaseResponse>> getMobileSecurityCode(int type, QString captchaCode,
                                                             QString captchaToken) {
    return endpoint_routine::api(
        HttpUtils::getOnce(url(type == 1 ? "/api/email/securityCodeV1" : "/api/mobile/securityCodeV1"),
                           _withCaptcha({}, captchaToken, captchaCode)));
}

QCoro::Task<ApiResponse<BaseResponse>> setVerification(int secondVerifyStatus, QString code) {
    return endpoint_routine::api(HttpUtils::post(
        url("/api/user/second/verify/status"),
        body({{"secondVerifyStatus", secondVerifyStatus == 0 ? 0 : 1}, {"code", toStd(code)}})));
}

QCoro::Task<ApiResponse<BaseResponse>> getSetVerificationCode(int type, int secondVerifyStatus,
                                                              QString captchaCode, QString captchaToken) {
    // Any nonzero status selects the close path. For example, type 1 with status 1 gives the
    // e-mail close path, and type 2 with status 0 gives the SMS open path.
    const bool close = secondVerifyStatus != 0;
    const char* path =
        type == 1 ? (close ? "/api/email/second/verify/close/codeV1" : "/api/email/second/verify/open/codeV1")
                  : (close ? "/api/sms/second/verify/close/codeV1" : "/api/sms/second/verify/open/codeV1");
    return endpoint_routine::api(HttpUtils::getOnce(url(path), _withCaptcha({}, captchaToken, captchaCode)));
}

// The envelope reader is instantiated with UserInfoResponse, so the answer is read into that
// record instead of BaseResponse.
QCoro::Task<UserInfoResponse> userInfo() {
    return endpoint_routine::envelope<UserInfoResponse>(HttpUtils::get(url("/api/user/info")));
}

QCoro::Task<ApiResponse<BaseResponse>> logout() {
    return endpoint_routine::api(HttpUtils::getOnce(url("/api/logout")));
}

// Only the first page of ten entries is asked for, and raw hands back the decoded body without
// reading it into a record.
QCoro::Task<ApiResponse<Json>> getUserClientList() {
    return endpoint_routine::raw(
        HttpUtils::get(url("/api/user/login/device/page"),
                       {param("pageNum", QStringLiteral("1")), param("pageSize", QStringLiteral("10"))}));
}

QCoro::Task<ApiResponse<Json>> getClientLoginHistory(QString uldId) {
    return endpoint_routine::raw(HttpUtils::get(url("/api/user/login/device/detail/page"),
                                                {param("uldId", uldId), param("pageNum", QStringLiteral("1")),
                                                 param("pageSize", QStringLiteral("10"))}));
}

// Page numbers go out as decimal text. loginType is converted only when it is set, so an unset one
// stays nullopt like the other filters. The parameters follow a fixed order, not the order of the
// signature.
QCoro::Task<ApiResponse<Json>> getLogEventsData(int pageNum, int pageSize, std::optional<QString> endTime,
                                                std::optional<QString> ipAddr,
                                                std::optional<qint64> loginType, std::optional<QString> mac,
                                                std::optional<QString> os, std::optional<QString> startTime) {
    return endpoint_routine::raw(HttpUtils::get(
        url("/api/user/login/info/page"),
        {param("pageNum", QString::number(pageNum)), param("pageSize", QString::number(pageSize)),
         param("loginType", loginType ? std::optional<QString>(QString::number(*loginType)) : std::nullopt),
         param("ipAddr", ipAddr), param("os", os), param("mac", mac), param("startTime", startTime),
         param("endTime", endTime)}));
}

namespace {

// The help categories are the answer's "data"; an answer that is no map is no help text.
struct HelpContent {
    // requireObject throws on a non-map before data is read, and json_kind::any passes data on
    // whatever JSON kind it has.
    static BaseResponse fromJson(const Json& answer) {
        json_kind::requireObject(answer);
        return BaseResponse::fromJsonData(answer, json_kind::any(answer, "data"));
    }
};

}  // namespace

// HelpContent is the record type here, so api reads the answer through HelpContent::fromJson and
// not through BaseResponse's own reader.
QCoro::Task<ApiResponse<BaseResponse>> getHelpContent() {
    return endpoint_routine::api<HelpContent>(
        HttpUtils::get(url("/api/help/get/helpContent"), {param("type", QStringLiteral("1"))}));
}

// The client identity's channel is sent as code, alongside a fixed packageType.
QCoro::Task<ApiResponse<PcUpgradeInfoResponse>> getPcUpgradeInfo() {
    return endpoint_routine::api<PcUpgradeInfoResponse>(
        HttpUtils::get(url("/api/getVersion"), {param("packageType", QStringLiteral("3")),
                                                param("code", Http::_instance().clientIdentity().channel)}));
}

}  // namespace user_module
