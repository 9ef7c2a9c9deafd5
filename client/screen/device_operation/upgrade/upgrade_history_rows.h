#pragma once

#include "commons/json/json_kind.h"
#include "screen/commons/operation_palette.h"

#include <QColor>
#include <QString>

#include <utility>

namespace upgrade_history {

struct StatusLook {
    QString text;
    QColor colour;

    bool operator==(const StatusLook&) const = default;
};

// The text and colour of an upgrade's "upgradeStatus"; anything the client does not know reads "未知".
inline StatusLook statusLook(const Json& value) {
    if (value.is_number_integer()) {
        switch (value.get<qint64>()) {
            case 0:
                return {QStringLiteral("成功"), operation_palette::upgradeDone};
            case -1:
                return {QStringLiteral("失败"), operation_palette::upgradeFailed};
            case 1:
                return {QStringLiteral("升级中"), operation_palette::upgradeRunning};
            default:
                break;
        }
    }
    return {QStringLiteral("未知"), operation_palette::upgradeUnknown};
}

// The page the table's rows fall on, as the service counts pages (from 1), and its size.
inline std::pair<qint64, qint64> pageOf(qint64 firstRow, qint64 rowCount) {
    return {firstRow / rowCount + 1, rowCount};
}

}  // namespace upgrade_history
