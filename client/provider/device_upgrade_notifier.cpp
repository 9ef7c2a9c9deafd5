/*
 * Holds the choices of the phone-upgrade dialogs, with the purchase holder's catalogue as their
 * source. The constructor copies the catalogue without notifying. Each later change of the
 * catalogue replaces the whole choice with a fresh state. The setters publish only on a real
 * change. selectDevices keeps the chosen phones within the SPUs of the chosen catalogue entry and
 * caps them at kMaxDevices. The read helpers on the state turn the indexes into catalogue entries,
 * SPU ids and a tri-state check mark for a group of phones.
 */
#include "provider/device_upgrade_notifier.h"

#include "commons/state/state_container.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"
#include "provider/device_purchase_notifier.h"

namespace {

QList<GoodsInfoResponseData> catalogueOf(const DevicePurchaseNotifier& purchase) {
    return purchase.state().goods.value_or(QList<GoodsInfoResponseData>());
}

}  // namespace

// The index defaults to goodIndex; the initial -1 or any index outside the catalogue gives no
// entry.
std::optional<GoodsInfoResponseData> DeviceUpgradeState::getGood(std::optional<int> index) const {
    const int at = index.value_or(goodIndex);
    if (at < 0 || at >= goods.size()) return std::nullopt;
    return goods[at];
}

// SPUs without an id or with an empty one are left out, so later code can dereference the id.
QList<Spus> DeviceUpgradeState::getSpuList(std::optional<int> index) const {
    QList<Spus> out;
    const auto good = getGood(index);
    if (!good || !good->spus) return out;
    for (const Spus& spu : *good->spus) {
        if (spu.id && !spu.id->isEmpty()) out << spu;
    }
    return out;
}

// Duplicate ids are removed, keeping the first occurrence's order.
QStringList DeviceUpgradeState::getSpuIds(std::optional<int> index) const {
    QStringList out;
    for (const Spus& spu : getSpuList(index)) {
        if (!out.contains(*spu.id)) out << *spu.id;
    }
    return out;
}

QStringList DeviceUpgradeState::selectedDeviceIds() const {
    QStringList out;
    for (const Device& d : selectedDevices) {
        if (d.id) out << *d.id;
    }
    return out;
}

// Duplicates collapse through the sets. For a group {a, b, c} with a and c chosen, hits is 2,
// giving PartiallyChecked; an empty group or empty selection is Unchecked.
Qt::CheckState DeviceUpgradeState::getCheckStatus(const QStringList& ids) const {
    const QStringList chosenIds = selectedDeviceIds();
    const QSet<QString> chosen(chosenIds.begin(), chosenIds.end());
    const QSet<QString> group(ids.begin(), ids.end());
    if (group.isEmpty() || chosen.isEmpty()) return Qt::Unchecked;
    qsizetype hits = 0;
    for (const QString& id : group) hits += chosen.contains(id) ? 1 : 0;
    if (hits == 0) return Qt::Unchecked;
    return hits == group.size() ? Qt::Checked : Qt::PartiallyChecked;
}

DeviceUpgradeNotifier::DeviceUpgradeNotifier(StateContainer& container) : Notifier(container) {
    auto& purchase = container.get<DevicePurchaseNotifier>();
    DeviceUpgradeState initial;
    initial.goods = catalogueOf(purchase);
    // Set silently because nothing can listen yet during construction.
    setStateSilently(std::move(initial));
    connect(&purchase, &NotifierBase::changed, this, [this, &purchase] {
        QList<GoodsInfoResponseData> goods = catalogueOf(purchase);
        // Only the catalogue is compared, so other purchase-state changes leave the choice
        // untouched.
        if (goods == state().goods) return;
        // A default-constructed state clears the indexes, SPU, category and chosen phones along
        // with taking the new catalogue.
        DeviceUpgradeState next;
        next.goods = std::move(goods);
        setState(std::move(next));
    });
}

// Keeps only the catalogue and resets every choice.
void DeviceUpgradeNotifier::refresh() {
    DeviceUpgradeState next;
    next.goods = state().goods;
    setState(std::move(next), true);
}

void DeviceUpgradeNotifier::setGoodIndex(int index) {
    if (index == state().goodIndex) return;
    auto next = state();
    next.goodIndex = index;
    setState(std::move(next));
}

void DeviceUpgradeNotifier::setSpuId(const QString& spuId) {
    if (spuId == state().spuId) return;
    auto next = state();
    next.spuId = spuId;
    setState(std::move(next));
}

void DeviceUpgradeNotifier::setSpuCategory(const std::optional<QString>& categoryId,
                                           std::optional<int> spuIndex) {
    // A missing argument counts as unchanged; the state is published only when a given value
    // differs.
    const bool sameIndex = !spuIndex || *spuIndex == state().spuIndex;
    const bool sameCategory = !categoryId || *categoryId == state().categoryId;
    if (sameIndex && sameCategory) return;
    auto next = state();
    if (spuIndex) next.spuIndex = *spuIndex;
    if (categoryId) next.categoryId = *categoryId;
    setState(std::move(next), true);
}

void DeviceUpgradeNotifier::selectDevices(const QList<Device>& devices, bool remove,
                                          std::optional<int> goodIndex, std::optional<QString> spuId) {
    if (devices.isEmpty()) return;
    QList<Device> selection = state().selectedDevices;
    if (remove) {
        QSet<QString> ids;
        for (const Device& d : devices) ids.insert(d.id.value_or(QString()));
        selection.removeIf([&](const Device& d) { return ids.contains(d.id.value_or(QString())); });
    } else {
        // The caller's catalogue index is used if given, otherwise the current one.
        const QStringList spuIds =
            state().getSpuIds(goodIndex ? goodIndex : std::optional<int>(state().goodIndex));
        // Before adding, chosen phones whose SPU is not in that entry are dropped, so moving to
        // another entry purges phones of other SPUs; with no valid entry every chosen phone is
        // dropped.
        selection.removeIf([&](const Device& d) { return !spuIds.contains(d.spuId.value_or(QString())); });
        for (const Device& d : devices) {
            const auto at = std::find_if(selection.begin(), selection.end(),
                                         [&](const Device& s) { return s.id == d.id; });
            // A phone already chosen is replaced by its newer record in place, keeping the
            // choosing order.
            if (at != selection.end()) {
                *at = d;
                continue;
            }
            // At the cap a warning is shown and the rest are skipped; the ones added before stay.
            // With 198 chosen and 5 new phones, 200 are kept and 3 left out.
            if (selection.size() >= DeviceUpgradeNotifier::kMaxDevices) {
                actionOverlay(container())
                    .showNotify(QStringLiteral("单次升级最多支持200台设备"), NoticeType::warning);
                break;
            }
            selection << d;
        }
    }
    auto next = state();
    next.selectedDevices = std::move(selection);
    if (goodIndex) next.goodIndex = *goodIndex;
    if (spuId) next.spuId = *spuId;
    setState(std::move(next), true);
}
