#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "request.h"

namespace standin {

// The stand-in's in-memory data: one JSON document per area ("accounts", "devices", "groups" ...). Seeded
// from a fixture folder (each "<area>.json" file becomes the area of that name); handlers read and change the
// documents so that later calls see the changes. Every access holds the one lock; the lock is recursive, so
// an access may nest another.
class StandinState {
  public:
    using Areas = std::map<std::string, Json>;

    // Replaces the areas named by the folder's *.json files; throws std::runtime_error naming a file that
    // cannot be read or parsed (then nothing is changed).
    void loadFixtures(const std::filesystem::path& folder);

    void setArea(const std::string& name, Json document);
    bool hasArea(const std::string& name) const;
    // A copy of the area; null when there is none.
    Json area(const std::string& name) const;
    std::vector<std::string> areaNames() const;
    void clear();
    // Adds `count` phones shaped like the first phone of area "devices" (same owner, group and line,
    // one rental ending in 30 days), numbered from 5000000, for measuring big accounts.
    void addManyPhones(std::size_t count);
    // Adds `count` keep-alive plans like the first plan of area "plans", numbered from 6000000, for lists
    // longer than a screen.
    void addManyPlans(std::size_t count);
    // Adds `count` timed-restart schedules shaped like the first of area "restarts" (same owner and
    // phones), numbered from 9000001, for accounts with more schedules than one list answer holds.
    void addManySchedules(std::size_t count);

    // Runs fn(Json&) on the area (created as null when missing) under the lock and returns what fn returns.
    template <class Fn>
    auto withArea(const std::string& name, Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(areas_[name]);
    }

    // Runs fn(Areas&) under the lock, for changes that span several areas.
    template <class Fn>
    auto withAll(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(areas_);
    }

  private:
    mutable std::recursive_mutex mutex_;
    Areas areas_;
};

// The folder of the fixture sets kept with the stand-in's sources ("demo" ...), as seen from the running
// program, which must sit in the build's folder of programs.
std::filesystem::path shippedFixtures();

}  // namespace standin
