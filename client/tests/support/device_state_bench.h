#pragma once

// What the device state tests share: the service stand-in on loopback with the demo data and a
// signed-in session, the native host stand-in behind the bridge, the device cache in a temporary
// directory, a settings box, and a window whose overlays and toasts are recorded as they appear.

#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/native/channel_endpoint.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_data_notifier.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"
#include "support/test_support.h"

#include "native_host_standin.h"

#include <service_standin.h>

#include <QCoro/QCoroFuture>
#include <QtTest>

#include <memory>

namespace device_state_bench {

inline const QString kDemoMobile = QStringLiteral("13800138000");
inline const QString kDemoPassword = QStringLiteral("Tellura2024");
inline const std::filesystem::path kDemoFixtures(TLR_STANDIN_FIXTURES_DIR "/demo");

// A phone of the demo's zebra standard model, which both renewal catalogues offer; it expires tomorrow.
inline Device zebraPhone(const QString& id) {
    return Device{.id = id,
                  .groupId = QStringLiteral("2001"),
                  .endTime = QDateTime::currentDateTime().addDays(1).toString(Qt::ISODate),
                  .now = QDateTime::currentDateTime().toString(Qt::ISODate),
                  .categoryId = QStringLiteral("1781000000001182")};
}

class Bench : public QObject {
  public:
    Bench() {
        directory = std::make_unique<test_support::ScopedExecutableDirectory>();
        server.state().loadFixtures(kDemoFixtures);
        server.start();
        addresses = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server.baseUrl()));
        settingsBox = PersistentDataBox::open(QStringLiteral("cache"), settingsDir.path());
        Global::Testing::setPersistentDataBox(settingsBox.get());
        Global::Testing::setDeviceId(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        Global::Testing::setChannel(QStringLiteral("pc"));
        Http::_instance().setClientIdentity(Global::clientIdentity());
        tokenSource = Http::_instance().sessionToken().plug([this] { return token.value_or(QString()); });
        timings = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 30, .dialogOpenMs = 0, .fadeMs = 0});
        qApp->installEventFilter(this);
    }
    ~Bench() override {
        qApp->removeEventFilter(this);
        tearDown();
        tokenSource.reset();
        Global::Testing::setPersistentDataBox(nullptr);
    }

    // Fresh demo data, an empty cache, a fresh host and fresh holders, signed in as the demo account.
    void setUp() {
        tearDown();
        server.clearScripts();
        server.state().clear();
        server.state().loadFixtures(kDemoFixtures);
        const BaseResponse answer =
            test_support::runTask(user_module::login({std::nullopt, kDemoMobile, kDemoPassword}));
        QVERIFY(answer.isSuccess());
        token = json_kind::toQString(answer.data->at("token").get<std::string>());
        server.recorder().clear();
        test_support::runTask(DeviceCache::unowned().clearDevicesData());
        host = std::make_unique<NativeHostStandin>(NativeHostStandin::Timings{0, 1, 1000});
        native_endpoints::install(BaiduSdkManager::channelName, host.get());
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        LumoDialog::setHost(window.get());
        container = std::make_unique<StateContainer>();
        Global::Testing::setRef(container.get());
        container->get<GlobalDataNotifier>();
        UserInfoData user;
        user.mobile = kDemoMobile;
        container->get<UserDataNotifier>().login(token, user);
        shown.clear();
        host->clearCalls();
    }

    void tearDown() {
        Global::Testing::setRef(nullptr);
        container.reset();
        LumoDialog::setHost(nullptr);
        window.reset();
        host.reset();
    }

    DeviceDataNotifier& devices() { return container->get<DeviceDataNotifier>(); }
    const DeviceDataState& state() { return devices().state(); }
    // Reloads the phone lists, then forgets what the host and the window saw meanwhile.
    void synchronise() {
        test_support::runTask(devices().syncDevicesData());
        host->clearCalls();
        shown.clear();
    }

    // The host's calls of one command, in order.
    QStringList hostCalls() const {
        QStringList methods;
        for (const auto& call : host->calls()) methods << call.method;
        return methods;
    }
    QList<QStringList> orderedIdsSent() const {
        QList<QStringList> sent;
        for (const auto& call : host->callsOf(QStringLiteral("TLR-Native_SetOrderedDevicesInfo")))
            sent << call.arguments.toMap().value(QStringLiteral("ids")).toStringList();
        return sent;
    }

    // The toasts shown so far, by their texts.
    QStringList toasts() const {
        QStringList out;
        for (const QString& s : shown)
            if (s.startsWith(QStringLiteral("toast "))) out << s.mid(6);
        return out;
    }

    bool loadingShown() const { return !test_support::visible<LumoLoadingWidget>(*window).isEmpty(); }

    // The cached phones of a line in the cache's order.
    QList<Device> cachedOn(SupplierLine line) {
        DeviceListQuery query;
        query.supplierCode = supplierCodeOf(line);
        return test_support::runTask([](QFuture<QList<Device>> f) -> QCoro::Task<QList<Device>> {
            co_return co_await f;
        }(DeviceCache::unowned().getDeviceList(query)));
    }
    std::optional<Device> cached(const QString& id) {
        QSet<QString> ids{id};
        const QList<Device> found =
            test_support::runTask([](QFuture<QList<Device>> f) -> QCoro::Task<QList<Device>> {
                co_return co_await f;
            }(DeviceCache::unowned().getOrderedDevices(ids, {})));
        if (found.isEmpty()) return std::nullopt;
        return found.first();
    }

    // Changes one phone of the service's data.
    template <class Fn>
    void changePhone(const QString& id, Fn&& change) {
        server.state().withArea("devices", [&](Json& phones) {
            for (Json& phone : phones) {
                if (phone.value("id", Json()) == json_kind::toStd(id)) change(phone);
            }
        });
    }

    // The phone becomes one the other demo account owns and lets this one only view.
    void grantForViewing(const QString& id) {
        changePhone(id, [](Json& phone) { phone["userId"] = "10002"; });
        server.state().withArea("grants", [&](Json& grants) {
            if (!grants.is_array()) grants = Json::array();
            grants.push_back(Json{{"authId", "10002"},
                                  {"authedId", "10001"},
                                  {"productId", id.toStdString()},
                                  {"repayTime", nullptr},
                                  {"isAuthorizedOperate", 0}});
        });
    }

    std::unique_ptr<test_support::ScopedExecutableDirectory> directory;
    standin::ServiceStandin server;
    std::unique_ptr<ScopedServiceAddresses> addresses;
    QTemporaryDir settingsDir;
    std::unique_ptr<PersistentDataBox> settingsBox;
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings;
    std::optional<QString> token;
    Registration tokenSource;
    std::unique_ptr<NativeHostStandin> host;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<StateContainer> container;
    // Overlays and toasts as they appear: "loading <text>", "toast <text>", "notice <text>".
    QStringList shown;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* loading = qobject_cast<LumoLoadingWidget*>(watched))
                shown << QStringLiteral("loading ") + loading->text();
            if (auto* toast = qobject_cast<LumoToastWidget*>(watched))
                shown << QStringLiteral("toast ") + toast->text();
            if (auto* notice = qobject_cast<LumoNotifyWidget*>(watched))
                shown << QStringLiteral("notice ") + notice->text();
        }
        return false;
    }
};

// Sees toasts as they appear, for tests that check what had happened by then; installed on the
// application by the test.
class ToastWatcher : public QObject {
  public:
    std::function<void(const QString&)> onToast;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* toast = qobject_cast<LumoToastWidget*>(watched); toast && onToast)
                onToast(toast->text());
        return false;
    }
};

}  // namespace device_state_bench
