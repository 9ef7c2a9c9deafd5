#pragma once

#include "commons/json/record_io.h"

// One page of the account's login events as the service answers it. The rows stay maps: the table shows
// them by column key.
struct LoginEventsPage {
    // Kept as received.
    EnvelopeCode code;
    // Only a number counts.
    std::optional<double> total;
    std::optional<Json> data;

    bool isSuccess() const { return code.succeeded(); }
    // The rows, none unless data is a list.
    QList<Json> rows() const;

    TLR_RECORD_IO_MEMBERS(LoginEventsPage)
};
