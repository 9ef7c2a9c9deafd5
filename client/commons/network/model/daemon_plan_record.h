#pragma once

#include "commons/json/record_io.h"

#include <QList>
#include <QStringList>

// One app a guard plan keeps alive.
struct DaemonPlanApp {
    std::optional<QString> packageName, appName;

    TLR_RECORD_IO_MEMBERS(DaemonPlanApp)
};

// A guard plan as the plan list answers it. Read leniently, as the list shows whatever it gets: a value in
// its text form, the switches and timer values as sent.
struct DaemonPlanRecord {
    std::optional<QString> id, planName;
    std::optional<Json> isKeepAlive, isTimedReboot;
    std::optional<Json> hours, minutes, seconds, cycleCount;
    std::optional<QList<DaemonPlanApp>> targetAppsVoList;
    std::optional<QStringList> userProductIds;

    // A switch is on only when it is the number 1.
    static bool isOn(const std::optional<Json>& value) { return value && value->is_number() && *value == 1; }

    TLR_RECORD_IO_MEMBERS(DaemonPlanRecord)
};

// One phone of a guard plan's run, as the run details answer it: texts in their text form, the status and
// the operation type as sent.
struct DaemonRunDetail {
    std::optional<QString> productCode, packageName, statusName, description;
    std::optional<Json> status, operationType;

    // Whether `value` is the number `wanted`.
    static bool isNumber(const std::optional<Json>& value, int wanted) {
        return value && value->is_number() && *value == Json(wanted);
    }

    TLR_RECORD_IO_MEMBERS(DaemonRunDetail)
};
