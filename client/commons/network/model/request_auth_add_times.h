#pragma once

#include "commons/json/record_io.h"

// Adds hours to one grant.
struct AuthAddTimesData {
    QString authId;   // the grant record's id
    qint64 time = 0;  // hours

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("authId", r.authId);
        io.integer("time", r.time);
    }
    Json toJson() const { return record_io::write(*this); }
};
