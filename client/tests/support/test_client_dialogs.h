#pragma once

// The account's layers of the test client: the code dialogs (`Dialogs`) and the login dialog (`Login`),
// each with real settings in a box file and the dialogs shown over a real window.

#include "commons/box/persistent_data_box.h"
#include "commons/native/channel_endpoint.h"
#include "commons/secret/protected_value.h"
#include "commons/settings.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_code_text_field.h"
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
#include "support/test_client.h"

#include "native_host_standin.h"

#include <QSignalSpy>

namespace test_client {

inline void type(LumoTextField* field, const QString& text) {
    kit_events::userEdit(field->editor(), text);
}

// What a request put on the wire, for table comparisons.
struct Sent {
    QString method;
    QString path;
    QString query;  // raw
    QString body;   // raw
    bool operator==(const Sent&) const = default;
};

inline Sent sentOf(const standin::Request& request) {
    return {QString::fromStdString(request.method), QString::fromStdString(request.path),
            QString::fromStdString(request.rawQuery), QString::fromStdString(request.body)};
}

// The account's code dialogs: a window for the overlays, a state container whose session sends its token,
// the demo account signed in when asked, and the login dialog's openings counted.
class Dialogs : public Service {
  public:
    std::unique_ptr<test_support::ScopedExecutableDirectory> directory;
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> dialogTimings;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<StateContainer> container;
    Registration loginDialog;
    int loginDialogsOpened = 0;
    std::unique_ptr<QTemporaryDir> settingsDir;
    std::unique_ptr<PersistentDataBox> settingsBox;

    void startOnce() {
        directory = std::make_unique<test_support::ScopedExecutableDirectory>();
        start();
    }

    // Fresh demo data, a fresh window and container, signed out.
    void reset() {
        resetService();
        // Toasts and notices stay up for the whole test, so that it can read them.
        dialogTimings = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0});
        host = std::make_unique<QWidget>();
        host->resize(1200, 800);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        LumoDialog::setHost(host.get());
        container = std::make_unique<StateContainer>();
        Global::Testing::setRef(container.get());
        container->get<SessionHolder>();  // hands the session's token to the transport
        loginDialogsOpened = 0;
        loginDialog = container->get<FramePlugs>().openLoginDialog.plug([this] { ++loginDialogsOpened; });
    }

    // A fresh, empty settings record for the screens that read it; closed in tearDown.
    void openSettings() {
        settingsDir = std::make_unique<QTemporaryDir>();
        settingsBox = PersistentDataBox::open(QStringLiteral("cache"), settingsDir->path());
        Global::Testing::setPersistentDataBox(settingsBox.get());
    }

    void tearDown() {
        loginDialog = {};
        LumoDialog::setHost(nullptr);
        host.reset();
        Global::Testing::setRef(nullptr);
        container.reset();
        dialogTimings.reset();
        if (settingsBox) {
            Global::Testing::setPersistentDataBox(nullptr);
            settingsBox.reset();
            settingsDir.reset();
        }
    }

    UserDataNotifier& session() { return container->get<UserDataNotifier>(); }

    // Signs the demo account in with its password, as the login dialog would.
    void signIn(const QString& password = kDemoPassword) {
        RequestLogin request;
        request.mobile = kDemoMobile;
        request.password = password;
        const BaseResponse answer = test_support::runTask(user_module::login(request));
        QVERIFY2(answer.isSuccess(), qPrintable(answer.msg.value_or(QString())));
        session().login(QString::fromStdString(answer.data->at("token").get<std::string>()));
        const UserInfoResponse user = test_support::runTask(user_module::userInfo());
        QVERIFY(user.data);
        session().login(std::nullopt, *user.data);
        QVERIFY(session().state().isLoggedIn());
        server.recorder().clear();
    }

    // Whether the service takes this password for the demo account now.
    bool passwordWorks(const QString& password) {
        RequestLogin request;
        request.mobile = kDemoMobile;
        request.password = password;
        return test_support::runTask(user_module::login(request)).isSuccess();
    }

    standin::Json account() {
        for (const auto& a : server.state().area("accounts"))
            if (a.value("mobile", standin::Json()) == kDemoMobile.toStdString()) return a;
        return {};
    }

    template <class W>
    W* shown() {
        const auto list = test_support::visible<W>(*host);
        return list.isEmpty() ? nullptr : list.first();
    }

    // The open dialog of that kind once its fields have taken their first text (after one turn of the
    // event loop), so that what a test types stays.
    template <class W>
    W* settled() {
        QCoreApplication::processEvents();
        return shown<W>();
    }

    QStringList toasts() {
        QStringList texts;
        for (auto* toast : test_support::visible<LumoToastWidget>(*host)) texts << toast->text();
        return texts;
    }
    // The icon of the newest toast: "" for none.
    QString toastIcon() {
        const auto list = test_support::visible<LumoToastWidget>(*host);
        return list.isEmpty() ? QString() : list.last()->iconResource();
    }
    QString notice() {
        auto* notify = shown<LumoNotifyWidget>();
        return notify ? notify->text() : QString();
    }
    std::optional<NoticeType> noticeType() {
        auto* notify = shown<LumoNotifyWidget>();
        return notify ? std::optional(notify->type()) : std::nullopt;
    }
};

// The login dialog against the service stand-in over loopback, with real settings in a box file and
// the dialogs shown over a real window. The device synchronisation and the expiry reminder are
// recorded in `events`.
class Login : public Service {
  public:
    QStringList events;
    std::optional<SecondVerifyOrder> secondVerify;

    // Once per test program.
    void startOnce(QObject* owner) {
        directory_ = std::make_unique<test_support::ScopedExecutableDirectory>();
        protected_value::setKeyDirectoryForTesting(keyDir_.path());
        start({.deviceId = QStringLiteral("pc-device-1"), .version = QStringLiteral("1.2.3")});
        native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"),
                                  new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, owner));
    }
    void stopOnce() {
        Global::Testing::setPersistentDataBox(nullptr);
        protected_value::setKeyDirectoryForTesting({});
    }

    // Before each test: fresh service data, settings, window and holders.
    void begin() {
        resetService();
        settingsDir_ = std::make_unique<QTemporaryDir>();
        settings_ = PersistentDataBox::open(QStringLiteral("cache"), settingsDir_->path());
        Global::Testing::setPersistentDataBox(settings_.get());
        host_ = std::make_unique<QWidget>();
        host_->resize(1600, 900);
        host_->show();
        LumoDialog::setHost(host_.get());
        container_ = std::make_unique<StateContainer>();
        Global::Testing::setRef(container_.get());
        container_->get<SessionHolder>();
        events.clear();
        secondVerify.reset();
        FramePlugs& frame = container_->get<FramePlugs>();
        plugs_.push_back(account_dialogs::plugLoginDialog(*container_));
        plugs_.push_back(frame.syncDevicesData.plug([this]() -> QCoro::Task<> {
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
                page->setObjectName(QStringLiteral("secondVerifyPage"));
                return page;
            }));
    }
    void end() {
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
        for (const auto& [account, password] : accounts) {
            container_->get<GlobalDataNotifier>().update(
                [&] { return settings::storeUserPassword(account, password); });
        }
    }

    // Opens the login dialog as every opener does and waits for its fields to take their first texts.
    AccountLogin* openLogin() {
        container_->get<FramePlugs>().openLoginDialog();
        if (!QTest::qWaitFor([this] { return shown<AccountLogin>() != nullptr; })) return nullptr;
        // The fields put their first texts in on the next turn of the event loop.
        QCoreApplication::processEvents();
        return shown<AccountLogin>();
    }

    template <class W>
    W* shown() {
        const QList<W*> all = test_support::visible<W>(*host_);
        return all.isEmpty() ? nullptr : all.last();
    }
    template <class W>
    QStringList shownTexts() {
        QStringList texts;
        for (W* w : test_support::visible<W>(*host_)) texts << w->text();
        return texts;
    }
    QStringList messages() { return shownTexts<LumoToastWidget>() + shownTexts<LumoNotifyWidget>(); }

    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4)); }
    static void agree(AccountLogin* page) {
        click(test_support::child<LumoCheckbox>(page, QStringLiteral("agreementBox")));
    }

    // Presses "登录" and waits until the sign-in has ended.
    void pressLogin(AccountLogin* page) { test_support::runTask(page->login()); }

  private:
    std::unique_ptr<test_support::ScopedExecutableDirectory> directory_;
    QTemporaryDir keyDir_;
    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::unique_ptr<PersistentDataBox> settings_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<StateContainer> container_;
    std::vector<Registration> plugs_;
};

}  // namespace test_client
