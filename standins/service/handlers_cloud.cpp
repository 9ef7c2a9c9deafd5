/*
 * Serves the cloud-disk endpoints from the "cloud" area of the state. That area holds each
 * account's file records under "files", the content the service already holds under "stored", and
 * logs of issued signatures, pushes and uninstalls. Each handler runs through forAccount, so it
 * sees the caller's account record, and most consult refusal first so that a test can force the
 * call to fail. Saving a file writes both a "files" record and a "stored" entry, and
 * getCloudDiskFile reads only "stored", so removing a record leaves the bytes findable. Pushes and
 * uninstalls are checked against the caller's own files and phones, then only logged.
 */
#include <algorithm>
#include <optional>
#include <set>

#include "handlers.h"
#include "phone_lookup.h"
#include "png_picture.h"

namespace standin {

namespace {

// Fields copied into each row of the file list; other fields of a stored record, such as userId,
// stay out of the answer, and an absent key shows as null.
const char* const kFileKeys[] = {"id",      "appName", "appStore", "versionName", "imgUrl",
                                 "fileUrl", "fileMd5", "storage",  "status",      "fileType"};

// Replaces whatever non-object sits under "cloud" with an empty object, so callers can index the
// area without checking it.
Json& cloudArea(StandinState::Areas& areas) {
    Json& area = areas["cloud"];
    if (!area.is_object()) area = Json::object();
    return area;
}

// Creates or replaces a non-array under key with an empty array; the returned reference lives in
// the state, so pushes through it persist.
Json& cloudList(StandinState::Areas& areas, const char* key) {
    Json& list = cloudArea(areas)[key];
    if (!list.is_array()) list = Json::array();
    return list;
}

// Makes one scan of "files" per requested id. An id that matches nothing adds nothing, and a
// repeated id adds its file again, so callers compare the count with ids.size(). The pointers
// point into the files array and must be used before that array grows.
std::vector<Json*> ownFiles(StandinState::Areas& areas, const std::string& accountId,
                            const std::vector<std::string>& ids) {
    std::vector<Json*> found;
    for (const std::string& id : ids) {
        for (Json& file : cloudList(areas, "files")) {
            if (textOf(file["id"]) == id && textOf(file["userId"]) == accountId) found.push_back(&file);
        }
    }
    return found;
}

bool allCloudIdsOwned(StandinState::Areas& areas, const std::string& accountId,
                      const std::vector<std::string>& codes) {
    // An empty list counts as not owned, so push and uninstall need at least one phone.
    if (codes.empty()) return false;
    return std::all_of(codes.begin(), codes.end(), [&](const std::string& code) {
        return ownPhoneByCloudId(areas, accountId, code) != nullptr;
    });
}

// Area "cloud" {"failures": {"list" | "totals" | "save" | "push" | "uninstall" | "remove": {"code", "msg"}}}:
// that call is refused with the given code and message (msg may be absent) until the entry is removed.
std::optional<Answer> refusal(StandinState::Areas& areas, const char* call) {
    // Takes a copy, so a non-object "failures" value can be tested without touching the area. For
    // example, {"push": {"code": 403}} makes filePush answer {"code": 403, "msg": null, "data":
    // null}, and an entry with no code answers 500.
    const Json failures = cloudArea(areas).value("failures", Json::object());
    if (!failures.is_object() || !failures.contains(call)) return std::nullopt;
    const Json& failure = failures[call];
    Json answer = Json{
        {"code", failure.value("code", Json(500))}, {"msg", failure.value("msg", Json())}, {"data", nullptr}};
    return Answer::json(answer);
}

}  // namespace

void registerCloudHandlers(Routes& routes) {
    routes.on("GET", "/api/cloudDisk/userFile/page",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  // The forced failure wins over every other outcome, including an empty disk.
                  if (auto refused = refusal(areas, "list")) return *refused;
                  const auto fileType = request.param("fileType");
                  Json rows = Json::array();
                  for (const Json& file : cloudList(areas, "files")) {
                      if (textOf(file["userId"]) != textOf(account["id"])) continue;
                      // The fileType parameter is compared as text, so fileType=2 matches a stored
                      // number 2; without the parameter, files of every type are listed.
                      if (fileType && textOf(file.value("fileType", Json())) != *fileType) continue;
                      Json shown = Json::object();
                      for (const char* key : kFileKeys) shown[key] = file.value(key, Json());
                      // Demo pictures are kept as paths of this stand-in.
                      const std::string picture = textOf(shown["imgUrl"]);
                      // Only addresses that start with "/" are rewritten through servedAddress;
                      // full addresses pass unchanged.
                      if (picture.rfind("/", 0) == 0) shown["imgUrl"] = servedAddress(request, picture);
                      rows.push_back(std::move(shown));
                  }
                  // All matching rows come back at once, with total equal to their count; no
                  // paging is applied.
                  const auto total = static_cast<long long>(rows.size());
                  return ok(rows, total);
              }));
    routes.on("GET", "/api/cloudDisk/sumStorage",
              forAccount([](const Request&, StandinState::Areas& areas, Json& account) {
                  if (auto refused = refusal(areas, "totals")) return *refused;
                  // Sums storage over the caller's files whose storage is a number; other files
                  // add nothing. The sum is cut to an integer on return, so 1.5 and 2.7 give 4.
                  double used = 0;
                  for (const Json& file : cloudList(areas, "files")) {
                      if (textOf(file["userId"]) == textOf(account["id"]) &&
                          file.value("storage", Json()).is_number()) {
                          used += file["storage"].get<double>();
                      }
                  }
                  // storageTotal is whatever the area holds, 0 when absent.
                  return ok(Json{{"storageTotal", cloudArea(areas).value("storageTotal", Json(0))},
                                 {"storage", static_cast<long long>(used)}});
              }));
    routes.on("GET", "/api/cloudDisk/getCloudDiskFile",
              forAccount([](const Request& request, StandinState::Areas& areas, Json&) {
                  // A missing fileMd5 fails the call; this call has no forced-failure hook.
                  const std::string md5 = request.param("fileMd5").value_or("");
                  if (md5.empty()) return fail(500, "参数错误");
                  // A stored file is its bytes under one stored name: the same bytes under another
                  // extension are another file.
                  const std::string name = request.param("fileName").value_or("");
                  for (const Json& stored : cloudList(areas, "stored")) {
                      if (textOf(stored["fileMd5"]) != md5) continue;
                      // The name filters only when both the request and the stored entry carry
                      // one. For example, an entry {fileMd5 X, fileName a.apk} is skipped for
                      // fileName=a.zip but found when fileName is left out.
                      if (!name.empty() && stored.contains("fileName") && textOf(stored["fileName"]) != name)
                          continue;
                      // The first matching entry answers. fileUrl repeats hwFileUrl, and the ids
                      // stay null because a stored entry belongs to no account's record.
                      return ok(Json{{"id", nullptr},
                                     {"appName", nullptr},
                                     {"appStore", nullptr},
                                     {"versionName", nullptr},
                                     {"versionCode", nullptr},
                                     {"createTime", stored.value("createTime", Json())},
                                     {"imgUrl", stored.value("imgUrl", Json())},
                                     {"fileUrl", stored.value("hwFileUrl", Json())},
                                     {"hwFileUrl", stored["hwFileUrl"]},
                                     {"storage", stored.value("storage", Json())},
                                     {"fileMd5", md5},
                                     {"fileName", stored.value("fileName", Json())},
                                     {"fileType", stored.value("fileType", Json())},
                                     {"fileId", nullptr},
                                     {"fileMd5List", nullptr}});
                  }
                  // With no match, the call answers success with no data, which is how an unknown
                  // file is reported.
                  return ok();
              }));
    routes.on("GET", "/api/fileUpload/createPostSignature",
              forAccount([](const Request&, StandinState::Areas& areas, Json&) {
                  // Returns the configured signature object unchanged, or null when none is set.
                  const Json issued = cloudArea(areas).value("signature", Json());
                  // Only what was handed out here opens the object store.
                  if (issued.is_object() && issued.value("token", Json()).is_string()) {
                      const std::string token = issued["token"].get<std::string>();
                      // Each call appends a record, so repeated calls log repeats. accessKeyId is
                      // the token up to its first colon: AK1:xyz gives AK1, and a token without a
                      // colon is kept whole.
                      cloudList(areas, "issued")
                          .push_back(Json{{"policy", textOf(issued.value("policy", Json()))},
                                          {"signature", textOf(issued.value("signature", Json()))},
                                          {"accessKeyId", token.substr(0, token.find(':'))}});
                  }
                  return ok(issued);
              }));
    routes.on("POST", "/api/cloudDisk/userFile",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (auto refused = refusal(areas, "save")) return *refused;
                  // The body must be an object with fileMd5, fileName, a numeric storage and an
                  // integer fileType; any other body fails before the state changes.
                  if (!request.json || !request.json->is_object()) return fail(500, "参数错误");
                  const Json& body = *request.json;
                  const std::string md5 = bodyText(request, "fileMd5");
                  if (md5.empty() || bodyText(request, "fileName").empty() ||
                      !body.value("storage", Json()).is_number() ||
                      !body.value("fileType", Json()).is_number_integer()) {
                      return fail(500, "参数错误");
                  }
                  // The user's disk holds a stored file once; a record's stored name ends its address.
                  const std::string storedName = bodyText(request, "fileName");
                  // A record matches when its fileUrl's last path segment equals the new fileName,
                  // or when it has no fileUrl. A record at .../x/a.apk blocks another a.apk with
                  // the same md5, but not a.zip. An address without a slash is compared whole,
                  // since rfind gives npos and npos + 1 is 0.
                  const auto sameStoredFile = [&](const Json& file) {
                      const std::string address = textOf(file.value("fileUrl", Json()));
                      return address.empty() || address.substr(address.rfind('/') + 1) == storedName;
                  };
                  Json& files = cloudList(areas, "files");
                  for (const Json& file : files) {
                      // Only the caller's own records count, so another account may save the same
                      // bytes.
                      if (textOf(file["userId"]) == textOf(account["id"]) && textOf(file["fileMd5"]) == md5 &&
                          sameStoredFile(file)) {
                          return fail(500, "文件已存在");
                      }
                  }
                  // fileUrl is read once because it also becomes the stored entry's hwFileUrl when
                  // the body gives none.
                  const Json fileUrl = body.value("fileUrl", Json());
                  // nextId supplies the record id, seeded with 4501. status starts at 1, and
                  // fileName is kept only in the "stored" entry.
                  files.push_back(Json{{"id", nextId(files, 4501)},
                                       {"userId", account["id"]},
                                       {"appName", body.value("appName", Json())},
                                       {"appStore", body.value("appStore", Json())},
                                       {"versionName", body.value("versionName", Json())},
                                       {"imgUrl", body.value("imgUrl", Json())},
                                       {"fileUrl", fileUrl},
                                       {"fileMd5", md5},
                                       {"storage", body["storage"]},
                                       {"status", 1},
                                       {"fileType", body["fileType"]}});
                  // The service now holds the file: the next existence test for the same bytes finds it.
                  cloudList(areas, "stored")
                      .push_back(Json{{"fileMd5", md5},
                                      {"fileName", body["fileName"]},
                                      {"hwFileUrl", body.value("hwFileUrl", fileUrl)},
                                      {"storage", body["storage"]},
                                      {"fileType", body["fileType"]}});
                  return ok();
              }));
    routes.on("POST", "/api/cloudDisk/filePush",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (auto refused = refusal(areas, "push")) return *refused;
                  const std::string me = textOf(account["id"]);
                  // The file id comes from the body and must name one of the caller's files.
                  if (ownFiles(areas, me, {bodyText(request, "id")}).empty()) return fail(500, "文件不存在");
                  const auto codes = bodyTexts(request, "bdyCodeList");
                  // Every code must be one of the caller's phones, found by cloud id through
                  // ownPhoneByCloudId; a single foreign code rejects the whole push.
                  if (!allCloudIdsOwned(areas, me, codes)) return fail(500, "请选择云机");
                  // The push is only appended to the "pushes" log; no phone is contacted.
                  cloudList(areas, "pushes")
                      .push_back(Json{{"id", bodyText(request, "id")}, {"bdyCodeList", codes}});
                  return ok();
              }));
    routes.on("POST", "/api/cloudDisk/file/uninstall",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (auto refused = refusal(areas, "uninstall")) return *refused;
                  const std::string me = textOf(account["id"]);
                  const auto ids = bodyTexts(request, "ids");
                  // Every listed id must resolve to exactly one of the caller's files; an unknown
                  // or foreign id makes the counts differ, and the call fails.
                  if (ids.empty() || ownFiles(areas, me, ids).size() != ids.size())
                      return fail(500, "文件不存在");
                  const auto codes = bodyTexts(request, "bdyCodeList");
                  if (!allCloudIdsOwned(areas, me, codes)) return fail(500, "请选择云机");
                  // The uninstall, like a push, is only logged, under "uninstalls".
                  cloudList(areas, "uninstalls").push_back(Json{{"ids", ids}, {"bdyCodeList", codes}});
                  return ok();
              }));
    routes.on("POST", "/api/cloudDisk/remove",
              forAccount([](const Request& request, StandinState::Areas& areas, Json& account) {
                  if (auto refused = refusal(areas, "remove")) return *refused;
                  // The body is a bare JSON array of ids, not an object, and an empty array is
                  // refused.
                  if (!request.json || !request.json->is_array() || request.json->empty())
                      return fail(500, "参数错误");
                  std::set<std::string> ids;
                  // Ids are compared as text, so 4501 and "4501" name the same file.
                  for (const Json& id : *request.json) ids.insert(textOf(id));
                  Json& files = cloudList(areas, "files");
                  // Erases only the caller's files among the listed ids; unknown or foreign ids
                  // are ignored and the call still succeeds. "stored" is left alone, so
                  // getCloudDiskFile keeps finding the bytes.
                  files.erase(std::remove_if(files.begin(), files.end(),
                                             [&](const Json& file) {
                                                 return ids.count(textOf(file["id"])) &&
                                                        textOf(file["userId"]) == textOf(account["id"]);
                                             }),
                              files.end());
                  return ok();
              }));
    // The demo files' pictures: a small tinted square per name.
    routes.onPrefix("GET", "/icons/app/", [](const Request& request, StandinState&) {
        // Passes the whole request path to phoneScreenPng at 48 by 48 and sends the result as
        // image/png; the route is not wrapped in forAccount.
        return Answer::text(phoneScreenPng(request.path, 48, 48), "image/png");
    });
}

}  // namespace standin
