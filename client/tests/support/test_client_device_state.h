#pragma once

// The device state's layer of the test client: the demo account signed in, the native host stand-in
// behind the bridge, the device cache in a temporary directory, a settings box, and a window whose
// overlays and toasts are recorded as they appear.

#include "commons/box/persistent_data_box.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/native/channel_endpoint.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_data_notifier.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"
#include "support/test_client.h"

#include "native_host_standin.h"

#include <QCoro/QCoroFuture>

namespace test_client {

// A phone of the demo's zebra standard model, which both renewal catalogues offer; it expires tomorrow.
inline Device zebraPhone(const QString& id) {
    return Device{.id = id,
                  .groupId = QStringLiteral("2001"),
                  .endTime = QDateTime::currentDateTime().addDays(1).toString(Qt::ISODate),
                  .now = QDateTime::currentDateTime().toString(Qt::ISODate),
                  .categoryId = QStringLiteral("1781000000001182")};
}

inline const QString kNowhere = QStringLiteral("http://127.0.0.1:1");

class DeviceState : public QObject, public SignedIn {
  public:
    DeviceState() {
        directory = std::make_unique<test_support::ScopedExecutableDirectory>();
        // The stand-in starts with the first test that talks to it; until then calls go nowhere.
        addresses = std::make_unique<ScopedServiceAddresses>(kNowhere);
        Global::Testing::setDeviceId(kTestDeviceId);
        settingsBox = PersistentDataBox::open(QStringLiteral("cache"), settingsDir.path());
        Global::Testing::setPersistentDataBox(settingsBox.get());
        timings = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 30, .dialogOpenMs = 0, .fadeMs = 0});
        qApp->installEventFilter(this);
    }
    ~DeviceState() override {
        qApp->removeEventFilter(this);
        tearDown();
        Global::Testing::setPersistentDataBox(nullptr);
    }

    // Fresh demo data, an empty cache, a fresh host and fresh holders, signed in as the demo account.
    void setUp() {
        tearDown();
        startService();
        resetService();
        signIn();
        server.recorder().clear();
        freshClient();
    }

    // Starts the stand-in now, for what needs its address before the first test.
    void startService() {
        if (!server.isRunning()) start({.deviceId = kTestDeviceId});
    }

    // The same without a word to the service, for rows that only derive menus, labels or tile models.
    void setUpWithoutService() {
        tearDown();
        token = QStringLiteral("token-of-no-service");
        freshClient();
    }

    void freshClient() {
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
    QTemporaryDir settingsDir;
    std::unique_ptr<PersistentDataBox> settingsBox;
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings;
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

}  // namespace test_client
