/*
 * Lists the keys of one rented phone once for both reading and writing, so the order here is the
 * order keys are read and written. The call per key sets how strict that key is. Text and integer
 * keys demand one JSON kind. Any keys take what the service sent and leave the conversion to the
 * code that uses them.
 */
#include "commons/network/model/device_data.h"

template <class Self, class Io>
void DeviceData::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    // The ids stay raw JSON, so a number or a text id both read without error. The phone cache
    // decides how to turn each one into text or an integer.
    io.any("id", r.id);
    io.any("userId", r.userId);
    io.any("authorizedId", r.authorizedId);
    io.text("name", r.name);
    io.text("code", r.code);
    io.any("groupId", r.groupId);
    io.text("type", r.type);
    io.any("skuId", r.skuId);
    io.any("spuId", r.spuId);
    io.text("cloudId", r.cloudId);
    io.any("uphoneId", r.uphoneId);
    io.integer("accessType", r.accessType);
    io.integer("isAuthorizedOperate", r.isAuthorizedOperate);
    io.integer("status", r.status);
    io.integer("seconds", r.seconds);
    // endTime, now and shiftTime are plain texts; nothing here parses them as times.
    io.text("endTime", r.endTime);
    io.any("mark", r.mark);
    io.any("sort", r.sort);
    io.text("categoryCode", r.categoryCode);
    io.text("supplierCode", r.supplierCode);
    io.text("aliasSupplierCode", r.aliasSupplierCode);
    io.any("orderId", r.orderId);
    io.integer("orderDetailId", r.orderDetailId);
    io.integer("authType", r.authType);
    io.integer("freezeStatus", r.freezeStatus);
    io.integer("cloudStatus", r.cloudStatus);
    io.any("uuid", r.uuid);
    io.text("nickName", r.nickName);
    io.any("cityId", r.cityId);
    io.integer("hasRoot", r.hasRoot);
    io.text("now", r.now);
    io.any("categoryId", r.categoryId);
    io.any("endDateSort", r.endDateSort);
    io.any("connect", r.connect);
    io.any("icon", r.icon);
    io.any("channel", r.channel);
    io.any("serial", r.serial);
    io.any("screen", r.screen);
    io.any("serveIp", r.serveIp);
    io.any("serverUrl", r.serverUrl);
    io.any("tlrCloudPhoneDisplay", r.tlrCloudPhoneDisplay);
    io.any("price", r.price);
    io.integer("isMacro", r.isMacro);
    io.integer("isGuardPlan", r.isGuardPlan);
    io.integer("isProxy", r.isProxy);
    io.integer("isBindIp", r.isBindIp);
    io.text("shiftTime", r.shiftTime);
}

TLR_RECORD_IO_JSON(DeviceData)
