#pragma once

// What the tests of the account's code dialogs share: the service stand-in on loopback with the demo data,
// a window for the overlays, a state container whose session sends its token, the demo account signed in,
// and the login dialog's entry recorded.

#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_code_text_field.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/frame_plugs.h"
#include "provider/session_holder.h"
#include "provider/user_data_notifier.h"
#include "support/kit_events.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QtTest>

#include <memory>

namespace account_dialogs {

inline const QString kDemoMobile = QStringLiteral("13800138000");
inline const QString kDemoPassword = QStringLiteral("Tellura2024");
inline const QString kDemoEmail = QStringLiteral("demo@tellura.example");
// The one code the stand-in accepts.
inline const QString kCode = QStringLiteral("123456");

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

class Harness {
  public:
    standin::ServiceStandin server;
    std::unique_ptr<ScopedServiceAddresses> addresses;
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
        server.start();
        addresses = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server.baseUrl()));
        Global::Testing::setChannel(QStringLiteral("pc"));
        Http::_instance().setClientIdentity(Global::clientIdentity());
    }

    // Fresh demo data, a fresh window and container, signed out.
    void reset() {
        server.clearScripts();
        server.state().clear();
        server.state().loadFixtures(std::string(TLR_STANDIN_FIXTURES_DIR) + "/demo");
        server.recorder().clear();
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

    std::vector<standin::Request> requests(const char* path) { return server.recorder().requests(path); }
    std::size_t requestCount() { return server.recorder().count(); }
};

inline void type(LumoTextField* field, const QString& text) {
    kit_events::userEdit(field->editor(), text);
}

}  // namespace account_dialogs
