#pragma once

#include "commons/json/query_string.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/pc_upgrade_info.h"
#include "commons/network/model/user_info_data.h"
#include "commons/network/model/user_requests.h"

#include <QCoro/QCoroTask>

#include <optional>

// The account endpoints. `type` 1 selects the e-mail variant of a routine, any other value the SMS one.
// Three result kinds: ApiResponse (transport failures as status error, logged "Api Exception"); the
// envelope itself (BaseResponse or UserInfoResponse: code 500 and the failure's text, not logged); and the
// raw answer (ApiResponse<Json>: the decoded body as completed data, or the logged error).
// Passwords and codes travel in the query where the service reads them there; no routine logs them.
namespace user_module {

// Adds "captchaToken" then "captchaCode" when both are non-empty.
QueryParams _withCaptcha(QueryParams params, const QString& captchaToken, const QString& captchaCode);

QCoro::Task<BaseResponse> login(RequestLogin request);
QCoro::Task<BaseResponse> smsLogin(QString account, QString code, int type);
// "register" is a C++ keyword.
QCoro::Task<ApiResponse<BaseResponse>> register_(RequestRegister request);
QCoro::Task<ApiResponse<BaseResponse>> smsLoginCode(QString mobile, QString captchaCode,
                                                    QString captchaToken);
QCoro::Task<ApiResponse<BaseResponse>> refreshSmsCaptchaImage();
QCoro::Task<ApiResponse<BaseResponse>> getRegisterCode(QString mobile, QString captchaCode,
                                                       QString captchaToken);
QCoro::Task<ApiResponse<BaseResponse>> verification(int type, QString mobile, QString code);
QCoro::Task<ApiResponse<BaseResponse>> getVerificationCode(int type, QString captchaCode,
                                                           QString captchaToken, std::optional<QString> email,
                                                           QString mobile);

QCoro::Task<BaseResponse> resetPsw(QString code, QString account, QString password, int type);
QCoro::Task<BaseResponse> getResetCode(QString mobile, QString captchaCode, QString captchaToken);
QCoro::Task<BaseResponse> resetPw(RequestResetPw request, int type);
QCoro::Task<BaseResponse> getForgetCode(int type, QString mobile, QString captchaToken, QString captchaCode);

QCoro::Task<ApiResponse<BaseResponse>> bindNewEmail(QString code, QString email, QString unbindCode);
// Without an e-mail (the unbinding screen) "email" is sent as a bare key.
QCoro::Task<ApiResponse<BaseResponse>> getEmailBindCode(int type, QString captchaCode, QString captchaToken,
                                                        std::optional<QString> email = std::nullopt);
QCoro::Task<ApiResponse<BaseResponse>> checkOldEmail(QString code);
QCoro::Task<ApiResponse<BaseResponse>> removeTrustDevice(QString id);
QCoro::Task<BaseResponse> realNameAuth(QString realName, QString idCard);
QCoro::Task<ApiResponse<BaseResponse>> modifySecurityCode(int codeType, QString code, QString securityCode);
QCoro::Task<ApiResponse<BaseResponse>> getMobileSecurityCode(int type, QString captchaCode,
                                                             QString captchaToken);
// Sends 0 for 0 and 1 for anything else.
QCoro::Task<ApiResponse<BaseResponse>> setVerification(int secondVerifyStatus, QString code);
QCoro::Task<ApiResponse<BaseResponse>> getSetVerificationCode(int type, int secondVerifyStatus,
                                                              QString captchaCode, QString captchaToken);

// Throws when the answer is not a map or a field has another JSON kind.
QCoro::Task<UserInfoResponse> userInfo();
// Its caller does not wait for it.
QCoro::Task<ApiResponse<BaseResponse>> logout();
QCoro::Task<ApiResponse<Json>> getUserClientList();
QCoro::Task<ApiResponse<Json>> getClientLoginHistory(QString uldId);
// The six filters are optional; an unset one is sent as a bare key.
QCoro::Task<ApiResponse<Json>> getLogEventsData(int pageNum, int pageSize, std::optional<QString> endTime,
                                                std::optional<QString> ipAddr,
                                                std::optional<qint64> loginType, std::optional<QString> mac,
                                                std::optional<QString> os, std::optional<QString> startTime);
// Throws when the answer is not a map.
QCoro::Task<ApiResponse<BaseResponse>> getHelpContent();
QCoro::Task<ApiResponse<PcUpgradeInfoResponse>> getPcUpgradeInfo();

}  // namespace user_module
