/*
 * Runs decide as a coroutine on each click. Unless the user chose to close silently, it awaits
 * CloseWindowDialog and acts on its answer; otherwise it follows the stored quit-or-tray setting
 * at once. Both settings are read once per click, before any dialog opens.
 */
#include "screen/close_window_button.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/system_tray_manager.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/device_data_notifier.h"
#include "provider/frame_plugs.h"
#include "screen/close_window_dialog.h"

MyCloseWindowsButton::MyCloseWindowsButton(StateContainer& container, QWidget* parent)
    : QToolButton(parent), container_(container) {
    setObjectName(QStringLiteral("closeButton"));
    setIcon(QIcon(lumo_svg::render(QStringLiteral(":/svg/window_close.svg"), QSize(16, 16), 1.0)));
    setIconSize(QSize(16, 16));
    setFixedSize(40, 40);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(lumo_sheet::flatToolButton(lumo_palette::closeWindowHover));
    // Each click starts its own decide task, handed to spawn together with the button.
    connect(this, &QToolButton::clicked, this, [this] { spawn(this, decide()); });
}

QCoro::Task<> MyCloseWindowsButton::decide() {
    // Held as a QPointer because the dialog await can outlast the window, so the pointer is
    // checked after it before any use.
    QPointer<QWidget> mainWindow = window();
    const bool closeSilently = settings::get(settings::closeSilently);
    const bool quitOnClose = settings::get(settings::quitOnClose);
    if (!closeSilently) {
        const std::optional<int> choice = co_await CloseWindowDialog::show(container_);
        if (!mainWindow) co_return;
        // A dismissed dialog yields nullopt, which matches neither 0 nor 1, so nothing happens.
        if (choice == 0) {
            mainWindow->close();
        } else if (choice == 1) {
            co_await SystemTrayManager::instance().minimizeToTray();
        }
        co_return;
    }
    if (quitOnClose) {
        // find may return null, unlike get, so a container without DeviceDataNotifier simply skips
        // the sync switch.
        const auto* devices = container_.find<DeviceDataNotifier>();
        if (devices && devices->state().supplierCode == SupplierLine::zijieyun)
            container_.get<FramePlugs>().setSyncOperation(false);
        if (mainWindow) mainWindow->close();
        co_return;
    }
    co_await SystemTrayManager::instance().minimizeToTray();
}
