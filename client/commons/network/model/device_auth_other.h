#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

// One grant of rights on phones; sent as query parameters. The two flags go out as 1 and 0.
struct DeviceAuthOther {
    QStringList productIds;
    QString mobile;                    // the receiving account
    QString code;                      // the granting account's security code
    qint64 hour = 0;                   // days × 24 + hours
    bool isAuthorizedOperate = false;  // operate, else only view
    bool isResidue = false;            // the whole remaining time of each phone, else `hour`

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("productIds", r.productIds);
        io.text("mobile", r.mobile);
        io.text("code", r.code);
        io.constant("day", nullptr);
        io.integer("hour", r.hour);
        io.flag("isAuthorizedOperate", r.isAuthorizedOperate);
        io.flag("isResidue", r.isResidue);
    }
    Json toJson() const { return record_io::write(*this); }
};
