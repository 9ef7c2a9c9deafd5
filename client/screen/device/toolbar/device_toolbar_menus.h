#pragma once

#include "commons/widgets/lumo_tondo_menu_bar.h"
#include "database/device_group.h"
#include "provider/supplier_line.h"

#include <QList>
#include <QString>

#include <variant>

class DeviceToolbarActions;

// The five hover menus of the device page's toolbar and what each entry starts.
namespace toolbar_menu {

enum class DeviceControlMenu { fileTransfer, batchManager, batchFunction, phoneManager, orientation };

// What an entry shows: its label and icon; raster icons are drawn as images, the others as SVG.
struct MenuEntry {
    QString label;
    QString icon;
    bool raster = false;
};

enum class FileTransferMenu { root, installApp, pushFile, uninstallApp };
enum class BatchManagerMenu {
    root,
    restartPhone,
    copyId,
    moveGroup,
    upgradePhone,
    newPhone,
    rename,
    reset,
    rootPhone,
    forceRefresh,
    appDaemon,
    ipManager,
    resolution
};
enum class BatchFunctionMenu { root, appControl, shake, ime, screenshot };
enum class PhoneManagerMenu { root, authorization, transfer };
enum class OrientationMenu { portraitDisplay, landscapeDisplay };
// The text-only entries under an entry that go through the shared access check.
enum class NewPhoneMenu { random, custom };
enum class AppControlMenu { start, restart, stop };
enum class ShakeMenu { shake, stop };

// What a dispatched entry starts; an entry of a hover menu, or one of the text-only entries below it.
using SubMenuEntry =
    std::variant<FileTransferMenu, BatchManagerMenu, NewPhoneMenu, AppControlMenu, ShakeMenu>;

MenuEntry entryOf(FileTransferMenu value);
MenuEntry entryOf(BatchManagerMenu value);
MenuEntry entryOf(BatchFunctionMenu value);
MenuEntry entryOf(PhoneManagerMenu value);
MenuEntry entryOf(OrientationMenu value);
MenuEntry entryOf(NewPhoneMenu value);
MenuEntry entryOf(AppControlMenu value);
MenuEntry entryOf(ShakeMenu value);

// The width of each bar when the toolbar is not compact.
int barWidth(DeviceControlMenu menu);
constexpr int compactBarWidth = 30;

// What a toolbar build shows: the menus depend on the line, the list's width and the orientation.
struct MenuInputs {
    SupplierLine line = SupplierLine::baiduyun;
    // Top entries show icons only.
    bool compact = false;
    bool landscape = false;
    QList<DeviceGroupInfo> groups;
};

// Builds the menus of one toolbar build; every entry calls into `actions`.
class DeviceToolbarMenus {
  public:
    DeviceToolbarMenus(DeviceToolbarActions& actions, MenuInputs inputs);

    // The one top entry of the menu, with its entries for the line.
    QList<TondoMenuItemPtr> items(DeviceControlMenu menu) const;
    TondoMenuBar* showTondoMenuBar(DeviceControlMenu menu, QWidget* parent = nullptr) const;

    // The zoom labels in their order.
    static QStringList zoomLabels();

  private:
    QList<TondoMenuItemPtr> makeFileMenus() const;
    QList<TondoMenuItemPtr> makeBatchManager() const;
    QList<TondoMenuItemPtr> makeBatchFunction() const;
    QList<TondoMenuItemPtr> makePhoneManager() const;
    QList<TondoMenuItemPtr> makePhoneShowScreen() const;
    TondoMenuItemPtr topMenuItem(const MenuEntry& entry, QList<TondoMenuItemPtr> children) const;

    DeviceToolbarActions& actions_;
    MenuInputs inputs_;
};

QIcon entryIcon(const MenuEntry& entry);

}  // namespace toolbar_menu
