/*
 * Serves the proxy-line routes and the guard-plan routes of an account. Proxy data sits in the
 * "proxies" area as lists (lines, bindings, protocols, unreachable) that proxyArea creates on
 * demand. Each binding ties one proxyId to one phoneId, and every handler that changes bindings
 * ends with refreshProxyFlags, which rewrites isProxy on the account's phones. Guard plans and
 * their logs sit in the "plans" area; updating or deleting a plan first clears isGuardPlan on its
 * old phones, and adding or updating then sets it on the new ones. Handlers that touch proxies,
 * plans or phones either check ownership before writing or skip entries the account does not own.
 */
#include <algorithm>
#include <set>

#include "handlers.h"
#include "phone_lookup.h"

namespace standin {

namespace {

// Returns the named list inside the proxies area. The area is reset to an empty object, and the
// list to an empty array, whenever either has another type, so callers can iterate and push
// without checks.
Json& proxyArea(StandinState::Areas& areas, const char* key) {
    Json& area = areas["proxies"];
    if (!area.is_object()) area = Json::object();
    Json& list = area[key];
    if (!list.is_array()) list = Json::array();
    return list;
}

// The phones bound to a line, in binding order.
std::vector<std::string> boundPhoneIds(StandinState::Areas& areas, const Json& line) {
    std::vector<std::string> phones;
    for (const Json& binding : proxyArea(areas, "bindings"))
        if (textOf(binding["proxyId"]) == textOf(line["id"])) phones.push_back(textOf(binding["phoneId"]));
    return phones;
}

// A proxy line as the list shows it: what the client reads of it, never its account or password.
Json shownProxy(StandinState::Areas& areas, const Json& line) {
    Json lists = Json::array();
    for (const std::string& phone : boundPhoneIds(areas, line)) lists.push_back(phone);
    // proxyAccount, proxyPassword, userId and createTime are never copied into the shown line.
    Json shown = Json::object();
    for (const char* key :
         {"id", "protocol", "proxyAddress", "proxyPort", "region", "countryName", "proxyStatus"})
        shown[key] = line.value(key, Json());
    // cloudNum counts the bindings to the line, and lists holds their phone ids in binding order.
    shown["cloudNum"] = static_cast<long long>(lists.size());
    shown["lists"] = std::move(lists);
    for (const char* key : {"expiresAt", "remark", "egressIp"}) shown[key] = line.value(key, Json());
    return shown;
}

// The proxy lists carry their page in the JSON body, not in the query.
Json bodyPageOf(const Json& list, const Request& request) {
    // A missing or non-positive pageSize returns the whole list unpaged, and a missing or below-1
    // pageNum counts as page 1. For example, pageNum 3 with pageSize 10 gives from 20 and returns
    // rows 20–29. A page past the end gives an empty array.
    const Json number = bodyValue(request, "pageNum"), size = bodyValue(request, "pageSize");
    if (!size.is_number_integer() || size.get<long long>() <= 0) return list;
    const long long pageSize = size.get<long long>();
    const long long from =
        (std::max(1LL, number.is_number_integer() ? number.get<long long>() : 1LL) - 1) * pageSize;
    Json page = Json::array();
    for (long long i = from; i < from + pageSize && i < static_cast<long long>(list.size()); ++i)
        page.push_back(list[i]);
    return page;
}

// Looks only among accountId's lines, so foreign and unknown ids both give nullptr.
Json* ownProxy(StandinState::Areas& areas, const std::string& accountId, const std::string& id) {
    for (Json& line : proxyArea(areas, "lines")) {
        if (textOf(line["id"]) == id && textOf(line["userId"]) == accountId) return &line;
    }
    return nullptr;
}

// Whether a body filter is unset (null or absent) or matches the text.
bool filterMatches(const Request& request, const char* key, const std::string& text) {
    const Json filter = bodyValue(request, key);
    // A present filter matches by substring of its text. An empty filter text matches every value,
    // because find of an empty string returns 0.
    return filter.is_null() || text.find(textOf(filter)) != std::string::npos;
}

bool validEntry(const Json& entry) {
    // An entry needs a text proxyAddress, an integer proxyPort and a text protocol. proxyAccount
    // and proxyPassword are not checked.
    return entry.is_object() && entry.value("proxyAddress", Json()).is_string() &&
           entry.value("proxyPort", Json()).is_number_integer() &&
           entry.value("protocol", Json()).is_string();
}

// Unlike planList, this does not reset a malformed area. A missing or wrongly typed plans list
// simply finds nothing.
Json* planOf(StandinState::Areas& areas, const std::string& accountId, const std::string& id) {
    Json& plans = areas["plans"];
    if (!plans.is_object() || !plans["plans"].is_array()) return nullptr;
    for (Json& plan : plans["plans"]) {
        if (textOf(plan["id"]) == id && textOf(plan["userId"]) == accountId) return &plan;
    }
    return nullptr;
}

// Returns the plans or logs list, resetting the area to an object and the key to an array when
// their types differ.
Json& planList(StandinState::Areas& areas, const char* key) {
    Json& plans = areas["plans"];
    if (!plans.is_object()) plans = Json::object();
    if (!plans[key].is_array()) plans[key] = Json::array();
    return plans[key];
}

// A plan as the list answers it: the stored keys the list carries (absent ones stay absent), with the
// target apps under the list's own key.
Json shownPlan(const Json& plan) {
    Json shown = Json::object();
    for (const char* key : {"id", "planName", "isKeepAlive", "isTimedReboot", "cycleCount", "hours",
                            "minutes", "seconds", "userProductIds"}) {
        if (plan.contains(key)) shown[key] = plan[key];
    }
    if (plan.contains("targetApps")) shown["targetAppsVoList"] = plan["targetApps"];
    if (plan.contains("createTime")) shown["createTime"] = plan["createTime"];
    return shown;
}

void markPhones(StandinState::Areas& areas, const std::string& accountId, const Json& ids, const char* flag,
                int value) {
    // A non-array ids value, such as null from a plan stored without userProductIds, is ignored.
    // Ids the account does not own are skipped.
    if (!ids.is_array()) return;
    for (const Json& id : ids) {
        if (Json* phone = ownPhone(areas, accountId, textOf(id))) (*phone)[flag] = value;
    }
}

// After bindings changed: every phone of the account shows whether a proxy is bound to it.
void refreshProxyFlags(StandinState::Areas& areas, const std::string& accountId) {
    // The set holds the phone of every binding, from any account, but only this account's devices
    // are then tested against it. A device missing from the set gets isProxy 0, which is how
    // removed bindings clear the flag.
    std::set<std::string> bound;
    for (const Json& binding : proxyArea(areas, "bindings")) bound.insert(textOf(binding["phoneId"]));
    // Without a devices array there is nothing to flag.
    if (!areas["devices"].is_array()) return;
    for (Json& phone : areas["devices"]) {
        if (textOf(phone.value("userId", Json())) == accountId)
            phone["isProxy"] = bound.count(textOf(phone["id"])) ? 1 : 0;
    }
}

}  // namespace

void registerProxyHandlers(Routes& routes) {
    routes.on("POST", "/api/proxyServices/ipList",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  Json rows = Json::array();
                  for (const Json& line : proxyArea(areas, "lines")) {
                      if (textOf(line["userId"]) != me) continue;
                      // host and remark filter by substring on the line's address and remark. A
                      // filter that is unset keeps the line.
                      if (!filterMatches(request, "host", textOf(line["proxyAddress"])) ||
                          !filterMatches(request, "remark", textOf(line.value("remark", Json())))) {
                          continue;
                      }
                      const auto phones = boundPhoneIds(areas, line);
                      // 0: lines with a bound phone, 1: lines without.
                      const Json status = bodyValue(request, "status");
                      // Any status text other than "0" acts as 1. With "0", a line without phones
                      // is skipped; otherwise, a line with phones is skipped.
                      if (!status.is_null() && (textOf(status) == "0") == phones.empty()) continue;
                      const Json phoneId = bodyValue(request, "cloudPhoneId");
                      const Json phoneName = bodyValue(request, "name");
                      // With a phone id or name filter, a line stays only if one of its bound
                      // phones, still owned by the account, passes both filters. An unset one of
                      // the two counts as passing.
                      if (!phoneId.is_null() || !phoneName.is_null()) {
                          const bool found =
                              std::any_of(phones.begin(), phones.end(), [&](const std::string& id) {
                                  const Json* phone = ownPhone(areas, me, id);
                                  return phone && filterMatches(request, "cloudPhoneId", id) &&
                                         filterMatches(request, "name", textOf(phone->value("name", Json())));
                              });
                          if (!found) continue;
                      }
                      rows.push_back(shownProxy(areas, line));
                  }
                  // total is counted after filtering but before paging.
                  const auto total = static_cast<long long>(rows.size());
                  return ok(bodyPageOf(rows, request), total);
              }));
    routes.on("POST", "/api/proxyServices/bindingDetails",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  const std::string proxyId = bodyText(request, "proxyId");
                  // The proxy must be the account's own. Its bindings are then listed in binding
                  // order, skipping phones the account no longer owns or that fail the
                  // cloudPhoneId or name filter.
                  const Json* proxy = ownProxy(areas, me, proxyId);
                  if (!proxy) return fail(500, "代理不存在");
                  Json rows = Json::array();
                  for (const Json& binding : proxyArea(areas, "bindings")) {
                      if (textOf(binding["proxyId"]) != proxyId) continue;
                      Json* phone = ownPhone(areas, me, textOf(binding["phoneId"]));
                      if (!phone || !filterMatches(request, "cloudPhoneId", textOf((*phone)["id"])) ||
                          !filterMatches(request, "name", textOf(phone->value("name", Json())))) {
                          continue;
                      }
                      rows.push_back(Json{{"userProductId", (*phone)["id"]},
                                          {"productCode", phone->value("code", Json())},
                                          {"productName", phone->value("name", Json())},
                                          {"goodsName", phone->value("type", Json())},
                                          {"proxyAddress", proxy->value("proxyAddress", Json())},
                                          {"bindCreateTime", binding.value("createTime", Json())}});
                  }
                  const auto total = static_cast<long long>(rows.size());
                  return ok(bodyPageOf(rows, request), total);
              }));
    routes.on("GET", "/api/proxyServices/proxyTypeAgreementDictionaries",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  // Answers the protocols list as stored; it is an empty array when nothing was
                  // stored, since proxyArea creates it.
                  return ok(proxyArea(areas, "protocols"));
              }));
    routes.on("POST", "/api/proxyServices/batchCheckAddress",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  // The body itself must be a non-empty JSON array of entries, not an object that
                  // wraps one.
                  if (!request.json || !request.json->is_array() || request.json->empty())
                      return fail(500, "参数错误");
                  std::set<std::string> unreachable;
                  for (const Json& address : proxyArea(areas, "unreachable"))
                      unreachable.insert(textOf(address));
                  Json checked = Json::array();
                  for (const Json& entry : *request.json) {
                      // One invalid entry fails the whole check, and no partial result is
                      // returned.
                      if (!validEntry(entry)) return fail(500, "参数错误");
                      Json result = entry;
                      // Each entry is echoed back with code 0 when its address is in the
                      // unreachable list and 1 otherwise. Only the address text is compared, not
                      // the port.
                      result["code"] = unreachable.count(textOf(entry["proxyAddress"])) ? 0 : 1;
                      checked.push_back(std::move(result));
                  }
                  return ok(checked);
              }));
    routes.on("POST", "/api/proxyServices/batchAddProxyServices",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (!request.json || !request.json->is_array() || request.json->empty())
                      return fail(500, "参数错误");
                  // All entries are validated before any is stored, so one bad entry adds none.
                  for (const Json& entry : *request.json) {
                      if (!validEntry(entry)) return fail(500, "参数错误");
                  }
                  Json& lines = proxyArea(areas, "lines");
                  for (const Json& entry : *request.json) {
                      // nextId is called on the list as it grows, once per entry. Region, status,
                      // expiry, remark and egressIp start null. Account and password are stored on
                      // the line but never shown by the list.
                      lines.push_back(Json{{"id", nextId(lines, 8001)},
                                           {"userId", account["id"]},
                                           {"proxyAddress", entry["proxyAddress"]},
                                           {"proxyPort", entry["proxyPort"]},
                                           {"proxyAccount", entry.value("proxyAccount", Json())},
                                           {"proxyPassword", entry.value("proxyPassword", Json())},
                                           {"protocol", entry["protocol"]},
                                           {"region", nullptr},
                                           {"countryName", nullptr},
                                           {"proxyStatus", nullptr},
                                           {"expiresAt", nullptr},
                                           {"remark", nullptr},
                                           {"egressIp", nullptr},
                                           {"createTime", timeText()}});
                  }
                  return ok();
              }));
    routes.on(
        "POST", "/api/proxyServices/addBindIp",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            const std::string me = textOf(account["id"]);
            // Phones come from list and proxies from proxyIds. Both are fully checked before any
            // binding changes.
            const OwnedPhones owned = ownPhones(areas, me, bodyTexts(request, "list"));
            if (auto failure = phonesFailure(owned)) return *failure;
            const auto proxyIds = bodyTexts(request, "proxyIds");
            if (proxyIds.empty()) return fail(500, "请选择代理");
            for (const std::string& id : proxyIds) {
                if (!ownProxy(areas, me, id)) return fail(500, "代理不存在");
            }
            Json& bindings = proxyArea(areas, "bindings");
            // One proxy per phone: a new binding replaces the phone's earlier one.
            for (Json* phone : owned.phones) {
                const std::string phoneId = textOf((*phone)["id"]);
                bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                              [&](const Json& b) { return textOf(b["phoneId"]) == phoneId; }),
                               bindings.end());
                // Every phone is bound to the first of proxyIds; the remaining ids are only
                // checked for ownership.
                bindings.push_back(
                    Json{{"proxyId", proxyIds.front()}, {"phoneId", phoneId}, {"createTime", timeText()}});
            }
            // Recomputes isProxy on all of the account's phones after the rebinding.
            refreshProxyFlags(areas, me);
            return ok();
        }));
    routes.on("POST", "/api/proxyServices/delBindIp",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  const auto proxies = bodyTexts(request, "proxyIds");
                  const auto phones = bodyTexts(request, "list");
                  // Either list may be empty, but not both.
                  if (proxies.empty() && phones.empty()) return fail(500, "解绑代理和解绑设备不能为空");
                  const std::set<std::string> proxySet(proxies.begin(), proxies.end()),
                      phoneSet(phones.begin(), phones.end());
                  Json& bindings = proxyArea(areas, "bindings");
                  bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                                [&](const Json& b) {
                                                    // A binding is removed when its proxy belongs to the
                                                    // account and either that proxy or its phone was
                                                    // named. Bindings to other accounts' proxies stay,
                                                    // even when the phone id matches.
                                                    return ownProxy(areas, me, textOf(b["proxyId"])) &&
                                                           (proxySet.count(textOf(b["proxyId"])) ||
                                                            phoneSet.count(textOf(b["phoneId"])));
                                                }),
                                 bindings.end());
                  refreshProxyFlags(areas, me);
                  return ok();
              }));
    routes.on("POST", "/api/proxyServices/deleteBatchProxy",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  const auto ids = bodyTexts(request, "proxyIds");
                  // An empty selection fails. Every id must then be the account's own before
                  // anything is removed.
                  if (ids.empty()) return fail(500, "请选择代理");
                  for (const std::string& id : ids) {
                      if (!ownProxy(areas, me, id)) return fail(500, "代理不存在");
                  }
                  const std::set<std::string> chosen(ids.begin(), ids.end());
                  // named builds a removal predicate for one key. key is captured by value because
                  // the parameter ends when named returns, while chosen outlives both erase calls.
                  const auto named = [&](const char* key) {
                      return [&, key](const Json& j) { return chosen.count(textOf(j[key])) > 0; };
                  };
                  Json& lines = proxyArea(areas, "lines");
                  lines.erase(std::remove_if(lines.begin(), lines.end(), named("id")), lines.end());
                  // Bindings of the removed lines are dropped too, so no phone keeps a binding to
                  // a missing line. refreshProxyFlags then clears isProxy on those phones.
                  Json& bindings = proxyArea(areas, "bindings");
                  bindings.erase(std::remove_if(bindings.begin(), bindings.end(), named("proxyId")),
                                 bindings.end());
                  refreshProxyFlags(areas, me);
                  return ok();
              }));
    routes.on("POST", "/api/proxyServices/editRemark",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // Only the account's own line can be changed. Its remark is replaced by the
                  // body's remark text.
                  Json* line = ownProxy(areas, textOf(account["id"]), bodyText(request, "proxyId"));
                  if (!line) return fail(500, "代理不存在");
                  (*line)["remark"] = bodyText(request, "remark");
                  return ok();
              }));

    routes.on("GET", "/api/guardPlan/getUserGuardPlanList",
              forAccount([](const Request&, StandinState::Areas& areas, Json& account) {
                  Json rows = Json::array();
                  // Answers all of the account's plans at once, with no paging.
                  for (const Json& plan : planList(areas, "plans")) {
                      if (textOf(plan["userId"]) != textOf(account["id"])) continue;
                      rows.push_back(shownPlan(plan));
                  }
                  return ok(rows);
              }));
    routes.on("POST", "/api/guardPlan/addAndUpdatePlan",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  // A missing or non-object body reads as an empty object, so the value and
                  // contains calls below always have an object to query.
                  const Json& body =
                      request.json && request.json->is_object() ? *request.json : Json::object();
                  const OwnedPhones owned = ownPhones(areas, me, bodyTexts(request, "userProductIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  // A timed plan must carry cycleCount, and an untimed one must not. isTimedReboot
                  // 1 without cycleCount, or 0 with it, fails.
                  const bool timed = body.value("isTimedReboot", 0) == 1;
                  if (timed != body.contains("cycleCount")) return fail(500, "参数错误");
                  Json* plan = nullptr;
                  const Json id = body.value("id", Json());
                  // A present id updates that plan, which must be the account's own. Its current
                  // phones lose isGuardPlan first, so phones dropped from the plan end up cleared.
                  if (!id.is_null()) {
                      plan = planOf(areas, me, textOf(id));
                      if (!plan) return fail(500, "计划不存在");
                      markPhones(areas, me, (*plan)["userProductIds"], "isGuardPlan", 0);
                  } else {
                      Json& plans = planList(areas, "plans");
                      // The number in the default name is the plan count before the push plus one;
                      // with two plans, the new one gets 3.
                      plans.push_back(Json{{"id", nextId(plans, 9001)},
                                           {"userId", me},
                                           {"planName", "保活计划" + std::to_string(plans.size() + 1)},
                                           {"createTime", timeText()}});
                      // plan points at the element just pushed, and nothing is added to the list
                      // before the writes below.
                      plan = &plans.back();
                  }
                  // Every listed key is overwritten from the body, so a key missing from the body
                  // becomes null on the plan, even on update.
                  for (const char* key : {"isKeepAlive", "isTimedReboot", "userProductIds", "cycleCount",
                                          "hours", "minutes", "seconds", "targetApps"}) {
                      (*plan)[key] = body.value(key, Json());
                  }
                  // The phones of the new list get isGuardPlan 1. This runs after the earlier
                  // clear, so phones kept in the plan end up set.
                  markPhones(areas, me, (*plan)["userProductIds"], "isGuardPlan", 1);
                  return ok();
              }));
    routes.on("POST", "/api/guardPlan/updateGuardPlanName",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  Json* plan = planOf(areas, textOf(account["id"]), bodyText(request, "id"));
                  if (!plan) return fail(500, "计划不存在");
                  const std::string name = bodyText(request, "planName");
                  // An empty or missing name is rejected, leaving the old name.
                  if (name.empty()) return fail(500, "计划名称不能为空");
                  (*plan)["planName"] = name;
                  return ok();
              }));
    routes.on("GET", "/api/guardPlan/deleteGuardPlan",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  const std::string id = request.param("planId").value_or("");
                  Json* plan = planOf(areas, me, id);
                  if (!plan) return fail(500, "计划不存在");
                  // Phones are unflagged before the erase, because plan points into the list that
                  // the erase shifts.
                  markPhones(areas, me, (*plan)["userProductIds"], "isGuardPlan", 0);
                  Json& plans = planList(areas, "plans");
                  // Removes every plan carrying this id, after planOf has confirmed the account
                  // owns one.
                  plans.erase(std::remove_if(plans.begin(), plans.end(),
                                             [&](const Json& p) { return textOf(p["id"]) == id; }),
                              plans.end());
                  return ok();
              }));
    routes.on("GET", "/api/guardPlan/getGuardPlanDevicePage",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  Json* plan = planOf(areas, me, request.param("planId").value_or(""));
                  if (!plan) return fail(500, "计划不存在");
                  Json rows = Json::array();
                  // Lists the plan's ids that still resolve to the account's phones, then pages
                  // them with pageOf from the request.
                  for (const Json& id : plan->value("userProductIds", Json::array())) {
                      if (Json* phone = ownPhone(areas, me, textOf(id))) {
                          rows.push_back(Json{{"id", (*phone)["id"]},
                                              {"cloudName", phone->value("name", Json())},
                                              {"productCode", phone->value("code", Json())}});
                      }
                  }
                  const auto total = static_cast<long long>(rows.size());
                  return ok(pageOf(rows, request), total);
              }));
    routes.on("GET", "/api/guardPlan/getGuardPlanLogPage",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string planId = request.param("planId").value_or("");
                  // Only logs of the account's own plan are listed. details is stripped here and
                  // served separately by getGuardPlanLogDetailList.
                  if (!planOf(areas, textOf(account["id"]), planId)) return fail(500, "计划不存在");
                  Json rows = Json::array();
                  for (const Json& log : planList(areas, "logs")) {
                      if (textOf(log["planId"]) != planId) continue;
                      Json shown = log;
                      shown.erase("details");
                      rows.push_back(std::move(shown));
                  }
                  const auto total = static_cast<long long>(rows.size());
                  return ok(pageOf(rows, request), total);
              }));
    routes.on("POST", "/api/guardPlan/getGuardPlanLogDetailList",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string logId = textOf(bodyValue(request, "logId"));
                  const std::string search = bodyText(request, "productCode");
                  for (const Json& log : planList(areas, "logs")) {
                      // The log is found by id and must belong to a plan of the account; otherwise
                      // the loop ends in the not-found failure.
                      if (textOf(log["id"]) != logId ||
                          !planOf(areas, textOf(account["id"]), textOf(log["planId"])))
                          continue;
                      Json rows = Json::array();
                      for (const Json& detail : log.value("details", Json::array())) {
                          // An empty productCode search returns all details. Otherwise, a detail
                          // stays when the search text occurs in its productCode or its
                          // packageName.
                          if (search.empty() ||
                              textOf(detail.value("productCode", Json())).find(search) != std::string::npos ||
                              textOf(detail.value("packageName", Json())).find(search) != std::string::npos) {
                              rows.push_back(detail);
                          }
                      }
                      return ok(rows);
                  }
                  return fail(500, "日志不存在");
              }));
    routes.on("POST", "/api/guardPlan/deleteLogs",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const auto ids = bodyTexts(request, "guardPlanLogIds");
                  // An empty selection fails, but unknown ids or other accounts' logs are silently
                  // skipped and still answer ok.
                  if (ids.empty()) return fail(500, "请选择日志");
                  const std::set<std::string> chosen(ids.begin(), ids.end());
                  Json& logs = planList(areas, "logs");
                  logs.erase(std::remove_if(logs.begin(), logs.end(),
                                            [&](const Json& log) {
                                                // A log is removed only when its id was chosen and
                                                // its plan belongs to the account.
                                                return chosen.count(textOf(log["id"])) &&
                                                       planOf(areas, textOf(account["id"]),
                                                              textOf(log["planId"]));
                                            }),
                             logs.end());
                  return ok();
              }));
}

}  // namespace standin
