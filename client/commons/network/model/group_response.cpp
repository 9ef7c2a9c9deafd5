/*
 * Maps a group and the group list answer onto their JSON keys. Each record has one fields template
 * that serves both reading and writing, so the order of the calls here is the order of the keys in
 * both directions.
 */
#include "commons/network/model/group_response.h"

template <class Self, class Io>
void GroupData::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    // Keys read with any keep whatever kind the service sent, so an unexpected kind there does not
    // fail the group.
    io.any("id", r.id);
    io.text("name", r.name);
    io.any("userId", r.userId);
    io.any("parentId", r.parentId);
    io.integer("sort", r.sort);
    io.integer("status", r.status);
    io.text("supplierCode", r.supplierCode);
    io.any("categoryId", r.categoryId);
    io.integer("isDefault", r.isDefault);
    io.any("userProducts", r.userProducts);
    io.any("userProductCount", r.userProductCount);
}

template <class Self, class Io>
void GroupResponse::fields(Self& r, Io& io) {
    io.integer("total", r.total);
    io.listOrEmpty("data", r.data, record_io::Absent::omitted);
    io.any("rows", r.rows);
    io.integer("code", r.code);
    io.text("msg", r.msg);
}

TLR_RECORD_IO_JSON(GroupData)
TLR_RECORD_IO_JSON(GroupResponse)
