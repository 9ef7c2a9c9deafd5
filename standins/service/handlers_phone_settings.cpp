/*
 * Serves the phone-settings routes: timed restart schedules, screen resolution, and model checks
 * and draws for several cloud lines. Each handler is wrapped by forAccount, which passes it the
 * request, the shared areas and the account. Ownership is checked through ownPhones with
 * phonesFailure, or through ownSchedule, before anything is written. Schedules live in the
 * "restarts" list: creating one sets isMacro to 1 on its phones, deleting sets it to 0, and
 * updating rewrites only the timing. Model lists and resolutions are read from the
 * "phone_settings" area; no handler here writes to that area.
 */
#include <algorithm>
#include <random>

#include "handlers.h"
#include "phone_lookup.h"

namespace standin {

namespace {

// The 14 keys of a schedule as the client reads them; the stored schedule also keeps its phones.
const char* const kScheduleKeys[] = {"id",         "userId",      "status",     "restartDate", "createDate",
                                     "updateDate", "batchNumber", "count",      "totalNum",    "circulateNum",
                                     "deviceNum",  "hourDate",    "minuteDate", "secondDate"};

// Gives -1 when the field is absent or is not an integer (a string or a fractional number also
// gives -1). The range checks in scheduleFailure therefore reject missing fields without a
// separate presence test.
long long bodyInteger(const Request& request, const char* key) {
    const Json value = bodyValue(request, key);
    return value.is_number_integer() ? value.get<long long>() : -1;
}

// Interval and cycles of a schedule body, or the failure the service gives.
std::optional<Answer> scheduleFailure(const Request& request) {
    const long long hour = bodyInteger(request, "hour"), minute = bodyInteger(request, "minute"),
                    second = bodyInteger(request, "second"), cycles = bodyInteger(request, "circulateNum");
    // A missing field reads as -1 and fails here. Minute and second must lie in 0–59, while hour
    // only needs to be non-negative.
    if (hour < 0 || minute < 0 || minute > 59 || second < 0 || second > 59) return fail(500, "重启间隔错误");
    // Each part may be zero, but not all three. 0h 0m 0s sums to 0 and is refused; 0h 0m 1s sums
    // to 1 and passes.
    if (hour * 3600 + minute * 60 + second <= 0) return fail(500, "重启间隔不能为0");
    // At least one cycle is required; zero, a negative value or a missing value all fail.
    if (cycles <= 0) return fail(500, "循环次数错误");
    return std::nullopt;
}

// The next restart as the service writes it: "2024-05-01T08:30:00.000+08:00", offsetSeconds from now.
std::string restartDateText(long long offsetSeconds) {
    // For a 1h30m interval the offset is 5400 seconds. The zone suffix is split so that
    // "...000+0800" becomes "...000+08:00". A text of five characters or fewer is returned
    // unchanged.
    const std::string text = timeText(offsetSeconds, "%Y-%m-%dT%H:%M:%S.000%z");
    // strftime writes the zone as +0800.
    return text.size() > 5 ? text.substr(0, text.size() - 2) + ":" + text.substr(text.size() - 2) : text;
}

// Both create and update call this, so both recompute restartDate as now plus the interval.
// Callers must run scheduleFailure first, because a -1 read from a missing field would otherwise
// be stored. The body's circulateNum goes into totalNum; the stored circulateNum is left as it
// was.
void applySchedule(Json& schedule, const Request& request) {
    const long long hour = bodyInteger(request, "hour"), minute = bodyInteger(request, "minute"),
                    second = bodyInteger(request, "second");
    schedule["hourDate"] = hour;
    schedule["minuteDate"] = minute;
    schedule["secondDate"] = second;
    schedule["totalNum"] = bodyInteger(request, "circulateNum");
    schedule["restartDate"] = restartDateText(hour * 3600 + minute * 60 + second);
    schedule["updateDate"] = timeText();
}

// Only ids that still resolve to a phone of the schedule's own user are flagged; the rest are
// skipped. Create passes 1 and delete passes 0.
void markMacro(StandinState::Areas& areas, const Json& schedule, int flag) {
    for (const Json& id : schedule.value("userProductIds", Json::array())) {
        Json* phone = ownPhone(areas, textOf(schedule["userId"]), textOf(id));
        if (phone) (*phone)["isMacro"] = flag;
    }
}

// Looks only among accountId's schedules, so another account's id gives nullptr, just like an
// unknown id. The pointer refers into the restarts list.
Json* ownSchedule(StandinState::Areas& areas, const std::string& accountId, const std::string& id) {
    for (Json& schedule : listArea(areas, "restarts")) {
        if (textOf(schedule["id"]) == id && textOf(schedule["userId"]) == accountId) return &schedule;
    }
    return nullptr;
}

// Returns a copy of one key from the phone_settings area. The result is null when the area is not
// an object or lacks the key.
Json setting(StandinState::Areas& areas, const char* key) {
    const Json& settings = areas["phone_settings"];
    return settings.is_object() ? settings.value(key, Json()) : Json();
}

// Returns the brand array for one line name, or an empty array when models is missing or has no
// such line. Callers can therefore always iterate the result.
Json modelsOf(StandinState::Areas& areas, const std::string& line) {
    const Json models = setting(areas, "models");
    if (!models.is_object()) return Json::array();
    return models.value(line, Json::array());
}

// Whether `id` names a model of the list under `key` (the model's own key, e.g. templateId).
bool hasModel(const Json& brands, const char* key, const std::string& value) {
    // An empty value never matches any model. Otherwise each brand's mobileBrandList is searched
    // in order, and the first model whose key reads as the same text ends the search.
    if (value.empty()) return false;
    for (const Json& brand : brands) {
        for (const Json& model : brand.value("mobileBrandList", Json::array())) {
            if (textOf(model.value(key, Json())) == value) return true;
        }
    }
    return false;
}

// A handler that checks the body's phone list (under `idsKey`) and answers ok, or the failure.
Handler forOwnPhones(const char* idsKey) {
    // Only validates. No phone changes, and the answer is ok whenever phonesFailure reports
    // nothing for the listed ids.
    return forAccount([idsKey](const Request& request, StandinState::Areas& areas, Json& account) {
        const OwnedPhones owned = ownPhones(areas, textOf(account["id"]), bodyTexts(request, idsKey));
        if (auto failure = phonesFailure(owned)) return *failure;
        return ok();
    });
}

}  // namespace

void registerPhoneSettingsHandlers(Routes& routes) {
    routes.on("POST", "/api/userProduct/custom/restart",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // Phones are checked before the schedule body, so an unowned phone is reported
                  // even when the interval is also invalid.
                  const std::string me = textOf(account["id"]);
                  const auto ids = bodyTexts(request, "userProductIds");
                  const OwnedPhones owned = ownPhones(areas, me, ids);
                  if (auto failure = phonesFailure(owned)) return *failure;
                  if (auto failure = scheduleFailure(request)) return *failure;
                  Json& schedules = listArea(areas, "restarts");
                  // The schedule starts with zeroed counters and null dates, which applySchedule
                  // then fills. deviceNum counts the ids as sent. Both nextId calls read the list
                  // before the new schedule is added.
                  Json schedule = {{"id", nextId(schedules, 7001)},
                                   {"userId", me},
                                   {"status", 1},
                                   {"restartDate", nullptr},
                                   {"createDate", timeText()},
                                   {"updateDate", nullptr},
                                   {"batchNumber", "R" + nextId(schedules, 7001)},
                                   {"count", 0},
                                   {"totalNum", 0},
                                   {"circulateNum", 0},
                                   {"deviceNum", static_cast<long long>(ids.size())},
                                   {"hourDate", 0},
                                   {"minuteDate", 0},
                                   {"secondDate", 0},
                                   {"userProductIds", ids}};
                  applySchedule(schedule, request);
                  // Marking must happen before the push, because schedule is moved into the list
                  // afterwards.
                  markMacro(areas, schedule, 1);
                  schedules.push_back(std::move(schedule));
                  return ok();
              }));
    routes.on("POST", "/api/userProduct/update/custom/restart",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // An update keeps the schedule's phone list and their isMacro flags. Only the
                  // timing fields, restartDate and updateDate change.
                  Json* schedule = ownSchedule(areas, textOf(account["id"]), bodyText(request, "id"));
                  if (!schedule) return fail(500, "定时重启任务不存在");
                  if (auto failure = scheduleFailure(request)) return *failure;
                  applySchedule(*schedule, request);
                  return ok();
              }));
    routes.on("POST", "/api/userProduct/delete/custom/macro",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  const auto ids = bodyTexts(request, "ids");
                  // An empty selection fails instead of silently doing nothing.
                  if (ids.empty()) return fail(500, "请选择定时重启任务");
                  // Every id is checked before anything is removed. One unknown or foreign id
                  // therefore leaves all schedules in place.
                  for (const std::string& id : ids) {
                      if (!ownSchedule(areas, me, id)) return fail(500, "定时重启任务不存在");
                  }
                  Json& schedules = listArea(areas, "restarts");
                  // The list is rebuilt rather than erased in place. Each chosen schedule of this
                  // account clears its phones' isMacro before it is dropped; every other schedule
                  // is copied into kept.
                  Json kept = Json::array();
                  for (Json& schedule : schedules) {
                      const bool chosen =
                          std::find(ids.begin(), ids.end(), textOf(schedule["id"])) != ids.end();
                      if (chosen && textOf(schedule["userId"]) == me) {
                          markMacro(areas, schedule, 0);
                      } else {
                          kept.push_back(schedule);
                      }
                  }
                  schedules = std::move(kept);
                  return ok();
              }));
    routes.on("GET", "/api/userProduct/custom/restart/list/v2",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  Json rows = Json::array();
                  for (const Json& schedule : listArea(areas, "restarts")) {
                      if (textOf(schedule["userId"]) != textOf(account["id"])) continue;
                      Json shown = Json::object();
                      // Only the 14 client keys are copied, so userProductIds stays out of the
                      // answer. A key the schedule lacks shows as null.
                      for (const char* key : kScheduleKeys) shown[key] = schedule.value(key, Json());
                      rows.push_back(std::move(shown));
                  }
                  // total is counted before paging, so the client receives the full count
                  // alongside a single page.
                  const auto total = static_cast<long long>(rows.size());
                  return ok(pageOf(rows, request), total);
              }));
    routes.on("GET", "/api/userProduct/custom/restart/userProductList",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string me = textOf(account["id"]);
                  // The schedule id comes from the macroId query parameter. A missing parameter
                  // becomes an empty id and finds nothing.
                  Json* schedule = ownSchedule(areas, me, request.param("macroId").value_or(""));
                  if (!schedule) return fail(500, "定时重启任务不存在");
                  Json rows = Json::array();
                  for (const Json& id : schedule->value("userProductIds", Json::array())) {
                      // Phones listed in the schedule but no longer owned by the account are left
                      // out of both rows and total. rows.size() is read before each push, so the
                      // first, third and later odd-positioned phones get the served icon.
                      if (Json* phone = ownPhone(areas, me, textOf(id))) {
                          // Every other phone with the served icon, the rest with a blank one.
                          rows.push_back(
                              Json{{"id", (*phone)["id"]},
                                   {"upName", phone->value("name", Json())},
                                   {"upIcon", rows.size() % 2 == 0 ? Json(servedAddress(request, kPhoneIcon))
                                                                   : Json(" ")},
                                   {"upCode", phone->value("code", Json())}});
                      }
                  }
                  const auto total = static_cast<long long>(rows.size());
                  return ok(pageOf(rows, request), total);
              }));

    routes.on("GET", "/api/userProduct/resolutionRatioDictionaries",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  // Answers the resolutions setting as stored, or null when it is absent.
                  return ok(setting(areas, "resolutions"));
              }));
    routes.on("POST", "/api/userProduct/resolutionRatio",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "productIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  const std::string code = bodyText(request, "dictCode");
                  // The first entry whose dictCode equals the body's code sets every owned phone's
                  // screen to that entry's dictLabel. An empty code never matches and falls
                  // through to the not-found failure.
                  for (const Json& entry : setting(areas, "resolutions")) {
                      if (textOf(entry.value("dictCode", Json())) != code || code.empty()) continue;
                      for (Json* phone : owned.phones) (*phone)["screen"] = entry["dictLabel"];
                      return ok();
                  }
                  return fail(500, "分辨率不存在");
              }));

    // Builds a read-only handler that answers one line's model list. Each line is a string
    // literal, so keeping the captured pointer stays valid for as long as the routes exist.
    const auto modelList = [](const char* line) {
        return forAccount(
            [line](const Request&, StandinState::Areas& areas, Json&) { return ok(modelsOf(areas, line)); });
    };
    routes.on("GET", "/api/userProduct/ali/aliMobileBrandList", modelList("aliyun"));
    routes.on("GET", "/api/mobileBrand/zeb/listPc", modelList("zebyun"));
    routes.on("GET", "/api/mobileBrand/list", modelList("default"));
    routes.on("GET", "/api/userProduct/selectPodProperty", modelList("zijieyun"));
    routes.on("GET", "/api/mobileBrand/bd/list", modelList("baiduyun"));
    routes.on("GET", "/api/mobileBrand/zeb/list",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  // Answers the zebRandomList setting as stored, with no per-account filtering.
                  return ok(setting(areas, "zebRandomList"));
              }));

    routes.on("POST", "/api/userProduct/replaceMobile",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "upIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  // Only checks that mbId is the id of a model in the default line. No phone field
                  // is changed.
                  const Json mbId = bodyValue(request, "mbId");
                  if (!hasModel(modelsOf(areas, "default"), "id", textOf(mbId)))
                      return fail(500, "机型不存在");
                  return ok();
              }));
    routes.on(
        "POST", "/api/userProduct/updatePodProperty",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            const OwnedPhones owned = ownPhones(areas, textOf(account["id"]), bodyTexts(request, "userpIds"));
            if (auto failure = phonesFailure(owned)) return *failure;
            // For this line the model is identified by its propertyName, not by an id.
            if (!hasModel(modelsOf(areas, "zijieyun"), "propertyName", bodyText(request, "propertyName"))) {
                return fail(500, "机型不存在");
            }
            return ok();
        }));
    routes.on("POST", "/api/userProduct/ali/replaceMobile",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "userProductIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  // Type 2 needs a templateId that appears among the aliyun models; type 1 skips
                  // the model check. Any other value, including a missing type read as -1, fails
                  // with the parameter error once the phones pass.
                  const long long type = bodyInteger(request, "type");
                  if (type == 2 &&
                      !hasModel(modelsOf(areas, "aliyun"), "templateId", bodyText(request, "templateId"))) {
                      return fail(500, "机型不存在");
                  }
                  return type == 1 || type == 2 ? ok() : fail(500, "参数错误");
              }));
    // Both routes only check phone ownership and answer ok.
    routes.on("POST", "/api/userProduct/updatePodPropertyRandom", forOwnPhones("userpIds"));
    routes.on("POST", "/api/userProduct/bd/replaceMobile", forOwnPhones("upIds"));
    routes.on(
        "GET", "/api/userProduct/cloud/zeb/randomMobile",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            // podIds is one comma-separated query value. Each part is looked up as a cloud id
            // rather than the phone's own id, and a single unknown part fails the whole request.
            const std::string podIds = request.param("podIds").value_or("");
            if (podIds.empty()) return fail(500, "请选择云机");
            for (const std::string& podId : splitComma(podIds)) {
                if (!ownPhoneByCloudId(areas, textOf(account["id"]), podId)) return fail(500, "云机不存在");
            }
            // brandId is matched against paasBrandId in the zebyun models. A missing parameter is
            // empty and never matches.
            if (!hasModel(modelsOf(areas, "zebyun"), "paasBrandId", request.param("brandId").value_or(""))) {
                return fail(500, "机型不存在");
            }
            return ok();
        }));
    // First step: a model drawn for the line; second step (with upIds): applied to the phones.
    routes.on(
        "GET", "/api/userProduct/randomMobile",
        forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
            // The presence of upIds selects the second step; the ids are read as a list through
            // params, not param.
            if (request.hasParam("upIds")) {
                const OwnedPhones owned = ownPhones(areas, textOf(account["id"]), request.params("upIds"));
                if (auto failure = phonesFailure(owned)) return *failure;
                return hasModel(modelsOf(areas, "default"), "id", request.param("mbId").value_or(""))
                           ? ok()
                           : fail(500, "机型不存在");
            }
            // Collects every model id of every default brand into one flat list, so each model is
            // equally likely to be drawn, not each brand.
            std::vector<Json> ids;
            for (const Json& brand : modelsOf(areas, "default")) {
                for (const Json& model : brand.value("mobileBrandList", Json::array()))
                    ids.push_back(model["id"]);
            }
            // With no models the answer is an empty object. This check also stops ids.size() - 1
            // from wrapping below zero in the inclusive range.
            if (ids.empty()) return ok(Json::object());
            // Seeds a fresh generator from random_device on each request. The index is uniform
            // over 0..size-1 inclusive; for example, three models give 0, 1 or 2.
            std::mt19937 random(std::random_device{}());
            return ok(
                Json{{"mbId", ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)]}});
        }));
}

}  // namespace standin
