#pragma once

#include "commons/json/json_kind.h"

#include <QString>
#include <QStringList>

// The interval and cycles of a schedule, after its phones or its id.
inline void writeRestartInterval(Json& out, qint64 hour, qint64 minute, qint64 second, qint64 circulateNum) {
    out["hour"] = hour;
    out["minute"] = minute;
    out["second"] = second;
    out["circulateNum"] = circulateNum;
}

// A new timed-restart schedule for a set of phones.
struct DeviceRestartConfig {
    QStringList userProductIds;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 circulateNum = 0;

    Json toJson() const {
        Json out = Json::object();
        out["userProductIds"] = json_kind::value(std::optional<QStringList>(userProductIds));
        writeRestartInterval(out, hour, minute, second, circulateNum);
        return out;
    }
};

// A schedule changed: its id and the new interval and cycles.
struct DeviceUpdateConfig {
    QString id;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 circulateNum = 0;

    Json toJson() const {
        Json out = Json::object();
        out["id"] = json_kind::toStd(id);
        writeRestartInterval(out, hour, minute, second, circulateNum);
        return out;
    }
};

// Schedules to delete.
struct RequestRestartDelete {
    QStringList ids;

    Json toJson() const {
        Json out = Json::object();
        out["ids"] = json_kind::value(std::optional<QStringList>(ids));
        return out;
    }
};

// A chosen phone model applied to phones (lines without an endpoint of their own).
struct RequestChangeBrand {
    QString mbId;
    QStringList upIds;

    Json toJson() const {
        Json out = Json::object();
        out["mbId"] = json_kind::toStd(mbId);
        out["upIds"] = json_kind::value(std::optional<QStringList>(upIds));
        return out;
    }
};
