#pragma once

// What the endpoint tests share: the service stand-in on loopback with the demo data, the client pointed at
// it, the session token the transport sends, and a table format for "this call puts these bytes on the wire".

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace endpoints_harness {

inline const QString kDemoMobile = QStringLiteral("13800138000");
inline const QString kDemoPassword = QStringLiteral("Tellura2024");
inline const QString kPartnerMobile = QStringLiteral("13900139000");
inline const QString kPartnerPassword = QStringLiteral("Partner2024");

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

class Harness {
  public:
    Harness() {
        server.state().loadFixtures(std::string(TLR_STANDIN_FIXTURES_DIR) + "/demo");
        server.start();
        addresses = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server.baseUrl()));
        Global::Testing::setDeviceId(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        Global::Testing::setChannel(QStringLiteral("pc"));
        Global::Testing::setPlatform(QStringLiteral("windows"));
        Global::Testing::setRef(&container);
        Http::_instance().setClientIdentity(Global::clientIdentity());
        tokenSource = Http::_instance().sessionToken().plug([this] { return token.value_or(QString()); });
    }
    ~Harness() {
        tokenSource.reset();
        Global::Testing::setRef(nullptr);
    }

    // Fresh demo data, no scripts, nothing recorded, signed out.
    void reset() {
        server.clearScripts();
        server.state().clear();
        server.state().loadFixtures(std::string(TLR_STANDIN_FIXTURES_DIR) + "/demo");
        server.recorder().clear();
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

    // Signs in through the login routine and sends that session's token from then on.
    void signIn(const QString& mobile = kDemoMobile, const QString& password = kDemoPassword) {
        const BaseResponse answer =
            test_support::runTask(user_module::login({std::nullopt, mobile, password}));
        QVERIFY(answer.isSuccess());
        token = json_kind::toQString(answer.data->at("token").get<std::string>());
    }

    // The log file's text; empty when nothing reached it.
    static QString logText() {
        QFile log(TlrLogs::filePath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll());
    }

    standin::ServiceStandin server;
    std::unique_ptr<ScopedServiceAddresses> addresses;
    StateContainer container;
    std::optional<QString> token;
    Registration tokenSource;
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

}  // namespace endpoints_harness
