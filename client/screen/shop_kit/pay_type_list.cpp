/*
 * Builds the pay-type row of the purchase, bulk-purchase and renew pages. The row holds no choice
 * of its own: currentCode reads the code from the notifier of the page that DevicePurchaseNotifier
 * reports as active, and action returns a setter into that same notifier. Any change of the pay
 * types or of the three page notifiers calls rebuild. rebuild replaces every tile, but only when
 * the fingerprint of what the tiles show has changed.
 */
#include "screen/shop_kit/pay_type_list.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_renew_notifier.h"
#include "screen/shop_kit/pay_type_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

PayTypeList::PayTypeList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("payTypeList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(topMargin);
    auto* title = new QLabel(QStringLiteral("请选择支付方式"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);

    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    // The row scrolls sideways only, and its height is fixed to one row of tiles.
    scroller->setFixedHeight(rowHeight);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    auto* strip = new QWidget(scroller);
    row_ = new QHBoxLayout(strip);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(tileGap);
    // The stretch stays last: rebuild inserts tiles before it, so they pack to the left.
    row_->addStretch(1);
    scroller->setWidget(strip);
    column->addWidget(scroller);

    for (NotifierBase* holder : std::initializer_list<NotifierBase*>{
             &container_.get<DevicePayTypeNotifier>(), &container_.get<DevicePurchaseNotifier>(),
             &container_.get<DeviceBulkPurchaseNotifier>(), &container_.get<DeviceRenewNotifier>()})
        connect(holder, &NotifierBase::changed, this, [this] { rebuild(); });
    // Builds once at construction, so the row is filled before any notifier changes.
    rebuild();
}

int PayTypeList::currentCode() const {
    const auto key = container_.get<DevicePurchaseNotifier>().state().activePageKey();
    if (key == QStringLiteral("purchase"))
        return container_.get<DevicePurchaseNotifier>().state().payTypeCode;
    if (key == QStringLiteral("bulkPurchase"))
        return container_.get<DeviceBulkPurchaseNotifier>().state().payTypeCode;
    if (key == QStringLiteral("renew")) return container_.get<DeviceRenewNotifier>().state().payTypeCode;
    return 2;
}

std::function<void(int)> PayTypeList::action() const {
    StateContainer* container = &container_;
    const auto key = container_.get<DevicePurchaseNotifier>().state().activePageKey();
    if (key == QStringLiteral("purchase"))
        return [container](int code) { container->get<DevicePurchaseNotifier>().setPayTypeCode(code); };
    if (key == QStringLiteral("bulkPurchase"))
        return [container](int code) { container->get<DeviceBulkPurchaseNotifier>().setPayTypeCode(code); };
    if (key == QStringLiteral("renew"))
        return [container](int code) { container->get<DeviceRenewNotifier>().setPayTypeCode(code); };
    return {};
}

void PayTypeList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks the service for pay types only on this widget's first show, and only when none are held
    // yet.
    if (asked_) return;
    asked_ = true;
    auto& payTypes = container_.get<DevicePayTypeNotifier>();
    if (payTypes.state().payTypes.isEmpty()) spawn(&payTypes, payTypes.getPayTypeInfo());
}

void PayTypeList::rebuild() {
    const QList<PayTypeData>& offered = container_.get<DevicePayTypeNotifier>().state().payTypes;
    const int code = currentCode();
    const auto key = container_.get<DevicePurchaseNotifier>().state().activePageKey();
    // A fingerprint of every input the tiles depend on: the page key, the current code, and each
    // offered type's code and icon. For the purchase page with code 2 and one type of code 1 and
    // icon "a.png", it reads "purchase|2|1 a.png".
    QString from = key.value_or(QString()) + QLatin1Char('|') + QString::number(code);
    for (const PayTypeData& type : offered)
        from += QLatin1Char('|') + QString::number(type.payType.value_or(-1)) + QLatin1Char(' ') +
                type.pcIcon.value_or(QString());
    // With no tiles the row is always built, even when the fingerprint matches.
    if (!tiles_.isEmpty() && from == builtFrom_) return;
    builtFrom_ = from;

    for (PayTypeTile* tile : tiles_) {
        row_->removeWidget(tile);
        tile->hide();
        // The old tiles are hidden at once but deleted later, so that a tile whose tap led here is
        // not destroyed while its own event handler is still running.
        tile->deleteLater();
    }
    tiles_.clear();
    // The page setter is taken once per build. A change of active page also changes the
    // fingerprint, so the next build replaces the setter.
    const std::function<void(int)> choose = action();
    const auto tapFor = [choose](int chosen) {
        return [choose, chosen] {
            if (choose) choose(chosen);
        };
    };
    QWidget* strip = row_->parentWidget();
    if (!offered.isEmpty()) {
        for (const PayTypeData& type : offered) {
            // An offered type with no code never equals the current code, so it is never shown as
            // chosen.
            auto* tile = new PayTypeItemNet(type.pcIcon, type.payType == code,
                                            tapFor(int(type.payType.value_or(1))), strip);
            tile->setAccessibleName(type.payName.value_or(QString()));
            tiles_ << tile;
        }
    } else {
        for (const PayType& type : PayType::builtIns())
            tiles_ << new PayTypeItem(type, type.code == code, tapFor(type.code), strip);
    }
    // Inserting at index i keeps the offered order and keeps the tiles ahead of the trailing
    // stretch.
    for (int i = 0; i < tiles_.size(); ++i) {
        row_->insertWidget(i, tiles_[i]);
        tiles_[i]->show();
    }
}
