#pragma once

#include "commons/json/json_kind.h"

#include <QStringList>

#include <optional>

// The stream-credential request of the baiduyun line.
struct RequestBatcToken {
    QStringList upIds;
    QString grantControl = QStringLiteral("CONTROL");
    qint64 onlineTimeSeconds = 172800;
    std::optional<qint64> idleTime;  // never set by a caller, always sent (as null)
    qint64 isRefresh = 0;

    Json toJson() const {
        Json out = Json::object();
        out["upIds"] = json_kind::value(std::optional<QStringList>(upIds));
        out["grantControl"] = json_kind::toStd(grantControl);
        out["onlineTimeSeconds"] = onlineTimeSeconds;
        out["idleTime"] = json_kind::value(idleTime);
        out["isRefresh"] = isRefresh;
        return out;
    }
};
