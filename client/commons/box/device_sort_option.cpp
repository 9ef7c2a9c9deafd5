/*
 * Maps each DeviceSortOption value to its stored name, query field and direction, menu title and
 * icon through two tables indexed by the enum value. Both tables must therefore list entries in
 * the enum's declaration order. fromName reverses the name table, and the two static arrays give
 * the option lists the menus offer.
 */
#include "commons/box/device_sort_option.h"

namespace {

// Indexed by Value, so entry 3 is "nameAsc". These strings are what the settings record stores.
constexpr std::array<const char*, 8> kNames = {"unsorted", "timeAsc",  "timeDesc",  "nameAsc",
                                               "nameDesc", "groupAsc", "groupDesc", "custom"};

struct Ordering {
    const char* field;
    const char* type;
    const char16_t* title;
    const char* icon;
};

// clang-format off
constexpr std::array<Ordering, 8> kOrderings = {{
    {"",        "",     u"默认排序",   "assets/svg/sort_default.svg"},
    {"endTime", "ASC",  u"时间升序",   "assets/svg/sort_time_up.svg"},
    {"endTime", "DESC", u"时间降序",   "assets/svg/sort_time_down.svg"},
    {"name",    "ASC",  u"名称升序",   "assets/svg/sort_name_up.svg"},
    {"name",    "DESC", u"名称降序",   "assets/svg/sort_name_down.svg"},
    {"grpName", "ASC",  u"分组升序",   "assets/svg/sort_group_up.svg"},
    {"grpName", "DESC", u"分组降序",   "assets/svg/sort_group_down.svg"},
    {"sort",    "ASC",  u"自定义排序", "assets/svg/sort_custom.svg"},
}};
// clang-format on

}  // namespace

QString DeviceSortOption::name() const {
    return QString::fromLatin1(kNames[value_]);
}

QString DeviceSortOption::field() const {
    return QString::fromLatin1(kOrderings[value_].field);
}

QString DeviceSortOption::type() const {
    return QString::fromLatin1(kOrderings[value_].type);
}

QString DeviceSortOption::title() const {
    // The title strings are null-terminated UTF-16 literals, so fromUtf16 finds their length
    // itself.
    return QString::fromUtf16(kOrderings[value_].title);
}

QString DeviceSortOption::icon() const {
    return QString::fromLatin1(kOrderings[value_].icon);
}

QString DeviceSortOption::toString() const {
    return QStringLiteral("DeviceSortOption(field: %1, type: %2, title: %3, icon: %4)")
        .arg(field(), type(), title(), icon());
}

// Linear search with an exact, case-sensitive match, so "TimeAsc" or an unknown name yields
// nullopt.
std::optional<DeviceSortOption> DeviceSortOption::fromName(QStringView name) {
    for (const DeviceSortOption option : values()) {
        if (name == QLatin1String(kNames[option.value_])) return option;
    }
    return std::nullopt;
}

const std::array<DeviceSortOption, 8>& DeviceSortOption::values() {
    static constexpr std::array<DeviceSortOption, 8> all = {unsorted, timeAsc,  timeDesc,  nameAsc,
                                                            nameDesc, groupAsc, groupDesc, custom};
    return all;
}

const std::array<DeviceSortOption, 6>& DeviceSortOption::devicesOfAllSortOptions() {
    // Leaves out groupAsc and groupDesc, which only make sense for group lists.
    static constexpr std::array<DeviceSortOption, 6> options = {unsorted, timeAsc,  timeDesc,
                                                                nameAsc,  nameDesc, custom};
    return options;
}
