#pragma once

#include "commons/json/record_io.h"

// What the check of the old email address answers: the code that lets the next step bind a new address.
// Only a text counts.
struct EmailCheckData {
    std::optional<QString> unbindCode;

    TLR_RECORD_IO_MEMBERS(EmailCheckData)
};
