/*
 * Reads the upgrade answer into package groups and phones. fromData picks the first element of the
 * envelope's list and hands it to fromJson. idText turns a phone's raw id back into text for the
 * upgrade request.
 */
#include "commons/network/model/device_upgrade_info.h"

template <class Self, class Io>
void UpgradePackage::fields(Self& r, Io& io) {
    io.text("categoryId", r.categoryId);
    io.text("interiorName", r.interiorName);
}

template <class Self, class Io>
void UpgradeGroup::fields(Self& r, Io& io) {
    io.text("spuName", r.spuName);
    io.asSent("optImgUrl", r.optImgUrl);
    io.list("categories", r.categories);
}

template <class Self, class Io>
void UpgradePhone::fields(Self& r, Io& io) {
    io.asSent("id", r.id);
    io.text("name", r.name);
    io.text("nickName", r.nickName);
    io.text("daysBeforeUpgrade", r.daysBeforeUpgrade);
    io.text("daysAfterUpgrade", r.daysAfterUpgrade);
}

template <class Self, class Io>
void DeviceUpgradeInfo::fields(Self& r, Io& io) {
    io.list("goodsSpuUpgradeVo", r.goodsSpuUpgradeVo);
    io.list("userProductList", r.userProductList);
}

std::optional<QString> UpgradePhone::idText() const {
    if (!id || id->is_null()) return std::nullopt;
    // A text id is used as is. Any other kind is dumped as JSON, so the number 123 becomes "123"
    // and true becomes "true".
    return id->is_string() ? json_kind::toQString(id->get<std::string>()) : json_kind::toQString(id->dump());
}

DeviceUpgradeInfo DeviceUpgradeInfo::fromData(const std::optional<Json>& data) {
    // Each check guards the next, so front() is only reached on a non-empty array. Any failed
    // check returns a default answer, whose groups() and phones() give empty lists.
    if (!data || !data->is_array() || data->empty() || !data->front().is_object()) return {};
    return fromJson(data->front());
}

TLR_RECORD_IO_CONVERTING_JSON(UpgradePackage)
TLR_RECORD_IO_CONVERTING_JSON(UpgradeGroup)
TLR_RECORD_IO_CONVERTING_JSON(UpgradePhone)
TLR_RECORD_IO_CONVERTING_JSON(DeviceUpgradeInfo)
