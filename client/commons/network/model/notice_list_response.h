#pragma once

#include "commons/network/model/record_kinds.h"

#include <QList>

// One notice of the message centre or the title bar.
// clang-format off
#define TLR_NOTICE_FIELDS(X) \
    X(text, id) X(text, couponId) X(text, title) X(text, subtitle) X(number, type) X(number, isRead) X(text, createTime)
// clang-format on

struct NoticeData {
    TLR_NOTICE_FIELDS(TLR_KIND_DECLARE)
    TLR_KIND_RECORD_MEMBERS(NoticeData)
};

// The notice list: `data` stays null when the answer has none, and is an empty list for an empty array.
struct NoticeListResponse {
    std::optional<QString> msg;
    std::optional<double> code;
    std::optional<QList<NoticeData>> data;

    bool isSuccess() const { return code && *code == 200; }
    TLR_KIND_RECORD_MEMBERS(NoticeListResponse)
};
