#include "commons/settings.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/activity/activity_dialogs.h"
#include "screen/payment/device_expire_confirmation_dialog.h"
#include "screen/payment/payment_screens.h"
#include "support/test_client_device_state.h"

#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_client::kDemoMobile;
using test_support::runTask;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ScheduledTask)

namespace {

const std::string kCouponPath = "/api/coupon/alert/settings/list";
const std::string kActivityPath = "/api/sys/activity/v2/queryPictureList";
const std::string kAnnouncementsPath = "/api/userNotice/rollList";
const std::string kExpirationPath = "/api/userProduct/selectExpirationList";
// A morning, so that half an hour later is still the same day.
const QDateTime kMorning(QDate(2026, 3, 7), QTime(9, 0));
const QDateTime kLongAgo(QDate(2000, 1, 1), QTime(12, 0));

Json coupon(const std::string& collectId) {
    return Json{
        {"collectId", collectId},  {"couponId", "CP" + collectId}, {"couponType", 3}, {"couponNumber", 5},
        {"couponName", "满50减5"}, {"thresholdPrice", 50},         {"applyOrder", 3}, {"spuIds", "0"}};
}

Json popUp(const std::string& id, bool banner = false) {
    return Json{{"id", id},
                {"imgName", "活动" + id},
                {"isBannerDisplay", banner},
                {"bannerPcImgUrl", banner ? "/banners/" + id + ".svg" : ""},
                {"isPopUpDisplay", true},
                {"popUpUrl", "/activity/" + id + ".svg"},
                {"activityUrl", "RenewalPage"},
                {"activityTypeId", 1},
                {"skuId", ""}};
}

QStringList collectIds(const QList<CouponInfo>& coupons) {
    QStringList ids;
    for (const CouponInfo& c : coupons) ids << c.collectId.value_or(QString());
    return ids;
}

}  // namespace

// The pop-up poller against the service stand-in with a clock of the test's own: which runs pop the
// coupons and activities up, what a stop empties and which answers it drops, and the daily warning
// about expiring phones.
class PopupPollerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    QDateTime now_;
    QList<QStringList> couponPopUps_;
    QStringList activityPopUps_;
    Registration couponPlug_, activityPlug_;

    DeviceState& b() { return *bench_; }
    ScheduledTaskNotifier& poller() { return b().container->get<ScheduledTaskNotifier>(); }
    const ScheduledTaskState& state() { return poller().state(); }
    int requestsTo(const std::string& path) const {
        return int(bench_->server.recorder().requests(path).size());
    }
    void answerCoupons(const Json& coupons) {
        b().server.clearScripts();
        b().server.script(kCouponPath, ScriptedAnswer::envelope(200, "ok", coupons), standin::Times::Sticky);
    }
    void answerActivities(const Json& activities) {
        b().server.script(kActivityPath, ScriptedAnswer::envelope(200, "ok", activities),
                          standin::Times::Sticky);
    }
    void plugPopUps() {
        couponPlug_ = poller().couponListDialog.plug(
            [this](QList<CouponInfo> coupons) { couponPopUps_ << collectIds(coupons); });
        activityPlug_ = poller().activityDialog.plug([this](ActivityInfo a) { activityPopUps_ << a.id; });
    }
    // Waits until every task of a start has had its answer.
    void startAndSettle(const QList<ScheduledTask>& tasks = {}, bool stopCurTask = true) {
        const int coupons = requestsTo(kCouponPath);
        poller().startTask(tasks, stopCurTask);
        if (tasks.isEmpty() || tasks.contains(ScheduledTask::coupon))
            QTRY_COMPARE(requestsTo(kCouponPath), coupons + 1);
        QTRY_VERIFY(!state().couponData.isEmpty() || !tasks.isEmpty());
        QTRY_VERIFY(!state().bannerData.isEmpty() || !tasks.isEmpty());
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        now_ = kMorning;
        poller().setClock([this] { return now_; });
        couponPopUps_.clear();
        activityPopUps_.clear();
        plugPopUps();
        settings::setPreviousExpirationDataTime(kLongAgo, kDemoMobile);
        settings::set(settings::previousCouponPopupTime, std::optional<QDateTime>(kLongAgo));
        settings::set(settings::previousActivityPopupTime, std::optional<QDateTime>(kLongAgo));
        settings::set(settings::expireWarningList, QStringList{});
    }
    void cleanup() {
        couponPlug_.reset();
        activityPlug_.reset();
        b().tearDown();
    }

    // A sign-in pops the coupons up even when they popped up earlier that day; the same coupons later
    // that day do not, a coupon with a new collectId does at once, and the next day they pop up again.
    void couponPopUpsOnTheDevicePage() {
        answerCoupons(Json::array({coupon("A1"), coupon("A2")}));
        settings::set(settings::previousCouponPopupTime, std::optional<QDateTime>(kMorning.addSecs(-3600)));
        UserInfoData user;
        user.mobile = kDemoMobile;
        b().container->get<UserDataNotifier>().login(b().token, user);
        QTRY_COMPARE(requestsTo(kCouponPath), 1);
        QTRY_VERIFY(!state().couponData.isEmpty());
        QCOMPARE(couponPopUps_, (QList<QStringList>{{"A1", "A2"}}));
        QCOMPARE(settings::get(settings::previousCouponPopupTime), std::optional<QDateTime>(kMorning));

        now_ = kMorning.addSecs(ScheduledTaskNotifier::pollIntervalMs / 1000);
        runTask(poller().run(ScheduledTask::coupon));
        QCOMPARE(couponPopUps_.size(), 1);

        answerCoupons(Json::array({coupon("A1"), coupon("A2"), coupon("B7")}));
        runTask(poller().run(ScheduledTask::coupon));
        QCOMPARE(couponPopUps_.size(), 2);
        QCOMPARE(couponPopUps_.last(), (QStringList{"A1", "A2", "B7"}));

        runTask(poller().run(ScheduledTask::coupon));
        QCOMPARE(couponPopUps_.size(), 2);
        now_ = kMorning.addDays(1);
        runTask(poller().run(ScheduledTask::coupon));
        QCOMPARE(couponPopUps_.size(), 3);
        QCOMPARE(collectIds(state().couponData), (QStringList{"A1", "A2", "B7"}));
    }

    // Away from the device page everything is stored and nothing pops up.
    void otherPagesStoreWithoutPopUps() {
        answerActivities(Json::array({popUp("7101", true)}));
        b().container->get<HomePageNotifier>().switchActivePage(HomePage::cloudDisk);
        startAndSettle();
        QTRY_VERIFY(state().expirationData);
        QTRY_VERIFY(!state().announcementData.isEmpty());
        QVERIFY(!state().needShowExpirationDialog);
        QVERIFY(couponPopUps_.isEmpty());
        QVERIFY(activityPopUps_.isEmpty());
        QCOMPARE(settings::get(settings::previousCouponPopupTime), std::optional<QDateTime>(kLongAgo));
        QCOMPARE(settings::get(settings::previousActivityPopupTime), std::optional<QDateTime>(kLongAgo));
    }

    // Two pop-ups of one answer both open, each under its own id, and one time is stored.
    void twoActivityPopUps() {
        couponPlug_.reset();
        activityPlug_.reset();
        const auto screens = payment_screens::install(*b().container);
        answerActivities(Json::array({popUp("7101"), popUp("7102")}));
        runTask(poller().run(ScheduledTask::activity));
        QTRY_COMPARE(test_support::visible<ActivityConfirmationDialog>(*b().window).size(), 2);
        QStringList ids;
        for (auto* dialog : test_support::visible<ActivityConfirmationDialog>(*b().window)) {
            ids << dialog->activity().id;
            QCOMPARE(dialog->size(), ScheduledTaskNotifier::activityPopUpSize);
        }
        ids.sort();
        QCOMPARE(ids, (QStringList{"7101", "7102"}));
        QCOMPARE(settings::get(settings::previousActivityPopupTime), std::optional<QDateTime>(kMorning));

        // A later run the same day opens no more.
        LumoDialog::dismiss(u"7101"_s);
        LumoDialog::dismiss(u"7102"_s);
        QTRY_VERIFY(test_support::visible<ActivityConfirmationDialog>(*b().window).isEmpty());
        runTask(poller().run(ScheduledTask::activity));
        QCoreApplication::processEvents();
        QVERIFY(test_support::visible<ActivityConfirmationDialog>(*b().window).isEmpty());
    }

    // A full stop empties all four kinds and ends every timer; a coupon-only stop empties the coupons
    // and leaves the other timers running.
    void stopAllOrOnlyCoupons() {
        startAndSettle();
        QTRY_VERIFY(state().expirationData);
        QTRY_VERIFY(!state().announcementData.isEmpty());
        QCOMPARE(poller().runningTimerCount(), 5);

        poller().stopTask({ScheduledTask::coupon});
        QVERIFY(state().couponData.isEmpty());
        QVERIFY(!state().bannerData.isEmpty());
        QVERIFY(!state().announcementData.isEmpty());
        QVERIFY(state().expirationData);
        QCOMPARE(poller().runningTimerCount(), 4);
        QVERIFY(!poller().isTimerRunning(ScheduledTask::coupon));

        poller().stopTask();
        QCOMPARE(state(), ScheduledTaskState{});
        QCOMPARE(poller().runningTimerCount(), 0);
    }

    // Without stopping, a task whose timer runs runs once more and keeps its one timer; the tasks
    // after it in the same start still start.
    void startWithoutStopping() {
        poller().stopTask();
        startAndSettle({ScheduledTask::coupon});
        QCOMPARE(poller().runningTimerCount(), 1);
        startAndSettle({ScheduledTask::coupon}, false);
        QCOMPARE(poller().runningTimerCount(), 1);

        const int activities = requestsTo(kActivityPath);
        startAndSettle({ScheduledTask::coupon, ScheduledTask::activity}, false);
        QTRY_COMPARE(requestsTo(kActivityPath), activities + 1);
        QVERIFY(poller().isTimerRunning(ScheduledTask::activity));
        QCOMPARE(poller().runningTimerCount(), 2);
    }

    void answerAfterSignOut_data() {
        QTest::addColumn<ScheduledTask>("task");
        QTest::addColumn<QString>("path");
        QTest::newRow("coupons") << ScheduledTask::coupon << QString::fromStdString(kCouponPath);
        QTest::newRow("activities") << ScheduledTask::activity << QString::fromStdString(kActivityPath);
        QTest::newRow("announcements")
            << ScheduledTask::announcements << QString::fromStdString(kAnnouncementsPath);
        QTest::newRow("reminder") << ScheduledTask::expirationList << QString::fromStdString(kExpirationPath);
    }
    // An answer that arrives after the sign-out stopped the poller is dropped: nothing of the previous
    // user reaches the next one.
    void answerAfterSignOut() {
        QFETCH(ScheduledTask, task);
        QFETCH(QString, path);
        // The request is on its way when the poller stops; its answer can only come after.
        auto late = poller().run(task);
        poller().stopTask();
        runTask(std::move(late));
        QCOMPARE(requestsTo(path.toStdString()), 1);
        QCOMPARE(state(), ScheduledTaskState{});
        QVERIFY(couponPopUps_.isEmpty());
    }

    void wrongKindAbandonsTheAnswer_data() {
        QTest::addColumn<ScheduledTask>("task");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("badAnswer");
        QTest::newRow("a banner's id as a number")
            << ScheduledTask::activity << QString::fromStdString(kActivityPath)
            << uR"([{"id": 7001, "isBannerDisplay": true, "bannerPcImgUrl": "/banners/a.svg"}])"_s;
        QTest::newRow("a coupon's type as a text")
            << ScheduledTask::coupon << QString::fromStdString(kCouponPath)
            << uR"([{"collectId": "Z1", "couponType": "3"}])"_s;
        QTest::newRow("an announcement read flag as a text")
            << ScheduledTask::announcements << QString::fromStdString(kAnnouncementsPath)
            << uR"([{"id": "6009", "subtitle": "维护", "isRead": "0"}])"_s;
    }
    // One value of another kind than its key needs drops the whole answer: what was fetched before stays.
    void wrongKindAbandonsTheAnswer() {
        QFETCH(ScheduledTask, task);
        QFETCH(QString, path);
        QFETCH(QString, badAnswer);
        runTask(poller().run(task));
        const ScheduledTaskState before = state();
        QVERIFY(before != ScheduledTaskState{});
        b().server.script(path.toStdString(),
                          ScriptedAnswer::envelope(200, "ok", Json::parse(badAnswer.toStdString())));
        runTask(poller().run(task));
        QCOMPARE(requestsTo(path.toStdString()), 2);
        QCOMPARE(state(), before);
    }

    // The expiring-phones warning shows once a local day per user; the next day's key replaces the
    // user's earlier one and another user keeps an entry of their own.
    void expiryWarningOncePerDayAndUser() {
        b().devices().setDevicesExpireOrAuthedNum(2, 1, {});
        const auto shownNow = [this] {
            QCoreApplication::processEvents();
            const int count = int(test_support::visible<DeviceExpireConfirmationDialog>(*b().window).size());
            LumoDialog::dismiss(DeviceExpireConfirmationDialog::tag);
            const bool closed = QTest::qWaitFor(
                [&] { return test_support::visible<DeviceExpireConfirmationDialog>(*b().window).isEmpty(); });
            return closed ? count : -1;
        };
        const auto warn = [this] {
            runTask(device_expire_confirmation_dialog::dealDeviceExpireConfirmation(*b().container));
        };
        warn();
        QCOMPARE(shownNow(), 1);
        QCOMPARE(settings::expireWarnings(), QStringList{u"2026-3-7-&&13800138000"_s});
        warn();
        QCOMPARE(shownNow(), 0);

        now_ = kMorning.addDays(1);
        warn();
        QCOMPARE(shownNow(), 1);
        QCOMPARE(settings::expireWarnings(), QStringList{u"2026-3-8-&&13800138000"_s});

        UserInfoData partner;
        partner.mobile = u"13900139000"_s;
        b().container->get<UserDataNotifier>().login(std::nullopt, partner);
        warn();
        QCOMPARE(shownNow(), 1);
        QCOMPARE(settings::expireWarnings(),
                 (QStringList{u"2026-3-8-&&13800138000"_s, u"2026-3-8-&&13900139000"_s}));

        b().devices().setDevicesExpireOrAuthedNum(0, 0, {});
        now_ = kMorning.addDays(2);
        warn();
        QCOMPARE(shownNow(), 0);
    }
};

QTEST_MAIN(PopupPollerTest)
#include "popup_poller_test.moc"
