/*
 * Binds the grant record and the grant list answer to their JSON keys. One fields template per
 * type serves both reading and writing, so the key order here is the order used in both
 * directions.
 */
#include "commons/network/model/device_auth_record_response.h"

template <class Self, class Io>
void AuthRecordData::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("id", r.id);
    io.text("authId", r.authId);
    io.text("authMobile", r.authMobile);
    io.text("authName", r.authName);
    io.text("authedId", r.authedId);
    io.text("authedName", r.authedName);
    io.text("endTime", r.endTime);
    io.text("repayTime", r.repayTime);
    io.text("authEndTime", r.authEndTime);
    // hour and status are the only integer keys of a grant record. Every other key goes through
    // text.
    io.integer("hour", r.hour);
    io.text("productId", r.productId);
    io.integer("status", r.status);
    io.text("productName", r.productName);
    io.text("authedMobile", r.authedMobile);
    io.text("productType", r.productType);
    io.text("authedProductId", r.authedProductId);
    io.text("spuId", r.spuId);
    io.text("optImgUrl", r.optImgUrl);
}

template <class Self, class Io>
void DeviceAuthRecordResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.integer("code", r.code);
    io.integer("total", r.total);
    // The code read just above is not consulted before the entries are read.
    io.list("data", r.data, record_io::Absent::omitted);
}

TLR_RECORD_IO_JSON(AuthRecordData)
TLR_RECORD_IO_JSON(DeviceAuthRecordResponse)
