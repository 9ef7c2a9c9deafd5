/*
 * Runs the login dialog against a loopback service with real settings in a temporary box file, for
 * a test program of many tests. `startOnce` sets up what lasts the whole program: key directory,
 * server, service addresses, client identity and the native endpoint. `begin` and `end` bracket
 * each test. `begin` reloads service data and builds fresh settings, a shown host window, a state
 * container and plugs that record events. `end` tears them down in the reverse order. Between them
 * a test opens the login, types, presses login, then reads `events`, `secondVerify`, `messages()`
 * and request counts.
 */
#pragma once

#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/native/channel_endpoint.h"
#include "commons/network/request/http.h"
#include "commons/network/service_addresses.h"
#include "commons/secret/protected_value.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/session_holder.h"
#include "provider/user_data_notifier.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/account_login.h"
#include "support/kit_events.h"
#include "support/test_support.h"

#include "native_host_standin.h"

#include <service_standin.h>

#include <QSignalSpy>
#include <QTest>

// The login dialog against the service stand-in over loopback, with real settings in a box file and
// the dialogs shown over a real window. The device synchronisation and the expiry reminder are
// recorded in `events`.
class LoginHarness {
  public:
    static inline const QString demoMobile = QStringLiteral("13800138000");
    static inline const QString demoPassword = QStringLiteral("Tellura2024");
    static inline const QString partnerMobile = QStringLiteral("13900139000");
    static inline const QString partnerPassword = QStringLiteral("Partner2024");
    // An account that the service verifies on every new device.
    static inline const QString guardedMobile = QStringLiteral("13500135000");
    static inline const QString guardedPassword = QStringLiteral("Guard2024");
    static inline const QString verificationCode = QStringLiteral("123456");

    // Started once in `startOnce`; `begin` resets its scripts, state and recorder, so each test
    // sees only its own requests.
    standin::ServiceStandin server;
    QStringList events;
    // Filled by the second-verify page plug with the order the login flow asked for, and reset in
    // `begin`, so it stays empty unless this test reached that page.
    std::optional<SecondVerifyOrder> secondVerify;

    // Once per test program.
    void startOnce(QObject* owner) {
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        // The keys go into a directory that lives as long as the harness; `stopOnce` points the
        // key lookup away from it again.
        protected_value::setKeyDirectoryForTesting(keyDir_.path());
        server.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server.baseUrl()));
        Global::Testing::setChannel(QStringLiteral("pc"));
        Global::Testing::setVersion(QStringLiteral("1.2.3"));
        Global::Testing::setDeviceId(QStringLiteral("pc-device-1"));
        // Comes after the channel, version and device id are set, so the transport takes the
        // values just given.
        Http::_instance().setClientIdentity(Global::clientIdentity());
        // `owner` becomes the host's parent and so decides how long it lives.
        native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"),
                                  new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, owner));
    }
    void stopOnce() {
        Global::Testing::setPersistentDataBox(nullptr);
        protected_value::setKeyDirectoryForTesting({});
    }

    // Before each test: fresh service data, settings, window and holders.
    void begin() {
        server.clearScripts();
        server.state().clear();
        // Fixtures are loaded only after the state is cleared, so no data from an earlier test
        // survives.
        server.state().loadFixtures(std::string(TLR_STANDIN_FIXTURES_DIR) + "/demo");
        server.recorder().clear();
        settingsDir_ = std::make_unique<QTemporaryDir>();
        // A new temporary directory per test keeps remembered passwords and settings from carrying
        // over.
        settings_ = PersistentDataBox::open(QStringLiteral("cache"), settingsDir_->path());
        Global::Testing::setPersistentDataBox(settings_.get());
        host_ = std::make_unique<QWidget>();
        host_->resize(1600, 900);
        host_->show();
        LumoDialog::setHost(host_.get());
        container_ = std::make_unique<StateContainer>();
        // The container becomes the global reference before any holder is created, so holders
        // built from here on find it.
        Global::Testing::setRef(container_.get());
        container_->get<SessionHolder>();
        events.clear();
        secondVerify.reset();
        FramePlugs& frame = container_->get<FramePlugs>();
        // Every registration is kept in `plugs_`; clearing it in `end` removes the handlers before
        // the container they capture goes away.
        plugs_.push_back(account_dialogs::plugLoginDialog(*container_));
        plugs_.push_back(frame.syncDevicesData.plug([this]() -> QCoro::Task<> {
            // With no mobile in the session data this records just "sync as ".
            events << QStringLiteral("sync as ") + session().state().data->mobile.value_or(QString());
            co_return;
        }));
        plugs_.push_back(frame.dealDeviceExpireConfirmation.plug([this]() -> QCoro::Task<> {
            events << QStringLiteral("expiry reminder");
            co_return;
        }));
        plugs_.push_back(container_->get<AccountPages>().secondVerifyPage.plug(
            [this](SecondVerifyOrder order) -> QWidget* {
                secondVerify = order;
                auto* page = new QWidget;
                // Tests find the page by this object name.
                page->setObjectName(QStringLiteral("secondVerifyPage"));
                return page;
            }));
    }
    void end() {
        // Each global pointer is cleared before the object it points at is destroyed, and the box
        // goes before the directory it lives in.
        plugs_.clear();
        Global::Testing::setRef(nullptr);
        container_.reset();
        LumoDialog::setHost(nullptr);
        host_.reset();
        Global::Testing::setPersistentDataBox(nullptr);
        settings_.reset();
        settingsDir_.reset();
    }

    StateContainer& container() { return *container_; }
    UserDataNotifier& session() { return container_->get<UserDataNotifier>(); }
    QWidget& host() { return *host_; }
    PersistentDataBox& box() { return *settings_; }

    void setting(settings::Field<bool> field, bool value) {
        container_->get<GlobalDataNotifier>().set(field, value);
    }
    // Remembers passwords in this order (the last one the newest).
    void rememberPasswords(const QList<QPair<QString, QString>>& accounts) {
        // Each pair is stored by its own update in list order, so the last pair is stored last.
        for (const auto& [account, password] : accounts) {
            container_->get<GlobalDataNotifier>().update(
                [&] { return settings::storeUserPassword(account, password); });
        }
    }

    // Opens the login dialog as every opener does and waits for its fields to take their first texts.
    AccountLogin* openLogin() {
        container_->get<FramePlugs>().openLoginDialog();
        // Gives up after `QTest::qWaitFor`'s default timeout and returns null.
        if (!QTest::qWaitFor([this] { return shown<AccountLogin>() != nullptr; })) return nullptr;
        // The fields put their first texts in on the next turn of the event loop.
        QCoreApplication::processEvents();
        return shown<AccountLogin>();
    }

    template <class W>
    W* shown() {
        const QList<W*> all = test_support::visible<W>(*host_);
        // Null when no widget of that type is visible in the host window.
        return all.isEmpty() ? nullptr : all.last();
    }
    template <class W>
    QStringList shownTexts() {
        QStringList texts;
        for (W* w : test_support::visible<W>(*host_)) texts << w->text();
        return texts;
    }
    // Toast texts come first, then notification texts.
    QStringList messages() { return shownTexts<LumoToastWidget>() + shownTexts<LumoNotifyWidget>(); }

    // Counts only since `begin` cleared the recorder.
    qsizetype requestsTo(const std::string& path) { return qsizetype(server.recorder().count(path)); }

    static void type(LumoTextField* field, const QString& text) {
        kit_events::userEdit(field->editor(), text);
    }
    // Clicks 4 pixels in from the widget's top-left corner.
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4)); }
    static void agree(AccountLogin* page) { click(page->agreementBox()); }

    // Presses "登录" and waits until the sign-in has ended.
    void pressLogin(AccountLogin* page) { test_support::runTask(page->login()); }

  private:
    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    QTemporaryDir keyDir_;
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::unique_ptr<PersistentDataBox> settings_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<StateContainer> container_;
    std::vector<Registration> plugs_;
};
