/*
 * Serves grants, which lend an account's phones to another account, and transfers, which hand
 * phones over for good. Grant records in the "grants" area are never deleted: endGrants marks them
 * ended by setting repayTime, and isActive reads that field, so authorizing, listing and
 * cancelling agree on which grants count. Records in "transfers" keep the moved phones, whose
 * userId and groupId are rewritten to the receiver. Granting and transferring both need the
 * caller's security code and a registered receiver other than the caller, checked in that order.
 */
#include <algorithm>
#include <set>

#include "account_session.h"
#include "answer.h"
#include "handlers.h"
#include "phone_lookup.h"
#include "routes.h"
#include "standin_state.h"

namespace standin {

namespace {

// The 20 keys of a grant record as the client reads them; the stored record also keeps the operate flag.
const char* const kGrantKeys[] = {
    "createTime",  "updateTime",   "id",          "authId",          "authMobile", "authName",  "authedId",
    "authedName",  "endTime",      "repayTime",   "authEndTime",     "hour",       "productId", "status",
    "productName", "authedMobile", "productType", "authedProductId", "spuId",      "optImgUrl"};

// Copies the listed keys, null when absent, so isAuthorizedOperate stays out of the answer.
Json shownGrant(const Json& grant) {
    Json shown = Json::object();
    for (const char* key : kGrantKeys) shown[key] = grant.value(key, Json());
    return shown;
}

bool isActive(const Json& grant) {
    // A grant is active while repayTime is absent or null.
    return grant.value("repayTime", Json()).is_null();
}

// Grant and transfer are confirmed with the account's security code.
std::optional<Answer> securityCodeFailure(const Json& account, const std::string& code) {
    // A missing or empty stored code fails first, so an account without a code can neither grant
    // nor transfer. Otherwise the given code must equal the stored string exactly.
    const Json stored = account.value("securityCode", Json());
    if (!stored.is_string() || stored.get<std::string>().empty()) return fail(500, "请先设置安全码");
    if (stored != code) return fail(500, "安全码错误");
    return std::nullopt;
}

std::optional<Answer> receiverFailure(Json* receiver, const Json& account) {
    // Refuses when no account has the mobile, or when that account is the caller's own.
    if (!receiver) return fail(500, "该账号未注册");
    if (textOf((*receiver)["id"]) == textOf(account["id"])) return fail(500, "不能操作给自己");
    return std::nullopt;
}

// Ends the active grants chosen by `match`; returns how many ended.
template <class Match>
std::size_t endGrants(StandinState::Areas& areas, Match match) {
    std::size_t ended = 0;
    // Ending a grant sets repayTime and updateTime to now and status to 2. Grants already ended
    // are skipped, so each grant ends once and is counted once.
    if (!areas["grants"].is_array()) return ended;
    for (Json& grant : areas["grants"]) {
        if (!isActive(grant) || !match(grant)) continue;
        grant["repayTime"] = timeText();
        grant["updateTime"] = timeText();
        grant["status"] = 2;
        ++ended;
    }
    return ended;
}

bool involves(const Json& grant, const std::string& accountId) {
    // True when the account either made or received the grant.
    return textOf(grant["authId"]) == accountId || textOf(grant["authedId"]) == accountId;
}

bool contains(const Json& record, const char* key, const std::string& text) {
    // Matches the needle as a substring of the field's text.
    return textOf(record.value(key, Json())).find(text) != std::string::npos;
}

// Newest first, then the page the request asks for, with the total.
Answer newestPage(Json rows, const Request& request) {
    // Rows arrive in stored order, which is the order they were appended, so reversing puts the
    // latest first. total counts every row, not just the page.
    std::reverse(rows.begin(), rows.end());
    const auto total = static_cast<long long>(rows.size());
    return ok(pageOf(rows, request), total);
}

// Ends the active grants of the account (made or received) whose `recordKey` is in the body list `bodyKey`.
Handler cancelListed(const char* bodyKey, const char* recordKey, const char* noneMessage) {
    // Takes the ids from the JSON body. A grant ends when its recordKey is listed and the caller
    // is on either side of it. When nothing ends, for example when every listed grant has already
    // ended, the call answers with noneMessage.
    return forAccount([=](const Request& request, StandinState::Areas& areas, Json& account) {
        const auto ids = bodyTexts(request, bodyKey);
        const std::set<std::string> chosen(ids.begin(), ids.end());
        const std::string me = textOf(account["id"]);
        const auto ended = endGrants(areas, [&](const Json& grant) {
            return chosen.count(textOf(grant[recordKey])) && involves(grant, me);
        });
        return ended ? ok() : fail(500, noneMessage);
    });
}

}  // namespace

void registerGrantHandlers(Routes& routes) {
    routes.on("POST", "/api/userProduct/authorize",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // Every input here comes from query parameters, unlike shift, which reads the
                  // body.
                  if (auto failure = securityCodeFailure(account, request.param("code").value_or("")))
                      return *failure;
                  Json* receiver = accountByMobile(areas, request.param("mobile").value_or(""));
                  if (auto failure = receiverFailure(receiver, account)) return *failure;
                  const auto ids = request.params("productIds");
                  if (ids.empty()) return fail(500, "请选择云机");
                  // isResidue=1 grants until the phone's own end; otherwise hour must be positive.
                  const bool whole = request.param("isResidue") == "1";
                  const long long hours = integerOf(request.param("hour"), 0);
                  if (!whole && hours <= 0) return fail(500, "请选择授权时长");
                  const std::string me = textOf(account["id"]);
                  // Collects products under any active grant from any grantor, so a phone can be
                  // lent to only one account at a time.
                  std::set<std::string> granted;
                  for (const Json& grant : areas["grants"].is_array() ? areas["grants"] : Json::array()) {
                      if (isActive(grant)) granted.insert(textOf(grant["productId"]));
                  }
                  const OwnedPhones owned = ownPhones(areas, me, ids);
                  if (!owned.unknownId.empty() || owned.phones.empty()) return fail(500, "云机不存在");
                  const std::vector<Json*>& phones = owned.phones;
                  // Runs after the ownership check, and one phone already lent refuses the whole
                  // request before any grant is added.
                  for (const std::string& id : ids) {
                      if (granted.count(id)) return fail(500, "云机已授权，请勿重复授权");
                  }
                  Json& grants = areas["grants"];
                  if (!grants.is_array()) grants = Json::array();
                  for (Json* phone : phones) {
                      const std::string phoneEnd = textOf(phone->value("endTime", Json()));
                      // The end is the earlier of now plus hours and the phone's end, compared as
                      // text. A phone ending in 3 hours, granted for 5, ends the grant with the
                      // phone. authEndTime keeps the phone's end as the cap for later extensions.
                      const std::string end =
                          whole ? phoneEnd : std::min(addHours(timeText(), hours), phoneEnd);
                      // nextId seeds grant ids at 5001. hour is null for a whole-term grant, and
                      // isAuthorizedOperate is 1 only when that parameter is 1.
                      grants.push_back(
                          Json{{"createTime", timeText()},
                               {"updateTime", timeText()},
                               {"id", nextId(grants, 5001)},
                               {"authId", me},
                               {"authMobile", account.value("mobile", Json())},
                               {"authName", account.value("userNick", Json())},
                               {"authedId", (*receiver)["id"]},
                               {"authedName", receiver->value("userNick", Json())},
                               {"endTime", end},
                               {"repayTime", nullptr},
                               {"authEndTime", phoneEnd},
                               {"hour", whole ? nullptr : Json(hours)},
                               {"productId", (*phone)["id"]},
                               {"status", 1},
                               {"productName", phone->value("name", Json())},
                               {"authedMobile", receiver->value("mobile", Json())},
                               {"productType", phone->value("type", Json())},
                               {"authedProductId", (*phone)["id"]},
                               {"spuId", phone->value("spuId", Json())},
                               {"optImgUrl", nullptr},
                               {"isAuthorizedOperate", request.param("isAuthorizedOperate") == "1" ? 1 : 0}});
                  }
                  return ok();
              }));
    routes.on(
        "POST", "/api/userProduct/authorizeTime",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            // The body is an array of {authId, time} entries, each naming an active grant that the
            // caller made.
            if (!request.json || !request.json->is_array() || request.json->empty())
                return fail(500, "参数错误");
            const std::string me = textOf(account["id"]);
            for (const Json& entry : *request.json) {
                const Json time = entry.is_object() ? entry.value("time", Json()) : Json();
                // Entries are applied one by one, so when a later entry fails, earlier ones stay
                // extended.
                if (!time.is_number_integer() || time.get<long long>() <= 0) return fail(500, "参数错误");
                const std::string authId = textOf(entry.value("authId", Json()));
                Json* found = nullptr;
                for (Json& grant : areas["grants"]) {
                    if (textOf(grant["id"]) == authId && isActive(grant) && textOf(grant["authId"]) == me)
                        found = &grant;
                }
                if (!found) return fail(500, "授权记录不存在");
                // The extension counts from the current end, not from now, and is capped at
                // authEndTime. A grant ending at 12:00 with authEndTime 13:00, extended by 2
                // hours, ends at 13:00. hour still grows by the full amount, and it stays null for
                // whole-term grants.
                const long long hours = time.get<long long>();
                (*found)["endTime"] = std::min(addHours(textOf((*found)["endTime"]), hours),
                                               textOf(found->value("authEndTime", Json())));
                if ((*found)["hour"].is_number_integer())
                    (*found)["hour"] = (*found)["hour"].get<long long>() + hours;
                (*found)["updateTime"] = timeText();
            }
            return ok();
        }));
    // Ends the listed grant ids; a listed grant the caller is not party to is left alone.
    routes.on("POST", "/api/userProduct/cancelAuthorizeBatch",
              cancelListed("authIds", "id", "授权记录不存在"));
    routes.on("POST", "/api/userProduct/cancelAll",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const Json type = request.json && request.json->is_object()
                                        ? request.json->value("type", Json())
                                        : Json();
                  // type 1 ends every active grant the caller made, and type 2 every one it
                  // received. The call succeeds even when nothing ends.
                  if (type != 1 && type != 2) return fail(500, "参数错误");
                  const char* side = type == 1 ? "authId" : "authedId";
                  const std::string me = textOf(account["id"]);
                  endGrants(areas, [&](const Json& grant) { return textOf(grant[side]) == me; });
                  return ok();
              }));
    // Ends active grants on the listed phone ids when the caller made or received them.
    routes.on("POST", "/api/userProduct/cancelAuthorizeBatchByUpid",
              cancelListed("userProductIds", "productId", "云机未授权"));
    routes.on("GET", "/api/userProduct/authorizeRecordV2PC",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // type=2 lists grants received and any other value grants made. status=-1 lists
                  // ended grants and any other value active ones.
                  const char* side = request.param("type") == "2" ? "authedId" : "authId";
                  const bool current = request.param("status") != "-1";
                  const std::string filter = request.param("filterKey").value_or("");
                  const std::string me = textOf(account["id"]);
                  Json rows = Json::array();
                  for (const Json& grant : areas["grants"].is_array() ? areas["grants"] : Json::array()) {
                      if (textOf(grant[side]) != me || isActive(grant) != current) continue;
                      // filterKey matches as a substring of the product name, the product id or
                      // either mobile.
                      if (!filter.empty() && !contains(grant, "productName", filter) &&
                          !contains(grant, "productId", filter) && !contains(grant, "authMobile", filter) &&
                          !contains(grant, "authedMobile", filter)) {
                          continue;
                      }
                      rows.push_back(shownGrant(grant));
                  }
                  return newestPage(std::move(rows), request);
              }));
    routes.on(
        "POST", "/api/userProduct/shift",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            // Unlike authorize, the code, mobile and phone ids come from the JSON body.
            if (auto failure = securityCodeFailure(account, bodyText(request, "code"))) return *failure;
            Json* receiver = accountByMobile(areas, bodyText(request, "mobile"));
            if (auto failure = receiverFailure(receiver, account)) return *failure;
            const auto ids = bodyTexts(request, "upIds");
            if (ids.empty()) return fail(500, "请选择云机");
            const std::string me = textOf(account["id"]);
            const std::string them = textOf((*receiver)["id"]);
            const OwnedPhones owned = ownPhones(areas, me, ids);
            if (!owned.unknownId.empty() || owned.phones.empty()) return fail(500, "云机不存在");
            const std::vector<Json*>& phones = owned.phones;
            const std::set<std::string> moved(ids.begin(), ids.end());
            // Every active grant on a moved phone ends, whoever made it, so the receiver starts
            // with no lending on the phone.
            endGrants(areas, [&](const Json& grant) { return moved.count(textOf(grant["productId"])) > 0; });
            Json rows = Json::array();
            std::string upIds;
            // Each phone now belongs to the receiver and sits in the receiver's default group for
            // the phone's supplierCode.
            for (Json* phone : phones) {
                (*phone)["userId"] = them;
                (*phone)["groupId"] =
                    defaultGroupId(areas, them, textOf(phone->value("supplierCode", Json())));
                // Every other phone with the served icon, the rest with a blank one.
                rows.push_back(Json{{"id", (*phone)["id"]},
                                    {"upName", phone->value("name", Json())},
                                    {"upIcon", rows.size() % 2 == 0 ? kPhoneIcon : " "},
                                    {"upCode", phone->value("code", Json())}});
                // upIds joins the moved phone ids with commas, e.g. 11,12.
                if (!upIds.empty()) upIds += ',';
                upIds += textOf((*phone)["id"]);
            }
            Json& transfers = areas["transfers"];
            if (!transfers.is_array()) transfers = Json::array();
            // nextId seeds transfer ids at 7001.
            const std::string id = nextId(transfers, 7001);
            std::string stamp = timeText();
            // Keeps only the digits of the time text, so shiftNo is ZY, then those digits, then
            // the transfer id.
            stamp.erase(std::remove_if(stamp.begin(), stamp.end(), [](char c) { return c < '0' || c > '9'; }),
                        stamp.end());
            std::string shiftNo = "ZY";
            shiftNo.append(stamp).append(id);
            transfers.push_back(Json{{"id", id},
                                     {"shiftNo", shiftNo},
                                     {"userId", me},
                                     {"shiftUserId", them},
                                     {"cloudCount", static_cast<long long>(phones.size())},
                                     {"upIds", upIds},
                                     {"createTime", timeText()},
                                     {"shiftMobile", receiver->value("mobile", Json())},
                                     {"phones", rows}});
            return ok();
        }));
    routes.on("GET", "/api/userProduct/shift/page",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string filter = request.param("filterKey").value_or("");
                  const std::string me = textOf(account["id"]);
                  Json rows = Json::array();
                  // Each transfer is copied, so erasing its phones leaves the stored record whole.
                  for (Json transfer : areas["transfers"].is_array() ? areas["transfers"] : Json::array()) {
                      if (textOf(transfer["userId"]) != me) continue;
                      if (!filter.empty() && !contains(transfer, "shiftMobile", filter) &&
                          !contains(transfer, "shiftNo", filter)) {
                          continue;
                      }
                      transfer.erase("phones");
                      rows.push_back(std::move(transfer));
                  }
                  // Transfers come newest first, and then one page is taken; total counts every
                  // matching transfer, and rows is set to null.
                  std::reverse(rows.begin(), rows.end());
                  Json answer =
                      envelope(200, kOkMessage, pageOf(rows, request), static_cast<long long>(rows.size()));
                  answer["rows"] = nullptr;
                  return Answer::json(answer);
              }));
    // Serves the icon that transfer rows name through kPhoneIcon, as a fixed SVG with no account
    // check.
    routes.on("GET", kPhoneIcon, [](const Request&, StandinState&) {
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
            "<rect x=\"10\" y=\"2\" width=\"20\" height=\"36\" rx=\"4\" fill=\"#266EFE\"/>"
            "<rect x=\"13\" y=\"7\" width=\"14\" height=\"24\" fill=\"#FFFFFF\"/>"
            "<circle cx=\"20\" cy=\"34\" r=\"1.6\" fill=\"#FFFFFF\"/></svg>";
        return Answer::text(svg, "image/svg+xml");
    });
    routes.on(
        "GET", "/api/userProduct/shift/detail/page",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            const std::string id = request.param("cloudShiftId").value_or("");
            // Only the caller's own transfer with that id is shown; any other id reads as not
            // found.
            for (const Json& transfer : areas["transfers"].is_array() ? areas["transfers"] : Json::array()) {
                if (textOf(transfer["id"]) != id || textOf(transfer["userId"]) != textOf(account["id"]))
                    continue;
                Json phones = transfer.value("phones", Json::array());
                for (Json& phone : phones) {
                    const std::string icon = textOf(phone.value("upIcon", Json()));
                    // Paths that start with "/" become full addresses, while the blank icon given
                    // to every second phone stays as it is.
                    if (!icon.empty() && icon.front() == '/') phone["upIcon"] = servedAddress(request, icon);
                }
                // The transfer's phones are paged like the other lists, and total counts all of
                // them.
                return ok(pageOf(phones, request), static_cast<long long>(phones.size()));
            }
            return fail(500, "转移记录不存在");
        }));
}

}  // namespace standin
