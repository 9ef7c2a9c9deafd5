#pragma once

#include "commons/json/json_kind.h"

#include <QStringList>

// Ends grants by their record ids.
struct RequestBatchCancelAuth {
    QStringList authIds;

    Json toJson() const { return Json{{"authIds", json_kind::value(std::optional<QStringList>(authIds))}}; }
};
