/*
 * Binds the brand list answer to its keys. DeviceBrandResponse holds DeviceBrandData brands, each
 * with a list of MobileBrandList models. Each fields template serves reading and writing alike, in
 * the order shown.
 */
#include "commons/network/model/device_brand_response.h"

using record_io::Absent;

template <class Self, class Io>
void MobileBrandList::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("paasBrandId", r.paasBrandId);
    io.text("brandName", r.brandName);
    io.text("propertyName", r.propertyName);
    io.integer("brandLevel", r.brandLevel);
    io.integer("parentId", r.parentId);
    io.integer("sort", r.sort);
    io.integer("status", r.status);
    io.integer("deleted", r.deleted);
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("templateId", r.templateId);
    // A model's own nested model list is held as raw JSON, not read as MobileBrandList. The typed
    // nesting therefore stops at one level of models under a brand.
    io.any("mobileBrandList", r.mobileBrandList);
}

template <class Self, class Io>
void DeviceBrandData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("brandName", r.brandName);
    io.integer("brandLevel", r.brandLevel);
    // The brand's parentId is kept as sent, unlike the integer parentId of a model.
    io.any("parentId", r.parentId);
    io.integer("sort", r.sort);
    io.integer("status", r.status);
    io.integer("deleted", r.deleted);
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.list("mobileBrandList", r.mobileBrandList, Absent::omitted);
}

template <class Self, class Io>
void DeviceBrandResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.integer("code", r.code);
    io.list("data", r.data, Absent::omitted);
}

TLR_RECORD_IO_JSON(MobileBrandList)
TLR_RECORD_IO_JSON(DeviceBrandData)
TLR_RECORD_IO_JSON(DeviceBrandResponse)
