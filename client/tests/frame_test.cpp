/*
 * Exercises the client frame: exception logging from slots, localisation tables, routes, page
 * switching, the session state, the left bar, the title bar and its line selector, the main
 * window's first page, minimising to the tray and the close dialog. initTestCase installs one
 * NativeHostStandin on the native method channel and keeps a device cache directory for the whole
 * run. init resets the counters loginOpened_ and purchasePages_, which plugFrame feeds. Many tests
 * build their own StateContainer, so its notifiers start empty. Tray tests replace the system tray
 * through resetForTesting with a FakeTray that writes what it was asked into a TrayCalls record.
 */
#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/l10n/app_localizations.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/method_channel.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/system_tray_manager.h"
#include "commons/tlr_application.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_data_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"
#include "routes/route_manager.h"
#include "screen/app_title_bar.h"
#include "screen/close_window_button.h"
#include "screen/close_window_dialog.h"
#include "screen/home_screen.h"
#include "screen/left_bar.h"
#include "screen/main_window.h"
#include "support/test_support.h"

#include "native_host_standin.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using test_support::ScopedExecutableDirectory;

namespace {

// Reads the whole log file and counts every occurrence of the needle. The result is 0 when the
// file cannot be opened, so a comparison with 1 shows the message was logged exactly once.
int countInLog(const QString& needle) {
    QFile file(TlrLogs::filePath());
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return QString::fromUtf8(file.readAll()).count(needle);
}

// What a FakeTray was asked. installs counts setIcon calls and destroys counts destroy calls. menu
// holds the labels of the latest context menu. handler is the event handler the tray manager
// registered, which a test calls to simulate a tray event.
struct TrayCalls {
    int installs = 0;
    int destroys = 0;
    QStringList menu;
    std::function<void(const QString&)> handler;
};

// A tray whose availability is fixed at construction. setIcon and setToolTip report it as their
// result, and an optional delay in setIcon keeps an install in progress for a while.
class FakeTray : public TrayFacility {
  public:
    FakeTray(TrayCalls& calls, bool available, int installDelayMs = 0)
        : calls_(calls), available_(available), delayMs_(installDelayMs) {}
    QCoro::Task<bool> setIcon(QString, QString) override {
        ++calls_.installs;
        // The delay suspends the install, so a second minimise request can arrive while the first
        // install is still running, as twoQuickMinimiseRequestsInstallOnce needs.
        if (delayMs_ > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs_));
        co_return available_;
    }
    QCoro::Task<bool> setToolTip(QString) override { co_return available_; }
    QCoro::Task<bool> setContextMenu(QList<TrayMenuEntry> entries) override {
        // The menu record is replaced, not appended to, so it always shows the latest menu only.
        calls_.menu.clear();
        for (const auto& e : entries) calls_.menu << e.label;
        entries_ = entries;
        co_return true;
    }
    QCoro::Task<> attachMenu() override { co_return; }
    QCoro::Task<> popUpContextMenu() override { co_return; }
    QCoro::Task<> destroy() override {
        ++calls_.destroys;
        co_return;
    }
    void setEventHandler(std::function<void(const QString&)> handler) override {
        calls_.handler = std::move(handler);
    }

  private:
    TrayCalls& calls_;
    bool available_;
    int delayMs_;
    QList<TrayMenuEntry> entries_;
};

// A user record with a fixed mobile. A nullopt nick makes the title bar show "请设置用户名".
UserInfoData userWith(std::optional<QString> nick) {
    UserInfoData d;
    d.mobile = QStringLiteral("13800000000");
    d.userNick = std::move(nick);
    return d;
}

// A main window with the close button, the settings box, a tray that works and a record of what the
// decision did: "close" for every close request (swallowed, so the test keeps its window), "sync off"
// when synchronous operation was switched off.
struct CloseBench : QObject {
    ScopedExecutableDirectory exeDir;
    std::unique_ptr<PersistentDataBox> box;
    TrayCalls calls;
    StateContainer container;
    QWidget window;
    MyCloseWindowsButton* button = nullptr;
    QStringList events;
    // Records "sync on" or "sync off" from the setSyncOperation plug. The member is initialised
    // from container, so it must stay declared after container.
    Registration sync = container.get<FramePlugs>().setSyncOperation.plug(
        [this](bool on) { events << (on ? "sync on" : "sync off"); });

    CloseBench() {
        // Opens the persistent data box in the bench's own executable directory and installs it
        // and the container as globals. The destructor removes them in reverse order.
        box = test_support::runTask(PersistentDataBox::openForStartup(exeDir.path()));
        Global::Testing::setPersistentDataBox(box.get());
        Global::Testing::setRef(&container);
        // Every bench starts with a fresh tray that works.
        SystemTrayManager::resetForTesting(std::make_unique<FakeTray>(calls, true));
        window.resize(900, 600);
        button = new MyCloseWindowsButton(container, &window);
        // The filter sees the window's Close events, as eventFilter below records.
        window.installEventFilter(this);
        window.show();
        // Dialogs are hosted in this window, which is why dialog() can find the CloseWindowDialog
        // among its children.
        LumoDialog::setHost(&window);
        SystemTrayManager::instance().setMainWindow(&window);
    }
    ~CloseBench() override {
        SystemTrayManager::instance().setMainWindow(nullptr);
        LumoDialog::setHost(nullptr);
        Global::Testing::setRef(nullptr);
        Global::Testing::setPersistentDataBox(nullptr);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Only Close events are caught. Each one is recorded and ignored, and returning true keeps
        // the window open for the later checks.
        if (event->type() != QEvent::Close) return false;
        events << QStringLiteral("close");
        event->ignore();
        return true;
    }
    CloseWindowDialog* dialog() const { return window.findChild<CloseWindowDialog*>(); }
    static bool setting(settings::Field<bool> field) { return settings::get(field); }
    static void press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void pressConfirm() const {
        // Presses every LumoTextButton in the dialog whose text is "确定".
        for (auto* b : dialog()->findChildren<LumoTextButton*>()) {
            if (b->text() == QStringLiteral("确定")) press(b);
        }
    }
};

// Phones on the given lines in the device cache (nothing else), and the device state's lines recounted.
void cacheLines(StateContainer& container, const QList<std::pair<SupplierLine, int>>& lines) {
    SqlBatch batch;
    // The devices table is emptied first, so the cache holds only the phones listed here.
    batch.execute(QStringLiteral("DELETE FROM devices"), {}, Devices::tableName);
    int id = 0;
    for (const auto& [line, count] : lines) {
        // Ids run on across lines: {{A, 3}, {B, 2}} gives A the ids 1 to 3 and B the ids 4 and 5,
        // named "云机-1" to "云机-5".
        for (int i = 0; i < count; ++i) {
            const Device phone{.id = QString::number(++id),
                               .name = QStringLiteral("云机-%1").arg(id),
                               .supplierCode = supplierCodeOf(line)};
            batch.insert(Devices::tableName, Devices::columnNames(), phone.toColumns());
        }
    }
    // The batch goes through the unowned device cache and is awaited to its end. Only then are the
    // lines recounted, so the recount sees the new rows.
    test_support::runTask([](SqlBatch b) -> QCoro::Task<> {
        co_await DeviceCache::unowned().batch(std::move(b));
    }(std::move(batch)));
    test_support::runTask(container.get<DeviceDataNotifier>().getSupplierCodes());
}

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        host_ = new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, this);
        native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"), host_);
        // The device cache stays in this directory for the whole run.
        cacheDirectory_ = std::make_unique<ScopedExecutableDirectory>();
        DeviceCache::unowned();
    }

    void init() {
        // Counters fed by plugFrame's plugs, reset so each test counts from zero.
        loginOpened_ = 0;
        purchasePages_.clear();
    }

    void exceptionFromAButtonHandlerIsLoggedOnce() {
        ScopedExecutableDirectory exeDir;
        QPushButton button(QStringLiteral("boom"));
        button.resize(80, 30);
        button.show();
        int presses = 0;
        // The slot throws on every press. The test expects the exception to be logged once with
        // its message and the button to keep taking clicks, which the second press shows.
        connect(&button, &QPushButton::clicked, &button, [&] {
            ++presses;
            throw std::runtime_error("handler failed");
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 1);
        QCOMPARE(countInLog(QStringLiteral("HiDefend report error.")), 1);
        QCOMPARE(countInLog(QStringLiteral("handler failed")), 1);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 2);  // still running and handling input
    }

    void localisationResolvesToTheSameLabels_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("table");
        // Region variants resolve to their language's table, an unsupported language falls back to
        // "en", and in a list of several the first supported one wins.
        QTest::newRow("chinese") << QStringList{"zh-TW"} << "zh";
        QTest::newRow("english") << QStringList{"en-GB"} << "en";
        QTest::newRow("spanish") << QStringList{"es-MX"} << "es";
        QTest::newRow("french falls back") << QStringList{"fr-FR"} << "en";
        QTest::newRow("first supported wins") << QStringList{"fr", "es", "zh"} << "es";
    }
    void localisationResolvesToTheSameLabels() {
        QFETCH(QStringList, preferred);
        QFETCH(QString, table);
        const AppLocalizations& t = AppLocalizations::resolve(preferred);
        QCOMPARE(t.localeName(), table);
        // Whatever table is resolved, these five labels must come out as the same Chinese texts.
        QCOMPARE(
            QStringList({t.devices(), t.cloudDisk(), t.purchase(), t.exchangeCode(), t.customerService()}),
            QStringList({"设备", "云盘", "购买", "兑换码", "客服"}));
    }
    void deprecatedLanguageCodes() {
        // "iw" is not supported while "zh_CN" is. Looking up an unsupported code such as "fr"
        // throws std::invalid_argument.
        QVERIFY(!AppLocalizations::isSupported(QStringLiteral("iw")));
        QVERIFY(AppLocalizations::isSupported(QStringLiteral("zh_CN")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppLocalizations::lookupAppLocalizations("fr"));
    }

    void everyRouteLeadsHome() {
        int built = 0;
        // The builder only counts and returns nullptr. The two named routes and the unknown route
        // each build once, and only LoginScreen is in the app's route map.
        RouteManager router([&](QWidget*) {
            ++built;
            return static_cast<QWidget*>(nullptr);
        });
        router.routeWithSetting(QStringLiteral("LoginScreen"), nullptr);
        router.routeWithSetting(QStringLiteral("/"), nullptr);
        router.unknowRouteWithSetting(nullptr);
        QCOMPARE(built, 3);
        QCOMPARE(RouteManager::mapForApp({}).keys(), QStringList{QStringLiteral("LoginScreen")});
    }

    void switchingPagesClearsTheCloudSelectionAndRepublishes() {
        StateContainer container;
        int cleared = 0;
        auto& pages = container.get<HomePageNotifier>();
        const Registration clear = pages.clearCloudSelection().plug([&] { ++cleared; });
        QSignalSpy spy(&pages, &NotifierBase::changed);
        // Each switch to the cloud disk clears its selection and publishes a change, even when the
        // page is already active. Switching to another page clears nothing.
        pages.switchActivePage(HomePage::cloudDisk);
        pages.switchActivePage(HomePage::cloudDisk);
        QCOMPARE(cleared, 2);
        QCOMPARE(spy.count(), 2);
        pages.switchActivePage(HomePage::customerService);
        QCOMPARE(cleared, 2);
        QCOMPARE(pages.state().activePage, HomePage::customerService);
    }

    void sessionStateRules() {
        StateContainer container;
        auto& user = container.get<UserDataNotifier>();
        QVERIFY(!user.state().isLoggedIn());
        // A token alone is not a login; a user record without a token is.
        user.login(QStringLiteral("tok"));
        QVERIFY(!user.state().isLoggedIn());  // a token without a record
        user.login(std::nullopt, userWith(std::nullopt));
        QVERIFY(user.state().isLoggedIn());
        // The user's mobile reaches the host asynchronously, hence QTRY.
        QTRY_COMPARE(host_->settings().user, QStringLiteral("13800000000"));
        test_support::runTask(user.switchUser());
        // switchUser leaves an empty token, not a missing one, and the user is no longer logged
        // in.
        QCOMPARE(user.state().token, std::optional<QString>(QString()));
        QVERIFY(!user.state().isLoggedIn());
        QSignalSpy spy(&user, &NotifierBase::changed);
        // Expanding twice publishes only one change, and the expanded list is 520 wide.
        user.expandDeviceList(true);
        user.expandDeviceList(true);
        QCOMPARE(user.state().deviceListWidth(), 520.0);
        QCOMPARE(spy.count(), 1);
    }

    void leftBarSignedOut() {
        StateContainer container;
        // The returned registrations must be kept alive for the plugs to answer, so they are held
        // until the test returns.
        const auto plugged = plugFrame(container);
        HomeLeftBar bar(container, tabs());
        // While signed out, the purchase tab opens the login dialog and the page stays on devices.
        bar.pressTab(2);
        QCOMPARE(loginOpened_, 1);
        QCOMPARE(container.get<HomePageNotifier>().state().activePage, HomePage::devices);
        bar.pressTab(0);  // the active tab: nothing, not even the login dialog
        QCOMPARE(loginOpened_, 1);
    }

    void leftBarSignedIn_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<HomePage>("page");
        // Tab index and the page it must open. Only the purchase tab also asks the shop for its
        // "purchase" sub-page.
        QTest::newRow("购买") << 2 << HomePage::purchase;
        QTest::newRow("兑换码") << 3 << HomePage::exchangeCodes;
        QTest::newRow("客服") << 4 << HomePage::customerService;
        QTest::newRow("云盘") << 1 << HomePage::cloudDisk;
    }
    void leftBarSignedIn() {
        QFETCH(int, tab);
        QFETCH(HomePage, page);
        StateContainer container;
        const auto plugged = plugFrame(container);
        container.get<UserDataNotifier>().login(QStringLiteral("tok"), userWith(QStringLiteral("nick")));
        HomeLeftBar bar(container, tabs());
        bar.pressTab(tab);
        QCOMPARE(container.get<HomePageNotifier>().state().activePage, page);
        QCOMPARE(loginOpened_, 0);
        QCOMPARE(purchasePages_,
                 page == HomePage::purchase ? QStringList{QStringLiteral("purchase")} : QStringList{});
    }

    void pressingTheActiveTabAgainDoesNothing() {
        StateContainer container;
        container.get<UserDataNotifier>().login(QStringLiteral("tok"), userWith(QStringLiteral("nick")));
        int cleared = 0;
        const Registration clear =
            container.get<HomePageNotifier>().clearCloudSelection().plug([&] { ++cleared; });
        HomeLeftBar bar(container, tabs());
        // The second press on the tab that is already active does nothing, so the selection is
        // cleared only once.
        bar.pressTab(1);
        bar.pressTab(1);
        QCOMPARE(cleared, 1);
    }

    // The cloud disk plugs its clearing in and takes it along when it goes; a new container starts empty.
    void anAreaTakesItsBehaviourAlongWhenItGoes() {
        ScopedExecutableDirectory exeDir;
        struct CloudDisk {
            int cleared = 0;
            // The disk's Registration goes with it, and with it the clearing plug.
            Registration clearing;
            explicit CloudDisk(HomePageNotifier& pages)
                : clearing(pages.clearCloudSelection().plug([this] { ++cleared; })) {}
        };
        StateContainer container;
        auto& pages = container.get<HomePageNotifier>();
        auto disk = std::make_unique<CloudDisk>(pages);
        pages.switchActivePage(HomePage::cloudDisk);
        QCOMPARE(disk->cleared, 1);

        disk.reset();
        pages.switchActivePage(HomePage::cloudDisk);  // nothing left to call: a warning instead
        QCOMPARE(pages.state().activePage, HomePage::cloudDisk);
        QCOMPARE(countInLog(QStringLiteral("The cloud disk's selection is not available")), 1);

        CloudDisk other(pages);
        // A new container has its own HomePageNotifier, so switching there does not reach the disk
        // plugged into the old one.
        StateContainer fresh;
        fresh.get<HomePageNotifier>().switchActivePage(HomePage::cloudDisk);
        QCOMPARE(other.cleared, 0);
    }

    void eachContainerOpensItsOwnLoginDialog() {
        StateContainer plugged;
        const auto handles = plugFrame(plugged);
        StateContainer bare;
        // The bare container has no login plug, so pressing its tab counts nothing. The plugged
        // container's bar opens its own dialog.
        HomeLeftBar bareBar(bare, tabs());
        bareBar.pressTab(2);
        QCOMPARE(loginOpened_, 0);
        HomeLeftBar bar(plugged, tabs());
        bar.pressTab(2);
        QCOMPARE(loginOpened_, 1);
    }

    void choosingALine_data() {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<SupplierLine>("line");
        QTest::newRow("the host switches") << QString() << SupplierLine::huaweiyun;
        QTest::newRow("the host refuses the line")
            << QStringLiteral("TLR-Native_SetSupplier") << SupplierLine::baiduyun;
    }
    // The selector asks for the next line; it shows the line the client is on once the switch is over.
    void choosingALine() {
        QFETCH(QString, refused);
        QFETCH(SupplierLine, line);
        StateContainer container;
        // Three phones on one line and two on another. The host must end on the first line, which
        // it learns asynchronously.
        cacheLines(container, {{SupplierLine::baiduyun, 3}, {SupplierLine::huaweiyun, 2}});
        auto& devices = container.get<DeviceDataNotifier>();
        QTRY_COMPARE(host_->settings().supplierCode, QStringLiteral("baiduyun"));
        host_->clearCalls();
        // In the second row the host refuses the next supplier-setting call, so the client must
        // stay on the line it was on.
        if (!refused.isEmpty()) host_->failNextCall(refused);
        QWidget window;
        auto* bar = new AppTitleBar(container, &window);
        window.show();

        // Down moves the selector to the next line, which starts the switch.
        QTest::keyClick(bar->lineSelector(), Qt::Key_Down);

        // The selector shows the choice at once; a refused switch takes it back when it is over.
        QTRY_COMPARE(host_->callsOf(QStringLiteral("TLR-Native_SetSupplier")).size(), 1);
        QTRY_COMPARE(devices.state().supplierCode, line);
        QTRY_COMPARE(SupplierLine(bar->lineSelector()->currentData().toInt()), line);
        // The preview section is cleared exactly once in both rows, whether the switch succeeds or
        // not.
        QCOMPARE(host_->callsOf(QStringLiteral("TLR-Native_ClearPreviewSection")).size(), 1);
    }

    void theWindowShowsTheDefaultRoute() {
        StateContainer container;
        MainWindow window(container);
        QVERIFY(window.home());
        QVERIFY(window.isAncestorOf(window.home()));
        QCOMPARE(window.topPage(), window.home());
        // The login route builds a HomeScreen, and the test deletes the returned widget itself.
        QWidget* named = window.router().routeWithSetting(QStringLiteral("LoginScreen"), nullptr);
        QVERIFY(qobject_cast<HomeScreen*>(named));
        delete named;
    }

    // The window comes up with its frame, left bar and title bar; the first page is built once that is
    // on screen, and only once.
    void theFirstPageFollowsTheFirstFrame() {
        StateContainer container;
        int built = 0;
        const Registration builder =
            container.get<FramePlugs>().pageBuilder(HomePage::devices).plug([&](QWidget* parent) {
                ++built;
                return new QLabel(QStringLiteral("devices"), parent);
            });
        MainWindow window(container);
        // Before the window is shown the first page is current but not yet built.
        QCOMPARE(window.home()->currentPage(), 0);
        QCOMPARE(built, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(built, 1);
        QVERIFY(window.home()->page(0)->findChild<QLabel*>());
        // Hiding and showing the window again must not build the page a second time.
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(built, 1);
    }

    // The sign-in's switch to the device page can come in the turn between the page's build and its
    // first showing, while the page does not yet count in its holder's layout; it is built once all the same.
    void aSwitchBeforeThePageIsFirstDrawnBuildsNoSecondPage() {
        StateContainer container;
        auto& pages = container.get<HomePageNotifier>();
        int built = 0;
        const Registration builder =
            container.get<FramePlugs>().pageBuilder(HomePage::devices).plug([&](QWidget* parent) {
                ++built;
                // The queued switch arrives after the build returns, in the turn before the page
                // is first drawn.
                QMetaObject::invokeMethod(
                    &pages, [&pages] { pages.switchActivePage(HomePage::devices); }, Qt::QueuedConnection);
                return new QLabel(QStringLiteral("devices"), parent);
            });
        MainWindow window(container);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* holder = window.home()->page(0);
        QTRY_VERIFY(holder->findChild<QLabel*>() && holder->findChild<QLabel*>()->isVisible());
        QCoreApplication::processEvents();
        // Exactly one label in the holder proves the queued switch did not build the page again.
        QCOMPARE(holder->findChildren<QLabel*>().size(), 1);
        QCOMPARE(built, 1);
    }

    void titleBarTexts() {
        StateContainer container;
        QWidget window;
        auto* bar = new AppTitleBar(container, &window);
        // Signed out with no phones, the bar reads "未登录", hides the message button, and shows the
        // first line with 0 and a placeholder.
        QCOMPARE(bar->userText(), QStringLiteral("未登录"));
        QVERIFY(!bar->messageButtonVisible());
        QCOMPARE(bar->lineSelector()->currentText(), QStringLiteral("线路一(0)"));
        QCOMPARE(bar->lineSelector()->placeholderText(), QStringLiteral("暂无设备"));

        // Lines read as name(count). With phones on two lines the selector offers two entries,
        // "线路一(3)" and "线路三(12)".
        cacheLines(container, {{SupplierLine::baiduyun, 3}, {SupplierLine::zijieyun, 12}});
        QCOMPARE(bar->lineSelector()->count(), 2);
        QCOMPARE(bar->lineSelector()->currentText(), QStringLiteral("线路一(3)"));
        QCOMPARE(bar->lineSelector()->itemText(1), QStringLiteral("线路三(12)"));

        auto& user = container.get<UserDataNotifier>();
        user.login(QStringLiteral("tok"), userWith(std::nullopt));
        // Signed in with no nick, the chip shows the prompt and the message button appears with
        // the read icon.
        QCOMPARE(bar->userText(), QStringLiteral("请设置用户名"));
        QVERIFY(bar->messageButtonVisible());
        QCOMPARE(bar->messageIcon(), QStringLiteral(":/svg/message_center_read.svg"));
        // One unread message switches the icon to the unread one.
        user.setMessageUnreadNum(1);
        QCOMPARE(bar->messageIcon(), QStringLiteral(":/svg/message_center_unread.svg"));
        user.updateUserData(Json{{"userNick", "小明"}});
        QCOMPARE(bar->userText(), QStringLiteral("小明"));
        // Pressing the user chip opens the user centre page.
        bar->pressUserChip();
        QCOMPARE(container.get<HomePageNotifier>().state().activePage, HomePage::userCenter);
    }

    // While a search is typed the selector still shows how many phones each line has, not how many
    // of them match.
    void selectorCountsTheLinesPhonesDuringASearch() {
        StateContainer container;
        QWidget window;
        auto* bar = new AppTitleBar(container, &window);
        window.show();
        cacheLines(container, {{SupplierLine::baiduyun, 30}, {SupplierLine::huaweiyun, 5}});
        auto& devices = container.get<DeviceDataNotifier>();
        // "云机-3" matches phones 3 and 30 of the first line and 31 to 35 of the second.
        test_support::runTask(devices.filterDevices(std::nullopt, QStringLiteral("云机-3")));
        test_support::runTask(devices.getSupplierCodes());
        // The search finds 2 phones on the first line, yet the selector below still shows that
        // line's 30 phones and the second line's 5.
        QCOMPARE(devices.state().supplierCodes.first().count, 2);

        // Line names come from supplierList, so the expected texts follow whatever names it gives.
        const QString first = supplierList().at(0).name;
        const QString second = supplierList().at(1).name;
        QTRY_COMPARE(bar->lineSelector()->itemText(0), first + QStringLiteral("(30)"));
        QCOMPARE(bar->lineSelector()->itemText(1), second + QStringLiteral("(5)"));

        test_support::runTask(devices.filterDevices(std::nullopt, QString()));
        test_support::runTask(devices.getSupplierCodes());
        QCOMPARE(bar->lineSelector()->itemText(0), first + QStringLiteral("(30)"));
    }

    // Maximised from outside (the start-up screen-scale check), the button offers to restore.
    void maximiseButtonFollowsTheWindow() {
        StateContainer container;
        QWidget window;
        window.resize(800, 600);
        auto* bar = new AppTitleBar(container, &window);
        window.show();
        QVERIFY(!bar->maximised());
        // Maximised by the window itself, not by the button. The bar must notice and offer to
        // restore.
        window.showMaximized();
        QTRY_VERIFY(bar->maximised());
        bar->pressMaximiseOrRestore();
        QTRY_VERIFY(!window.isMaximized());
        QVERIFY(!bar->maximised());
        bar->pressMaximiseOrRestore();
        QTRY_VERIFY(window.isMaximized());
        QVERIFY(bar->maximised());
    }

    void noTrayMinimisesToTheTaskbarAndLogs() {
        ScopedExecutableDirectory exeDir;
        TrayCalls calls;
        // An unavailable tray makes minimising fall back to the taskbar. The window is minimised,
        // not hidden, two messages are logged, and the tray is destroyed once.
        SystemTrayManager::resetForTesting(std::make_unique<FakeTray>(calls, false));
        QWidget window;
        window.show();
        SystemTrayManager::instance().setMainWindow(&window);
        test_support::runTask(SystemTrayManager::instance().minimizeToTray());
        QVERIFY(window.isMinimized());
        QVERIFY(!window.isHidden());
        QCOMPARE(countInLog(QStringLiteral("系统托盘操作失败。")), 1);
        QCOMPARE(countInLog(QStringLiteral("托盘图标未能安装。")), 1);
        QCOMPARE(calls.destroys, 1);
    }

    void twoQuickMinimiseRequestsInstallOnce() {
        TrayCalls calls;
        // The 20 ms install delay lets both requests start before either finishes. Only one
        // install is made.
        SystemTrayManager::resetForTesting(std::make_unique<FakeTray>(calls, true, 20));
        QWidget window;
        window.show();
        SystemTrayManager::instance().setMainWindow(&window);
        auto both = []() -> QCoro::Task<> {
            auto first = SystemTrayManager::instance().minimizeToTray();
            auto second = SystemTrayManager::instance().minimizeToTray();
            co_await std::move(first);
            co_await std::move(second);
        };
        test_support::runTask(both());
        QCOMPARE(calls.installs, 1);
        QVERIFY(window.isHidden());
        // Empty labels in the menu are separators. A double-click event from the tray brings the
        // window back.
        QCOMPARE(calls.menu, QStringList({"打开", "", "最小化到托盘", "", "退出"}));
        calls.handler(QStringLiteral("double-click"));
        QTRY_VERIFY(window.isVisible());
    }

    void closeWithTheDialogThenSilently() {
        CloseBench bench;
        bench.button->click();
        QTRY_VERIFY(bench.dialog());
        // The dialog opens with quit unticked and tray ticked.
        QCOMPARE(bench.dialog()->quitBox()->value(), std::optional<bool>(false));
        QCOMPARE(bench.dialog()->trayBox()->value(), std::optional<bool>(true));
        // Ticking quit stores quitOnClose at once and unticks tray, because only one of the two
        // can be ticked.
        CloseBench::press(bench.dialog()->quitBox());
        QVERIFY(bench.setting(settings::quitOnClose));
        QCOMPARE(bench.dialog()->trayBox()->value(), std::optional<bool>(false));  // one choice
        CloseBench::press(bench.dialog()->trayBox());
        CloseBench::press(bench.dialog()->silentBox());
        QVERIFY(!bench.setting(settings::quitOnClose));
        QVERIFY(bench.setting(settings::closeSilently));
        bench.pressConfirm();
        // Confirming with tray chosen hides the window. There is no close event and no change to
        // sync.
        QTRY_VERIFY(bench.window.isHidden());
        QTRY_VERIFY(!bench.dialog());
        QCOMPARE(bench.events, QStringList());

        bench.window.show();
        // With closeSilently stored, the next click hides the window without a dialog, and the
        // tray is still installed only once.
        bench.button->click();
        QTRY_VERIFY(bench.window.isHidden());
        QVERIFY(!bench.dialog());
        QCOMPARE(bench.calls.installs, 1);
        QCOMPARE(bench.events, QStringList());
    }

    void quitChosenInTheDialog() {
        CloseBench bench;
        bench.button->click();
        QTRY_VERIFY(bench.dialog());
        CloseBench::press(bench.dialog()->quitBox());
        bench.pressConfirm();
        // Confirming with quit chosen sends one close. closeSilently stays off because the silent
        // box was never ticked.
        QTRY_COMPARE(bench.events, QStringList{"close"});
        QVERIFY(!bench.setting(settings::closeSilently));
    }

    // The choice is stored as it is ticked; the cross neither quits nor hides.
    void crossKeepsTheChoiceAndDoesNothing() {
        CloseBench bench;
        bench.button->click();
        QTRY_VERIFY(bench.dialog());
        CloseBench::press(bench.dialog()->quitBox());
        // The cross is found by its object name.
        CloseBench::press(bench.window.findChild<QWidget*>(QStringLiteral("lumoDialogBoxClose")));
        QTRY_VERIFY(!bench.dialog());
        QVERIFY(bench.setting(settings::quitOnClose));
        QVERIFY(bench.window.isVisible());
        QCOMPARE(bench.events, QStringList());
        // Closing by the cross never installs the tray.
        QCOMPARE(bench.calls.installs, 0);
    }

    void silentQuitSwitchesSyncOffOnlyOnItsLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QStringList>("events");
        // One line turns sync off before closing; any other line closes with no sync change.
        QTest::newRow("zijieyun") << SupplierLine::zijieyun << QStringList{"sync off", "close"};
        QTest::newRow("other line") << SupplierLine::baiduyun << QStringList{"close"};
    }
    void silentQuitSwitchesSyncOffOnlyOnItsLine() {
        QFETCH(SupplierLine, line);
        QFETCH(QStringList, events);
        CloseBench bench;
        // Both settings are on, so the click quits at once with no dialog. The cache holds phones
        // of the row's line only.
        settings::set(settings::closeSilently, true);
        settings::set(settings::quitOnClose, true);
        cacheLines(bench.container, {{line, 3}});
        bench.button->click();
        QTRY_COMPARE(bench.events, events);
        QVERIFY(!bench.dialog());
    }

  private:
    // The login dialog and the shop's sub-pages of this container, recorded.
    std::vector<Registration> plugFrame(StateContainer& container) {
        auto& plugs = container.get<FramePlugs>();
        std::vector<Registration> handles;
        handles.push_back(plugs.openLoginDialog.plug([this] { ++loginOpened_; }));
        handles.push_back(plugs.switchPurchaseSubPage.plug([this](QString page) -> QCoro::Task<> {
            purchasePages_ << page;
            co_return;
        }));
        return handles;
    }

    // Tab indices 0 to 4 follow this order, as the left bar tests press them.
    static QList<LeftBarTab> tabs() {
        return {{"assets/svg/ic_devices.svg", "设备", HomePage::devices},
                {"assets/svg/ic_uploads.svg", "云盘", HomePage::cloudDisk},
                {"assets/svg/ic_payments.svg", "购买", HomePage::purchase},
                {"assets/svg/ic_exchange.svg", "兑换码", HomePage::exchangeCodes},
                {"assets/svg/ic_connect.svg", "客服", HomePage::customerService}};
    }

    NativeHostStandin* host_ = nullptr;
    std::unique_ptr<ScopedExecutableDirectory> cacheDirectory_;
    int loginOpened_ = 0;
    QStringList purchasePages_;
};

int main(int argc, char* argv[]) {
    // The tests run inside TlrApplication, so the application's own event handling applies, which
    // the exception test's log checks rely on.
    TlrApplication app(argc, argv);
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
