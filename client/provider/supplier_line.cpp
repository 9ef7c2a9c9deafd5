/*
 * Converts between a line and its code through one table indexed by the enum's value, so the table
 * order must match the enum's declared order.
 */
#include "provider/supplier_line.h"

#include <array>

namespace {

constexpr std::array<const char*, 5> kCodes = {"baiduyun", "huaweiyun", "zijieyun", "aliyun", "zebyun"};

}  // namespace

QString supplierCodeOf(SupplierLine line) {
    return QString::fromLatin1(kCodes[std::size_t(line)]);
}

std::optional<SupplierLine> supplierLineOf(QStringView code) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        // The comparison is exact and case-sensitive, so "Aliyun" gives no line.
        if (code == QLatin1String(kCodes[i])) return SupplierLine(i);
    }
    return std::nullopt;
}
