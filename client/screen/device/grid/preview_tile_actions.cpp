/*
 * Turns the preview grid's tile signals into device operations and keeps the grid fed with the
 * state it draws from. The constructor connects the changed signals of four notifiers to feedGrid,
 * which pushes the control selection, stream entries, open windows, switching codes, maintenance,
 * zoom and expiry setting into the view. Left clicks pass through open, which throttles per phone
 * and then runs runOpen against the manager's current state; header and check-box clicks toggle
 * the control selection. Right clicks build a menu with menuFor, which refills menuList_; the
 * menu's actions read menuList_ when they run, so a newer menu changes what an older menu's
 * actions act on.
 */
#include "screen/device/grid/preview_tile_actions.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/state/throttler.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_data_notifier.h"
#include "provider/device_item_status.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "provider/global_data_notifier.h"
#include "provider/user_action.h"
#include "provider/user_data_notifier.h"
#include "screen/device/grid/preview_grid_view.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device_operation/device_cancel_auth_dialog.h"
#include "screen/device_operation/device_name_dialogs.h"
#include "screen/device_operation/device_power_dialogs.h"
#include "screen/device_operation/device_question_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// A phone without an id adds the empty string, and duplicates collapse, so several phones without
// ids count as one.
QSet<QString> idsOf(const QList<Device>& devices) {
    QSet<QString> ids;
    for (const Device& device : devices) ids.insert(device.id.value_or(QString()));
    return ids;
}

}  // namespace

PreviewTileActions::PreviewTileActions(StateContainer& container, PreviewGridView* grid, QObject* parent)
    : QObject(parent), container_(container), grid_(grid) {
    auto& manager = container_.get<DeviceManagerNotifier>();
    connect(&manager, &NotifierBase::changed, this, &PreviewTileActions::feedGrid);
    connect(&container_.get<DeviceSwitchingNotifier>(), &NotifierBase::changed, this,
            &PreviewTileActions::feedGrid);
    connect(&container_.get<DeviceMaintenanceNotifier>(), &NotifierBase::changed, this,
            &PreviewTileActions::feedGrid);
    connect(&container_.get<GlobalDataNotifier>(), &NotifierBase::changed, this,
            &PreviewTileActions::feedGrid);
    // The connections above only fire on later changes, so without this call the grid would show
    // nothing until one of the four notifiers changed.
    feedGrid();

    connect(grid_, &PreviewGridView::tileOpenRequested, this, &PreviewTileActions::open);
    connect(grid_, &PreviewGridView::tileHeaderClicked, this, &PreviewTileActions::toggleSelection);
    connect(grid_, &PreviewGridView::tileCheckBoxClicked, this, &PreviewTileActions::toggleSelection);
    connect(grid_, &PreviewGridView::tileMenuRequested, this, [this](int index, const QPoint& at) {
        // An index outside the grid's current device list is dropped. menuFor also adds the
        // clicked phone to the control selection before the menu pops up.
        if (!grid_ || index < 0 || index >= grid_->devices().size()) return;
        const QList<LumoContextMenuEntry> entries = menuFor(grid_->devices().at(index));
        LumoDesktopMenuWidgetBuilder().popup(entries, at, grid_);
        Q_EMIT menuOpened(entries);
    });

    // The host asks for the restart of a previewed phone; one this account may not operate is refused.
    restartPlug_ = manager.openRestartDialog.plug([this](Device device) {
        // A frozen phone (freezeStatus 1) is refused with the same toast as one that is not
        // operable, and no dialog opens.
        if (!isOperable(device) || device.freezeStatus == 1) {
            LumoDialog::showToast(OperationDialog::noOperablePhones, false);
            return;
        }
        spawn(this, DeviceRestartConfirmationDialog::show(container_, std::move(device)));
    });
}

// Every call pushes all six inputs, whichever notifier changed.
void PreviewTileActions::feedGrid() {
    if (!grid_) return;
    const DeviceManagerState& manager = container_.get<DeviceManagerNotifier>().state();
    grid_->setControlSelection(manager.selectedDeviceIds);
    grid_->setStreamEntries(manager.tokensCacheMap);
    grid_->setOpenWindows(manager.appearedDeviceIds);
    grid_->setSwitchingCodes(container_.get<DeviceSwitchingNotifier>().state());
    grid_->setMaintenance(container_.get<DeviceMaintenanceNotifier>().state());
    grid_->setTileSettings(container_.get<GlobalDataNotifier>().state().zoomValue(),
                           settings::get(settings::showPreviewExpirationTime));
}

void PreviewTileActions::open(int index) {
    if (!grid_ || index < 0 || index >= grid_->devices().size()) return;
    const TileContent shown = grid_->tileModel(index).content;
    // Tiles that show maintenance or a switch ignore the open request.
    if (shown == TileContent::maintenance || shown == TileContent::switching) return;
    const Device device = grid_->devices().at(index);
    // The throttle key holds the phone's id, so clicks on different phones do not hold each other
    // back; phones without an id share one key.
    Throttler::instance().throttle(openThrottlePrefix + device.id.value_or(QString()), openThrottleMs,
                                   [&] { runOpen(device); });
}

// Reads the manager's state as it is now, not as the tile last showed it.
void PreviewTileActions::runOpen(const Device& device) {
    auto& manager = container_.get<DeviceManagerNotifier>();
    const DeviceManagerState& now = manager.state();
    const QString id = device.id.value_or(QString());
    const bool windowOpen = now.appearedDeviceIds.contains(id);
    std::optional<StreamEntry> entry;
    if (const auto found = now.tokensCacheMap.constFind(id); found != now.tokensCacheMap.cend())
        entry = *found;
    // An open control window counts as streaming whatever the stream entry says.
    const CloudPhoneState state = windowOpen ? CloudPhoneState::streaming : cloud_phone_state::ofEntry(entry);
    // The kick suppression of the phone's preview is lifted here once the device state offers it.
    if (state == CloudPhoneState::success || windowOpen) {
        qint64 authType = device.authType.value_or(0);
        // In synchronous control every selected phone follows: the first granted one decides the consent.
        if (now.isSyncOperation && now.selectedDeviceIds.contains(id)) {
            for (const Device& previewed : container_.get<DeviceDataNotifier>().state().selectedDevices) {
                if (previewed.authType.value_or(0) != 0 &&
                    now.selectedDeviceIds.contains(previewed.id.value_or(QString()))) {
                    authType = *previewed.authType;
                    break;
                }
            }
        }
        // A nonzero authType without stored consent shows the confirmation dialog instead of the
        // window; the qint64 type is narrowed to int for it.
        if (authType != 0 && !consented()) {
            spawn(this, DeviceOperationConfirmationDialog::show(container_, int(authType), device));
            return;
        }
        spawn(this, manager.popupDevices(device));
        return;
    }
    // A phone that is starting is left alone. A streaming state can only reach this line without a
    // window, and it is left alone too. Any other state asks for a reconnect of this one phone.
    if (state != CloudPhoneState::starting && state != CloudPhoneState::streaming)
        spawn(this, manager.setTokensCache({device}, {.reconnect = true}));
}

bool PreviewTileActions::consented() const {
    const UserDataState& user = container_.get<UserDataNotifier>().state();
    // With no user data, or no mobile number, there is no consent.
    const std::optional<QString> mobile = user.data ? user.data->mobile : std::nullopt;
    return mobile && settings::isAuthed(*mobile);
}

void PreviewTileActions::toggleSelection(int index) {
    if (!grid_ || index < 0 || index >= grid_->devices().size()) return;
    // The new value is the opposite of what the tile shows, not of the manager's state at this
    // moment.
    const bool selected = grid_->tileModel(index).selected;
    spawn(this,
          container_.get<DeviceManagerNotifier>().selectDevices({grid_->devices().at(index)}, !selected));
}

QList<LumoContextMenuEntry> PreviewTileActions::menuFor(const Device& clicked) {
    auto& manager = container_.get<DeviceManagerNotifier>();
    // The selection is copied before the clicked phone is added below, so menuList_ holds the
    // previewed phones that were already selected, in previewed order, and then the clicked phone
    // if it was missing. Example: selection {A,B} and previewed [A,B,C]; a click on C gives
    // [A,B,C], a click on A gives [A,B].
    const QSet<QString> selection = manager.state().selectedDeviceIds;
    const QList<Device> previewed = container_.get<DeviceDataNotifier>().state().selectedDevices;
    menuList_.clear();
    spawn(this, manager.selectDevices({clicked}, true));
    for (const Device& device : previewed)
        if (selection.contains(device.id.value_or(QString()))) menuList_ << device;
    const QString clickedId = clicked.id.value_or(QString());
    if (!idsOf(menuList_).contains(clickedId)) menuList_ << clicked;

    // A phone this account may only view offers nothing that changes it.
    const bool gate =
        device_item_status::getDeviceItemCheckableAttribute(clicked).label != QStringLiteral("可查看");
    // Every action that reads menuList_ first checks self, so it does nothing once this object is
    // gone.
    QPointer<PreviewTileActions> self = this;
    StateContainer* container = &container_;
    QList<LumoContextMenuEntry> entries;
    entries << LumoContextMenuEntry::action(QStringLiteral("移除设备"), [self, container] {
        if (self) spawn(self, container->get<DeviceDataNotifier>().selectDevices(self->menuList_, false));
    });
    entries << LumoContextMenuEntry::action(QStringLiteral("刷新连接"), [self, container] {
        if (self)
            spawn(self, container->get<DeviceManagerNotifier>().setTokensCache(self->menuList_,
                                                                               {.reconnect = true}));
    });
    // Only the entries inside this block are withheld for a view-only phone; removal, reconnect,
    // copy, rename and the group move stay.
    if (gate) {
        entries << LumoContextMenuEntry::action(QStringLiteral("重启云手机"), [self, container] {
            if (self) spawn(self, DeviceBatchRestartConfirmationDialog::show(*container));
        });
        entries << LumoContextMenuEntry::action(
            QStringLiteral("一键新机"), [container] { container->get<DeviceMenuPlugs>().openModelChange(); });
        // The clipboard entry appears only for this supplier line, and it passes on only the
        // operable phones of menuList_.
        if (container_.get<DeviceDataNotifier>().state().supplierCode == SupplierLine::baiduyun) {
            entries << LumoContextMenuEntry::action(QStringLiteral("查看剪贴板"), [self, container] {
                if (!self) return;
                QStringList ids;
                for (const Device& device : std::as_const(self->menuList_))
                    if (isOperable(device)) ids << device.id.value_or(QString());
                container->get<DeviceMenuPlugs>().openClipboard(ids);
            });
        }
        entries << LumoContextMenuEntry::action(QStringLiteral("授权云手机"), [self, container] {
            if (self) container->get<DeviceMenuPlugs>().openDeviceAuth(idsOf(self->menuList_));
        });
        // Comparing the optional with 1 is false when authType is empty, so the cancel entry needs
        // an explicit value of 1.
        if (clicked.authType == 1) {
            entries << LumoContextMenuEntry::action(QStringLiteral("取消授权"), [self, container, clicked] {
                if (self) spawn(self, device_cancel_auth::showDeviceCancelAuthDialog(*container, clicked));
            });
        }
        entries << LumoContextMenuEntry::action(QStringLiteral("转移云手机"), [self, container] {
            if (self) container->get<DeviceMenuPlugs>().openDeviceTransfer(idsOf(self->menuList_));
        });
    }
    entries << LumoContextMenuEntry::action(QStringLiteral("复制ID"), [self] {
        if (self) self->copyCodes();
    });
    entries << LumoContextMenuEntry::action(QStringLiteral("重命名"), [self, container, clicked] {
        if (!self) return;
        // With one phone in menuList_ the rename dialog opens for the clicked phone; with more
        // phones the batch rename opens instead.
        if (self->menuList_.size() == 1)
            spawn(self, DeviceRenameConfirmationDialog::show(*container, clicked));
        else
            container->get<DeviceMenuPlugs>().openBatchRename();
    });
    // The group list is loaded only when the submenu is opened; an empty list comes back if this
    // object is gone by then.
    entries << LumoContextMenuEntry::submenu(
        QStringLiteral("移动到分组"),
        {LumoContextMenuEntry::deferred([self]() -> QCoro::Task<QList<LumoContextMenuEntry>> {
            if (!self) co_return {};
            auto load = self->groupEntries();
            co_return co_await std::move(load);
        })});
    return entries;
}

// Each group's entry keeps the group's id and a title made of its name up to the first '*'; a
// group without a name gets an empty title.
QCoro::Task<QList<LumoContextMenuEntry>> PreviewTileActions::groupEntries() {
    QPointer<PreviewTileActions> self = this;
    auto query = container_.get<DeviceDataNotifier>().state().getDeviceGroupInfoList(QStringLiteral("sort"),
                                                                                     QStringLiteral("ASC"));
    const QList<DeviceGroupInfo> groups = co_await std::move(query);
    QList<LumoContextMenuEntry> entries;
    for (const DeviceGroupInfo& info : groups) {
        const QString groupId = info.group.id;
        const QString title = info.group.name.value_or(QString()).section(QLatin1Char('*'), 0, 0);
        entries << LumoContextMenuEntry::action(title, [self, groupId] {
            if (self) spawn(self, self->moveToGroup(groupId));
        });
    }
    co_return entries;
}

// The phones moved are the manager's control selection when the entry is chosen, not menuList_;
// QSet::values gives them in no set order.
QCoro::Task<> PreviewTileActions::moveToGroup(QString groupId) {
    StateContainer* container = &container_;
    RequestMoveGroup request;
    request.userProductIds = container->get<DeviceManagerNotifier>().state().selectedDeviceIds.values();
    request.userMobileGroupId = std::move(groupId);
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在移动云机..."), [request] { return device_module::moveGroup(request); },
        [container](const BaseResponse&) -> QCoro::Task<> {
            auto sync = container->get<DeviceDataNotifier>().syncDevicesData();
            co_await std::move(sync);
        });
    co_await std::move(action);
}

void PreviewTileActions::copyCodes() {
    QStringList codes;
    // Codes are trimmed and empty ones are skipped, so the notice counts only the copied codes.
    // Example: " X1 ", "" and "Y2" copy as "X1 Y2" and report 2.
    for (const Device& device : std::as_const(menuList_)) {
        const QString code = device.code.value_or(QString()).trimmed();
        if (!code.isEmpty()) codes << code;
    }
    QGuiApplication::clipboard()->setText(codes.join(QLatin1Char(' ')));
    LumoDialog::showNotify(QStringLiteral("已复制%1台云手机ID").arg(codes.size()), NoticeType::success);
}
