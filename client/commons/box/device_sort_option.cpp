#include "commons/box/device_sort_option.h"

namespace {

constexpr std::array<const char*, 8> kNames = {"unsorted", "timeAsc",  "timeDesc",  "nameAsc",
                                               "nameDesc", "groupAsc", "groupDesc", "custom"};

}  // namespace

QString DeviceSortOption::name() const {
    return QString::fromLatin1(kNames[value_]);
}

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
