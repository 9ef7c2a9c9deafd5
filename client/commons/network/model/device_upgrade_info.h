#pragma once

#include "commons/json/record_io.h"

#include <QList>
#include <QStringList>

// The upgrade query's answer: the package groups the chosen phones can move to and, once a package is named,
// the phones that can take it. Read leniently: an odd value reads as absent and an odd list entry as an
// empty one, so a strange answer shows as an empty list instead of failing the dialog.

// One package of a group.
struct UpgradePackage {
    std::optional<QString> categoryId, interiorName;

    TLR_RECORD_IO_MEMBERS(UpgradePackage)
};

// One package group, in the order the service offers them.
struct UpgradeGroup {
    std::optional<QString> spuName;
    // Shown only when it is a text.
    std::optional<Json> optImgUrl;
    std::optional<QList<UpgradePackage>> categories;

    // The packages, none when the list is absent.
    QList<UpgradePackage> packages() const { return categories.value_or(QList<UpgradePackage>()); }

    TLR_RECORD_IO_MEMBERS(UpgradeGroup)
};

// One phone listed for a package.
struct UpgradePhone {
    // Sent back as the service wrote it.
    std::optional<Json> id;
    std::optional<QString> name, nickName, daysBeforeUpgrade, daysAfterUpgrade;

    // The id as the upgrade request sends it; none when the phone came without one.
    std::optional<QString> idText() const;

    TLR_RECORD_IO_MEMBERS(UpgradePhone)
};

struct DeviceUpgradeInfo {
    std::optional<QList<UpgradeGroup>> goodsSpuUpgradeVo;
    std::optional<QList<UpgradePhone>> userProductList;

    QList<UpgradeGroup> groups() const { return goodsSpuUpgradeVo.value_or(QList<UpgradeGroup>()); }
    QList<UpgradePhone> phones() const { return userProductList.value_or(QList<UpgradePhone>()); }

    // The envelope's data is a list whose first element holds the answer; anything else reads as an empty
    // answer.
    static DeviceUpgradeInfo fromData(const std::optional<Json>& data);

    TLR_RECORD_IO_MEMBERS(DeviceUpgradeInfo)
};
