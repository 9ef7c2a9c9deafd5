#pragma once

#include "commons/json/record_io.h"

#include <QList>

// One notice of the message centre or the title bar.
struct NoticeData {
    std::optional<QString> id, couponId, title, subtitle;
    std::optional<double> type, isRead;
    std::optional<QString> createTime;

    TLR_RECORD_IO_MEMBERS(NoticeData)
};

// The notice list: `data` stays null when the answer has none, and is an empty list for an empty array.
struct NoticeListResponse {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<QList<NoticeData>> data;

    bool isSuccess() const { return code.succeeded(); }

    TLR_RECORD_IO_MEMBERS(NoticeListResponse)
};
