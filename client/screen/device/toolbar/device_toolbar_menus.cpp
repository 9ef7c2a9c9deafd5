/*
 * Builds the device toolbar's drop-down menus from the enums declared in the header. Each enum
 * value maps to a label and an icon resource, and each builder puts together one top item whose
 * children call into DeviceToolbarActions. The MenuInputs given at construction decide which
 * entries appear (supplier line), whether top labels are hidden (compact), the groups offered for
 * moving phones and the orientation shown on the top item. Entries that run a batch operation go
 * through inkWellSubMenu so its access check runs first, while entries that open lists, records or
 * pages call the action directly. Every handler keeps a raw pointer to the actions object, so that
 * object must outlive any menu built here.
 */
#include "screen/device/toolbar/device_toolbar_menus.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "screen/device/toolbar/device_toolbar_actions.h"

#include <QPixmap>

namespace toolbar_menu {

namespace {

// Vector icons live under the :/svg/ resource prefix, and raster stays false so entryIcon passes
// the path straight to QIcon; for example, name "subMenu_phoneScreenshot" gives
// ":/svg/subMenu_phoneScreenshot.svg".
MenuEntry svg(const char16_t* label, const char* name) {
    return {QString::fromUtf16(label),
            QStringLiteral(":/svg/") + QLatin1String(name) + QStringLiteral(".svg"), false};
}

// PNG icons live under :/images/ and are flagged raster, so entryIcon loads them through QPixmap
// first.
MenuEntry png(const char16_t* label, const char* name) {
    return {QString::fromUtf16(label),
            QStringLiteral(":/images/") + QLatin1String(name) + QStringLiteral(".png"), true};
}

// Entries with only a label carry an empty icon path; the builders use them only as labels for
// second-level items.
MenuEntry text(const char16_t* label) {
    return {QString::fromUtf16(label), QString(), false};
}

// Parent item: it shows its children and runs no action of its own.
TondoMenuItemPtr menuItem(const MenuEntry& entry, QList<TondoMenuItemPtr> children) {
    return TondoMenuItem::create(entry.label, entryIcon(entry), std::move(children));
}

// Leaf item with the entry's icon and a click action and no children.
TondoMenuItemPtr menuItem(const MenuEntry& entry, std::function<void()> action) {
    return TondoMenuItem::create(entry.label, entryIcon(entry), {}, std::move(action));
}

// Second-level leaf with text only and no icon.
TondoMenuItemPtr actionMenuItem(const QString& text, std::function<void()> action) {
    return TondoMenuItem::create(text, {}, {}, std::move(action));
}

// Text-only entries, each started through the access check.
template <class Menu>
QList<TondoMenuItemPtr> dispatchAll(DeviceToolbarActions* actions, std::initializer_list<Menu> values) {
    QList<TondoMenuItemPtr> items;
    // Each value is copied into its own closure, so every click dispatches the value that item was
    // built for; the value must convert to SubMenuEntry, and the root type stays at its default of
    // -1.
    for (Menu value : values)
        items << actionMenuItem(entryOf(value).label,
                                [actions, value] { spawn(actions, actions->inkWellSubMenu(value)); });
    return items;
}

// Linear scan of a short list: true when line equals any listed value, false for an empty list.
bool oneOf(SupplierLine line, std::initializer_list<SupplierLine> lines) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

MenuEntry entryOf(FileTransferMenu value) {
    switch (value) {
        case FileTransferMenu::root:
            return svg(u"文件传输", "topMenu_fileTransfer");
        case FileTransferMenu::installApp:
            return svg(u"安装应用", "subMenu_installApp");
        case FileTransferMenu::pushFile:
            return svg(u"推送文件", "subMenu_postApp");
        case FileTransferMenu::uninstallApp:
            return svg(u"卸载应用", "subMenu_uninstallApp");
    }
    // Reached only for a value outside the cases above; the empty entry has no label and no icon,
    // and raster is false. The other entryOf overloads end the same way.
    return {};
}

// Only labels and icons are defined here; which of these entries appear for a supplier line is
// decided in makeBatchManager.
MenuEntry entryOf(BatchManagerMenu value) {
    switch (value) {
        case BatchManagerMenu::root:
            return svg(u"批量管理", "topMenu_batchManager");
        case BatchManagerMenu::restartPhone:
            return svg(u"重启云手机", "subMenu_phoneRestart");
        case BatchManagerMenu::copyId:
            return svg(u"复制ID", "subMenu_copyId");
        case BatchManagerMenu::moveGroup:
            return svg(u"移动分组", "subMenu_moveGroup");
        case BatchManagerMenu::upgradePhone:
            return svg(u"升级云手机", "subMenu_phoneUpgrade");
        case BatchManagerMenu::newPhone:
            return svg(u"一键新机", "subMenu_phoneMaster");
        case BatchManagerMenu::rename:
            return svg(u"重命名", "subMenu_phoneRename");
        case BatchManagerMenu::reset:
            return svg(u"恢复出厂", "subMenu_phoneRecover");
        case BatchManagerMenu::rootPhone:
            return png(u"一键root", "subMenu_phoneRoot");
        case BatchManagerMenu::forceRefresh:
            return png(u"强制刷新", "subMenu_phoneRefresh");
        case BatchManagerMenu::appDaemon:
            return png(u"应用守护", "subMenu_appDaemon");
        case BatchManagerMenu::ipManager:
            return svg(u"IP管理", "subMenu_ip");
        case BatchManagerMenu::resolution:
            return png(u"分辨率设置", "subMenu_setResolution");
    }
    return {};
}

MenuEntry entryOf(BatchFunctionMenu value) {
    switch (value) {
        case BatchFunctionMenu::root:
            return svg(u"云手机功能", "topMenu_batchFunction");
        case BatchFunctionMenu::appControl:
            return svg(u"应用控制", "subMenu_appControl");
        case BatchFunctionMenu::shake:
            return svg(u"摇一摇", "subMenu_phoneShake");
        case BatchFunctionMenu::ime:
            return png(u"输入法", "menu_ime");
        case BatchFunctionMenu::screenshot:
            return svg(u"截图", "subMenu_phoneScreenshot");
    }
    return {};
}

MenuEntry entryOf(PhoneManagerMenu value) {
    switch (value) {
        case PhoneManagerMenu::root:
            return svg(u"云手机管理", "topMenu_phoneManager");
        case PhoneManagerMenu::authorization:
            return svg(u"授权云手机", "subMenu_phoneAccredit");
        case PhoneManagerMenu::transfer:
            return svg(u"转移云手机", "subMenu_phoneTransfer");
    }
    return {};
}

// OrientationMenu has no root case because makePhoneShowScreen builds the top item itself from the
// current orientation.
MenuEntry entryOf(OrientationMenu value) {
    switch (value) {
        case OrientationMenu::portraitDisplay:
            return svg(u"竖屏显示", "subMenu_phoneScreenV");
        case OrientationMenu::landscapeDisplay:
            return svg(u"横屏显示", "subMenu_phoneScreenH");
    }
    return {};
}

MenuEntry entryOf(NewPhoneMenu value) {
    switch (value) {
        case NewPhoneMenu::random:
            return text(u"随机");
        case NewPhoneMenu::custom:
            return text(u"自定义");
    }
    return {};
}

MenuEntry entryOf(AppControlMenu value) {
    switch (value) {
        case AppControlMenu::start:
            return text(u"启动应用");
        case AppControlMenu::restart:
            return text(u"重启应用");
        case AppControlMenu::stop:
            return text(u"停止应用");
    }
    return {};
}

MenuEntry entryOf(ShakeMenu value) {
    switch (value) {
        case ShakeMenu::shake:
            return text(u"摇一摇");
        case ShakeMenu::stop:
            return text(u"停止摇一摇");
    }
    return {};
}

// Raster entries go through QPixmap; SVG paths are handed to QIcon directly so they can be drawn
// at any size.
QIcon entryIcon(const MenuEntry& entry) {
    if (entry.raster) return QIcon(QPixmap(entry.icon));
    return QIcon(entry.icon);
}

// Widths per top menu, passed to TondoMenuBar. fileTransfer and batchManager share 92, and a value
// outside the cases falls back to compactBarWidth. In compact mode showTondoMenuBar never calls
// this.
int barWidth(DeviceControlMenu menu) {
    switch (menu) {
        case DeviceControlMenu::fileTransfer:
        case DeviceControlMenu::batchManager:
            return 92;
        case DeviceControlMenu::batchFunction:
            return 106;
        case DeviceControlMenu::phoneManager:
            return 110;
        case DeviceControlMenu::orientation:
            return 66;
    }
    return compactBarWidth;
}

DeviceToolbarMenus::DeviceToolbarMenus(DeviceToolbarActions& actions, MenuInputs inputs)
    : actions_(actions), inputs_(std::move(inputs)) {}

// Keeps the first element of each pair in Global::zoomOptions, in the order listed there.
QStringList DeviceToolbarMenus::zoomLabels() {
    QStringList labels;
    for (const auto& option : Global::zoomOptions()) labels << option.first;
    return labels;
}

// Each builder returns a list holding one top item; a value outside the cases gives an empty list.
QList<TondoMenuItemPtr> DeviceToolbarMenus::items(DeviceControlMenu menu) const {
    switch (menu) {
        case DeviceControlMenu::fileTransfer:
            return makeFileMenus();
        case DeviceControlMenu::batchManager:
            return makeBatchManager();
        case DeviceControlMenu::batchFunction:
            return makeBatchFunction();
        case DeviceControlMenu::phoneManager:
            return makePhoneManager();
        case DeviceControlMenu::orientation:
            return makePhoneShowScreen();
    }
    return {};
}

// Compact mode gives every menu the same width, to match topMenuItem dropping the label;
// batchFunction gets 106 normally and compactBarWidth when compact. autoFillBackground makes the
// bar paint its Window role, set to white below, instead of showing what lies behind it.
TondoMenuBar* DeviceToolbarMenus::showTondoMenuBar(DeviceControlMenu menu, QWidget* parent) const {
    const int width = inputs_.compact ? compactBarWidth : barWidth(menu);
    auto* bar = new TondoMenuBar(items(menu), width, TondoMenuBarMode::hover, parent);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, lumo_palette::white);
    bar->setPalette(palette);
    return bar;
}

TondoMenuItemPtr DeviceToolbarMenus::topMenuItem(const MenuEntry& entry,
                                                 QList<TondoMenuItemPtr> children) const {
    // When compact, the top item keeps its icon but loses its text; children keep their labels
    // either way.
    return TondoMenuItem::create(inputs_.compact ? QString() : entry.label, entryIcon(entry),
                                 std::move(children));
}

QList<TondoMenuItemPtr> DeviceToolbarMenus::makeFileMenus() const {
    // The closures hold this pointer rather than the menus object, so they stay usable after
    // DeviceToolbarMenus is destroyed, though not after the actions object is.
    DeviceToolbarActions* actions = &actions_;
    QList<TondoMenuItemPtr> children;
    for (FileTransferMenu value :
         {FileTransferMenu::installApp, FileTransferMenu::pushFile, FileTransferMenu::uninstallApp}) {
        // Each file entry starts through inkWellSubMenu, so the access check runs before any
        // transfer.
        children << menuItem(entryOf(value),
                             [actions, value] { spawn(actions, actions->inkWellSubMenu(value)); });
    }
    return {topMenuItem(entryOf(FileTransferMenu::root), children)};
}

QList<TondoMenuItemPtr> DeviceToolbarMenus::makeBatchManager() const {
    DeviceToolbarActions* actions = &actions_;
    const SupplierLine line = inputs_.line;
    // Turns an entry into a click handler that starts it through the access check; type keeps -1
    // except for one-key root.
    auto dispatch = [actions](SubMenuEntry entry, int type = -1) {
        return [actions, entry, type] { spawn(actions, actions->inkWellSubMenu(entry, type)); };
    };
    QList<TondoMenuItemPtr> children;
    // Plain restart goes through the access check; the two timed-restart items open pages 0 and 1
    // of the timed restart view directly.
    children << menuItem(
        entryOf(BatchManagerMenu::restartPhone),
        QList<TondoMenuItemPtr>{
            actionMenuItem(QStringLiteral("重启"), dispatch(BatchManagerMenu::restartPhone)),
            actionMenuItem(QStringLiteral("定时重启"), [actions] { actions->showTimedRestart(0); }),
            actionMenuItem(QStringLiteral("定时重启列表"), [actions] { actions->showTimedRestart(1); }),
        });
    // IP management is offered only on the baiduyun and zebyun lines.
    if (oneOf(line, {SupplierLine::baiduyun, SupplierLine::zebyun})) {
        children << menuItem(
            entryOf(BatchManagerMenu::ipManager),
            QList<TondoMenuItemPtr>{
                actionMenuItem(QStringLiteral("IP列表"), [actions] { actions->showAgentList(); }),
                actionMenuItem(QStringLiteral("绑定IP"), [actions] { actions->showBindAgents(); }),
                actionMenuItem(QStringLiteral("解绑IP"), [actions] { actions->showUnbindAgents(); }),
            });
    }
    children << menuItem(entryOf(BatchManagerMenu::copyId),
                         [actions] { actions->handleCopySelectedDeviceIds(); });
    QList<TondoMenuItemPtr> groups;
    // One item per group, in the order inputs_ holds them; a group without a name shows an empty
    // label. The id is copied into the closure because info does not outlive the loop.
    for (const DeviceGroupInfo& info : inputs_.groups) {
        const QString id = info.group.id;
        groups << actionMenuItem(info.group.name.value_or(QString()),
                                 [actions, id] { spawn(actions, actions->handleMoveGroup(id)); });
    }
    // With no groups in inputs_, this entry opens an empty submenu.
    children << menuItem(entryOf(BatchManagerMenu::moveGroup), groups);
    children << menuItem(
        entryOf(BatchManagerMenu::upgradePhone),
        QList<TondoMenuItemPtr>{
            actionMenuItem(QStringLiteral("升级云手机"),
                           [actions] { spawn(actions, actions->handleUpgradeDevice()); }),
            actionMenuItem(QStringLiteral("升级记录"), [actions] { actions->handleShowUpgradeHistory(); }),
        });
    // Both the random and the custom variant go through the access check.
    children << menuItem(
        entryOf(BatchManagerMenu::newPhone),
        QList<TondoMenuItemPtr>{
            actionMenuItem(entryOf(NewPhoneMenu::random).label, dispatch(NewPhoneMenu::random)),
            actionMenuItem(entryOf(NewPhoneMenu::custom).label, dispatch(NewPhoneMenu::custom)),
        });
    children << menuItem(entryOf(BatchManagerMenu::rename),
                         [actions] { actions->handleRenameSelectedDevices(); });
    children << menuItem(entryOf(BatchManagerMenu::reset), dispatch(BatchManagerMenu::reset));
    // One-key root appears only on baiduyun; "启用" forwards type 1 and "关闭" forwards type 0.
    if (line == SupplierLine::baiduyun) {
        children << menuItem(
            entryOf(BatchManagerMenu::rootPhone),
            QList<TondoMenuItemPtr>{
                actionMenuItem(QStringLiteral("启用"), dispatch(BatchManagerMenu::rootPhone, 1)),
                actionMenuItem(QStringLiteral("关闭"), dispatch(BatchManagerMenu::rootPhone, 0)),
            });
    }
    // Force refresh is offered on three lines, while the app daemon on the next line is offered on
    // only two of them.
    if (oneOf(line, {SupplierLine::baiduyun, SupplierLine::zebyun, SupplierLine::aliyun}))
        children << menuItem(entryOf(BatchManagerMenu::forceRefresh),
                             [actions] { actions->handleForceRefresh(); });
    if (oneOf(line, {SupplierLine::baiduyun, SupplierLine::zebyun}))
        children << menuItem(entryOf(BatchManagerMenu::appDaemon), [actions] { actions->showAppDaemon(); });
    // Resolution settings appear for every supplier line.
    children << menuItem(entryOf(BatchManagerMenu::resolution),
                         [actions] { spawn(actions, actions->showResolutionConfigDialog()); });
    return {topMenuItem(entryOf(BatchManagerMenu::root), children)};
}

QList<TondoMenuItemPtr> DeviceToolbarMenus::makeBatchFunction() const {
    DeviceToolbarActions* actions = &actions_;
    QList<TondoMenuItemPtr> children;
    // App control and shake appear only on baiduyun and zebyun, while the input method and
    // screenshot entries appear for every line.
    if (oneOf(inputs_.line, {SupplierLine::baiduyun, SupplierLine::zebyun})) {
        children << menuItem(
            entryOf(BatchFunctionMenu::appControl),
            dispatchAll(actions, {AppControlMenu::start, AppControlMenu::restart, AppControlMenu::stop}));
        children << menuItem(entryOf(BatchFunctionMenu::shake),
                             dispatchAll(actions, {ShakeMenu::shake, ShakeMenu::stop}));
    }
    children << menuItem(entryOf(BatchFunctionMenu::ime),
                         QList<TondoMenuItemPtr>{
                             actionMenuItem(QStringLiteral("开启输入法"),
                                            [actions] { spawn(actions, actions->handleImeSwitch(true)); }),
                             actionMenuItem(QStringLiteral("关闭输入法"),
                                            [actions] { spawn(actions, actions->handleImeSwitch(false)); }),
                         });
    // Screenshot calls the action directly, so the access check in inkWellSubMenu is not applied
    // by this menu.
    children << menuItem(entryOf(BatchFunctionMenu::screenshot), [actions] { actions->batchScreenshot(); });
    return {topMenuItem(entryOf(BatchFunctionMenu::root), children)};
}

QList<TondoMenuItemPtr> DeviceToolbarMenus::makePhoneManager() const {
    DeviceToolbarActions* actions = &actions_;
    QList<TondoMenuItemPtr> children;
    // Authorization opens page 0 to authorize, page 1 for grants in progress and page 2 for
    // history.
    children << menuItem(
        entryOf(PhoneManagerMenu::authorization),
        QList<TondoMenuItemPtr>{
            actionMenuItem(QStringLiteral("授权云手机"), [actions] { actions->showAuthorization(0); }),
            actionMenuItem(QStringLiteral("授权中"), [actions] { actions->showAuthorization(1); }),
            actionMenuItem(QStringLiteral("授权历史"), [actions] { actions->showAuthorization(2); }),
        });
    // Transfer opens page 0 to start a transfer and page 1 for its records.
    children << menuItem(
        entryOf(PhoneManagerMenu::transfer),
        QList<TondoMenuItemPtr>{
            actionMenuItem(QStringLiteral("转移云手机"), [actions] { actions->showTransfer(0); }),
            actionMenuItem(QStringLiteral("转移记录"), [actions] { actions->showTransfer(1); }),
        });
    return {topMenuItem(entryOf(PhoneManagerMenu::root), children)};
}

QList<TondoMenuItemPtr> DeviceToolbarMenus::makePhoneShowScreen() const {
    DeviceToolbarActions* actions = &actions_;
    const bool landscape = inputs_.landscape;
    // The label and icon follow the orientation held in inputs_ when this object was built, so a
    // later change shows only in menus built from new inputs.
    const MenuEntry top{landscape ? QStringLiteral("横屏") : QStringLiteral("竖屏"),
                        landscape ? QStringLiteral(":/svg/topMenu_phoneScreenH.svg")
                                  : QStringLiteral(":/svg/topMenu_phoneScreenV.svg"),
                        false};
    // Both orientations are always listed, including the one already in use.
    QList<TondoMenuItemPtr> children{
        menuItem(entryOf(OrientationMenu::portraitDisplay),
                 [actions] { spawn(actions, actions->setLandscapeMode(false)); }),
        menuItem(entryOf(OrientationMenu::landscapeDisplay),
                 [actions] { spawn(actions, actions->setLandscapeMode(true)); }),
    };
    return {topMenuItem(top, children)};
}

}  // namespace toolbar_menu
