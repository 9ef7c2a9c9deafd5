#include "handlers.h"
#include "phone_lookup.h"
#include "png_picture.h"

#include <algorithm>

namespace standin {

namespace {

// Gives a copy of the line's entry in the "credentials" area, or an empty object when the area is
// not an object or has no entry for the line, so callers can use value() with defaults.
Json credentialSetting(StandinState::Areas& areas, const std::string& line) {
    const Json& settings = areas["credentials"];
    return settings.is_object() ? settings.value(line, Json::object()) : Json::object();
}

// A fresh stream token for a phone: the line, its cloud id and a number counted over the stand-in's life, so
// a forced refresh always gives a new one.
std::string issueToken(StandinState::Areas& areas, const std::string& prefix, const Json& phone) {
    Json& settings = areas["credentials"];
    // A non-object area is replaced by an object before the counter is written, which drops
    // whatever the area held.
    if (!settings.is_object()) settings = Json::object();
    // One "issued" key serves every line and phone, so the count is global: the first token for
    // cloud id C7 on zebyun is "zebyun-C7-1", and the next token on any line ends in "-2".
    const long long issued = settings.value("issued", 0LL) + 1;
    settings["issued"] = issued;
    return prefix + "-" + textOf(phone.value("cloudId", Json())) + "-" + std::to_string(issued);
}

// Phones a test asked to get credentials the host cannot use: their answers lack the token (the key on
// huaweiyun), set as {"credentials": {"<line>": {"unusable": ["<phone id>", ...]}}}.
bool unusable(StandinState::Areas& areas, const std::string& line, const Json& phone) {
    // A missing or non-array "unusable" entry means no phone is unusable; both sides go through
    // textOf, so ids stored as numbers or as strings both match.
    const Json ids = credentialSetting(areas, line).value("unusable", Json::array());
    if (!ids.is_array()) return false;
    const std::string id = textOf(phone.value("id", Json()));
    return std::any_of(ids.begin(), ids.end(), [&](const Json& value) { return textOf(value) == id; });
}

// The phones of the body's upIds on one line; the failure when one is neither the account's nor granted to
// it, or is on another line.
std::optional<Answer> linePhones(StandinState::Areas& areas, const Request& request, const Json& account,
                                 const std::string& line, std::vector<Json*>& phones) {
    const OwnedPhones owned = streamablePhones(areas, textOf(account["id"]), bodyTexts(request, "upIds"));
    // An ownership failure is returned as it stands, and phones is left untouched.
    if (auto failure = phonesFailure(owned)) return failure;
    for (Json* phone : owned.phones) {
        // One phone on another supplierCode fails the whole request before phones is assigned, so
        // the out-parameter is only filled on success.
        if (textOf(phone->value("supplierCode", Json())) != line) return fail(500, "云机线路不匹配");
    }
    phones = owned.phones;
    return std::nullopt;
}

// baiduyun and zebyun: {status, list} with one item per phone, plain form or endpoint form.
Json streamItems(StandinState::Areas& areas, const std::vector<Json*>& phones, const std::string& line) {
    const Json setting = credentialSetting(areas, line);
    const std::string host = setting.value("streamHost", std::string("127.0.0.1"));
    const std::string port = setting.value("streamPort", std::string());
    const bool endpoint = setting.value("form", std::string()) == "endpoint";
    Json list = Json::array();
    for (Json* phone : phones) {
        // The token is issued before unusability is checked, so the counter also advances for
        // phones whose token is removed later.
        const std::string token = issueToken(areas, line, *phone);
        Json item = {{"upId", (*phone)["id"]}, {"cmNo", phone->value("cloudId", Json())}};
        // The endpoint form nests the token as sessionId and puts the same host and port into both
        // the control list and the screen list.
        if (endpoint) {
            item["resultInfo"] =
                Json{{"sessionId", token},
                     {"controlList",
                      Json::array({Json{{"controlInfoList",
                                         Json::array({Json{{"controlIp", host}, {"controlPort", port}}})}}})},
                     {"screenList",
                      Json::array({Json{{"screenInfoList",
                                         Json::array({Json{{"screenIp", host}, {"screenPort", port}}})}}})}};
        } else {
            item["uuId"] = "rtc://" + host + ":" + port + "/" + textOf(phone->value("cloudId", Json()));
            item["connectToken"] = token;
        }
        if (unusable(areas, line, *phone)) {
            // An unusable phone in endpoint form loses sessionId and controlList but keeps
            // screenList; in plain form it keeps uuId.
            if (endpoint) {
                item["resultInfo"].erase("sessionId");
                item["resultInfo"].erase("controlList");
            } else {
                item.erase("connectToken");
            }
        }
        list.push_back(std::move(item));
    }
    // The list is wrapped with status false whatever the phones' outcome.
    return Json{{"status", false}, {"list", std::move(list)}};
}

// Any failure from linePhones is answered without calling build, so no tokens are issued for a
// rejected request.
template <class Build>
Handler credentials(const char* line, Build build) {
    return forAccount([line, build](const Request& request, StandinState::Areas& areas, Json& account) {
        std::vector<Json*> phones;
        if (auto failure = linePhones(areas, request, account, line, phones)) return *failure;
        return ok(build(areas, phones));
    });
}

Handler aliTickets() {
    return credentials("aliyun", [](StandinState::Areas& areas, const std::vector<Json*>& phones) {
        Json list = Json::array();
        for (Json* phone : phones) {
            // The aliyun items carry the token flat, with no host or port settings.
            Json item{{"upId", (*phone)["id"]},
                      {"cmNo", phone->value("cloudId", Json())},
                      {"connectToken", issueToken(areas, "aliyun", *phone)}};
            if (unusable(areas, "aliyun", *phone)) item.erase("connectToken");
            list.push_back(std::move(item));
        }
        // The payload is the bare array, not wrapped in status and list.
        return list;
    });
}

// A batch command on the body's productIds.
Handler command(std::function<std::optional<Answer>(const Request&, std::vector<Json*>&)> apply) {
    // Unlike the credential routes, this checks the body's productIds with ownPhones and no line
    // test; apply may change the phones, and a failure from apply becomes the answer.
    return forAccount([apply](const Request& request, StandinState::Areas& areas, Json& account) {
        OwnedPhones owned = ownPhones(areas, textOf(account["id"]), bodyTexts(request, "productIds"));
        if (auto failure = phonesFailure(owned)) return *failure;
        if (auto failure = apply(request, owned.phones)) return *failure;
        return ok();
    });
}

// A command on the phones named by their cloud ids in `codeList`, with a 0/1 switch under `key`.
Handler cloudCommand(const char* key) {
    // State is only checked, never changed: every cloud id in codeList must be the account's, and
    // the switch must be 0 or 1.
    return forAccount([key](const Request& request, StandinState::Areas& areas, Json& account) {
        const auto codes = bodyTexts(request, "codeList");
        if (codes.empty()) return fail(500, "请选择云机");
        for (const std::string& code : codes) {
            if (!ownPhoneByCloudId(areas, textOf(account["id"]), code)) return fail(500, "云机不存在");
        }
        const Json value = bodyValue(request, key);
        // Any value other than 0 or 1 fails with a parameter error.
        if (value != 0 && value != 1) return fail(500, "参数错误");
        return ok();
    });
}

}  // namespace

void registerPhoneCommandHandlers(Routes& routes) {
    routes.on("POST", "/api/phone/connect/phone/v4Batch",
              credentials("baiduyun", [](StandinState::Areas& areas, const std::vector<Json*>& phones) {
                  return streamItems(areas, phones, "baiduyun");
              }));
    routes.on("POST", "/api/phone/connect/phone/yhBatchV3",
              credentials("zebyun", [](StandinState::Areas& areas, const std::vector<Json*>& phones) {
                  return streamItems(areas, phones, "zebyun");
              }));
    routes.on("POST", "/api/phone/hwy/connectBatch",
              credentials("huaweiyun", [](StandinState::Areas& areas, const std::vector<Json*>& phones) {
                  // The result is an object keyed by each phone's id as text, and every field
                  // comes from the one issued token: token huaweiyun-C7-3 gives aes_key
                  // "aes-huaweiyun-C7-3" and session_id "session-huaweiyun-C7-3".
                  const Json setting = credentialSetting(areas, "huaweiyun");
                  Json byId = Json::object();
                  for (Json* phone : phones) {
                      const std::string token = issueToken(areas, "huaweiyun", *phone);
                      byId[textOf((*phone)["id"])] =
                          Json{{"ip", setting.value("streamHost", std::string("127.0.0.1"))},
                               {"port", setting.value("streamPort", std::string())},
                               {"aes_key", "aes-" + token},
                               {"session_id", "session-" + token},
                               {"token", token}};
                      // For an unusable phone only aes_key is removed; token and session_id stay.
                      if (unusable(areas, "huaweiyun", *phone)) byId[textOf((*phone)["id"])].erase("aes_key");
                  }
                  return byId;
              }));
    // Both ticket routes use the same builder, so each call issues fresh tokens.
    routes.on("POST", "/api/phone/connect/alyPhoneBatch", aliTickets());
    routes.on("POST", "/api/phone/connect/aliConnectTokensBatch", aliTickets());
    // Closing tokens only validates the phones and line, then answers ok with a null payload.
    routes.on("POST", "/api/phone/connect/aliCloseConnectTokensBatch",
              credentials("aliyun", [](StandinState::Areas&, const std::vector<Json*>&) { return Json(); }));
    routes.on("POST", "/api/phone/zjy/connect/v2",
              credentials("zijieyun", [](StandinState::Areas& areas, const std::vector<Json*>& phones) {
                  const Json setting = credentialSetting(areas, "zijieyun");
                  // One token covers the whole request and comes from the first phone; with no
                  // phones none is issued, and token and secret use an empty string.
                  const std::string token =
                      phones.empty() ? std::string() : issueToken(areas, "zijieyun", *phones.front());
                  // accessKeyId, productId and accountId come straight from the line's settings
                  // and are null when not set.
                  return Json{{"accessKeyId", setting.value("accessKeyId", Json())},
                              {"accessKeySecret", "secret-" + token},
                              {"token", token},
                              {"productId", setting.value("productId", Json())},
                              {"accountId", setting.value("accountId", Json())}};
              }));

    routes.on("POST", "/api/phone/rootBatchBody",
              command([](const Request& request, std::vector<Json*>& phones) {
                  const Json root = bodyValue(request, "root");
                  // A non-boolean root is rejected before any phone is changed.
                  if (!root.is_boolean()) return std::optional<Answer>(fail(500, "参数错误"));
                  // hasRoot is stored as 1 or 0, not as a boolean.
                  for (Json* phone : phones) (*phone)["hasRoot"] = root.get<bool>() ? 1 : 0;
                  return std::optional<Answer>();
              }));
    // Reset, restart and renew only check that the account owns every productId.
    const auto plain = [](const Request&, std::vector<Json*>&) { return std::optional<Answer>(); };
    routes.on("POST", "/api/phone/resetBatchBody", command(plain));
    routes.on("POST", "/api/phone/restartBatchBody", command(plain));
    routes.on("POST", "/api/phone/renewPhoneBatchBody", command(plain));
    routes.on("GET", "/api/phone/newPhone3",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // A missing productId is checked as an empty string.
                  if (!ownPhone(areas, textOf(account["id"]), request.param("productId").value_or(""))) {
                      return fail(500, "云机不存在");
                  }
                  const auto carry = request.param("ipTransfer");
                  // ipTransfer must be exactly "0" or "1"; a missing parameter fails too.
                  return carry == "0" || carry == "1" ? ok() : fail(500, "参数错误");
              }));
    routes.on("POST", "/api/phone/inputMethod", cloudCommand("inputLabel"));
    routes.on("POST", "/api/phone/async/command", cloudCommand("label"));
    // Screenshots: {"list": [{success, cmNo, url}]}; the picture itself in Base64, or for a phone of the
    // sub-line "baiduAPaas" its address under /screens/ on this stand-in. Area "screens" {"failed": [cloud
    // ids]} marks shots that failed, {"missing": [cloud ids]} pictures that answer 404.
    routes.on("POST", "/api/phone/bdy/batch/getScreen",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "ids"));
                  // Only unknown ids are rejected here; the other checks done by phonesFailure are
                  // not applied.
                  if (!owned.unknownId.empty()) return fail(500, "云机不存在");
                  // A screens area that is not an object is treated as empty, so every shot
                  // succeeds and no picture is missing.
                  const Json screens = areas["screens"].is_object() ? areas["screens"] : Json::object();
                  const Json failed = screens.value("failed", Json::array());
                  const std::string host = request.header("Host").value_or("127.0.0.1");
                  Json shots = Json::array();
                  for (Json* phone : owned.phones) {
                      const std::string cloudId = textOf(phone->value("cloudId", Json()));
                      const bool apaas = textOf(phone->value("aliasSupplierCode", Json())) == "baiduAPaas";
                      // A phone whose cloud id is in failed still gets a cmNo and url, only with
                      // success false.
                      shots.push_back(Json{
                          {"success", std::find(failed.begin(), failed.end(), Json(cloudId)) == failed.end()},
                          {"cmNo", cloudId},
                          {"url", apaas ? "http://" + host + "/screens/" + cloudId + ".png"
                                        : base64(phoneScreenPng(cloudId))}});
                  }
                  return ok(Json{{"list", shots}});
              }));
    routes.onPrefix("GET", "/screens/", [](const Request& request, StandinState& state) {
        const Json screens = state.area("screens");
        const Json missing = screens.is_object() ? screens.value("missing", Json::array()) : Json::array();
        // pathRest is the path after the prefix; "C7.png" gives C7, and a name with no dot is kept
        // whole because rfind returns npos.
        const std::string cloudId = request.pathRest.substr(0, request.pathRest.rfind('.'));
        if (std::find(missing.begin(), missing.end(), Json(cloudId)) != missing.end())
            return Answer::text("not found", "text/plain; charset=utf-8", 404);
        // The body is the eight PNG signature bytes followed by text naming the phone, served as
        // image/png.
        return Answer::text(std::string("\x89PNG\r\n\x1a\n", 8) + "apaas-" + cloudId, "image/png");
    });
    // Per phone one copied text (recorded in UTC) and one copied file, served under /files/clip/.
    routes.on("GET", "/api/phone/cloud/paste",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string ids = request.param("productIds").value_or("");
                  const std::string host = request.header("Host").value_or("127.0.0.1");
                  Json entries = Json::array();
                  // The ids are split on commas, and one id the account does not own fails the
                  // whole request even after earlier entries were built.
                  for (const std::string& id : splitComma(ids)) {
                      if (!ownPhone(areas, textOf(account["id"]), id)) return fail(500, "云机不存在");
                      // The text entry has fixed content derived from the id and a fixed
                      // createTime, while the file entry below uses the current time from
                      // timeText.
                      entries.push_back(Json{{"id", id},
                                             {"fileType", 0},
                                             {"content", "剪贴板内容 " + id},
                                             {"createTime", "2026-06-10T04:30:00Z"}});
                      // The name begins with "clip-", which the /files/clip/ route requires.
                      const std::string name = "clip-" + id + ".txt";
                      entries.push_back(Json{{"id", id},
                                             {"fileType", 1},
                                             {"fileName", name},
                                             {"fileUrl", "http://" + host + "/files/clip/" + name},
                                             {"createTime", timeText()}});
                  }
                  return ok(entries);
              }));
    // A phone's icon: one small blue square for every name.
    routes.onPrefix("GET", "/files/icons/", [](const Request&, StandinState&) {
        static const char kPng[] =
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04"
            "\x08\x02\x00\x00\x00\x26\x93\x09\x29\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\x50\xcb\xfb\x07"
            "\x47\x0c\xc4\x71\x00\x80\x12\x19\x21\x49\x88\xbc\xf6\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
            "\x82";
        // sizeof minus one drops the array's closing NUL, and the length constructor keeps the
        // embedded zero bytes.
        return Answer::text(std::string(kPng, sizeof(kPng) - 1), "image/png");
    });
    routes.onPrefix("GET", "/files/clip/", [](const Request& request, StandinState&) {
        // rfind with position 0 is a prefix test; any name starting with "clip-" is served,
        // whether or not such a phone exists.
        if (request.pathRest.rfind("clip-", 0) != 0) return Answer::text("not found", "text/plain", 404);
        return Answer::text("copied on the phone: " + request.pathRest, "application/octet-stream");
    });
}

}  // namespace standin
