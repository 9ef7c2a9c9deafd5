/*
 * Binds a notice and the notice list answer to JSON. type and isRead go through numeral, the
 * envelope code through number, and data is read as a list of notices.
 */
#include "commons/network/model/notice_list_response.h"

template <class Self, class Io>
void NoticeData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("couponId", r.couponId);
    io.text("title", r.title);
    io.text("subtitle", r.subtitle);
    io.numeral("type", r.type);
    io.numeral("isRead", r.isRead);
    io.text("createTime", r.createTime);
}

template <class Self, class Io>
void NoticeListResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    io.list("data", r.data, record_io::Absent::omitted);
}

TLR_RECORD_IO_JSON(NoticeData)
TLR_RECORD_IO_JSON(NoticeListResponse)
