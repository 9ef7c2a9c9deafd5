/*
 * Builds the renewal tab's phone picker: a shared devices tree bound to the DeviceTreeNotifier
 * from the state container, with a refresh button passed in as its leading control. Both the
 * refresh button and the first showing go through restart. Restart re-opens the notifier in
 * exchangeCode mode and then spawns its phone sync, with this widget as the spawn's context.
 */
#include "screen/exchange_codes/exchange_devices_tree.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/exchange_codes/exchange_palette.h"
#include "screen/exchange_codes/exchange_tables.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExchangeDevicesTree::ExchangeDevicesTree(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    // Made with no parent; it reaches the widget tree only through the picker's Options.leading.
    refresh_ = exchange_tables::outlineButton(u"刷新设备"_s, QSize(100, 32), nullptr);
    refresh_->setObjectName(u"refreshDevices"_s);
    // The icon is rendered once, at the pixel ratio the widget has when it is built.
    refresh_->setIcon(lumo_svg::render(u":/svg/devices_refresh.svg"_s, QSize(14, 14), devicePixelRatioF(),
                                       exchange_palette::blue));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    picker_ = new DevicesTreeCommon(container_.get<DeviceTreeNotifier>(),
                                    DevicesTreeCommon::Options{.leading = refresh_,
                                                               .controlHeight = 32,
                                                               .lineBoxWidth = 120,
                                                               .searchGap = 16,
                                                               .bordered = true,
                                                               .nickNameChips = true},
                                    this);
    column->addWidget(picker_);
    connect(refresh_, &QPushButton::clicked, this,
            [this] { restart(container_.get<DeviceTreeNotifier>(), this); });
}

void ExchangeDevicesTree::restart(DeviceTreeNotifier& holder, QObject* context) {
    // init comes first so the sync runs against a freshly opened exchangeCode state, not against
    // earlier ticks or keyword.
    holder.init(DeviceTreeType::exchangeCode);
    spawn(context, holder.syncDevicesData());
}

void ExchangeDevicesTree::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads the phones; later shows keep whatever the picker holds until
    // refresh is pressed.
    if (started_) return;
    started_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { restart(container_.get<DeviceTreeNotifier>(), this); });
}
