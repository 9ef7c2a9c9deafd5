#pragma once

#include "commons/network/model/goods_info.h"
#include "commons/state/notifier.h"
#include "database/device.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The choices of the two phone-upgrade dialogs: the phones, the open catalogue entry and SPU of the first
// step, the open package group and the package of the second.
struct DeviceUpgradeState {
    int goodIndex = -1;
    int spuIndex = -1;
    QString spuId;
    QString categoryId;
    // Keyed by phone id, in choosing order, so a phone read again from the cache after a sync is one member
    // (its latest record kept).
    QList<Device> selectedDevices;
    // The purchase catalogue (the purchase holder's), one entry per provider; empty until it loads.
    QList<GoodsInfoResponseData> goods;

    bool operator==(const DeviceUpgradeState&) const = default;

    std::optional<GoodsInfoResponseData> getGood(std::optional<int> index = std::nullopt) const;
    QList<Spus> getSpuList(std::optional<int> index = std::nullopt) const;
    QStringList getSpuIds(std::optional<int> index = std::nullopt) const;
    QStringList selectedDeviceIds() const;
    Qt::CheckState getCheckStatus(const QStringList& ids) const;
};

// One for the whole client; both upgrade dialogs reset it on cancel and after a successful upgrade.
class DeviceUpgradeNotifier : public Notifier<DeviceUpgradeState> {
  public:
    static constexpr int kMaxDevices = 200;

    // Follows the purchase holder's catalogue: a new one starts the choice over, since indexes and SPUs
    // of the old one mean nothing in it. Other changes of the purchase state (a coupon poll, a pick on
    // the purchase page) leave the choice alone.
    explicit DeviceUpgradeNotifier(StateContainer& container);

    void refresh();
    void setGoodIndex(int index);
    void setSpuId(const QString& spuId);
    void setSpuCategory(const std::optional<QString>& categoryId, std::optional<int> spuIndex = std::nullopt);
    void selectDevices(const QList<Device>& devices, bool remove, std::optional<int> goodIndex = std::nullopt,
                       std::optional<QString> spuId = std::nullopt);
};
