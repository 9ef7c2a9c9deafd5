/*
 * Serves the notice, activity picture, upgrade package and cloud-phone app routes. Every handler
 * goes through forAccount, which hands it the state areas and the account record. Most data sits
 * inside the "notices" area: noticeArea gives back its named lists and creates them on first use,
 * shownNotice trims a notice to the fields clients see, and upgradeSetting reads the "upgrade"
 * settings. Routes that act on phones first resolve the body's ids with ownPhones and stop on
 * phonesFailure's answer. Picture paths starting with '/' are made absolute on the request's Host,
 * and two prefix routes draw SVG pictures for them.
 */
#include <cctype>
#include <set>

#include "handlers.h"
#include "phone_lookup.h"
#include "shop_data.h"

namespace standin {

namespace {

// The fields shownNotice copies, in this order; flags such as "roll" stay stored but are never
// shown.
const char* const kNoticeKeys[] = {"id", "couponId", "title", "subtitle", "type", "isRead", "createTime"};

// Makes "notices" an object and the named entry an empty array when they are missing, then returns
// a reference, so callers can both iterate it and write notices back into the stored area.
Json& noticeArea(StandinState::Areas& areas, const char* key) {
    Json& area = areas["notices"];
    if (!area.is_object()) area = Json::object();
    Json& value = area[key];
    if (value.is_null()) value = Json::array();
    return value;
}

// Missing keys come out as null, not left out, so every shown notice carries all seven fields.
Json shownNotice(const Json& notice) {
    Json shown = Json::object();
    for (const char* key : kNoticeKeys) shown[key] = notice.value(key, Json());
    return shown;
}

// Returns a copy of notices.upgrade[key]. It returns an empty array when "notices" or "upgrade" is
// not an object or the key is absent, so callers can loop over it without checks.
Json upgradeSetting(StandinState::Areas& areas, const char* key) {
    const Json& area = areas["notices"];
    if (!area.is_object() || !area.value("upgrade", Json()).is_object()) return Json::array();
    return area["upgrade"].value(key, Json::array());
}

// Accepts the id when any group's "categories" list has an entry whose categoryId gives the same
// textOf text. With no groups configured, every id fails.
std::optional<Answer> upgradeCategoryFailure(StandinState::Areas& areas, const Json& categoryId) {
    for (const Json& group : upgradeSetting(areas, "groups")) {
        for (const Json& category : group.value("categories", Json::array())) {
            if (textOf(category["categoryId"]) == textOf(categoryId)) return std::nullopt;
        }
    }
    return fail(500, "升级类型不存在");
}

std::string served(const std::string& picture, const std::string& host) {
    return picture.rfind('/', 0) == 0 ? "http://" + host + picture : picture;
}

// Activities of the fixtures run now: times they leave out are set around the present moment.
Json runningDetails(Json details, const std::string& host) {
    // The details arrive as a copy, so the filled times never reach the stored fixture and are
    // worked out afresh on each request: start a day back, countdown an hour back, end about three
    // days ahead.
    for (Json& entry : details) {
        // Non-object entries pass through unchanged.
        if (!entry.is_object()) continue;
        if (!entry.contains("activityStartTime")) entry["activityStartTime"] = shop::nowText(-86400);
        if (!entry.contains("countdownStartTime")) entry["countdownStartTime"] = shop::nowText(-3600);
        if (!entry.contains("activityEndTime")) entry["activityEndTime"] = shop::nowText(3 * 86400 + 3725);
        // Indexing adds a null "sysActivityDetailV2" to entries that lack it, and the next check
        // then skips them.
        Json& detail = entry["sysActivityDetailV2"];
        if (!detail.is_object()) continue;
        if (!detail.contains("currentTime")) detail["currentTime"] = shop::nowText();
        // Theme and button pictures get the same host rewrite as banners.
        for (const char* key : {"detailTheme", "detailButton"})
            if (detail.value(key, Json()).is_string())
                detail[key] = served(detail[key].get<std::string>(), host);
    }
    return details;
}

}  // namespace

void registerNoticeHandlers(Routes& routes) {
    routes.on("POST", "/api/userNotice/list",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  // The type is compared as JSON, so a string "1" fails the check that follows.
                  const Json type = bodyValue(request, "type");
                  if (type != 1 && type != 2) return fail(500, "参数错误");
                  Json rows = Json::array();
                  for (const Json& notice : noticeArea(areas, "notices")) {
                      // Only notices whose stored type equals the asked type exactly are listed.
                      if (notice.value("type", Json()) == type) rows.push_back(shownNotice(notice));
                  }
                  return ok(rows);
              }));
    routes.on("GET", "/api/userNotice/getNotice",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  // A missing id becomes empty text, which matches only a notice whose id text is
                  // empty.
                  const std::string id = request.param("id").value_or("");
                  for (Json& notice : noticeArea(areas, "notices")) {
                      if (textOf(notice["id"]) != id) continue;
                      // Opening a notice marks it read in the stored area, which lowers the
                      // statistics count.
                      notice["isRead"] = 1;
                      return ok(shownNotice(notice));
                  }
                  return fail(500, "公告不存在");
              }));
    routes.on("GET", "/api/userNotice/statistics",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  long long unread = 0;
                  // A notice with no "isRead" counts as unread.
                  for (const Json& notice : noticeArea(areas, "notices"))
                      unread += notice.value("isRead", 0) == 0;
                  return ok(unread);
              }));
    routes.on("GET", "/api/userNotice/rollList",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  Json rows = Json::array();
                  for (const Json& notice : noticeArea(areas, "notices")) {
                      // Notices without a "roll" flag stay out of the rolling list.
                      if (notice.value("roll", false)) rows.push_back(shownNotice(notice));
                  }
                  return ok(rows);
              }));
    // The account's coupons that no order has used yet (area "coupons", shared with the orders).
    routes.on("POST", "/api/coupon/alert/settings/list",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  // The stored coupon list is returned unfiltered, and anything other than an
                  // array shows as empty.
                  const Json& coupons = areas["coupons"];
                  return ok(coupons.is_array() ? coupons : Json::array());
              }));
    // Banner and pop-up pictures given as paths are served by this stand-in.
    routes.on("POST", "/api/sys/activity/v2/queryPictureList",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  // Without a Host header, served picture links point at 127.0.0.1.
                  const std::string host = request.header("Host").value_or("127.0.0.1");
                  Json rows = Json::array();
                  for (const Json& activity : noticeArea(areas, "activities")) {
                      // Works on a copy without "details"; queryActivityV2List serves those
                      // details per activity code.
                      Json shown = activity;
                      shown.erase("details");
                      // bannerPcImgUrl is always written, even when absent; popUpUrl only when
                      // present.
                      shown["bannerPcImgUrl"] = served(textOf(shown.value("bannerPcImgUrl", Json())), host);
                      if (shown.contains("popUpUrl"))
                          shown["popUpUrl"] = served(textOf(shown["popUpUrl"]), host);
                      rows.push_back(std::move(shown));
                  }
                  return ok(rows);
              }));
    routes.onPrefix("GET", "/banners/", [](const Request& request, StandinState&) {
        std::string name;
        // Keeps only the ASCII letters and digits before the last dot, so "sale-2.png" draws
        // "sale2" and no markup character reaches the SVG text. Without a dot, the whole rest is
        // used.
        for (const char c : request.pathRest.substr(0, request.pathRest.rfind('.')))
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"60\">"
            "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#FF7A45\"/>"
            "<stop offset=\"1\" stop-color=\"#FFC53D\"/></linearGradient></defs>"
            "<rect width=\"900\" height=\"60\" fill=\"url(#g)\"/>"
            "<text x=\"24\" y=\"38\" font-size=\"22\" fill=\"#FFFFFF\">" +
            name + "</text></svg>";
        return Answer::text(svg, "image/svg+xml");
    });
    // Every path under /activity/ gets the same picture.
    routes.onPrefix("GET", "/activity/", [](const Request&, StandinState&) {
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"1500\">"
            "<defs><linearGradient id=\"g\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#FF5A3C\"/>"
            "<stop offset=\"1\" stop-color=\"#FFB347\"/></linearGradient></defs>"
            "<rect width=\"720\" height=\"1500\" fill=\"url(#g)\"/>"
            "<text x=\"360\" y=\"260\" font-size=\"84\" text-anchor=\"middle\" fill=\"#FFFFFF\">SUMMER</text>"
            "<rect x=\"80\" y=\"400\" width=\"560\" height=\"420\" rx=\"36\" fill=\"#FFFFFF\" "
            "fill-opacity=\"0.9\"/>"
            "<text x=\"360\" y=\"640\" font-size=\"96\" text-anchor=\"middle\" fill=\"#FF5A3C\">+7</text>"
            "</svg>";
        return Answer::text(svg, "image/svg+xml");
    });
    routes.on("POST", "/api/sys/activity/v2/queryActivityV2List",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  const std::string code = bodyText(request, "activityCode");
                  const std::string host = request.header("Host").value_or("127.0.0.1");
                  for (const Json& activity : noticeArea(areas, "activities")) {
                      // The first activity whose code text matches wins; its details go out with
                      // current times filled in.
                      if (textOf(activity["activityCode"]) == code)
                          return ok(runningDetails(activity.value("details", Json::array()), host));
                  }
                  return fail(500, "活动不存在");
              }));

    routes.on("POST", "/api/sys/upgrade/v2/checkUpgrade",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  // canUpgrade is true as soon as one package group is configured.
                  return ok(Json{{"canUpgrade", !upgradeSetting(areas, "groups").empty()}});
              }));
    routes.on("POST", "/api/sys/upgrade/v2/queryUpgradeConfigAppUsage",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // The asked ids are resolved among this account's phones; the request stops on
                  // phonesFailure's answer.
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "userProductIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  const Json categoryId = bodyValue(request, "upgradeCategoryId");
                  // Without a package only the package groups; with one, the asked phones that can take it.
                  Json listed = Json::array();
                  // A null or empty category leaves userProductList empty; the groups are returned
                  // either way.
                  if (!categoryId.is_null() && textOf(categoryId) != "") {
                      if (auto failure = upgradeCategoryFailure(areas, categoryId)) return *failure;
                      for (Json* phone : owned.phones) {
                          // The day counts are fixed texts, the same for every phone.
                          listed.push_back(Json{{"id", (*phone)["id"]},
                                                {"name", phone->value("name", Json())},
                                                {"nickName", phone->value("nickName", Json())},
                                                {"daysBeforeUpgrade", "30"},
                                                {"daysAfterUpgrade", "15"}});
                      }
                  }
                  return ok(Json::array({Json{{"goodsSpuUpgradeVo", upgradeSetting(areas, "groups")},
                                              {"userProductList", listed}}}));
              }));
    routes.on("POST", "/api/order/batch/upgradeV2",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "userProductIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  const Json categoryId = bodyValue(request, "upgradeCategoryId");
                  // Unlike the config query, this route always checks the category, so a missing
                  // one fails here.
                  if (auto failure = upgradeCategoryFailure(areas, categoryId)) return *failure;
                  Json& area = areas["notices"];
                  // Indexing creates the "upgrade" object and its "history" entry on the first
                  // upgrade.
                  Json& history = area["upgrade"]["history"];
                  if (!history.is_array()) history = Json::array();
                  for (Json* phone : owned.phones) {
                      // The id uses the history size before this push, so the first entry is
                      // "h-1", the next "h-2".
                      history.push_back(Json{{"id", "h-" + std::to_string(history.size() + 1)},
                                             {"userProductId", (*phone)["id"]},
                                             {"oldProductName", phone->value("name", Json())},
                                             {"upgradeStatus", 1},
                                             {"createTime", timeText()}});
                  }
                  return ok();
              }));
    routes.on("POST", "/api/sys/upgrade/v2/queryVeverAverorLog",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  const Json rows = upgradeSetting(areas, "history");
                  // This page is asked for in the body, not in the address.
                  const Json num = bodyValue(request, "pageNum");
                  const Json size = bodyValue(request, "pageSize");
                  // Missing, non-integer or non-positive paging returns the whole history, with
                  // its full count.
                  if (!num.is_number_integer() || !size.is_number_integer() || size.get<long long>() <= 0)
                      return ok(rows, static_cast<long long>(rows.size()));
                  // A page number below 1 counts as 1: pageNum 2 and pageSize 10 start at index 10
                  // and take up to index 19. The total is always the full history length.
                  const long long from = (std::max(1LL, num.get<long long>()) - 1) * size.get<long long>();
                  Json page = Json::array();
                  for (long long i = from;
                       i < from + size.get<long long>() && i < static_cast<long long>(rows.size()); ++i)
                      page.push_back(rows[i]);
                  return ok(page, static_cast<long long>(rows.size()));
              }));

    // App tasks: one task per asked phone; its package list holds the fixture's apps.
    routes.on("POST", "/api/cloudDisk/executeGainPackageName",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const OwnedPhones owned =
                      ownPhones(areas, textOf(account["id"]), bodyTexts(request, "userProductIds"));
                  if (auto failure = phonesFailure(owned)) return *failure;
                  Json tasks = Json::array();
                  // Each task id is "task-" plus the phone id; nothing is stored, so any later
                  // task list is accepted.
                  for (Json* phone : owned.phones) tasks.push_back("task-" + textOf((*phone)["id"]));
                  return ok(tasks);
              }));
    routes.on("POST", "/api/cloudDisk/packageTaskList",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  const auto tasks = bodyTexts(request, "taskIds");
                  // Any non-empty taskIds list gets the same fixture apps; the ids are not checked
                  // against issued tasks.
                  if (tasks.empty()) return fail(500, "任务不存在");
                  Json names = Json::array();
                  for (const Json& app : noticeArea(areas, "apps")) {
                      names.push_back(Json{{"applicationName", app.value("appName", Json())},
                                           {"packageName", app.value("packageName", Json())}});
                  }
                  return ok(names);
              }));
    routes.on("POST", "/api/cloudDisk/operatingApplication",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  const std::string operation = bodyText(request, "operateType");
                  // Only these three operations are accepted; the operation itself changes no
                  // state.
                  if (operation != "start" && operation != "restart" && operation != "stop")
                      return fail(500, "参数错误");
                  if (bodyTexts(request, "packageName").empty()) return fail(500, "请选择应用");
                  const auto codes = bodyTexts(request, "cloudPhoneIds");
                  if (codes.empty()) return fail(500, "请选择云机");
                  // Each cloud phone id must belong to this account; the first unknown one fails
                  // the whole request.
                  for (const std::string& code : codes) {
                      if (!ownPhoneByCloudId(areas, textOf(account["id"]), code))
                          return fail(500, "云机不存在");
                  }
                  return ok();
              }));
}

}  // namespace standin
