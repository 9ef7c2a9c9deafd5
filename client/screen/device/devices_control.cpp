/*
 * Builds the preview area under the device toolbar: the list width arrows, the announcement and
 * banner strips, a stack showing either the empty hint or the preview grid, the chosen count, and
 * a floating expiry badge. Changes from the device, manager, global and user notifiers funnel into
 * rebuild(). rebuild() refreshes the grid's geometry and selection, schedules a recount of the
 * visible previews when the layout signature changes, and starts a new ordered device query when
 * its inputs change; a generation number lets only the newest answer reach the grid. The set of
 * visible previews comes from scroll coalescing, a zero-delay timer and a layout debounce, and is
 * handed over only when two computations 50 ms apart agree. Rubber bands released on the grid are
 * queued and applied one at a time, telling the host's group control before the selection is
 * stored.
 */
#include "screen/device/devices_control.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/memory_release.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/settings.h"
#include "commons/state/debouncer.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/home_page_notifier.h"
#include "provider/order_flow.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/banners/announcement_strip.h"
#include "screen/device/banners/banner_carousel.h"
#include "screen/device/grid/preview_grid_view.h"
#include "screen/device/grid/preview_tile_actions.h"
#include "screen/device/toolbar/device_toolbar.h"
#include "screen/payment/expiration_image_dialog.h"
#include "screen/payment/expiration_pay_type_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScroller>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The timer is single-shot, so each arming gives exactly one flush of the action.
PreviewScrollScheduler::PreviewScrollScheduler(int delayMs, std::function<void()> action, QObject* parent)
    : QObject(parent), action_(std::move(action)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, &PreviewScrollScheduler::flush);
}

// Calls made while the timer runs neither restart nor extend it. For example, with a 40 ms delay,
// scroll events at 0, 10, 20 and 30 ms give one flush at 40 ms, and the next scroll arms the timer
// anew.
void PreviewScrollScheduler::schedule() {
    if (!timer_.isActive()) timer_.start();
}

// Only the timer stops; the action is kept, so a later schedule() would arm the timer again.
// Callers guard against that with their own disposed flag.
void PreviewScrollScheduler::dispose() {
    timer_.stop();
}

// An empty action makes the flush do nothing.
void PreviewScrollScheduler::flush() {
    if (action_) action_();
}

namespace {

// Draws a one-pixel line in the pane line colour: a horizontal line gets a fixed height of 1, a
// vertical one a fixed width of 1.
QFrame* divider(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(device_palette::css(device_palette::paneLine)));
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFixedSize(12, 32);
    return button;
}

QPushButton* imageButton(QWidget* parent, const QString& image, const QString& text, const QString& name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border-image: url(%1); color: white; font-size: 14px; }").arg(image));
    button->setFixedSize(120, 40);
    return button;
}

// Only these two supplier lines get a computed visible set; for every other line,
// syncVisiblePreviewDevices returns early.
bool lazyPreviewLine(SupplierLine line) {
    return line == SupplierLine::baiduyun || line == SupplierLine::zebyun;
}

}  // namespace

DevicesControl::DevicesControl(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("devicesControl"));
    buildLayout();

    // Start: the host learns the orientation once, unanswered; scrolling is coalesced; the first
    // computation waits for the first frame.
    isLandscape_ = settings::get(settings::landscapeMode);
    // The flag is passed as a parameter, so it is copied into the coroutine frame. The lambda has
    // no captures and the closure ends with this statement.
    spawn(this, [](bool landscape) -> QCoro::Task<> {
        auto task = BaiduSdkManager::initialize().setLandscapeScreen(landscape);
        co_await std::move(task);
    }(isLandscape_));
    previewScrollScheduler_ = new PreviewScrollScheduler(
        scrollCoalesceMs, [this] { syncVisiblePreviewDevices(); }, this);
    // A zero interval runs the sync after the events already queued, such as layout and paint,
    // have been handled.
    visibleSyncTimer_.setSingleShot(true);
    visibleSyncTimer_.setInterval(0);
    connect(&visibleSyncTimer_, &QTimer::timeout, this, [this] { syncVisiblePreviewDevices(); });
    // The confirming rerun: a set is handed over only if this second computation, 50 ms later,
    // reaches the same ids.
    visibleConfirmTimer_.setSingleShot(true);
    visibleConfirmTimer_.setInterval(confirmMs);
    connect(&visibleConfirmTimer_, &QTimer::timeout, this, [this] {
        if (!disposed_) syncVisiblePreviewDevices();
    });
    // Restarting a running single-shot timer pushes it back, so hand-overs in quick succession
    // release memory once, a second after the last one.
    memoryReleaseTimer_.setSingleShot(true);
    memoryReleaseTimer_.setInterval(memoryReleaseMs);
    connect(&memoryReleaseTimer_, &QTimer::timeout, this, [] { releaseFreedMemory(); });
    connect(grid_, &PreviewGridView::scrolled, this, &DevicesControl::onScroll);
    connect(grid_, &PreviewGridView::gridResized, this, &DevicesControl::onGridResized);
    connect(grid_, &PreviewGridView::bandReleased, this, &DevicesControl::onBandReleased);
    tileActions_ = new PreviewTileActions(container_, grid_, this);
    // The first computation is queued here and runs only after the event loop has drawn the new
    // widgets.
    scheduleVisiblePreviewSync();

    auto& devices = container_.get<DeviceDataNotifier>();
    auto& manager = container_.get<DeviceManagerNotifier>();
    connect(&devices, &NotifierBase::changed, this, &DevicesControl::rebuild);
    // A change to the selected devices repaints only the tiles of the updated entries and rebuilds
    // nothing.
    connect(&devices, &DeviceDataNotifier::selectedDevicesChanged, this,
            [this](const DeviceListChanges& changes) {
                QStringList ids;
                for (const DeviceChange& change : changes.updated) ids << change.id;
                grid_->repaintDevices(ids);
            });
    // Stream entries and the visible and playing sets change many times a second while previews start
    // and scroll; they repaint their tiles only. The rest of the manager's state rebuilds the area.
    connect(&manager, &NotifierBase::changed, this, [this] {
        if (disposed_) return;
        const DeviceManagerState& now = container_.get<DeviceManagerNotifier>().state();
        grid_->setStreamEntries(now.tokensCacheMap);
        // rebuild() records the selection and sync flag it used, so later stream-only changes keep
        // this comparison equal.
        if (now.selectedDeviceIds != builtSelection_ || now.isSyncOperation != builtSyncOperation_) rebuild();
    });
    handOverPlug_ = visiblePreviewHandOver.plug(
        [manager = QPointer<DeviceManagerNotifier>(&manager)](QSet<QString> ids, bool force) {
            if (manager) spawn(manager, manager->syncVisiblePreviewDevices(std::move(ids), force));
        });
    connect(&container_.get<GlobalDataNotifier>(), &NotifierBase::changed, this, &DevicesControl::rebuild);
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, &DevicesControl::rebuild);
    auto& poller = container_.get<ScheduledTaskNotifier>();
    connect(&poller, &NotifierBase::changed, this, &DevicesControl::showExpirationState);
    expirationImagePlug_ = poller.expirationImageDialog.plug(
        [poller = QPointer<ScheduledTaskNotifier>(&poller)](ExpirationInfo reminder) {
            if (poller) ExpirationImageDialog::open(*poller, reminder);
        });
    // Brings the area up to the current state at once instead of waiting for the first notifier
    // change.
    rebuild();
    showExpirationState();
}

DevicesControl::~DevicesControl() {
    dispose();
}

// Repeated calls return at the first check, so the destructor can call this after an explicit
// dispose. The forced empty hand-over at the end stops the previews this area started.
void DevicesControl::dispose() {
    if (disposed_) return;
    disposed_ = true;
    visibleSyncTimer_.stop();
    visibleConfirmTimer_.stop();
    memoryReleaseTimer_.stop();
    previewScrollScheduler_->dispose();
    // Cancelling by tag drops a pending viewport recount, whose callback would otherwise run after
    // disposal.
    Debouncer::instance().cancel(viewportRecalcTag);
    visiblePreviewHandOver({}, true);
}

void DevicesControl::buildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new DeviceToolbar(container_, this);
    column->addWidget(toolbar_);
    column->addWidget(divider(this, Qt::Horizontal));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* arrows = new QWidget(this);
    arrows->setFixedWidth(20);
    auto* arrowColumn = new QVBoxLayout(arrows);
    arrowColumn->setContentsMargins(4, 0, 4, 0);
    arrowColumn->setSpacing(0);
    arrowColumn->addStretch(1);
    widenArrow_ = arrowButton(arrows, Qt::RightArrow, QStringLiteral("widenListArrow"));
    arrowGap_ = new QWidget(arrows);
    arrowGap_->setFixedHeight(8);
    narrowArrow_ = arrowButton(arrows, Qt::LeftArrow, QStringLiteral("narrowListArrow"));
    arrowColumn->addWidget(widenArrow_);
    arrowColumn->addWidget(arrowGap_);
    arrowColumn->addWidget(narrowArrow_);
    arrowColumn->addStretch(1);
    // The arrows only change the stored step; the resulting user data change reaches rebuild(),
    // which resets the arrows' visibility, and DeviceScreen, which animates the column.
    connect(widenArrow_, &QToolButton::clicked, this,
            [this] { container_.get<UserDataNotifier>().expandDeviceList(true); });
    connect(narrowArrow_, &QToolButton::clicked, this,
            [this] { container_.get<UserDataNotifier>().expandDeviceList(false); });
    body->addWidget(arrows);

    // The stack holds two pages, the hint to tick phones and the grid; loadOrderedDevices picks
    // one by whether any phone was delivered.
    content_ = new QStackedWidget(this);
    emptyHint_ = new QWidget(content_);
    emptyHint_->setObjectName(QStringLiteral("emptyPreviewHint"));
    auto* hint = new QVBoxLayout(emptyHint_);
    hint->addStretch(1);
    auto* icon = new QLabel(emptyHint_);
    icon->setPixmap(QIcon(QStringLiteral(":/svg/ic_right.svg")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    hint->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("请在左侧列表勾选需要操作的云机"), emptyHint_);
    text->setAlignment(Qt::AlignCenter);
    hint->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(50);
    buttons->addStretch(1);
    auto* shop = imageButton(emptyHint_, QStringLiteral(":/images/phone_shop.png"),
                             QStringLiteral("购买云机"), QStringLiteral("phoneShopButton"));
    auto* help = imageButton(emptyHint_, QStringLiteral(":/images/help_center.png"),
                             QStringLiteral("帮助中心"), QStringLiteral("helpCenterButton"));
    buttons->addWidget(shop);
    buttons->addWidget(help);
    buttons->addStretch(1);
    hint->addLayout(buttons);
    hint->addStretch(1);
    connect(shop, &QPushButton::clicked, this, [this] {
        // The home page switches first, then the purchase sub-page is selected as a spawned task.
        container_.get<HomePageNotifier>().switchActivePage(HomePage::purchase);
        spawn(this, container_.get<FramePlugs>().switchPurchaseSubPage(QStringLiteral("purchase")));
    });
    connect(help, &QPushButton::clicked, this,
            [this] { container_.get<HomePageNotifier>().switchActivePage(HomePage::customerService); });
    content_->addWidget(emptyHint_);
    grid_ = new PreviewGridView(content_);
    // Lets touch drags scroll the grid's viewport.
    QScroller::grabGesture(grid_->viewport(), QScroller::TouchGesture);
    content_->addWidget(grid_);
    auto* contentHolder = new QVBoxLayout;
    contentHolder->setContentsMargins(0, 8, 20, 8);
    contentHolder->setSpacing(0);
    announcements_ = new AnnouncementStrip(container_, this);
    banners_ = new BannerCarousel(container_, this);
    contentHolder->addWidget(announcements_);
    contentHolder->addWidget(banners_);
    contentHolder->addWidget(content_, 1);
    body->addLayout(contentHolder, 1);
    column->addLayout(body, 1);

    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(34, 0, 20, 0);
    selectedCount_ = new QLabel(this);
    selectedCount_->setObjectName(QStringLiteral("selectedCount"));
    countRow->addWidget(selectedCount_);
    countRow->addStretch(1);
    column->addLayout(countRow);
    column->addSpacing(8);

    // The badge is not in any layout: resizeEvent and showExpirationState place it in the
    // bottom-right corner over the other widgets, and it stays hidden until the poller has expiry
    // data.
    expirationBadge_ = new QPushButton(this);
    expirationBadge_->setObjectName(QStringLiteral("expirationBadge"));
    expirationBadge_->setCursor(Qt::PointingHandCursor);
    expirationBadge_->setFixedSize(expirationBadgeSide, expirationBadgeSide);
    expirationBadge_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-image: url(:/images/bk_expirationList.png); }"));
    expirationBadge_->hide();
    connect(expirationBadge_, &QPushButton::clicked, this,
            [this] { spawn(this, handleExpirationFloatingTap()); });
}

void DevicesControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeExpirationBadge();
}

// For example, a 1000 by 700 area puts the 80-pixel badge at (910, 610); raise() keeps it above
// the grid added earlier.
void DevicesControl::placeExpirationBadge() {
    expirationBadge_->move(width() - expirationBadgeMargin - expirationBadgeSide,
                           height() - expirationBadgeMargin - expirationBadgeSide);
    expirationBadge_->raise();
}

void DevicesControl::showExpirationState() {
    if (disposed_) return;
    const ScheduledTaskState& poller = container_.get<ScheduledTaskNotifier>().state();
    // The badge shows while a reminder exists and the reminder dialog is not due.
    expirationBadge_->setVisible(poller.expirationData && !poller.needShowExpirationDialog);
    if (expirationBadge_->isVisibleTo(this)) placeExpirationBadge();
    // The pending flag lets several poller changes within one frame queue a single trigger.
    if (!poller.needHandleExpirationPayment || expirationTriggerPending_) return;
    // After the frame, so the renewal's dialogs open over the page as it is now drawn.
    expirationTriggerPending_ = true;
    QTimer::singleShot(0, this, [this] {
        expirationTriggerPending_ = false;
        auto& holder = container_.get<ScheduledTaskNotifier>();
        // The trigger is checked again when the timer fires and cleared before the renewal starts,
        // so the next poller change does not start a second one.
        if (disposed_ || !holder.state().needHandleExpirationPayment) return;
        holder.clearExpirationPaymentTrigger();
        spawn(this, handleExpirationFloatingTap());
    });
}

QCoro::Task<> DevicesControl::handleExpirationFloatingTap() {
    QPointer<DevicesControl> self = this;
    StateContainer& container = container_;
    // The reminder is read once at the start; later changes to the poller's data do not affect
    // this run.
    const std::optional<ExpirationInfo> reminder =
        container.get<ScheduledTaskNotifier>().state().expirationData;
    if (!reminder) co_return;
    // Both an absent and an empty text count as missing.
    const auto missing = [](const std::optional<QString>& text) {
        return text.value_or(QString()).isEmpty();
    };
    if (missing(reminder->expirationReminderId) || missing(reminder->skuId) ||
        missing(reminder->userProductId)) {
        LumoDialog::showToast(QStringLiteral("到期续费信息不完整"), false);
        Q_EMIT expirationHandled();
        co_return;
    }

    auto& payTypes = container.get<DevicePayTypeNotifier>();
    // The pay types are fetched only when none are cached yet. The QPointer is checked after each
    // await because the widget may have been destroyed meanwhile.
    if (payTypes.state().payTypes.isEmpty()) {
        auto fetch = payTypes.getPayTypeInfo();
        co_await std::move(fetch);
        if (!self) co_return;
    }
    auto choice = expiration_pay_type::choose(container, 2);
    const std::optional<int> payType = co_await std::move(choice);
    if (!self) co_return;
    // An empty choice ends the run as handled, without placing an order.
    if (!payType) {
        Q_EMIT expirationHandled();
        co_return;
    }

    order_flow::Order order;
    order.kind = PayCodeKind::expiryRenewal;
    // The renewal request is built now and moved into the order's place callback, so the callback
    // does not read the reminder later.
    order.place = [request = RequestOrderRenew::forExpiryReminder(
                       *reminder->skuId, *reminder->expirationReminderId, *reminder->userProductId)] {
        return payment_module::orderRenew(request);
    };
    order.payTypeCode = *payType;
    order.page = self.data();
    // Once the payment succeeds, the poller's expiry data is cleared, which hides the badge on the
    // next showExpirationState.
    order.paid = [&container] { container.get<ScheduledTaskNotifier>().clearExpirationData(); };
    auto paying = order_flow::placeAndPay(container, std::move(order));
    co_await std::move(paying);
    // If the widget is gone by then, the signal is not emitted.
    if (self) Q_EMIT expirationHandled();
}

QSet<QString> DevicesControl::previewSelectedDeviceIds() const {
    QSet<QString> ids;
    // Empty ids are left out of the result.
    for (const QString& id : container_.get<DeviceManagerNotifier>().state().selectedDeviceIds)
        if (!id.isEmpty()) ids.insert(id);
    return ids;
}

bool DevicesControl::schedulingIdle() const {
    return !visibleSyncTimer_.isActive() && !visibleConfirmTimer_.isActive() &&
           !previewScrollScheduler_->isPending() && !Debouncer::instance().isPending(viewportRecalcTag);
}

void DevicesControl::rebuild() {
    if (disposed_) return;
    // Runs on every change of the device, manager, global and user notifiers; the steps below are
    // ordered so that orderedQueryInputs reads the selection and sync flag stored just before it.
    const DeviceManagerState& manager = container_.get<DeviceManagerNotifier>().state();
    const UserDataState& user = container_.get<UserDataNotifier>().state();

    isLandscape_ = settings::get(settings::landscapeMode);
    listWidthStatus_ = user.deviceListWidthStatus;
    gridGeometry_ =
        PreviewGridGeometry::forZoom(container_.get<GlobalDataNotifier>().state().zoomValue(), isLandscape_);
    grid_->setGeometryRule(gridGeometry_);
    grid_->setControlSelection(manager.selectedDeviceIds);
    grid_->setStreamEntries(manager.tokensCacheMap);
    builtSelection_ = manager.selectedDeviceIds;
    builtSyncOperation_ = manager.isSyncOperation;

    // For example, step -1 shows only the widen arrow and step 1 only the narrow arrow; step 0
    // shows both, with the gap between them.
    const bool widen = listWidthStatus_ < 1;
    const bool narrow = listWidthStatus_ == 0 || listWidthStatus_ == 1;
    widenArrow_->setVisible(widen);
    narrowArrow_->setVisible(narrow);
    arrowGap_->setVisible(widen && narrow);
    // Chosen ids whose phone left the preview (replaced, unticked) take no part in anything.
    const QSet<QString> previewed = container_.get<DeviceDataNotifier>().state().selectedDeviceIds();
    qsizetype chosen = 0;
    // For example, manager selection {a, b, c} with previewed phones {a, c, d} gives a count of 2.
    for (const QString& id : manager.selectedDeviceIds) chosen += previewed.contains(id) ? 1 : 0;
    selectedCount_->setText(QStringLiteral("已选中 %1 台").arg(chosen));

    // A changed signature schedules a debounced recount of the visible previews; an equal one
    // leaves the current set alone.
    const QString signature = computeLayoutSignature();
    if (signature != layoutSignature_) {
        layoutSignature_ = signature;
        schedulePreviewViewportRecalc();
    }
    // Zoom, orientation, width and sign-in do not change which phones the grid shows nor their order.
    OrderedQueryInputs inputs = orderedQueryInputs();
    if (inputs == orderedInputs_) return;
    orderedInputs_ = std::move(inputs);
    // The generation is raised before the task starts, so any query still running sees a newer
    // number and drops its answer.
    ++orderedQueries_;
    spawn(this, loadOrderedDevices(++orderedGeneration_));
}

DevicesControl::OrderedQueryInputs DevicesControl::orderedQueryInputs() const {
    const DeviceDataState& data = container_.get<DeviceDataNotifier>().state();
    // The fields are read from the device state plus the selection and sync flag built by the last
    // rebuild(); a change in any of them runs the query again.
    return {data.supplierCode,   data.deviceTabIndex,  data.deviceSort,    data.groupSort,
            data.groupReordered, data.deviceReordered, data.searchKeyword, data.selectedDevices,
            builtSelection_,     builtSyncOperation_};
}

QCoro::Task<> DevicesControl::loadOrderedDevices(quint64 generation) {
    QPointer<DevicesControl> self = this;
    QList<Device> delivered;
    try {
        auto task = container_.get<DeviceDataNotifier>().state().getOrderedDevices();
        delivered = co_await std::move(task);
    } catch (...) {
        // A failed query counts as delivering no phones, which shows the empty hint.
        delivered.clear();
    }
    // A newer query's answer wins; this one's would show an older selection.
    if (!self || disposed_ || generation != orderedGeneration_) co_return;
    // A search typed or cleared changes what the grid shows without touching the layout signature; the
    // visible set is computed again for the phones now shown, or they would keep their previews paused.
    const bool samePhones =
        std::equal(delivered.cbegin(), delivered.cend(), orderedDevices_.cbegin(), orderedDevices_.cend(),
                   [](const Device& a, const Device& b) { return a.id == b.id; });
    orderedDevices_ = delivered;
    if (!samePhones) schedulePreviewViewportRecalc();
    grid_->setDevices(orderedDevices_);
    // The grid is laid out anew whenever it replaces the hint.
    const bool showGrid = !orderedDevices_.isEmpty();
    // Clearing the last size makes the next time the grid is shown count as a resize, which
    // recomputes the visible set.
    if (!showGrid) lastGridSize_.reset();
    content_->setCurrentWidget(showGrid ? static_cast<QWidget*>(grid_) : emptyHint_);
    // The grid has just been brought to the front, so its current size is passed in to schedule a
    // sync when it differs from the last one.
    if (showGrid) onGridResized(grid_->gridSize());
    Q_EMIT orderedDevicesDelivered();
}

QString DevicesControl::computeLayoutSignature() const {
    const DeviceDataState& data = container_.get<DeviceDataNotifier>().state();
    // The multiply-and-xor fold depends on order, so the same phones in another order give another
    // value; the count is added after a colon.
    size_t selection = 0;
    for (const Device& device : data.selectedDevices)
        selection = selection * 1000003u ^ qHash(device.id.value_or(QString()));
    const QStringList parts{
        QString::number(data.deviceTabIndex),
        data.deviceSort.name(),
        data.groupSort.name(),
        data.groupReordered ? QStringLiteral("true") : QStringLiteral("false"),
        data.deviceReordered ? QStringLiteral("true") : QStringLiteral("false"),
        QString::number(selection) + QLatin1Char(':') + QString::number(data.selectedDevices.size()),
        supplierCodeOf(data.supplierCode),
        QString::number(container_.get<GlobalDataNotifier>().state().zoomValue()),
        isLandscape_ ? QStringLiteral("true") : QStringLiteral("false"),
        QString::number(listWidthStatus_),
    };
    // The parts are joined with '|', so a change in tab, sort, reorder flags, selection, line,
    // zoom, orientation or width step changes the signature.
    return parts.join(QLatin1Char('|'));
}

void DevicesControl::onScroll() {
    // Scroll events are coalesced to one computation per 40 ms while scrolling goes on.
    if (!disposed_) previewScrollScheduler_->schedule();
}

void DevicesControl::scheduleVisiblePreviewSync() {
    if (!disposed_) visibleSyncTimer_.start();
}

void DevicesControl::schedulePreviewViewportRecalc() {
    if (disposed_) return;
    // The recount waits 180 ms under the tag, which lets dispose() cancel it; its callback then
    // queues the zero-delay sync.
    Debouncer::instance().debounce(viewportRecalcTag, layoutSettleMs, this, [this] {
        if (!disposed_) scheduleVisiblePreviewSync();
    });
}

// The zero-delay sync runs once the new layout has been drawn.
void DevicesControl::onGridResized(QSize size) {
    // Sizes reported while the hint is shown, or repeats of the last size, schedule nothing.
    if (content_->currentWidget() != grid_ || lastGridSize_ == size) return;
    lastGridSize_ = size;
    scheduleVisiblePreviewSync();
}

void DevicesControl::syncVisiblePreviewDevices() {
    if (disposed_) return;
    // Lines outside the lazy preview ones never get a visible set from here.
    if (!lazyPreviewLine(container_.get<DeviceDataNotifier>().state().supplierCode)) return;
    const QSize size = grid_->gridSize();
    if (size.isEmpty() || orderedDevices_.isEmpty()) return;
    const PreviewGridLayout layout = gridGeometry_.layoutFor(size.width());
    const double height = size.height();
    // The negated comparisons also reject a height or stride that is NaN.
    if (!(height > 0) || !(layout.mainAxisStride() > 0)) return;
    const int count = int(orderedDevices_.size());
    // Clamping keeps the offset inside the scrollable range. For example, content 2000 high in a
    // 600 viewport allows offsets up to 1400, so 1500 is read as 1400; content shorter than the
    // viewport allows only 0.
    const double largest = std::max(0.0, layout.contentHeight(count) - height);
    const double offset = std::clamp(grid_->scrollOffset(), 0.0, largest);
    const QList<int> indices = layout.indicesInViewport(count, offset, height);
    if (indices.isEmpty()) return;
    QSet<QString> ids;
    for (int index : indices) ids.insert(orderedDevices_.at(index).id.value_or(QString()));

    // A second computation that matches the pending set confirms it: the set is handed over, the
    // pending set is cleared so the next change starts a new pair, and the memory release is
    // scheduled.
    if (pendingVisibleIds_ && *pendingVisibleIds_ == ids) {
        pendingVisibleIds_.reset();
        visibleConfirmTimer_.stop();
        Q_EMIT visiblePreviewsComputed(ids, true);
        visiblePreviewHandOver(ids, false);
        memoryReleaseTimer_.start();
        return;
    }
    // A first or differing set becomes pending, and the confirm timer reruns the computation 50 ms
    // later.
    pendingVisibleIds_ = ids;
    visibleConfirmTimer_.start();
    Q_EMIT visiblePreviewsComputed(ids, false);
}

void DevicesControl::onBandReleased(const QRectF& rect) {
    pendingBands_ << rect;
    // Bands are queued; only one applyBands loop runs at a time, and it picks up bands added while
    // it awaits.
    if (!applyingBands_) spawn(this, applyBands());
}

// One band at a time: each starts from the selection the previous one stored, so quick drags
// toggle every tile they cover and the host's group control ends with the stored selection.
QCoro::Task<> DevicesControl::applyBands() {
    QPointer<DevicesControl> self = this;
    applyingBands_ = true;
    while (self && !pendingBands_.isEmpty()) {
        const QRectF rect = pendingBands_.takeFirst();
        auto task = applyBand(rect);
        co_await std::move(task);
        if (self) Q_EMIT bandApplied();
    }
    // The flag is left alone if the widget was destroyed during an await.
    if (self) applyingBands_ = false;
}

QCoro::Task<> DevicesControl::applyBand(QRectF rect) {
    QPointer<DevicesControl> self = this;
    auto& manager = container_.get<DeviceManagerNotifier>();
    // The toggles start from the manager's stored selection. For example, stored {a} and a band
    // over a and b give {b}, with b added and a removed.
    QSet<QString> ids = manager.state().selectedDeviceIds;
    QSet<QString> cloudIds = manager.state().selectedDeviceCloudIds;
    QStringList added, removed;
    const QSize size = grid_->gridSize();
    if (!size.isEmpty() && !orderedDevices_.isEmpty()) {
        const PreviewGridLayout layout = gridGeometry_.layoutFor(size.width());
        const QList<int> hit =
            layout.indicesOverlappingViewportRect(rect, int(orderedDevices_.size()), grid_->scrollOffset());
        for (int index : hit) {
            const Device& device = orderedDevices_.at(index);
            const QString id = device.id.value_or(QString());
            const QString cloudId = device.cloudId.value_or(QString());
            if (!ids.contains(id)) {
                ids.insert(id);
                cloudIds.insert(cloudId);
                added << id;
            } else {
                ids.remove(id);
                cloudIds.remove(cloudId);
                removed << id;
            }
        }
    }
    // A band over no tiles, or an empty grid, returns without calling the host or storing
    // anything.
    if (added.isEmpty() && removed.isEmpty()) co_return;

    const SupplierLine line = container_.get<DeviceDataNotifier>().state().supplierCode;
    BaiduSdkManager& host = BaiduSdkManager::initialize();
    // A failed call does not hold the selection back: the host is told again at the next change.
    auto tell = [&host](QStringList list, bool sync) -> QCoro::Task<> {
        try {
            auto task = host.setGroupCtrlInfo(std::move(list), sync);
            co_await std::move(task);
        } catch (...) {
            TlrLogs::warn(QStringLiteral("框选群控设置失败：") + describeException(std::current_exception()));
        }
    };
    // These two lines receive the removals with false before the additions with true; every other
    // line receives the whole new selection in the manager's order, with the flag for the zijieyun
    // line.
    if (line == SupplierLine::huaweiyun || line == SupplierLine::aliyun) {
        if (!removed.isEmpty()) {
            auto task = tell(removed, false);
            co_await std::move(task);
        }
        if (!added.isEmpty()) {
            auto task = tell(added, true);
            co_await std::move(task);
        }
    } else {
        auto orderedTask = manager.getOrderedDeviceIds(ids, line == SupplierLine::zijieyun);
        const QStringList ordered = co_await std::move(orderedTask);
        auto task = tell(ordered, true);
        co_await std::move(task);
    }
    // The selection is stored only after the host calls have finished, and not at all if the
    // widget was destroyed meanwhile.
    if (!self) co_return;
    manager.updateSelectedDevices(ids, cloudIds);
}
