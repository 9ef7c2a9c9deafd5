/*
 * Names the JSON keys of the batch screenshot records; each fields template serves both reading
 * and writing through the record_io helpers.
 */
#include "commons/network/model/batch_screenshot_data.h"

template <class Self, class Io>
void ScreenshotItem::fields(Self& r, Io& io) {
    io.boolean("success", r.success);
    io.textIfText("cmNo", r.cmNo);
    io.textIfText("url", r.url);
}

template <class Self, class Io>
void BatchScreenshotData::fields(Self& r, Io& io) {
    io.listIfPresent("list", r.list);
}

TLR_RECORD_IO_CONVERTING_JSON(ScreenshotItem)
TLR_RECORD_IO_CONVERTING_JSON(BatchScreenshotData)
