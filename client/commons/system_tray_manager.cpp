/*
 * Drives the system tray through a replaceable TrayFacility. The Qt facility here wraps
 * QSystemTrayIcon and QMenu and turns activation reasons into event names. SystemTrayManager is
 * created lazily as one process-wide instance; it installs the icon, menu and event handler once,
 * then hides, minimises, restores or closes the main window in response. Concurrent initialize
 * calls share one running installation through a promise, and any installation failure tears the
 * icon down and logs it. Actions started from menu items and icon events run as detached tasks
 * whose exceptions are logged.
 */
#include "commons/system_tray_manager.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMenu>
#include <QPromise>
#include <QSystemTrayIcon>

namespace {

const QString kToolTip = QStringLiteral("Tellura云手机");

// Wraps a QString message in std::runtime_error so installation steps can throw it into the catch
// in _initialize.
class TrayFailure : public std::runtime_error {
  public:
    explicit TrayFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

class QtTrayFacility : public TrayFacility {
  public:
    // Answers false without touching anything when the desktop has no tray. The icon and its
    // activation connection are made once and reused, and the result is whether the icon ended up
    // visible.
    QCoro::Task<bool> setIcon(QString iconPath, QString toolTip) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) co_return false;
        if (!icon_) {
            icon_ = std::make_unique<QSystemTrayIcon>();
            QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                             [this](QSystemTrayIcon::ActivationReason r) {
                                 if (!handler_) return;
                                 switch (r) {
                                     case QSystemTrayIcon::Trigger:
                                         handler_(QStringLiteral("click"));
                                         break;
                                     case QSystemTrayIcon::DoubleClick:
                                         handler_(QStringLiteral("double-click"));
                                         break;
                                     case QSystemTrayIcon::Context:
                                         handler_(QStringLiteral("right-click"));
                                         break;
                                     default:
                                         handler_(QStringLiteral("other"));
                                         break;
                                 }
                             });
        }
        icon_->setIcon(QIcon(iconPath));
        icon_->setToolTip(toolTip);
        icon_->show();
        co_return icon_->isVisible();
    }
    QCoro::Task<bool> setToolTip(QString toolTip) override {
        if (!icon_ || !QSystemTrayIcon::isSystemTrayAvailable()) co_return false;
        icon_->setToolTip(toolTip);
        co_return true;
    }
    // Each call builds a fresh menu that replaces the held one; an entry with an empty label
    // becomes a separator. The menu reaches the icon only through attachMenu.
    QCoro::Task<bool> setContextMenu(QList<TrayMenuEntry> entries) override {
        menu_ = std::make_unique<QMenu>();
        for (const TrayMenuEntry& e : entries) {
            if (e.label.isEmpty()) {
                menu_->addSeparator();
                continue;
            }
            QAction* action = menu_->addAction(e.label);
            action->setEnabled(e.enabled);
            // The callback is copied into the connection, so it does not depend on the entries
            // list; an empty callback makes the item do nothing.
            QObject::connect(action, &QAction::triggered, [f = e.onPress] {
                if (f) f();
            });
        }
        co_return true;
    }
    QCoro::Task<> attachMenu() override {
        // Does nothing until both the icon and a menu exist.
        if (icon_ && menu_) icon_->setContextMenu(menu_.get());
        co_return;
    }
    QCoro::Task<> popUpContextMenu() override {
        if (menu_) menu_->popup(QCursor::pos());
        co_return;
    }
    // Hides before releasing so the icon leaves the tray; the menu is kept.
    QCoro::Task<> destroy() override {
        if (icon_) icon_->hide();
        icon_.reset();
        co_return;
    }
    void setEventHandler(std::function<void(const QString&)> handler) override {
        handler_ = std::move(handler);
    }

  private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    std::function<void(const QString&)> handler_;
};

// The single manager, shared by instance() and resetForTesting().
std::unique_ptr<SystemTrayManager>& slot() {
    static std::unique_ptr<SystemTrayManager> manager;
    return manager;
}

}  // namespace

std::unique_ptr<TrayFacility> makeQtTrayFacility() {
    return std::make_unique<QtTrayFacility>();
}

struct SystemTrayManager::Pending {
    QPromise<bool> promise;
    QFuture<bool> future;
};

SystemTrayManager::SystemTrayManager(std::unique_ptr<TrayFacility> facility) : tray_(std::move(facility)) {}

SystemTrayManager& SystemTrayManager::instance() {
    // Created on first use with the Qt facility.
    if (!slot()) slot().reset(new SystemTrayManager(makeQtTrayFacility()));
    return *slot();
}

void SystemTrayManager::resetForTesting(std::unique_ptr<TrayFacility> facility) {
    // The previous manager is deleted along with its facility, so installed state and any pending
    // installation start over.
    slot().reset(new SystemTrayManager(std::move(facility)));
}

// Prefers the .ico beside the executable and falls back to the bundled SVG resource when that file
// is missing.
QString SystemTrayManager::iconPath() {
    const QString installed = Global::executableDirectory() + QStringLiteral("assets/images/app_icon.ico");
    return QFileInfo::exists(installed) ? installed : QStringLiteral(":/images/app_icon.svg");
}

void SystemTrayManager::reportError(const QString& error) {
    TlrLogs::error(QStringLiteral("系统托盘操作失败。"), error);
}

// Spawns the action as a detached task; an exception from it is caught inside the coroutine and
// logged instead of escaping the tray event.
void SystemTrayManager::_runGuarded(std::function<QCoro::Task<>()> action) {
    auto guarded = [](SystemTrayManager* self, std::function<QCoro::Task<>()> a) -> QCoro::Task<> {
        try {
            co_await a();
        } catch (...) {
            self->reportError(describeException(std::current_exception()));
        }
    };
    HiDefend::spawn(guarded(this, std::move(action)));
}

QCoro::Task<bool> SystemTrayManager::initialize() {
    if (installed_) co_return true;
    if (pending_) {
        // Single flight: every caller waits for the one running installation.
        QFuture<bool> running = pending_->future;
        co_return co_await running;
    }
    // The record is shared, so a waiter keeps its future even after pending_ is cleared.
    auto pending = std::make_shared<Pending>();
    pending->future = pending->promise.future();
    pending->promise.start();
    pending_ = pending;
    const bool result = co_await _initialize();
    pending->promise.addResult(result);
    pending->promise.finish();
    // Cleared only if no newer installation took the slot meanwhile; later calls then see
    // installed_ or start afresh.
    if (pending_ == pending) pending_.reset();
    co_return result;
}

// Sets the icon, builds and attaches the menu, then registers the event handler; installed_ is set
// only after every step succeeds.
QCoro::Task<bool> SystemTrayManager::_initialize() {
    std::optional<QString> failure;
    try {
        if (!co_await tray_->setIcon(iconPath(), kToolTip))
            throw TrayFailure(QStringLiteral("托盘图标未能安装。"));
        // Open restores the window as a guarded task, minimise spawns minimizeToTray, and the last
        // item closes the main window.
        QList<TrayMenuEntry> menu = {
            {QStringLiteral("打开"), true, [this] { _runGuarded([this] { return _restoreMainWindow(); }); }},
            TrayMenuEntry::separator(),
            {QStringLiteral("最小化到托盘"), true, [this] { HiDefend::spawn(minimizeToTray()); }},
            TrayMenuEntry::separator(),
            {QStringLiteral("退出"), true, [this] { closeWindow(); }},
        };
        if (!co_await tray_->setContextMenu(menu)) throw TrayFailure(QStringLiteral("托盘菜单未能创建。"));
        co_await tray_->attachMenu();
        // Click and double-click restore the window, right-click pops the menu at the cursor;
        // other event names are ignored.
        tray_->setEventHandler([this](const QString& event) {
            if (event == QLatin1String("click") || event == QLatin1String("double-click")) {
                _runGuarded([this] { return _restoreMainWindow(); });
            } else if (event == QLatin1String("right-click")) {
                _runGuarded([this] { return tray_->popUpContextMenu(); });
            }
        });
        installed_ = true;
        co_return true;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Removes any half-made icon and clears installed_ before logging.
    co_await destroy();
    reportError(*failure);
    co_return false;
}

// Installs if needed and sets the tooltip again to check the icon is still usable; only then is
// the window hidden. If installation or the tooltip fails, the icon is torn down and the window is
// minimised rather than hidden.
QCoro::Task<> SystemTrayManager::minimizeToTray() {
    if (co_await initialize()) {
        std::optional<QString> failure;
        try {
            if (co_await tray_->setToolTip(kToolTip)) {
                hideWindow();
                co_return;
            }
            failure = QStringLiteral("托盘图标当前不可用。");
        } catch (...) {
            failure = describeException(std::current_exception());
        }
        co_await destroy();
        reportError(*failure);
    }
    minimiseWindow();
}

// installed_ is cleared first, so the next initialize reinstalls even if the facility's teardown
// throws; such an exception is logged.
QCoro::Task<> SystemTrayManager::destroy() {
    installed_ = false;
    try {
        co_await tray_->destroy();
    } catch (...) {
        reportError(describeException(std::current_exception()));
    }
}

// Shows the window, restores it if minimised, and brings it to the front.
QCoro::Task<> SystemTrayManager::_restoreMainWindow() {
    if (window_) {
        window_->show();
        if (window_->isMinimized()) window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    co_return;
}

// These window calls do nothing once the window is gone, since window_ is a QPointer.
void SystemTrayManager::hideWindow() {
    if (window_) window_->hide();
}

void SystemTrayManager::minimiseWindow() {
    if (window_) window_->showMinimized();
}

void SystemTrayManager::closeWindow() {
    if (window_) window_->close();
}
