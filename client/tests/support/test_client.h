#pragma once

// The client under test against the service stand-in, in layers: `Service` serves the demo data on
// loopback and points the transport at it; `SignedIn` adds the signed-in account whose token the transport
// sends; `Account` adds a state container and the wire tables of the endpoint tests. The device state
// (test_client_device_state.h) and the account's dialogs and login (test_client_dialogs.h) build on these.

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QFile>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace test_client {

inline const QString kDemoMobile = QStringLiteral("13800138000");
inline const QString kDemoPassword = QStringLiteral("Tellura2024");
inline const QString kDemoEmail = QStringLiteral("demo@tellura.example");
inline const QString kPartnerMobile = QStringLiteral("13900139000");
inline const QString kPartnerPassword = QStringLiteral("Partner2024");
// An account that the service verifies on every new device.
inline const QString kGuardedMobile = QStringLiteral("13500135000");
inline const QString kGuardedPassword = QStringLiteral("Guard2024");
// The one verification code the stand-in accepts.
inline const QString kCode = QStringLiteral("123456");
inline const std::filesystem::path kDemoFixtures = standin::shippedFixtures() / "demo";

// What the client tells the service about itself; empty fields keep what the program has.
struct Identity {
    QString deviceId;
    QString channel = QStringLiteral("pc");
    QString platform;
    QString version;
};

// True while one of the test functions named runs, so that init() can leave the service out of rows that
// only derive menus, labels or tile models.
inline bool currentTestIsOneOf(std::initializer_list<const char*> names) {
    const QByteArrayView current(QTest::currentTestFunction());
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return current == name; });
}

inline const QString kTestDeviceId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

class Service {
  public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    virtual ~Service() = default;

    // Serves the demo data on loopback and points the transport at it, as `identity` says.
    void start(const Identity& identity = {}) {
        server.state().loadFixtures(kDemoFixtures);
        server.start();
        // The earlier scope goes first, so that it cannot put its saved addresses back over these.
        addresses.reset();
        addresses = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server.baseUrl()));
        if (!identity.deviceId.isEmpty()) Global::Testing::setDeviceId(identity.deviceId);
        if (!identity.channel.isEmpty()) Global::Testing::setChannel(identity.channel);
        if (!identity.platform.isEmpty()) Global::Testing::setPlatform(identity.platform);
        if (!identity.version.isEmpty()) Global::Testing::setVersion(identity.version);
        Http::_instance().setClientIdentity(Global::clientIdentity());
    }

    // Fresh demo data, no scripts, nothing recorded.
    void resetService() {
        server.clearScripts();
        server.state().clear();
        server.state().loadFixtures(kDemoFixtures);
        server.recorder().clear();
    }

    // Signs in through the login routine; the session's token, or nothing when the service refused.
    static std::optional<QString> loginToken(const QString& mobile, const QString& password) {
        const BaseResponse answer =
            test_support::runTask(user_module::login({std::nullopt, mobile, password}));
        if (!answer.isSuccess()) return std::nullopt;
        return json_kind::toQString(answer.data->at("token").get<std::string>());
    }

    qsizetype requestsTo(std::string_view path) { return qsizetype(server.recorder().count(path)); }
    std::vector<standin::Request> requests(std::string_view path) { return server.recorder().requests(path); }
    std::size_t requestCount() { return server.recorder().count(); }

    // The log file's text; empty when nothing reached it.
    static QString logText() {
        QFile log(TlrLogs::filePath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll());
    }

    standin::ServiceStandin server;
    std::unique_ptr<ScopedServiceAddresses> addresses;
};

// The transport sends the token the test holds; signIn() gets one from the service.
class SignedIn : public Service {
  public:
    SignedIn() {
        tokenSource = Http::_instance().sessionToken().plug([this] { return token.value_or(QString()); });
    }
    ~SignedIn() override { tokenSource.reset(); }

    // Signs in through the login routine and sends that session's token from then on.
    void signIn(const QString& mobile = kDemoMobile, const QString& password = kDemoPassword) {
        token = loginToken(mobile, password);
        QVERIFY(token);
    }

    std::optional<QString> token;
    Registration tokenSource;
};

// One routine call and the request it must send: method, raw path, raw query ("" for none) and raw body
// ("" for an empty body), compared byte for byte so key order, bare keys and nulls all count.
struct WireCase {
    const char* name;
    std::function<void()> call;
    const char* method;
    const char* path;
    const char* query;
    const char* body;
};

// The endpoint routines' view: the client's identity of a Windows install and one state container.
class Account : public SignedIn {
  public:
    Account() {
        start({.deviceId = kTestDeviceId, .platform = QStringLiteral("windows")});
        Global::Testing::setRef(&container);
    }
    ~Account() override { Global::Testing::setRef(nullptr); }

    // Fresh demo data, no scripts, nothing recorded, signed out.
    void reset() {
        resetService();
        token.reset();
    }

    // Asserts the one request `wire.call` sent.
    void checkWire(const WireCase& wire) {
        server.recorder().clear();
        wire.call();
        const auto requests = server.recorder().requests();
        QCOMPARE(requests.size(), std::size_t(1));
        const auto& request = requests.front();
        QCOMPARE(QString::fromStdString(request.method), QString::fromLatin1(wire.method));
        QCOMPARE(QString::fromStdString(request.path), QString::fromLatin1(wire.path));
        QCOMPARE(QString::fromStdString(request.rawQuery), QString::fromUtf8(wire.query));
        QCOMPARE(request.hasQuery(), wire.query[0] != '\0');
        QCOMPARE(QString::fromStdString(request.body), QString::fromUtf8(wire.body));
    }

    static void addWireRows(const std::vector<WireCase>& table) {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < table.size(); ++i) QTest::newRow(table[i].name) << int(i);
    }

    StateContainer container;
};

template <class T>
T run(QCoro::Task<T> task) {
    return test_support::runTask(std::move(task));
}

// Where reading `answer` fails ("" for the answer itself), or "-" when it reads.
template <class R>
QString readingFailure(const Json& answer) {
    try {
        R::fromJson(answer);
    } catch (const JsonKindError& e) {
        return QString::fromStdString(e.key());
    }
    return QStringLiteral("-");
}

}  // namespace test_client
