/*
 * Builds the device page's toolbar row and keeps it in step with state. The constructor creates
 * the selection buttons, the pick, window and zoom menus, and the sync switch, each acting only
 * after signedIn(). It also plugs the rename, authorisation and transfer openers into
 * DeviceMenuPlugs. Any change in the four notifiers runs rebuild, which refreshes values and then
 * calls watchGroups and rebuildMenus. Those two replace the groups query and the five
 * TondoMenuBars only when their inputs really change. SelectAllButton draws the tri-state box and
 * reports the next value; the toolbar decides what that does.
 */
#include "screen/device/toolbar/device_toolbar.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_switch.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device/toolbar/device_toolbar_actions.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/device_batch_input_dialogs.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// Side of the select-all box in pixels, shared by sizeHint, boxRect and painting.
constexpr int kBoxSize = 14;

// A flat, borderless text button in the palette's text colour that turns to the accent colour on
// hover.
QPushButton* textButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; font-size: 13px; padding: 0 4px; }"
                       "QPushButton:hover { color: %2; }")
            .arg(device_palette::css(device_palette::text), device_palette::css(device_palette::accent)));
    return button;
}

// A menu's face: its text and a small arrow, always the same whatever was chosen.
QLabel* menuFace(const QString& text, const QString& name, QWidget* parent) {
    auto* face = new QLabel(text + QStringLiteral(" ▾"), parent);
    face->setObjectName(name);
    face->setCursor(Qt::PointingHandCursor);
    face->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; padding: 0 4px;")
                            .arg(device_palette::css(device_palette::text)));
    return face;
}

// A zero width leaves the label at its natural size; height is applied only together with a
// positive width.
LumoMenuItem textItem(const QString& text, std::function<void()> action, int width = 0, int height = 0,
                      int fontSize = 13) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(fontSize);
    label->setFont(font);
    if (width > 0) label->setFixedSize(width, height);
    return {label, true, std::move(action)};
}

}  // namespace

// The fixed size is taken once from the font at construction; a later font change does not resize
// the button.
SelectAllButton::SelectAllButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("selectAllButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize SelectAllButton::sizeHint() const {
    // The box plus a 6 px gap plus the text, and 8 px for the box's 4 px left inset and 4 px after
    // the text. With a 26 px label this gives 14 + 6 + 26 + 8 = 54 by 28.
    return {kBoxSize + 6 + fontMetrics().horizontalAdvance(QStringLiteral("全选")) + 8, 28};
}

QRect SelectAllButton::boxRect() const {
    // Centred vertically: at a height of 28 the box starts at y = (28 − 14) / 2 = 7.
    return {4, (height() - kBoxSize) / 2, kBoxSize, kBoxSize};
}

void SelectAllButton::setValue(std::optional<bool> value) {
    // An unchanged value skips the repaint.
    if (value_ == value) return;
    value_ = value;
    update();
}

// Mixed (nullopt) goes to false, false to true, and true to mixed.
std::optional<bool> SelectAllButton::nextValue(std::optional<bool> value) {
    if (!value) return false;
    return *value ? std::nullopt : std::optional<bool>(true);
}

void SelectAllButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline crisp and inside the box.
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // True and mixed are both drawn as a filled accent box; only false is white with an outline.
    const bool filled = value_ != std::optional<bool>(false);
    painter.setPen(QPen(filled ? lumo_palette::accent : lumo_palette::checkBoxOutline, 1));
    painter.setBrush(filled ? lumo_palette::accent : lumo_palette::white);
    painter.drawRoundedRect(box, 2, 2);
    painter.setPen(QPen(lumo_palette::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Mixed draws a dash, true a tick, and false nothing inside the box.
    if (!value_) {
        painter.drawLine(QPointF(box.left() + 3.5, box.center().y()),
                         QPointF(box.right() - 3.5, box.center().y()));
    } else if (*value_) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 6, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 4);
        painter.drawPath(tick);
    }
    painter.setPen(lumo_palette::normalLabel);
    painter.drawText(QRect(boxRect().right() + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("全选"));
}

void SelectAllButton::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release on the box emits, never one on the label. value_ is not changed
    // here; the shown value comes back through setValue from rebuild.
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position().toPoint()))
        Q_EMIT pressed(nextValue(value_));
}

// The actions object is parented to the parent widget when there is one, so its lifetime follows
// that widget rather than the toolbar.
DeviceToolbar::DeviceToolbar(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("devicesToolbar"));
    setFixedHeight(38);
    actions_ = new DeviceToolbarActions(container_, parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(6);

    // The text is filled in by rebuild, which shows it only outside compact mode.
    clear_ = textButton(QString(), QStringLiteral("clearPreviewButton"), this);
    clear_->setIcon(QIcon(QStringLiteral(":/svg/ic_clear.svg")));
    clear_->setIconSize(QSize(16, 16));
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (signedIn()) actions_->openClearPreview();
    });
    row->addWidget(clear_);

    selectAll_ = new SelectAllButton(this);
    connect(selectAll_, &SelectAllButton::pressed, this, &DeviceToolbar::onSelectAll);
    row->addWidget(selectAll_);

    invert_ = textButton(QStringLiteral("反选"), QStringLiteral("invertButton"), this);
    connect(invert_, &QPushButton::clicked, this, [this] {
        if (signedIn()) spawn(this, container_.get<DeviceManagerNotifier>().invertSelectDevices());
    });
    row->addWidget(invert_);
    selectNone_ = textButton(QStringLiteral("取消选择"), QStringLiteral("selectNoneButton"), this);
    connect(selectNone_, &QPushButton::clicked, this, [this] {
        if (signedIn()) spawn(this, container_.get<DeviceManagerNotifier>().unselectDevices());
    });
    row->addWidget(selectNone_);

    pickFace_ = menuFace(QStringLiteral("多选"), QStringLiteral("pickFace"), this);
    QList<LumoMenuItem> picks;
    // The value -1 stands for the custom entry; onPick turns any negative number into the
    // number-input dialog.
    for (const auto& [text, n] : QList<std::pair<QString, int>>{{QStringLiteral("20"), 20},
                                                                {QStringLiteral("50"), 50},
                                                                {QStringLiteral("100"), 100},
                                                                {QStringLiteral("自定义"), -1}}) {
        picks << textItem(text, [this, n = n] { onPick(n); });
    }
    pickMenu_ = new LumoPopupMenu(pickFace_, picks, -1, QStringLiteral("toolbarPick"), {.width = 80});
    row->addWidget(pickMenu_);

    // The initial position comes from state; later, rebuild writes the state back into the switch
    // on every notifier change.
    sync_ = new LumoSwitch(container_.get<DeviceManagerNotifier>().state().isSyncOperation,
                           QStringLiteral("同步操作"), this);
    sync_->setObjectName(QStringLiteral("syncSwitch"));
    connect(sync_, &LumoSwitch::changed, this, [this](bool on) {
        // Turning the switch on may be refused by judgeAccessDevice inside setSyncOperation.
        if (signedIn()) spawn(this, actions_->setSyncOperation(on));
    });
    row->addWidget(sync_);

    windowFace_ = menuFace(QStringLiteral("窗口管理"), QStringLiteral("windowFace"), this);
    // onWindows(1) tiles the windows and onWindows(0) closes them, as tileWindows reads value 0.
    windowMenu_ = new LumoPopupMenu(windowFace_,
                                    {textItem(QStringLiteral("一键平铺"), [this] { onWindows(1); }),
                                     textItem(QStringLiteral("一键关闭"), [this] { onWindows(0); })},
                                    -1, QStringLiteral("toolbarWindows"), {.width = 96});
    row->addWidget(windowMenu_);

    barsRow_ = new QHBoxLayout;
    barsRow_->setContentsMargins(0, 0, 0, 0);
    barsRow_->setSpacing(4);
    // The stretches on both sides centre the menu bars between the left controls and the zoom
    // caption.
    row->addStretch(1);
    row->addLayout(barsRow_);
    row->addStretch(1);

    auto* zoomCaption = new QLabel(QStringLiteral("视图比例："), this);
    zoomCaption->setStyleSheet(lumo_sheet::text(device_palette::text, 13));
    row->addWidget(zoomCaption);
    zoomFace_ = new QLabel(this);
    zoomFace_->setObjectName(QStringLiteral("zoomFace"));
    zoomFace_->setCursor(Qt::PointingHandCursor);
    zoomFace_->setStyleSheet(lumo_sheet::text(device_palette::text, 13));
    QList<LumoMenuItem> zooms;
    for (const QString& label : toolbar_menu::DeviceToolbarMenus::zoomLabels())
        zooms << textItem(
            label, [this, label] { onZoom(label); }, 60, 20, 12);
    zoomMenu_ = new LumoPopupMenu(zoomFace_, zooms, -1, QStringLiteral("toolbarZoom"),
                                  {.width = 76, .rowHeight = 28});
    row->addWidget(zoomMenu_);

    // The returned registrations are kept in tileMenuPlugs_ for the toolbar's lifetime.
    auto& tileMenu = container_.get<DeviceMenuPlugs>();
    DeviceToolbarActions* actions = actions_;
    // The lambda captures the actions pointer and the container, not the toolbar, so its task is
    // spawned on the actions object.
    tileMenuPlugs_.push_back(tileMenu.openBatchRename.plug([actions, &container] {
        // A coroutine lambda's captures are not kept in its frame, so the container is passed in
        // as an argument, which is.
        spawn(actions, [](StateContainer& c) -> QCoro::Task<> {
            auto shown = DeviceBatchRenameConfirmationDialog::show(c);
            co_await std::move(shown);
        }(container));
    }));
    tileMenuPlugs_.push_back(tileMenu.openDeviceAuth.plug(
        [&container](QSet<QString> ids) { container.get<DeviceToolbarPlugs>().openAuthorization(0, ids); }));
    tileMenuPlugs_.push_back(tileMenu.openDeviceTransfer.plug(
        [&container](QSet<QString> ids) { container.get<DeviceToolbarPlugs>().openTransfer(0, ids); }));

    // Every change of any of these notifiers runs the whole rebuild. The costly part, the menu
    // bars, is skipped there unless its signature changed.
    for (auto* notifier : std::initializer_list<NotifierBase*>{
             &container_.get<DeviceDataNotifier>(), &container_.get<DeviceManagerNotifier>(),
             &container_.get<GlobalDataNotifier>(), &container_.get<UserDataNotifier>()})
        connect(notifier, &NotifierBase::changed, this, &DeviceToolbar::rebuild);
    rebuild();
}

// The check has a side effect: when nobody is signed in it opens the login dialog before returning
// false.
bool DeviceToolbar::signedIn() {
    if (container_.get<UserDataNotifier>().state().isLoggedIn()) return true;
    container_.get<FramePlugs>().openLoginDialog();
    return false;
}

// True only when the preview is non-empty and every previewed phone has an id and is chosen. False
// when nothing is chosen, and mixed otherwise. With previewed {a, b}: chosen {a} is mixed, {a, b,
// c} is true, and {c} is mixed. With an empty preview, chosen {} is false and {x} is mixed.
std::optional<bool> DeviceToolbar::selectAllValue(const QList<Device>& previewed,
                                                  const QSet<QString>& chosen) {
    bool all = !previewed.isEmpty();
    for (const Device& device : previewed) all = all && device.id && chosen.contains(*device.id);
    if (all) return true;
    if (chosen.isEmpty()) return false;
    return std::nullopt;
}

// True adds only the previewed phones not yet chosen. False and mixed both unchoose every
// previewed phone, while chosen phones outside the preview stay chosen. The list is copied because
// the spawned task may outlive this call.
void DeviceToolbar::onSelectAll(std::optional<bool> next) {
    if (!signedIn()) return;
    const QList<Device> previewed = container_.get<DeviceDataNotifier>().state().selectedDevices;
    auto& manager = container_.get<DeviceManagerNotifier>();
    if (next.value_or(false)) {
        QList<Device> missing;
        for (const Device& device : previewed)
            if (device.id && !manager.state().selectedDeviceIds.contains(*device.id)) missing << device;
        spawn(this, manager.selectDevices(missing, true));
    } else {
        spawn(this, manager.selectDevices(previewed, false));
    }
}

void DeviceToolbar::onPick(int n) {
    if (!signedIn()) return;
    if (n < 0) {
        actions_->openNumberInput();
        return;
    }
    spawn(this, container_.get<DeviceManagerNotifier>().selectNumberDevices(n));
}

void DeviceToolbar::onWindows(int value) {
    if (signedIn()) spawn(this, actions_->tileWindows(value));
}

void DeviceToolbar::onZoom(const QString& label) {
    if (signedIn()) actions_->setZoomLevel(label);
}

// The clear button's text shows only below width step 1, matching rebuildMenus' compact flag. An
// empty zoom setting is shown as 100%, but the highlight uses indexOf on the raw setting, which
// gives -1 when it is empty or unknown.
void DeviceToolbar::rebuild() {
    const DeviceDataState& data = container_.get<DeviceDataNotifier>().state();
    const DeviceManagerState& manager = container_.get<DeviceManagerNotifier>().state();
    const int widthStep = container_.get<UserDataNotifier>().state().deviceListWidthStatus;
    clear_->setText(widthStep < 1 ? QStringLiteral("清空预览区") : QString());
    selectAll_->setValue(selectAllValue(data.selectedDevices, manager.selectedDeviceIds));
    sync_->setValue(manager.isSyncOperation);
    const QString zoom = settings::get(settings::zoomLevel);
    zoomFace_->setText((zoom.isEmpty() ? QStringLiteral("100%") : zoom) + QStringLiteral(" ▾"));
    zoomMenu_->setHighlightedIndex(int(toolbar_menu::DeviceToolbarMenus::zoomLabels().indexOf(zoom)));

    watchGroups();
    rebuildMenus();
}

// A new query is made only when the line, the search keyword or the group sort changes. The
// replaced query's updates are ignored by the identity check in the lambda.
void DeviceToolbar::watchGroups() {
    const DeviceDataState& data = container_.get<DeviceDataNotifier>().state();
    const QString key = supplierCodeOf(data.supplierCode) + QLatin1Char('|') + data.searchKeyword +
                        QLatin1Char('|') + data.groupSort.name();
    if (key == groupsKey_) return;
    groupsKey_ = key;
    groupsQuery_ = data.deviceGroupsInfo();
    connect(groupsQuery_.get(), &WatchedQueryBase::updated, this, [this, query = groupsQuery_.get()] {
        // A null value or groups equal to the current ones change nothing, so the menus are not
        // rebuilt for them.
        if (query != groupsQuery_.get() || !query->value() || *query->value() == groups_) return;
        groups_ = *query->value();
        // The signature leaves out the groups, so it is reset here to force the rebuild below.
        menuSignature_.reset();
        rebuildMenus();
    });
}

// The signature covers the line, compact mode and orientation only; a groups change reaches here
// through the reset in watchGroups.
void DeviceToolbar::rebuildMenus() {
    toolbar_menu::MenuInputs inputs;
    inputs.line = container_.get<DeviceDataNotifier>().state().supplierCode;
    inputs.compact = container_.get<UserDataNotifier>().state().deviceListWidthStatus >= 1;
    inputs.landscape = settings::get(settings::landscapeMode);
    inputs.groups = groups_;
    const QString signature = supplierCodeOf(inputs.line) + QLatin1Char('|') +
                              QString::number(inputs.compact) + QLatin1Char('|') +
                              QString::number(inputs.landscape);
    // Made anew only when what they show changes, so an open menu stays open while phones are chosen.
    if (signature == menuSignature_) return;
    menuSignature_ = signature;
    // Old bars are taken out of the layout and hidden at once. deleteLater defers their
    // destruction to the event loop, so a bar still on the call stack is not destroyed under it.
    for (TondoMenuBar* bar : bars_) {
        barsRow_->removeWidget(bar);
        bar->hide();
        bar->deleteLater();
    }
    bars_.clear();
    const toolbar_menu::DeviceToolbarMenus menus(*actions_, inputs);
    using toolbar_menu::DeviceControlMenu;
    // The bars are added in this fixed order, which is the order menuBars() returns.
    for (DeviceControlMenu menu :
         {DeviceControlMenu::fileTransfer, DeviceControlMenu::batchManager, DeviceControlMenu::batchFunction,
          DeviceControlMenu::phoneManager, DeviceControlMenu::orientation}) {
        TondoMenuBar* bar = menus.showTondoMenuBar(menu, this);
        barsRow_->addWidget(bar);
        bars_ << bar;
    }
    // Emitted only when the bars were really replaced, never on an early return.
    Q_EMIT menusRebuilt();
}
