/*
 * Sends the grant record ids to end as one text list under "authIds"; nothing else is written.
 */
#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

// Ends grants by their record ids.
struct RequestBatchCancelAuth {
    QStringList authIds;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("authIds", r.authIds);
    }
    Json toJson() const { return record_io::write(*this); }
};
