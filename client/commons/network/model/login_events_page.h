#pragma once

#include "commons/json/record_io.h"

// One page of the account's login events as the service answers it. The rows stay maps: the table shows
// them by column key.
struct LoginEventsPage {
    // As received: only the integer 200 is a success.
    std::optional<Json> code;
    // Only a number counts.
    std::optional<double> total;
    std::optional<Json> data;

    bool isSuccess() const { return code && code->is_number_integer() && code->get<qint64>() == 200; }
    // The rows, none unless data is a list.
    QList<Json> rows() const;

    TLR_RECORD_IO_MEMBERS(LoginEventsPage)
};
