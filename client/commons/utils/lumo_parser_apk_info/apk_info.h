#pragma once

#include <QString>

#include <optional>

// What the packaging tool tells about an Android package, as the texts it printed.
struct ApkInfo {
    std::optional<QString> name;
    std::optional<QString> versionCode;
    std::optional<QString> versionName;

    bool operator==(const ApkInfo&) const = default;
};
