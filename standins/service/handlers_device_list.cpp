/*
 * Serves the phone list and its groups: listing, counting, ordering, naming, moving phones between
 * groups, and expiry and maintenance notices. Phones live in the "devices" area and groups in
 * "groups", each tagged with the owning userId, while active records in "grants" decide which
 * other accounts see a phone. Every read goes through visiblePhones, which merges the account's
 * own phones with those granted to it and stamps each with authType, so list, count, maintenance
 * and expiry answers agree. Writes check ownership through ownGroup, ownPhone or ownPhones, or
 * filter records by userId.
 */
#include <algorithm>
#include <map>
#include <set>

#include "account_session.h"
#include "answer.h"
#include "handlers.h"
#include "routes.h"
#include "standin_state.h"

namespace standin {

namespace {

// forAccount with the account's id.
template <class Fn>
Handler forOwner(Fn fn) {
    // Reduces the account record to its id as text, so handlers compare ownership with plain
    // strings.
    return forAccount([fn](const Request& request, StandinState::Areas& areas, Json& account) {
        return fn(request, areas, textOf(account["id"]));
    });
}

// Returns the group only when both its id and its userId match. A missing or non-array groups area
// reads as no such group.
Json* ownGroup(StandinState::Areas& areas, const std::string& accountId, const std::string& groupId) {
    Json& groups = areas["groups"];
    if (!groups.is_array()) return nullptr;
    for (Json& group : groups) {
        if (textOf(group.value("id", Json())) == groupId &&
            textOf(group.value("userId", Json())) == accountId)
            return &group;
    }
    return nullptr;
}

bool isActiveGrant(const Json& grant) {
    // A grant stays active until it has a repayTime; ending a grant sets one.
    return grant.value("repayTime", Json()).is_null();
}

// The phones the account sees: its own (authType 1 while granted to another account) and those granted to it
// (authType 2, in its default group of their line).
Json visiblePhones(StandinState::Areas& areas, const std::string& accountId) {
    std::set<std::string> grantedAway;
    std::map<std::string, int> grantedHere;  // phone id → operate flag
    // grantedAway holds the account's phones lent out, and grantedHere holds the phones lent to
    // it, each with its operate flag. Both come only from active grants, so an ended grant stops
    // showing at once.
    for (const Json& grant : areas["grants"].is_array() ? areas["grants"] : Json::array()) {
        if (!isActiveGrant(grant)) continue;
        if (textOf(grant["authId"]) == accountId) grantedAway.insert(textOf(grant["productId"]));
        if (textOf(grant["authedId"]) == accountId) {
            grantedHere[textOf(grant["productId"])] = grant.value("isAuthorizedOperate", Json(0)).get<int>();
        }
    }
    // One timestamp serves the whole answer, so every row carries the same now.
    const std::string now = timeText();
    Json phones = Json::array();
    const Json devices = areas["devices"].is_array() ? areas["devices"] : Json::array();
    for (const Json& phone : devices) {
        const std::string id = textOf(phone.value("id", Json()));
        Json shown = phone;
        if (textOf(phone.value("userId", Json())) == accountId) {
            // An own phone shows authType 1 while it is lent out, 0 otherwise.
            shown["authType"] = grantedAway.count(id) ? 1 : 0;
        } else if (auto it = grantedHere.find(id); it != grantedHere.end()) {
            shown["authType"] = 2;
            shown["isAuthorizedOperate"] = it->second;
            // A granted phone shows in the group the receiver chose, when grantedGroupId is a
            // string. Otherwise it shows in the receiver's default group for the phone's
            // supplierCode. The owner's groupId is overwritten, and grantedGroupId is dropped from
            // the answer.
            const Json placed = phone.value("grantedGroupId", Json());
            shown["groupId"] =
                placed.is_string()
                    ? placed
                    : Json(defaultGroupId(areas, accountId, textOf(phone.value("supplierCode", Json()))));
            shown.erase("grantedGroupId");
        } else {
            // Phones that are neither owned by nor granted to the account are left out.
            continue;
        }
        shown["now"] = now;
        phones.push_back(std::move(shown));
    }
    // Orders phones by sort, with an absent sort read as 0. The sort is stable, so equal values
    // keep their stored order; sorts 2, absent, 1 come out as absent, 1, 2.
    std::stable_sort(phones.begin(), phones.end(), [](const Json& a, const Json& b) {
        return a.value("sort", Json(0)).get<long long>() < b.value("sort", Json(0)).get<long long>();
    });
    return phones;
}

// Applies a body [{id, sort}] to the matching entries of `list` owned by the account.
Answer saveOrder(const Request& request, Json& list, const std::string& accountId) {
    // The body must be an array of objects with an integer sort, and one bad entry rejects the
    // request before anything changes. A repeated id keeps its last sort.
    if (!request.json || !request.json->is_array()) return fail(500, "参数错误");
    std::map<std::string, Json> order;
    for (const Json& entry : *request.json) {
        if (!entry.is_object() || !entry.value("sort", Json()).is_number_integer())
            return fail(500, "参数错误");
        order[textOf(entry.value("id", Json()))] = entry["sort"];
    }
    // Having no list to update still answers success.
    if (!list.is_array()) return ok();
    for (Json& item : list) {
        // Entries owned by others, or not named in the body, keep their sort.
        if (textOf(item.value("userId", Json())) != accountId) continue;
        if (auto it = order.find(textOf(item.value("id", Json()))); it != order.end())
            item["sort"] = it->second;
    }
    return ok();
}

// Counted in characters, not bytes: a name of Chinese characters is as long as one of letters.
bool validName(const std::string& name) {
    // Counts the bytes that are not UTF-8 continuation bytes (top bits 10), which gives the number
    // of characters. A name of two three-byte characters counts 2, not 6. Valid names have 1 to 60
    // characters.
    const auto characters = std::count_if(
        name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return characters > 0 && characters <= 60;
}

}  // namespace

void registerDeviceListHandlers(Routes& routes) {
    routes.on("GET", "/api/userProduct/rewShiftList",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  Json phones = visiblePhones(areas, me);
                  // An empty or absent groupId returns every visible phone. Otherwise only phones
                  // whose shown groupId matches are kept, and for granted phones that is the
                  // receiver's group.
                  if (const auto groupId = request.param("groupId"); groupId && !groupId->empty()) {
                      Json inGroup = Json::array();
                      for (Json& phone : phones) {
                          if (textOf(phone.value("groupId", Json())) == *groupId)
                              inGroup.push_back(std::move(phone));
                      }
                      phones = std::move(inGroup);
                  }
                  const auto total = static_cast<long long>(phones.size());
                  // total is the filtered count, and the list is not paged.
                  return ok(std::move(phones), total);
              }));
    routes.on("GET", "/api/mobileGroup/list",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  // Counts visible phones per group, so a group's userProductCount includes phones
                  // granted to the account.
                  std::map<std::string, long long> counts;
                  for (const Json& phone : visiblePhones(areas, me))
                      counts[textOf(phone.value("groupId", Json()))]++;
                  const auto wanted = request.param("id");
                  Json groups = Json::array();
                  for (const Json& group : areas["groups"].is_array() ? areas["groups"] : Json::array()) {
                      const std::string id = textOf(group.value("id", Json()));
                      // Keeps only the account's groups; a non-empty id parameter narrows the
                      // answer to that one group.
                      if (textOf(group.value("userId", Json())) != me ||
                          (wanted && !wanted->empty() && *wanted != id))
                          continue;
                      Json shown = group;
                      // The map's operator[] yields 0 for a group with no phones.
                      shown["userProductCount"] = counts[id];
                      groups.push_back(std::move(shown));
                  }
                  std::stable_sort(groups.begin(), groups.end(), [](const Json& a, const Json& b) {
                      return a.value("sort", Json(0)).get<long long>() <
                             b.value("sort", Json(0)).get<long long>();
                  });
                  // The groups go in as data through envelope, and rows is then set to null.
                  Json answer = envelope(200, kOkMessage, groups, static_cast<long long>(groups.size()));
                  answer["rows"] = nullptr;
                  return Answer::json(answer);
              }));
    routes.on(
        "POST", "/api/userProduct/getMaintenanceDevice",
        forOwner([](const Request&, StandinState::Areas& areas, const std::string& me) {
            Json lossless = Json::array();
            Json maintenance = Json::array();
            for (const Json& phone : visiblePhones(areas, me)) {
                const Json status = phone.value("status", Json());
                // Status 16 adds the phone's code to the lossless list. Status 17 adds its id with
                // an end time two hours from now, recomputed on every call.
                if (status == 16) lossless.push_back(phone.value("code", Json()));
                if (status == 17)
                    maintenance.push_back(Json{{"id", phone["id"]}, {"endTime", addHours(timeText(), 2)}});
            }
            return ok(Json{{"losslessDeviceList", lossless}, {"maintenanceDeviceList", maintenance}});
        }));
    // Area "expiration_reminders": the account's renewal reminder {userId, id, renewSkuId, renewImage},
    // attached to its first expiring phone; a picture given as a path is served under /reminders/.
    routes.on("POST", "/api/userProduct/selectExpirationList",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  // The cutoff is three days ahead, and endTime is compared against it as text, so
                  // both must share timeText's layout. Phones already past their end also qualify;
                  // an empty endTime never does.
                  const std::string soon = timeText(3 * 24 * 3600);
                  Json expiring = Json::array();
                  for (const Json& phone : visiblePhones(areas, me)) {
                      // Phones granted to the account are skipped, so only the owner sees the
                      // expiry.
                      if (phone.value("authType", Json(0)) == 2) continue;
                      const std::string end = textOf(phone.value("endTime", Json()));
                      if (!end.empty() && end <= soon) {
                          expiring.push_back(Json{{"id", phone["id"]},
                                                  {"name", phone.value("name", Json())},
                                                  {"supplierCode", phone.value("supplierCode", Json())},
                                                  {"endTime", end}});
                      }
                  }
                  const Json& reminders = areas["expiration_reminders"];
                  // Uses only the account's first reminder, and only when some phone expires. The
                  // reminder goes on the first expiring phone, in visiblePhones' sort order.
                  if (!expiring.empty() && reminders.is_array()) {
                      for (const Json& reminder : reminders) {
                          if (textOf(reminder.value("userId", Json())) != me) continue;
                          Json shown{{"id", reminder.value("id", Json())},
                                     {"renewSkuId", reminder.value("renewSkuId", Json())},
                                     {"renewImage", reminder.value("renewImage", Json())}};
                          const std::string picture = textOf(shown["renewImage"]);
                          if (picture.rfind('/', 0) == 0)
                              shown["renewImage"] =
                                  "http://" + request.header("Host").value_or("127.0.0.1") + picture;
                          expiring.front()["expirationReminderVo"] = std::move(shown);
                          break;
                      }
                  }
                  return ok(expiring);
              }));
    // Every path under /reminders/ returns the same fixed SVG card, with no account check.
    routes.onPrefix("GET", "/reminders/", [](const Request&, StandinState&) {
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"456\">"
            "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
            "<stop offset=\"0\" stop-color=\"#FF7A45\"/><stop offset=\"1\" stop-color=\"#FFC53D\"/>"
            "</linearGradient></defs>"
            "<rect width=\"300\" height=\"456\" rx=\"16\" fill=\"url(#g)\"/>"
            "<text x=\"150\" y=\"150\" font-size=\"34\" text-anchor=\"middle\" "
            "fill=\"#FFFFFF\">云手机即将到期</text>"
            "<text x=\"150\" y=\"200\" font-size=\"18\" text-anchor=\"middle\" "
            "fill=\"#FFFFFF\">续费后数据不丢失</text>"
            "<rect x=\"60\" y=\"340\" width=\"180\" height=\"48\" rx=\"24\" fill=\"#FFFFFF\"/>"
            "<text x=\"150\" y=\"371\" font-size=\"20\" text-anchor=\"middle\" "
            "fill=\"#FF5A36\">立即续费</text>"
            "</svg>";
        return Answer::text(svg, "image/svg+xml");
    });
    routes.on("POST", "/api/userProduct/update/sort",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  // Goes through saveOrder, so only the caller's own phones take new sorts; phones
                  // granted to the caller keep the order their owner set.
                  return saveOrder(request, areas["devices"], me);
              }));
    routes.on("POST", "/api/mobileGroup/update/sort",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  return saveOrder(request, areas["groups"], me);
              }));
    routes.on(
        "POST", "/api/mobileGroup/save",
        forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
            const std::string name = bodyText(request, "name");
            const std::string line = bodyText(request, "supplierCode");
            // The name must have 1 to 60 characters; this is checked before the duplicate test.
            if (!validName(name)) return fail(500, "分组名称不能为空");
            Json& groups = areas["groups"];
            long long sort = 0;
            // One pass both rejects a same-named group on the same supplierCode and finds the next
            // sort, one past the account's largest. Sorts 0 and 4 give 5, and no groups give 0.
            // The same name on another supplierCode is allowed.
            for (const Json& group : groups) {
                if (textOf(group.value("userId", Json())) != me) continue;
                if (group.value("supplierCode", Json()) == line && group.value("name", Json()) == name) {
                    return fail(500, "分组名称已存在");
                }
                sort = std::max(sort, group.value("sort", Json(0)).get<long long>() + 1);
            }
            // nextId seeds group ids at 2001. New groups get isDefault 1, which the remove
            // endpoint accepts.
            const std::string id = nextId(groups, 2001);
            groups.push_back(Json{{"createTime", timeText()},
                                  {"updateTime", timeText()},
                                  {"id", id},
                                  {"name", name},
                                  {"userId", me},
                                  {"parentId", 0},
                                  {"sort", sort},
                                  {"status", 0},
                                  {"supplierCode", line},
                                  {"categoryId", nullptr},
                                  {"isDefault", 1},
                                  {"userProducts", nullptr},
                                  {"userProductCount", 0}});
            return ok(Json{{"id", id}});
        }));
    routes.on("POST", "/api/mobileGroup/edit",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  Json* group = ownGroup(areas, me, bodyText(request, "id"));
                  if (!group) return fail(500, "分组不存在");
                  const std::string name = bodyText(request, "name");
                  if (!validName(name)) return fail(500, "分组名称不能为空");
                  (*group)["name"] = name;
                  (*group)["updateTime"] = timeText();
                  return ok();
              }));
    routes.on("POST", "/api/mobileGroup/remove/",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  const std::string id = bodyText(request, "id");
                  Json* group = ownGroup(areas, me, id);
                  if (!group) return fail(500, "分组不存在");
                  // A group whose isDefault is 0 cannot be removed; an absent flag reads as 1 and
                  // passes.
                  if (group->value("isDefault", Json(1)) == 0) return fail(500, "默认分组不能删除");
                  // The fallback group is looked up before the group is erased, and the caller's
                  // phones in the removed group then move there.
                  const std::string fallback =
                      defaultGroupId(areas, me, textOf(group->value("supplierCode", Json())));
                  for (Json& phone : areas["devices"]) {
                      if (textOf(phone.value("userId", Json())) == me &&
                          textOf(phone.value("groupId", Json())) == id) {
                          phone["groupId"] = fallback;
                      }
                  }
                  Json& groups = areas["groups"];
                  groups.erase(
                      std::remove_if(groups.begin(), groups.end(),
                                     [&](const Json& g) { return textOf(g.value("id", Json())) == id; }),
                      groups.end());
                  return ok();
              }));
    routes.on("POST", "/api/mobileGroup/move",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  // Both the group id and the phone ids come from query parameters, and the group
                  // must be the caller's.
                  const std::string groupId = request.param("userMobileGroupId").value_or("");
                  if (!ownGroup(areas, me, groupId)) return fail(500, "分组不存在");
                  const auto ids = request.params("userProductIds");
                  if (ids.empty()) return fail(500, "请选择云机");
                  const OwnedPhones owned = ownPhones(areas, me, ids);
                  // Any id that is not the caller's phone fails the whole move before any phone
                  // changes group.
                  if (!owned.unknownId.empty() || owned.phones.empty()) return fail(500, "云机不存在");
                  const std::vector<Json*>& phones = owned.phones;
                  for (Json* phone : phones) (*phone)["groupId"] = groupId;
                  return ok();
              }));
    routes.on("PUT", "/api/userProduct",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  // Renames one phone from the query parameters id and name; the name must pass
                  // validName's 1 to 60 characters.
                  Json* phone = ownPhone(areas, me, request.param("id").value_or(""));
                  if (!phone) return fail(500, "云机不存在");
                  const std::string name = request.param("name").value_or("");
                  if (!validName(name)) return fail(500, "名称不能为空");
                  (*phone)["name"] = name;
                  (*phone)["updateTime"] = timeText();
                  return ok();
              }));
    routes.on("POST", "/api/userProduct/update/name",
              forOwner([](const Request& request, StandinState::Areas& areas, const std::string& me) {
                  const auto ids = bodyTexts(request, "upIds");
                  const std::string prefix = bodyText(request, "name");
                  const Json start = request.json ? request.json->value("initialSize", Json()) : Json();
                  const Json digits =
                      request.json ? request.json->value("serialNumberDigit", Json()) : Json();
                  // initialSize must be an integer, and serialNumberDigit an integer from 1 to 10;
                  // both come from the JSON body.
                  if (ids.empty() || !start.is_number_integer() || !digits.is_number_integer() ||
                      digits.get<long long>() < 1 || digits.get<long long>() > 10) {
                      return fail(500, "参数错误");
                  }
                  const OwnedPhones owned = ownPhones(areas, me, ids);
                  // Every id must be one of the caller's phones, or nothing is renamed.
                  if (!owned.unknownId.empty() || owned.phones.empty()) return fail(500, "云机不存在");
                  const std::vector<Json*>& phones = owned.phones;
                  long long serial = start.get<long long>();
                  // Each phone gets the prefix plus a serial that counts up from initialSize,
                  // zero-padded to the digit width. Prefix P, start 7 and width 3 give P007, then
                  // P008. A longer number is kept whole, so 1234 at width 3 gives P1234. Phones
                  // are numbered in owned.phones order.
                  for (Json* phone : phones) {
                      std::string number = std::to_string(serial++);
                      const auto width = static_cast<std::size_t>(digits.get<long long>());
                      if (number.size() < width) number.insert(0, width - number.size(), '0');
                      (*phone)["name"] = prefix + number;
                  }
                  return ok();
              }));
}

}  // namespace standin
