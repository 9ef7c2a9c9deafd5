#include "standin_state.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace standin {

void StandinState::loadFixtures(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw std::runtime_error("fixture folder not found: " + folder.string());
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    Areas loaded;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in.is_open()) throw std::runtime_error("cannot read fixture " + file.string());
        std::stringstream text;
        text << in.rdbuf();
        try {
            loaded[file.stem().string()] = Json::parse(text.str());
        } catch (const Json::parse_error& e) {
            throw std::runtime_error("malformed fixture " + file.string() + ": " + e.what());
        }
    }

    std::lock_guard lock(mutex_);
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
        const std::string n = std::to_string(9000001 + i);
        schedule["id"] = n;
        schedule["batchNumber"] = "RMANY" + n;
    });
}

void standin::StandinState::addManyPlans(std::size_t count) {
    std::lock_guard lock(mutex_);
    standin::Json& area = areas_["plans"];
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
