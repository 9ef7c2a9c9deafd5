#pragma once

#include "commons/json/json_kind.h"

// Renames a group. The service keeps the group's place: "sort" always goes as null.
struct RequestUpdateGroupName {
    QString id;
    QString name;

    Json toJson() const {
        return Json{{"id", json_kind::toStd(id)}, {"name", json_kind::toStd(name)}, {"sort", nullptr}};
    }
};
