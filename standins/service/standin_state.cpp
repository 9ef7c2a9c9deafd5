#include "standin_state.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace standin {

namespace {

namespace fs = std::filesystem;

// What tells one state of a fixture folder from another: its files with their sizes and times.
struct FolderStamp {
    // Path comes first in the tuple, so sorting orders the files by path and two stamps of an
    // unchanged folder compare equal.
    std::vector<std::tuple<fs::path, std::uintmax_t, fs::file_time_type>> files;
    bool operator==(const FolderStamp&) const = default;
};

FolderStamp stampOf(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw std::runtime_error("fixture folder not found: " + folder.string());
    }
    FolderStamp stamp;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            stamp.files.emplace_back(entry.path(), entry.file_size(), entry.last_write_time());
    }
    // Directory iteration order is unspecified; sorting makes == depend only on which files exist
    // and their size and time.
    std::sort(stamp.files.begin(), stamp.files.end());
    return stamp;
}

StandinState::Areas parseFolder(const FolderStamp& stamp) {
    StandinState::Areas loaded;
    // Size and time are only part of the stamp; each listed file is opened and read whole.
    for (const auto& [file, size, time] : stamp.files) {
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) throw std::runtime_error("cannot read fixture " + file.string());
        std::stringstream text;
        text << in.rdbuf();
        try {
            // The stem names the area, so "groups.json" becomes area "groups".
            loaded[file.stem().string()] = Json::parse(text.str());
        } catch (const Json::parse_error& e) {
            // Rethrown as std::runtime_error carrying the file's path, so the caller learns which
            // fixture is malformed.
            throw std::runtime_error("malformed fixture " + file.string() + ": " + e.what());
        }
    }
    return loaded;
}

// Stand-ins are started afresh for every test function, all from the same few folders: each folder is
// parsed once per process and copied after that, until one of its files changes.
class ParsedFixtures {
  public:
    using Areas = StandinState::Areas;

    Areas areasOf(const fs::path& folder) {
        // Absolute, normalised paths make "fx" and "./a/../fx" share one cache entry.
        const fs::path key = fs::absolute(folder).lexically_normal();
        // The folder is scanned before the lock is taken. Under the lock, the folder is parsed
        // again when it has no entry or its stamp differs, and the entry is replaced.
        FolderStamp stamp = stampOf(key);
        std::lock_guard lock(mutex_);
        auto it = parsed_.find(key);
        if (it == parsed_.end() || !(it->second.stamp == stamp)) {
            Areas areas = parseFolder(stamp);
            it = parsed_.insert_or_assign(key, Entry{std::move(stamp), std::move(areas)}).first;
        }
        return it->second.areas;
    }

  private:
    struct Entry {
        FolderStamp stamp;
        Areas areas;
    };
    std::mutex mutex_;
    std::map<fs::path, Entry> parsed_;
};

ParsedFixtures& parsedFixtures() {
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static ParsedFixtures fixtures;
    return fixtures;
}

}  // namespace

std::filesystem::path shippedFixtures() {
    // Reading /proc/self/exe ties this to Linux. The build-defined relative path is joined to the
    // folder of the running program.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    return (program.parent_path() / TLR_STANDIN_FIXTURES_FROM_BIN).lexically_normal();
}

void StandinState::loadFixtures(const std::filesystem::path& folder) {
    // Parsing happens outside the state lock; this throws before anything below runs. Areas the
    // folder does not name stay as they were.
    Areas loaded = parsedFixtures().areasOf(folder);
    std::lock_guard lock(mutex_);
    // Moves out of the local copy, which leaves the cache untouched.
    for (auto& [name, doc] : loaded) areas_[name] = std::move(doc);
}

void StandinState::setArea(const std::string& name, Json document) {
    std::lock_guard lock(mutex_);
    areas_[name] = std::move(document);
}

bool StandinState::hasArea(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return areas_.count(name) != 0;
}

// Copies under the lock, so the caller gets a snapshot that later handler changes do not affect.
Json StandinState::area(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = areas_.find(name);
    return it == areas_.end() ? Json() : it->second;
}

std::vector<std::string> StandinState::areaNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, doc] : areas_) names.push_back(name);
    return names;
}

void StandinState::clear() {
    std::lock_guard lock(mutex_);
    areas_.clear();
}

}  // namespace standin

namespace {

// Appends `count` copies of the first entry of a list area, each changed by `fill(copy, i)`.
template <class Fill>
void addCopiesOfFirst(standin::Json& list, std::size_t count, Fill fill) {
    // Does nothing when the area is missing, is not an array or is empty, or when count is 0. The
    // caller's areas_[...] has already created a missing area as null, and it stays null.
    if (!list.is_array() || list.empty() || count == 0) return;
    const standin::Json model = list.front();
    for (std::size_t i = 0; i < count; ++i) {
        standin::Json copy = model;
        fill(copy, i);
        list.push_back(std::move(copy));
    }
}

}  // namespace

void standin::StandinState::addManyPhones(std::size_t count) {
    std::lock_guard lock(mutex_);
    // Copy i gets the number 5000000 + i. For i = 0, id is "5000000", code "MANY5000000", cloudId
    // "many-5000000" and name "phone-5000000". Sort is i, and endTime is a fixed far date. All
    // other fields, the owner among them, come from the first phone.
    addCopiesOfFirst(areas_["devices"], count, [](standin::Json& phone, std::size_t i) {
        const std::string n = std::to_string(5000000 + i);
        phone["id"] = n;
        phone["code"] = "MANY" + n;
        phone["cloudId"] = "many-" + n;
        phone["name"] = "phone-" + n;
        phone["sort"] = static_cast<long long>(i);
        phone["endTime"] = "2099-01-31 00:00:00";
    });
}

void standin::StandinState::addManySchedules(std::size_t count) {
    std::lock_guard lock(mutex_);
    addCopiesOfFirst(areas_["restarts"], count, [](standin::Json& schedule, std::size_t i) {
        // Numbering starts at 9000001, so the first copy gets id "9000001" and batchNumber
        // "RMANY9000001".
        const std::string n = std::to_string(9000001 + i);
        schedule["id"] = n;
        schedule["batchNumber"] = "RMANY" + n;
    });
}

void standin::StandinState::addManyPlans(std::size_t count) {
    std::lock_guard lock(mutex_);
    standin::Json& area = areas_["plans"];
    // The "plans" area is an object that holds its list under "plans". Nothing is added unless
    // that list exists and is not empty.
    if (!area.is_object() || !area["plans"].is_array() || area["plans"].empty() || count == 0) return;
    standin::Json& plans = area["plans"];
    const standin::Json model = plans.front();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(6000000 + i);
        standin::Json plan = model;
        plan["id"] = n;
        plan["planName"] = "plan-" + n;
        plans.push_back(std::move(plan));
    }
}
