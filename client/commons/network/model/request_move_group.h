#pragma once

#include "commons/json/json_kind.h"

#include <QStringList>

// Moves phones into a group; sent as query parameters (the id list as one pair per phone).
struct RequestMoveGroup {
    QStringList userProductIds;
    QString userMobileGroupId;  // as the group cache holds it

    Json toJson() const {
        return Json{{"userProductIds", json_kind::value(std::optional<QStringList>(userProductIds))},
                    {"userMobileGroupId", json_kind::toStd(userMobileGroupId)}};
    }
};
