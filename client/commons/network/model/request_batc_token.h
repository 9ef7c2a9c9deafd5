#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

#include <optional>

// The stream-credential request of the baiduyun line.
struct RequestBatcToken {
    QStringList upIds;
    QString grantControl = QStringLiteral("CONTROL");
    qint64 onlineTimeSeconds = 172800;
    std::optional<qint64> idleTime;  // never set by a caller, always sent (as null)
    qint64 isRefresh = 0;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("upIds", r.upIds);
        io.text("grantControl", r.grantControl);
        io.integer("onlineTimeSeconds", r.onlineTimeSeconds);
        io.integer("idleTime", r.idleTime);
        io.integer("isRefresh", r.isRefresh);
    }
    Json toJson() const { return record_io::write(*this); }
};
