#pragma once

// Helpers shared by the shop and order handlers: the catalogue walk and exact money in fen.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "request.h"

namespace standin::shop {

// An amount in fen. A JSON real is read through its shortest decimal text (what nlohmann prints), never by
// scaling the double, so 0.57 is 57 fen; digits below the fen round half away from zero.
inline std::optional<long long> centsOf(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>() * 100;
    if (!value.is_number_float()) return std::nullopt;
    const std::string text = value.dump();
    long long units = 0, fraction = 0;
    int fractionDigits = 0;
    bool negative = false, roundUp = false;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') negative = true, ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) units = units * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (fractionDigits < 2) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            } else if (fractionDigits == 2) {
                roundUp = text[i] >= '5';
                ++fractionDigits;
            }
        }
    }
    if (i != text.size()) return std::nullopt;  // exponent forms: far outside any price
    while (fractionDigits < 2) fraction *= 10, ++fractionDigits;
    const long long cents = units * 100 + fraction + (roundUp ? 1 : 0);
    return negative ? -cents : cents;
}

inline long long centsOr0(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    return centsOf(*it).value_or(0);
}

// Whole yuan as a JSON integer, anything else as the real the decimal text reads as.
inline Json moneyJson(long long cents) {
    if (cents % 100 == 0) return Json(cents / 100);
    const long long magnitude = cents < 0 ? -cents : cents;
    std::string fen = std::to_string(magnitude % 100);
    if (fen.size() < 2) fen = "0" + fen;
    return Json(std::stod((cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fen));
}

inline std::string textOr(const Json& object, const char* key, const std::string& fallback = {}) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

inline std::string nowText(long long offsetSeconds = 0) {
    const std::time_t now = std::time(nullptr) + offsetSeconds;
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// Today's midnight moved by whole days: dates that stay the same across the answers of one day, so that two
// loads of a catalogue compare equal.
inline std::string dayText(int offsetDays) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_mday += offsetDays;
    local.tm_isdst = -1;
    const std::time_t day = std::mktime(&local);
    localtime_r(&day, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// Where an offer sits in the catalogue.
struct SkuPlace {
    const Json* sku = nullptr;
    const Json* category = nullptr;
    const Json* spu = nullptr;
};

inline SkuPlace findSku(const Json& goods, const std::string& skuId) {
    if (!goods.is_array()) return {};
    for (const Json& line : goods) {
        if (!line.contains("spus") || !line["spus"].is_array()) continue;
        for (const Json& spu : line["spus"]) {
            if (!spu.contains("categories") || !spu["categories"].is_array()) continue;
            for (const Json& category : spu["categories"]) {
                if (!category.contains("skuList") || !category["skuList"].is_array()) continue;
                for (const Json& sku : category["skuList"]) {
                    if (textOr(sku, "id") == skuId) return {&sku, &category, &spu};
                }
            }
        }
    }
    return {};
}

}  // namespace standin::shop
