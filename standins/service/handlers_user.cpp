/*
 * Handles accounts: sign-in by password or by code, registration, code and image-captcha requests,
 * password and e-mail changes, second verification, trusted devices and the login history, plus
 * the static areas version, packages, agreements and help. Routes that read and write several
 * areas do it inside one state.withAll call, and routes for a signed-in user go through
 * forAccount, which hands over the account record. Each successful sign-in goes through signedIn,
 * which prepends a login event of type 1 and opens a session; logout records an event of type 2
 * and erases the session keyed by the Authorization value. Code requests send and store nothing,
 * and submitted codes are judged by isVerificationCode.
 */
#include <algorithm>
#include <cstdio>

#include "account_session.h"
#include "answer.h"
#include "handlers.h"
#include "routes.h"
#include "standin_state.h"

namespace standin {

namespace {

// The keys of the user record the client reads, in its order; the account's password, security code and
// lists never leave the stand-in.
const char* const kUserInfoKeys[] = {"id",
                                     "userNo",
                                     "createTime",
                                     "updateTime",
                                     "userName",
                                     "userIcon",
                                     "mobile",
                                     "userNick",
                                     "email",
                                     "birthday",
                                     "address",
                                     "gender",
                                     "inviter",
                                     "wechat",
                                     "qq",
                                     "weibo",
                                     "status",
                                     "redEnvelope",
                                     "coupons",
                                     "integral",
                                     "isCheckEmail",
                                     "secondVerifyStatus",
                                     "realNameAuthStatus"};

// Copies only the keys of kUserInfoKeys. A key the account lacks comes out as null, and anything
// not in the list, such as password, securityCode, loginEvents, trustedDevices or unbindCode, is
// left out.
Json userInfoOf(const Json& account) {
    Json info = Json::object();
    for (const char* key : kUserInfoKeys) info[key] = account.value(key, Json());
    return info;
}

// A password is weak if it is shorter than 8 characters or lacks an ASCII upper-case letter,
// lower-case letter or digit. "abcdefg1" is weak because it has no upper-case letter, while
// "Abcdefg1" is not; non-ASCII letters count for nothing.
bool isWeak(const std::string& password) {
    const bool upper =
        std::any_of(password.begin(), password.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const bool lower =
        std::any_of(password.begin(), password.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool digit =
        std::any_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; });
    return password.size() < 8 || !upper || !lower || !digit;
}

void addLoginEvent(Json& account, const Request& request, int loginType) {
    // operator[] creates the list on first use; a value there that is not an array is replaced,
    // which drops what it held.
    Json& events = account["loginEvents"];
    if (!events.is_array()) events = Json::array();
    // Events go in at the front, so the newest comes first. The IP is always the loopback address,
    // and os and mac come from the client's headers, or are empty when absent.
    events.insert(events.begin(), Json{{"createTime", timeText()},
                                       {"loginType", loginType},
                                       {"ipAddr", "127.0.0.1"},
                                       {"os", request.header("systemversion").value_or("")},
                                       {"mac", request.header("devicesid").value_or("")}});
}

Answer signedIn(StandinState::Areas& areas, Json& account, const Request& request) {
    addLoginEvent(account, request, 1);
    // The event is added before the session opens, inside the same areas pass. isWeakPwd is 1 when
    // the stored password, read as text, fails isWeak.
    const std::string token = openSession(areas, account);
    return ok(Json{{"token", token}, {"isWeakPwd", isWeak(textOf(account["password"])) ? 1 : 0}});
}

// "2025-1-5" (as the client writes a day) as "2025-01-05"; anything else as it is.
std::string paddedDate(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char rest = 0;
    // sscanf must fill exactly three fields. "2025-1-5" gives 2025, 1 and 5 and is returned as
    // "2025-01-05". "2025-1-5 10:00" also fills rest and returns 4, so it is returned unchanged,
    // and so is text with fewer fields.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &year, &month, &day, &rest) != 3) return text;
    char padded[16];
    std::snprintf(padded, sizeof padded, "%04d-%02d-%02d", year, month, day);
    return padded;
}

// Code requests: the stand-in sends nothing; the code is always the one of area "verification".
Answer codeSent(const Request&, StandinState&) {
    return ok();
}

Answer wrongCode() {
    return fail(500, "验证码错误");
}

// Login and verification routes that sign in `mobile` (or an e-mail address) with a verification code.
Answer signInWithCode(StandinState& state, const Request& request, const std::string& who,
                      const std::optional<std::string>& code) {
    // The account is looked up before the code is checked, so an unknown number fails as
    // unregistered even with a right code; a missing code is passed on as nullopt.
    return state.withAll([&](StandinState::Areas& areas) {
        Json* account = accountByMobile(areas, who);
        if (!account) return fail(500, "该账号未注册");
        if (!isVerificationCode(areas, code)) return wrongCode();
        return signedIn(areas, *account, request);
    });
}

Answer setPassword(StandinState::Areas& areas, Json& account, const std::optional<std::string>& code,
                   const std::string& password) {
    // The code is checked before the password, so a wrong code is reported even when the password
    // is empty; the new password is stored as given, without an isWeak check.
    if (!isVerificationCode(areas, code)) return wrongCode();
    if (password.empty()) return fail(500, "密码不能为空");
    account["password"] = password;
    account["updateTime"] = timeText();
    return ok();
}

std::optional<std::string> bodyCode(const Request& request) {
    // An empty or missing body field becomes nullopt, so body routes hand codes to
    // isVerificationCode in the same optional form that request.param gives.
    const std::string code = bodyText(request, "code");
    return code.empty() ? std::nullopt : std::optional<std::string>(code);
}

// A new image captcha {uuid, img}; its characters are always "8888".
Json issueCaptcha(StandinState& state) {
    // The captchas area holds a plain counter. An absent or non-integer value becomes 1, otherwise
    // it is incremented, so uuids run captcha-1, captcha-2 and so on without repeats while the
    // area persists.
    const std::string uuid = state.withArea("captchas", [](Json& issued) {
        issued = issued.is_number_integer() ? issued.get<long long>() + 1 : 1;
        return "captcha-" + std::to_string(issued.get<long long>());
    });
    // A small SVG picture of the characters "8888", Base64.
    return Json{{"uuid", uuid},
                {"img",
                 "PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSIxMjAiIGhlaWdodD0iNDAi"
                 "Pjx0ZXh0IHg9"
                 "IjEwIiB5PSIzMCIgZm9udC1zaXplPSIyOCI+ODg4ODwvdGV4dD48L3N2Zz4="}};
}

bool solvesCaptcha(StandinState& state, const Request& request) {
    const std::string token = request.param("captchaToken").value_or("");
    // The token must start with "captcha-" and the code must be the fixed characters. The number
    // after the 8-character prefix must then lie between 1 and the current counter: with counter
    // 3, captcha-2 passes while captcha-4 and captcha-0 fail. A non-numeric number throws and
    // fails, and a passing token is not used up, so it passes again.
    if (token.rfind("captcha-", 0) != 0 || request.param("captchaCode").value_or("") != "8888") return false;
    const long long issued = state.withArea(
        "captchas", [](Json& count) { return count.is_number_integer() ? count.get<long long>() : 0LL; });
    try {
        const long long n = std::stoll(token.substr(8));
        return n >= 1 && n <= issued;
    } catch (...) {
        return false;
    }
}

// The login code goes out once per number freely; every further request for the same number must
// carry a solved image captcha, and is refused with a new one otherwise.
Answer loginCodeSent(const Request& request, StandinState& state) {
    const std::string mobile = request.param("mobile").value_or("");
    // This only reads the record; the number is marked in the withAll below, so a first request
    // that gets through counts as sent.
    const bool sentBefore = state.withArea("loginCodesSent", [&](Json& sent) {
        if (!sent.is_object()) sent = Json::object();
        return sent.contains(mobile);
    });
    // The first request for a number passes without a captcha. Later ones need a solved one, and a
    // refusal carries a newly issued captcha as its data.
    if (sentBefore && !solvesCaptcha(state, request))
        return fail(500, "请输入图形验证码", issueCaptcha(state));
    return state.withAll([&](StandinState::Areas& areas) {
        // Numbers are remembered even when no account has them, so an unregistered number still
        // needs a captcha on its second request. The code counts as going by e-mail only when
        // isCheckEmail is exactly 1.
        areas["loginCodesSent"][mobile] = true;
        Json* account = accountByMobile(areas, mobile);
        const bool byEmail = account && account->value("isCheckEmail", Json(0)) == Json(1);
        if (!byEmail) return ok(Json{{"isCheckEmail", 0}});
        return ok(Json{{"isCheckEmail", 1}, {"email", account->value("email", Json())}});
    });
}

// Accounts with "newDeviceVerification" set answer a password login from a device they do not trust
// with code 110 and what the second verification needs.
bool needsNewDeviceCheck(const Json& account, const std::string& deviceToken) {
    // An account that lacks the flag or has it false never needs the check. Otherwise a device is
    // trusted when its deviceNo, read as text, equals the token.
    if (!account.value("newDeviceVerification", false)) return false;
    for (const Json& device : account.value("trustedDevices", Json::array())) {
        if (textOf(device.value("deviceNo", Json())) == deviceToken) return false;
    }
    return true;
}

}  // namespace

void registerUserHandlers(Routes& routes) {
    // Area "version": the release records {now, min} of the desktop client.
    routes.on("GET", "/api/getVersion", [](const Request&, StandinState& state) {
        // A missing area, or one that is not an object, is answered as {} instead of null.
        Json releases = state.area("version");
        return ok(releases.is_object() ? releases : Json::object());
    });

    // Area "packages": installation packages by file name, their bytes as text; served outside the API
    // as the release records' "url" names them.
    routes.onPrefix("GET", "/packages/", [](const Request& request, StandinState& state) {
        const Json packages = state.area("packages");
        // pathRest is the file name after /packages/; a missing entry, or one that is not a
        // string, is a 404.
        const Json content = packages.is_object() ? packages.value(request.pathRest, Json()) : Json();
        if (!content.is_string()) return Answer::text("not found", "text/plain; charset=utf-8", 404);
        return Answer::text(content.get<std::string>(), "application/octet-stream");
    });

    routes.on("POST", "/api/login/v2", [](const Request& request, StandinState& state) {
        return state.withAll([&](StandinState::Areas& areas) {
            Json* account = accountByMobile(areas, request.param("mobile").value_or(""));
            // The stored password is compared as JSON against the given text, so a stored number
            // or null never matches; an unknown number and a wrong password give the same error.
            if (!account || account->value("password", Json()) != request.param("password").value_or("")) {
                return fail(500, "账号或密码错误");
            }
            // Code 110 is answered only after the password matched. Its data carries isCheckEmail,
            // mobile and e-mail, for the code routes that finish the sign-in.
            if (needsNewDeviceCheck(*account, request.param("deviceToken").value_or(""))) {
                return fail(110, "新设备登录需要安全验证",
                            Json{{"isCheckEmail", account->value("isCheckEmail", Json(0))},
                                 {"mobile", account->value("mobile", Json())},
                                 {"email", account->value("email", Json())}});
            }
            return signedIn(areas, *account, request);
        });
    });
    routes.on("POST", "/api/smsLogin/v2", [](const Request& request, StandinState& state) {
        return signInWithCode(state, request, request.param("mobile").value_or(""), request.param("code"));
    });
    routes.on("POST", "/api/emailLogin", [](const Request& request, StandinState& state) {
        // E-mail login reads the address from the body field mobile, and the code from the body
        // too; the account is still found by accountByMobile.
        return signInWithCode(state, request, bodyText(request, "mobile"), bodyCode(request));
    });
    // Both routes take mobile and code from the request parameters and sign in exactly as the SMS
    // login does.
    for (const char* path : {"/api/loginEmailCheck", "/api/newDevice/smsLogin"}) {
        routes.on("POST", path, [](const Request& request, StandinState& state) {
            return signInWithCode(state, request, request.param("mobile").value_or(""),
                                  request.param("code"));
        });
    }
    routes.on("POST", "/api/register/v2", [](const Request& request, StandinState& state) {
        return state.withAll([&](StandinState::Areas& areas) {
            const std::string mobile = request.param("mobile").value_or("");
            const std::string password = request.param("password").value_or("");
            // The checks run in order (empty fields, an existing number, then the code), so a
            // taken number is reported before a wrong code.
            if (mobile.empty() || password.empty()) return fail(500, "手机号和密码不能为空");
            if (accountByMobile(areas, mobile)) return fail(500, "该手机号已注册");
            if (!isVerificationCode(areas, request.param("code"))) return wrongCode();
            Json& accounts = areas["accounts"];
            if (!accounts.is_array()) accounts = Json::array();
            // The id comes from nextId over the existing accounts, with 10001 passed in; userNo is
            // "U" followed by the id.
            const std::string id = nextId(accounts, 10001);
            // The nickname ends with the last four characters of the number, or the whole number
            // if it has four or fewer: 13800001234 gives 1234. A new account starts with second
            // verification at 1, no checked e-mail, no real-name check and a null securityCode.
            accounts.push_back(
                Json{{"id", id},
                     {"userNo", "U" + id},
                     {"createTime", timeText()},
                     {"updateTime", timeText()},
                     {"mobile", mobile},
                     {"userNick", "用户" + mobile.substr(mobile.size() > 4 ? mobile.size() - 4 : 0)},
                     {"status", 0},
                     {"isCheckEmail", 0},
                     {"secondVerifyStatus", 1},
                     {"realNameAuthStatus", 0},
                     {"password", password},
                     {"securityCode", nullptr}});
            return ok();
        });
    });

    // Each of these requests just gets ok; the code that a later step needs is the one
    // isVerificationCode accepts.
    for (const auto& [method, path] : std::initializer_list<std::pair<const char*, const char*>>{
             {"POST", "/api/public/sms/send/registerV1"},
             {"GET", "/api/public/email/send/thirdLoginV1"},
             {"GET", "/api/public/mobile/newDeviceV1"},
             {"GET", "/api/update/pwd/email/codeV1"},
             {"POST", "/api/user/sms/send/resetV1"},
             {"GET", "/api/email/unbind/codeV1"},
             {"GET", "/api/email/binding/codeV1"},
             {"GET", "/api/email/securityCodeV1"},
             {"GET", "/api/mobile/securityCodeV1"},
             {"GET", "/api/email/second/verify/close/codeV1"},
             {"GET", "/api/email/second/verify/open/codeV1"},
             {"GET", "/api/sms/second/verify/close/codeV1"},
             {"GET", "/api/sms/second/verify/open/codeV1"}}) {
        routes.on(method, path, codeSent);
    }
    routes.on("GET", "/api/public/sms/send/login/v4", loginCodeSent);
    routes.on("GET", "/api/public/reset/pwd/codeV1", [](const Request& request, StandinState& state) {
        return state.withAll([&](StandinState::Areas& areas) {
            // Unlike the shared code routes, this one refuses an unknown number and says whether
            // the reset code goes by e-mail.
            Json* account = accountByMobile(areas, request.param("mobile").value_or(""));
            if (!account) return fail(500, "该账号未注册");
            return ok(Json{{"isCheckEmail", account->value("isCheckEmail", Json(0))},
                           {"email", account->value("email", Json())}});
        });
    });
    routes.on("GET", "/api/sms/captchaImage",
              [](const Request&, StandinState& state) { return ok(issueCaptcha(state)); });

    // Both recovery routes read mobile, code and password from the body and need no session.
    for (const char* path : {"/api/user/email/reset/pwd", "/api/user/recoverPwd"}) {
        routes.on("POST", path, [](const Request& request, StandinState& state) {
            return state.withAll([&](StandinState::Areas& areas) {
                Json* account = accountByMobile(areas, bodyText(request, "mobile"));
                if (!account) return fail(500, "该账号未注册");
                return setPassword(areas, *account, bodyCode(request), bodyText(request, "password"));
            });
        });
    }
    // This is the signed-in change: forAccount supplies the account, so no number is read.
    routes.on("POST", "/api/user/email/update/pwd",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  return setPassword(areas, account, bodyCode(request), bodyText(request, "password"));
              }));
    // Same change as above, with code and password taken from the request parameters instead of
    // the body.
    routes.on("POST", "/api/user/resetPwd",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  return setPassword(areas, account, request.param("code"),
                                     request.param("password").value_or(""));
              }));

    routes.on("POST", "/api/user/email/unbind/check",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // The unbind code is built from the account id, so id 10001 gives unbind-10001.
                  // It is stored so that the binding route can compare it.
                  if (!isVerificationCode(areas, bodyCode(request))) return wrongCode();
                  const std::string unbindCode = "unbind-" + textOf(account["id"]);
                  account["unbindCode"] = unbindCode;
                  return ok(Json{{"unbindCode", unbindCode}});
              }));
    routes.on("POST", "/api/user/email/binding",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (!isVerificationCode(areas, bodyCode(request))) return wrongCode();
                  // An account that already has an e-mail must present its stored unbind code,
                  // while one without an e-mail can bind straight away. The compare is JSON
                  // against text, so a missing stored code (null) never matches, not even an empty
                  // one sent.
                  const bool hadEmail = !textOf(account.value("email", Json())).empty();
                  if (hadEmail && account.value("unbindCode", Json()) != bodyText(request, "unbindCode")) {
                      return fail(500, "请先验证原邮箱");
                  }
                  const std::string email = bodyText(request, "email");
                  // Only the presence of '@' is checked. Binding marks the e-mail as checked and
                  // erases the unbind code, so each later change needs a fresh unbind check.
                  if (email.find('@') == std::string::npos) return fail(500, "请输入有效的邮箱");
                  account["email"] = email;
                  account["isCheckEmail"] = 1;
                  account.erase("unbindCode");
                  return ok();
              }));
    routes.on("POST", "/api//user/login/device/remove",
              forAccount([](const Request& request, StandinState::Areas&, Json& account) {
                  Json& devices = account["trustedDevices"];
                  const std::string id = bodyText(request, "id");
                  if (!devices.is_array()) return fail(500, "设备不存在");
                  // Devices are removed by id read as text, and every match goes; an unchanged
                  // size means none matched. operator[] leaves null when the key was missing,
                  // which is answered as no such device.
                  const auto before = devices.size();
                  devices.erase(
                      std::remove_if(devices.begin(), devices.end(),
                                     [&](const Json& d) { return textOf(d.value("id", Json())) == id; }),
                      devices.end());
                  return devices.size() == before ? fail(500, "设备不存在") : ok();
              }));
    routes.on("POST", "/api/user/realName",
              forAccount([](const Request& request, StandinState::Areas&, Json& account) {
                  const std::string idCard = bodyText(request, "idCard");
                  // Only a non-empty real name and an 18-character ID number are required; the
                  // characters are not checked, and the name is not stored.
                  if (bodyText(request, "realName").empty() || idCard.size() != 18)
                      return fail(500, "实名信息有误");
                  account["realNameAuthStatus"] = 1;
                  return ok();
              }));
    routes.on("POST", "/api/user/securityCode",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (!isVerificationCode(areas, bodyCode(request))) return wrongCode();
                  const std::string securityCode = bodyText(request, "securityCode");
                  // Six characters are required, but they are not checked to be digits.
                  if (securityCode.size() != 6) return fail(500, "安全码必须为6位数字");
                  account["securityCode"] = securityCode;
                  return ok();
              }));
    routes.on("POST", "/api/user/second/verify/status",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (!isVerificationCode(areas, bodyCode(request))) return wrongCode();
                  // The new status is read only from the JSON body. A missing or non-integer value
                  // is refused, and any integer is stored.
                  const Json status = request.json && request.json->is_object()
                                          ? request.json->value("secondVerifyStatus", Json())
                                          : Json();
                  if (!status.is_number_integer()) return fail(500, "参数错误");
                  account["secondVerifyStatus"] = status;
                  return ok();
              }));

    routes.on("GET", "/api/user/info", forAccount([](const Request&, StandinState::Areas&, Json& account) {
                  return ok(userInfoOf(account));
              }));
    routes.on("GET", "/api/logout", [](const Request& request, StandinState& state) {
        return state.withAll([&](StandinState::Areas& areas) {
            // Logout works without a valid session. With one, the account gets a type-2 event, and
            // either way the session under the Authorization value is erased if the sessions area
            // is an object.
            Json* account = signedInAccount(areas, request);
            if (account) addLoginEvent(*account, request, 2);
            Json& sessions = areas["sessions"];
            if (sessions.is_object()) sessions.erase(request.authorization());
            return ok();
        });
    });
    routes.on("GET", "/api/user/login/device/page",
              forAccount([](const Request& request, StandinState::Areas&, Json& account) {
                  // Devices are listed without their history, which detail/page serves; the total
                  // is the full count before paging.
                  Json devices = account.value("trustedDevices", Json::array());
                  Json rows = Json::array();
                  for (Json device : devices) {
                      device.erase("history");
                      rows.push_back(std::move(device));
                  }
                  return ok(pageOf(rows, request), static_cast<long long>(rows.size()));
              }));
    routes.on("GET", "/api/user/login/device/detail/page",
              forAccount([](const Request& request, StandinState::Areas&, Json& account) {
                  // uldId is matched against each device's id read as text; an unknown id gives an
                  // empty page with total 0.
                  const std::string uldId = request.param("uldId").value_or("");
                  for (const Json& device : account.value("trustedDevices", Json::array())) {
                      if (textOf(device.value("id", Json())) != uldId) continue;
                      const Json history = device.value("history", Json::array());
                      return ok(pageOf(history, request), static_cast<long long>(history.size()));
                  }
                  return ok(Json::array(), 0);
              }));
    routes.on("GET", "/api/user/login/info/page",
              forAccount([](const Request& request, StandinState::Areas&, Json& account) {
                  Json rows = Json::array();
                  // A filter passes when its parameter is absent or empty, and otherwise when the
                  // event's field, read as text, contains the value as a substring; ipAddr=127
                  // matches 127.0.0.1.
                  const auto filter = [&](const char* key, const Json& event) {
                      const auto wanted = request.param(key);
                      return !wanted || wanted->empty() ||
                             textOf(event.value(key, Json())).find(*wanted) != std::string::npos;
                  };
                  // Padding makes the string comparison with the first ten characters of
                  // createTime work: unpadded, "2025-1-5" would sort after "2025-01-20". An empty
                  // parameter leaves that end open.
                  const std::string from = paddedDate(request.param("startTime").value_or(""));
                  const std::string to = paddedDate(request.param("endTime").value_or(""));
                  for (const Json& event : account.value("loginEvents", Json::array())) {
                      // Both ends are whole days.
                      const std::string day = textOf(event.value("createTime", Json())).substr(0, 10);
                      if (!from.empty() && day < from) continue;
                      if (!to.empty() && day > to) continue;
                      if (filter("loginType", event) && filter("ipAddr", event) && filter("os", event) &&
                          filter("mac", event)) {
                          rows.push_back(event);
                      }
                  }
                  return ok(pageOf(rows, request), static_cast<long long>(rows.size()));
              }));
    // The agreement pages that the client shows in its own window (area "agreements": file name to HTML).
    routes.onPrefix("GET", "/web/agreement/", [](const Request& request, StandinState& state) {
        const Json pages = state.area("agreements");
        // A missing area, a missing page or a value that is not a string gives an HTML 404.
        const Json page = pages.is_object() ? pages.value(request.pathRest, Json()) : Json();
        if (!page.is_string()) return Answer::text("<h1>404 Not Found</h1>", "text/html; charset=utf-8", 404);
        return Answer::text(page.get<std::string>(), "text/html; charset=utf-8");
    });
    routes.on("GET", "/api/help/get/helpContent", [](const Request&, StandinState& state) {
        Json help = state.area("help");
        // A missing area, or one that is not an array, is answered as [].
        return ok(help.is_array() ? help : Json::array());
    });
}

}  // namespace standin
