#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One phone's screenshot in the batch answer: the picture as Base64, or an address on the APaas line.
struct ScreenshotItem {
    std::optional<bool> success;
    std::optional<QString> cmNo, url;

    TLR_RECORD_IO_MEMBERS(ScreenshotItem)
};

// The batch screenshot answer's data. Only a true success and text values count; an entry that is no map
// counts as a failed one.
struct BatchScreenshotData {
    std::optional<QList<ScreenshotItem>> list;

    TLR_RECORD_IO_MEMBERS(BatchScreenshotData)
};
