#pragma once

#include "commons/json/json_kind.h"

#include <QStringList>

// Renames phones to `name` followed by a serial number from `initialSize`, zero-padded by the service to
// `serialNumberDigit` digits.
struct RequestBathRename {
    QStringList upIds;
    QString name;
    qint64 initialSize = 1;
    qint64 serialNumberDigit = 1;

    Json toJson() const {
        return Json{{"upIds", json_kind::value(std::optional<QStringList>(upIds))},
                    {"name", json_kind::toStd(name)},
                    {"initialSize", initialSize},
                    {"serialNumberDigit", serialNumberDigit}};
    }
};
