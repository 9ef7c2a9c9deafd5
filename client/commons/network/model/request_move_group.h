#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

// Moves phones into a group; sent as query parameters (the id list as one pair per phone).
struct RequestMoveGroup {
    QStringList userProductIds;
    QString userMobileGroupId;  // as the group cache holds it

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("userProductIds", r.userProductIds);
        io.text("userMobileGroupId", r.userMobileGroupId);
    }
    Json toJson() const { return record_io::write(*this); }
};
