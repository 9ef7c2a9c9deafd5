#include "screen/app_root.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/system_tray_manager.h"
#include "commons/widgets/first_frame.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_theme.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_data_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_trade_notifier.h"
#include "provider/global_data_notifier.h"
#include "provider/native_bridge_requests.h"
#include "provider/session_holder.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/account_pages.h"
#include "screen/account/session_notice_dialogs.h"
#include "screen/cloud/cloud_disk_plugs.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/device_screen.h"
#include "screen/exchange_codes/exchange_code_page.h"
#include "screen/home_startup.h"
#include "screen/main_window.h"
#include "screen/payment/payment_screens.h"
#include "screen/purchase/purchase_screen.h"
#include "screen/user/user_pages.h"
#include "screen/user_center/pc_upgrading_dialog.h"
#include "screen/user_center/user_center_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStyle>

#include <functional>

namespace {

std::vector<Registration> alone(Registration handle) {
    std::vector<Registration> handles;
    handles.push_back(std::move(handle));
    return handles;
}

}  // namespace

void AppRoot::setUpApplication() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) lumo_theme::apply(*app);
}

AppRoot::AppRoot() : AppRoot(std::make_unique<AppDatabase>()) {}

AppRoot::AppRoot(std::unique_ptr<AppDatabase> database) : database_(std::move(database)) {
    DeviceCache::handIn(container_, *database_);
    setUpApplication();
    // Reading the settings holder sets Global::ref for code outside the screens.
    container_.get<GlobalDataNotifier>();
    // The native bridge's toasts, overlay and input-method requests go through this client's screens.
    container_.get<NativeBridgeRequests>();
    // The device data takes part in sign-in and sign-out from the start: it synchronises the phones
    // and is cleared with the session.
    container_.get<DeviceDataNotifier>();
    // The shop's sub-page switch is there before any page asks for it.
    container_.get<DevicePurchaseNotifier>();
    // The renewal selection is cleared with the session and filled from the device page's expiring list.
    container_.get<DeviceTradeNotifier>();
    using Installer = std::function<std::vector<Registration>()>;
    auto one = [this](Registration (*install)(StateContainer&)) -> Installer {
        return [this, install] { return alone(install(container_)); };
    };
    auto many = [this](std::vector<Registration> (*install)(StateContainer&)) -> Installer {
        return [this, install] { return install(container_); };
    };
    // Released in reverse. The order matters at the window: the dialogs' plugs go before it, so
    // tearing down its overlays opens nothing new; it goes before the pages' plugs and the start-up
    // check, which its screens may still call while they are torn down.
    const Installer installers[] = {
        [this] {
            startup_ = std::make_unique<HomeStartup>(container_);
            return alone(Registration([this] { startup_.reset(); }));
        },
        one(&device_page::install),
        many(&device_operations::plugDeviceMenus),
        many(&cloud_disk::install),
        one(&user_center_page::install),
        one(&purchase_screen::install),
        one(&exchange_code_screen::install),
        one(&PcUpgradingDialog::plug),
        [this] {
            window_ = std::make_unique<MainWindow>(container_);
            SystemTrayManager::instance().setMainWindow(window_.get());
            LumoDialog::setHost(window_.get());
            return alone(Registration([this] { window_.reset(); }));
        },
        [this] { return alone(container_.get<SessionHolder>().showNotice().plug(&session_notices::show)); },
        one(&account_dialogs::plugLoginDialog),
        many(&account_dialogs::plugAccountPages),
        many(&user_pages::install),
        many(&payment_screens::install),
    };
    for (const Installer& install : installers) areas_.push_back(install());
}

AppRoot::~AppRoot() {
    HiDefend::spawn(SystemTrayManager::instance().destroy());
    SystemTrayManager::instance().setMainWindow(nullptr);
    while (!areas_.empty()) {
        areas_.back().clear();
        areas_.pop_back();
    }
}

void AppRoot::onMainWindowReady() {
    MainWindow& w = *window_;
    w.setWindowTitle(QStringLiteral("Tellura云手机"));
    const QSize size(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        w.setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry()));
    }
    w.setMinimumSize(size);
    w.resize(size);
    w.show();

    auto askScale = [](QPointer<MainWindow> window) -> QCoro::Task<> {
        try {
            auto asking = BaiduSdkManager::initialize().getScreenScale();
            const QVariant answer = co_await std::move(asking);
            const QVariantMap map = answer.toMap();
            if (answer.typeId() != QMetaType::QVariantMap || !map.contains(QStringLiteral("result")) ||
                !map.contains(QStringLiteral("dpi")))
                throw std::runtime_error("unexpected answer");
            if (map.value(QStringLiteral("result")).toBool() && window) window->showMaximized();
            const QVariant dpi = map.value(QStringLiteral("dpi"));
            if (dpi.typeId() != QMetaType::Double && dpi.typeId() != QMetaType::Float)
                throw std::runtime_error("dpi is not a real number");
        } catch (...) {
            TlrLogs::warn(QStringLiteral("读取屏幕缩放失败：") + describeException(std::current_exception()));
        }
    };
    spawn(&w, askScale(&w));
    // Not before the first frame: a failed installation writes the log, which the frame need not wait for.
    afterFirstFrame(&w, [] { HiDefend::spawn(SystemTrayManager::instance().initialize()); });
}

QCoro::Task<std::unique_ptr<AppRoot>> startClient() {
    std::unique_ptr<AppRoot> root;
    try {
        auto initializing = Global::initialize();
        co_await std::move(initializing);
        auto database = std::make_unique<AppDatabase>();
        // The cache is cleared on the database thread while the window is built; whatever the window's
        // holders ask of the cache queues behind the clearing.
        auto clearing = database->clearDevicesData();
        root = std::make_unique<AppRoot>(std::move(database));
        co_await std::move(clearing);
    } catch (...) {
        TlrLogs::error(QStringLiteral("应用初始化失败，主窗口可能无法显示。"),
                       describeException(std::current_exception()));
        co_return std::unique_ptr<AppRoot>();
    }
    root->onMainWindowReady();
    co_return root;
}
