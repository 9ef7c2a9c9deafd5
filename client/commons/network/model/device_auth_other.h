#pragma once

#include "commons/json/json_kind.h"

#include <QStringList>

// One grant of rights on phones; sent as query parameters. The two flags go out as 1 and 0.
struct DeviceAuthOther {
    QStringList productIds;
    QString mobile;                    // the receiving account
    QString code;                      // the granting account's security code
    qint64 hour = 0;                   // days × 24 + hours
    bool isAuthorizedOperate = false;  // operate, else only view
    bool isResidue = false;            // the whole remaining time of each phone, else `hour`

    Json toJson() const {
        Json j = Json::object();
        j["productIds"] = json_kind::value(std::optional<QStringList>(productIds));
        j["mobile"] = json_kind::toStd(mobile);
        j["code"] = json_kind::toStd(code);
        j["day"] = nullptr;
        j["hour"] = hour;
        j["isAuthorizedOperate"] = isAuthorizedOperate ? 1 : 0;
        j["isResidue"] = isResidue ? 1 : 0;
        return j;
    }
};
