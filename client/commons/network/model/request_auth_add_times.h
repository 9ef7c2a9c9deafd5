#pragma once

#include "commons/json/json_kind.h"

// Adds hours to one grant.
struct AuthAddTimesData {
    QString authId;   // the grant record's id
    qint64 time = 0;  // hours

    Json toJson() const {
        Json j = Json::object();
        j["authId"] = json_kind::toStd(authId);
        j["time"] = time;
        return j;
    }
};
