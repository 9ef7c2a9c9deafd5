#pragma once

#include "commons/json/record_io.h"

#include <QString>
#include <QStringList>

// The interval and cycles of a schedule, after its phones or its id.
template <class Self, class Io>
void restartInterval(Self& r, Io& io) {
    io.integer("hour", r.hour);
    io.integer("minute", r.minute);
    io.integer("second", r.second);
    io.integer("circulateNum", r.circulateNum);
}

// A new timed-restart schedule for a set of phones.
struct DeviceRestartConfig {
    QStringList userProductIds;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 circulateNum = 0;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("userProductIds", r.userProductIds);
        restartInterval(r, io);
    }
    Json toJson() const { return record_io::write(*this); }
};

// A schedule changed: its id and the new interval and cycles.
struct DeviceUpdateConfig {
    QString id;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
    qint64 circulateNum = 0;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("id", r.id);
        restartInterval(r, io);
    }
    Json toJson() const { return record_io::write(*this); }
};

// Schedules to delete.
struct RequestRestartDelete {
    QStringList ids;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("ids", r.ids);
    }
    Json toJson() const { return record_io::write(*this); }
};

// A chosen phone model applied to phones (lines without an endpoint of their own).
struct RequestChangeBrand {
    QString mbId;
    QStringList upIds;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("mbId", r.mbId);
        io.textList("upIds", r.upIds);
    }
    Json toJson() const { return record_io::write(*this); }
};
