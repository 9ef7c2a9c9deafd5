/*
 * Binds transfer records and the transfer list answer to JSON keys. Each fields template drives
 * both reading and writing.
 */
#include "commons/network/model/device_transfer_response.h"

template <class Self, class Io>
void TransferRecordData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("shiftNo", r.shiftNo);
    io.text("userId", r.userId);
    io.text("shiftUserId", r.shiftUserId);
    io.integer("cloudCount", r.cloudCount);
    // upIds is read as a single text, not as a list of ids.
    io.text("upIds", r.upIds);
    io.text("createTime", r.createTime);
    io.text("shiftMobile", r.shiftMobile);
}

template <class Self, class Io>
void DeviceTransferRecordResponse::fields(Self& r, Io& io) {
    io.integer("total", r.total);
    io.list("data", r.data, record_io::Absent::omitted);
    // rows is carried as raw JSON, so it passes through without being read.
    io.any("rows", r.rows);
    io.integer("code", r.code);
    io.text("msg", r.msg);
}

TLR_RECORD_IO_JSON(TransferRecordData)
TLR_RECORD_IO_JSON(DeviceTransferRecordResponse)
