#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "screen/account/sign_in_flow.h"
#include "screen/device/devices_control.h"
#include "screen/payment/expiration_image_dialog.h"
#include "screen/payment/expiration_pay_type_dialog.h"
#include "support/test_client_device_state.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_client::kDemoMobile;
using test_client::kDemoPassword;
using test_support::child;
using test_support::runTask;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Json)

namespace {

const std::string kExpirationPath = "/api/userProduct/selectExpirationList";
const std::string kActivityPath = "/api/sys/activity/v2/queryPictureList";
const std::string kAnnouncementsPath = "/api/userNotice/rollList";
const QString kPartnerMobile = u"13900139000"_s;
const QString kPartnerPassword = u"Partner2024"_s;

// A reminder as four texts, "-" for an absent one; an empty list for no reminder.
QStringList textsOf(const std::optional<ExpirationInfo>& reminder) {
    if (!reminder) return {};
    const auto text = [](const std::optional<QString>& value) { return value.value_or(u"-"_s); };
    return {text(reminder->skuId), text(reminder->expirationReminderId), text(reminder->userProductId),
            text(reminder->image)};
}

}  // namespace

// The expiry reminder as the poller fetches it for the signed-in user and as the device page shows it:
// at most one fetch per day and user, the reminder picture over the device page, and the floating badge.
class ExpirationReminderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }
    ScheduledTaskNotifier& poller() { return b().container->get<ScheduledTaskNotifier>(); }
    const ScheduledTaskState& state() { return poller().state(); }

    void poll() { runTask(poller().runExpirationList()); }
    int requestsTo(const std::string& path) const {
        int count = 0;
        for (const auto& request : bench_->server.recorder().requests()) count += request.path == path;
        return count;
    }
    int fetches() const { return requestsTo(kExpirationPath); }
    // Signs the demo account in the way the login dialog does, with its password.
    void signIn() {
        QObject page;
        SignInFlow flow;
        flow.container = b().container.get();
        flow.page = &page;
        flow.account = kDemoMobile;
        flow.request = [] { return user_module::login({std::nullopt, kDemoMobile, kDemoPassword}); };
        flow.remindWeakPassword = false;
        flow.afterToken = [this](const QString& token) { b().token = token; };
        QVERIFY(runTask(sign_in_flow::run(std::move(flow))));
    }
    void answerWith(Json data, int code = 200) {
        b().server.script(kExpirationPath, ScriptedAnswer::envelope(code, "ok", std::move(data)),
                          standin::Times::Sticky);
    }
    static Json reminderAnswer(const std::string& image) {
        return Json::array(
            {Json{{"id", "100001"},
                  {"expirationReminderVo",
                   Json{{"id", "8801"}, {"renewSkuId", "1782000000001005"}, {"renewImage", image}}}}});
    }
    std::string pictureUrl(const std::string& path) const { return bench_->server.baseUrl() + path; }

    DevicesControl* makeArea() {
        auto* area = new DevicesControl(*b().container, b().window.get());
        area->resize(1000, 700);
        area->show();
        return area;
    }
    ExpirationImageDialog* shownPicture() {
        QCoreApplication::processEvents();
        const auto shown = test_support::visible<ExpirationImageDialog>(*b().window);
        return shown.isEmpty() ? nullptr : shown.first();
    }
    // Forgets which day the reminder was last fetched on.
    static void forgetFetchDay() {
        settings::setPreviousExpirationDataTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        forgetFetchDay();
    }
    void cleanup() { b().tearDown(); }

    // The demo account's reminder comes from the service with its renewal package and its picture.
    void fetchesTheServiceReminder() {
        poll();
        const auto reminder = state().expirationData;
        QVERIFY(reminder);
        QCOMPARE(reminder->skuId, u"1782000000001005"_s);
        QCOMPARE(reminder->expirationReminderId, u"8801"_s);
        QVERIFY(!reminder->userProductId.value_or(QString()).isEmpty());
        QVERIFY(reminder->image.value_or(QString()).startsWith(QString::fromStdString(b().server.baseUrl())));
        QCOMPARE(settings::previousExpirationDataTime(kDemoMobile)->date(), QDate::currentDate());
    }

    void oncePerDay_data() {
        QTest::addColumn<QDateTime>("lastFetch");
        QTest::addColumn<bool>("fetched");
        const QDateTime now = QDateTime::currentDateTime();
        QTest::newRow("yesterday") << now.addDays(-1) << true;
        QTest::newRow("a year ago") << now.addYears(-1) << true;
        QTest::newRow("earlier today") << now << false;
        QTest::newRow("tomorrow") << now.addDays(1) << false;
    }
    // A reminder is fetched when the last fetch was on an earlier day; a run on the same day drops the
    // reminder it still holds, with both of its flags, and asks the service nothing.
    void oncePerDay() {
        QFETCH(QDateTime, lastFetch);
        QFETCH(bool, fetched);
        poll();
        poller().triggerExpirationPayment();
        QVERIFY(state().expirationData);
        settings::setPreviousExpirationDataTime(lastFetch);
        b().server.recorder().clear();
        poll();
        QCOMPARE(fetches(), fetched ? 1 : 0);
        QCOMPARE(bool(state().expirationData), fetched);
        QVERIFY(!state().needHandleExpirationPayment);
        // The fetched reminder's picture is due: the device page is shown.
        QCOMPARE(state().needShowExpirationDialog, fetched);
        if (fetched)
            QCOMPARE(settings::previousExpirationDataTime(kDemoMobile)->date(), QDate::currentDate());
    }

    // The day is counted per user: another account signing in on the same day is asked about at once,
    // and the first account's day stays as it was.
    void dayIsPerUser() {
        poll();
        const QDateTime demoDay = *settings::previousExpirationDataTime(kDemoMobile);
        QVERIFY(!settings::previousExpirationDataTime(kPartnerMobile));
        const BaseResponse partner =
            runTask(user_module::login({std::nullopt, kPartnerMobile, kPartnerPassword}));
        QVERIFY(partner.isSuccess());
        b().token = json_kind::toQString(partner.data->at("token").get<std::string>());
        UserInfoData user;
        user.mobile = kPartnerMobile;
        b().server.recorder().clear();
        b().container->get<UserDataNotifier>().login(b().token, user);
        QTRY_COMPARE(fetches(), 1);
        QCOMPARE(*settings::previousExpirationDataTime(kDemoMobile), demoDay);
    }

    // The first sign-in of the day shows the picture once and keeps the reminder behind the badge;
    // signing out and in again on the same day asks for no reminder and shows no picture.
    void signInShowsThePictureOncePerDay() {
        std::unique_ptr<DevicesControl> area(makeArea());
        poller();
        b().server.recorder().clear();
        signIn();
        QTRY_VERIFY(shownPicture());
        QCOMPARE(fetches(), 1);
        QCOMPARE(settings::previousExpirationDataTime(kDemoMobile)->date(), QDate::currentDate());
        QTest::mouseClick(shownPicture()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!shownPicture());
        QVERIFY(state().expirationData);
        QVERIFY(child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());

        runTask(b().container->get<UserDataNotifier>().logoutAndClean());
        QVERIFY(!state().expirationData);
        b().server.recorder().clear();
        signIn();
        // Both starts of the poller have asked for the banners and the announcements.
        QTRY_COMPARE(requestsTo(kActivityPath), 2);
        QTRY_COMPARE(requestsTo(kAnnouncementsPath), 2);
        QCOMPARE(fetches(), 0);
        QVERIFY(!state().expirationData);
        QVERIFY(!shownPicture());
        QVERIFY(!child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());
    }

    void answerGuards_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<Json>("data");
        QTest::addColumn<QStringList>("reminder");
        const Json complete = Json::array(
            {Json{{"id", 100001},
                  {"expirationReminderVo",
                   Json{{"id", 8801}, {"renewSkuId", "17"}, {"renewImage", "http://x.example/a.png"}}}},
             Json{{"id", "2"}}});
        const QStringList bare{u"-"_s, u"-"_s, u"100001"_s, u"-"_s};
        QTest::newRow("complete, numbers as texts")
            << 200 << complete << QStringList{u"17"_s, u"8801"_s, u"100001"_s, u"http://x.example/a.png"_s};
        QTest::newRow("missing inner record") << 200 << Json::array({Json{{"id", "100001"}}}) << bare;
        QTest::newRow("inner record not a map")
            << 200 << Json::array({Json{{"id", "100001"}, {"expirationReminderVo", "x"}}}) << bare;
        QTest::newRow("first element not a map")
            << 200 << Json::array({Json("100001"), Json{{"id", "100002"}}}) << QStringList{};
        QTest::newRow("data not a list") << 200 << Json{{"id", "100001"}} << QStringList{};
        QTest::newRow("empty list") << 200 << Json::array() << QStringList{};
        QTest::newRow("refused") << 500 << Json::array({Json{{"id", "100001"}}}) << QStringList{};
    }
    // Only a non-empty list whose first element is a record gives a reminder; any other answer drops
    // the reminder held before.
    void answerGuards() {
        QFETCH(int, code);
        QFETCH(Json, data);
        QFETCH(QStringList, reminder);
        poll();
        QVERIFY(state().expirationData);
        forgetFetchDay();
        answerWith(data, code);
        poll();
        QCOMPARE(textsOf(state().expirationData), reminder);
    }

    // A failed request drops the reminder too.
    void droppedConnection() {
        poll();
        forgetFetchDay();
        b().server.script(kExpirationPath, ScriptedAnswer::drop(), standin::Times::Sticky);
        poll();
        QVERIFY(!state().expirationData);
    }

    void pictureShown_data() {
        QTest::addColumn<bool>("devicePage");
        QTest::addColumn<bool>("otherDialog");
        QTest::addColumn<QString>("image");  // a path on the stand-in, "" for none
        QTest::addColumn<bool>("pictureShown");
        QTest::addColumn<bool>("needShow");
        QTest::newRow("device page") << true << false << u"/reminders/renew.svg"_s << true << true;
        QTest::newRow("shop page") << false << false << u"/reminders/renew.svg"_s << false << false;
        QTest::newRow("another dialog open") << true << true << u"/reminders/renew.svg"_s << false << true;
        QTest::newRow("no picture") << true << false << QString() << false << false;
    }
    // The picture opens only over the device page, and waits while something else is open; the badge
    // shows while a reminder is held and its picture is not meant to be shown.
    void pictureShown() {
        QFETCH(bool, devicePage);
        QFETCH(bool, otherDialog);
        QFETCH(QString, image);
        QFETCH(bool, pictureShown);
        QFETCH(bool, needShow);
        std::unique_ptr<DevicesControl> area(makeArea());
        QVERIFY(!child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());
        if (!devicePage) b().container->get<HomePageNotifier>().switchActivePage(HomePage::purchase);
        if (otherDialog) HiDefend::spawn(LumoDialog::show([] { return new QWidget; }, u"other"_s));
        answerWith(reminderAnswer(image.isEmpty() ? "" : pictureUrl(image.toStdString())));
        poll();
        QVERIFY(state().expirationData);
        QCOMPARE(state().needShowExpirationDialog, needShow);
        QCOMPARE(bool(shownPicture()), pictureShown);
        QCOMPARE(child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible(), !needShow);
        if (pictureShown) {
            QTRY_VERIFY(!shownPicture()->picture().isNull());
            QCOMPARE(shownPicture()->reminder(), *state().expirationData);
        }
        if (!otherDialog) return;
        // Once the other dialog has gone, the picture that waited for it shows.
        LumoDialog::dismiss(u"other"_s);
        QTRY_VERIFY(shownPicture());
        QVERIFY(state().needShowExpirationDialog);
    }

    // The close image puts the reminder away: the badge takes its place and nothing is paid.
    void closingThePicture() {
        std::unique_ptr<DevicesControl> area(makeArea());
        QSignalSpy changes(&poller(), &NotifierBase::changed);
        poll();
        QVERIFY(shownPicture());
        shownPicture()->closeButton()->click();
        QTRY_VERIFY(!shownPicture());
        QVERIFY(!state().needShowExpirationDialog);
        QVERIFY(child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());
        QVERIFY(state().expirationData);
        QVERIFY(!state().needHandleExpirationPayment);
    }

    void tappingThePicture_data() {
        QTest::addColumn<QString>("image");
        QTest::newRow("loaded picture") << u"/reminders/renew.svg"_s;
        QTest::newRow("picture that fails to load") << u"/reminders-missing/renew.png"_s;
    }
    // A tap on the picture, or on the empty area of a picture that failed to load, closes it and asks
    // the device page for the renewal, which takes the request at once and starts it.
    void tappingThePicture() {
        QFETCH(QString, image);
        std::unique_ptr<DevicesControl> area(makeArea());
        answerWith(reminderAnswer(pictureUrl(image.toStdString())));
        poll();
        QVERIFY(shownPicture());
        bool asked = false;
        QObject watch;
        connect(&poller(), &NotifierBase::changed, &watch,
                [&] { asked = asked || poller().state().needHandleExpirationPayment; });
        QSignalSpy handled(area.get(), &DevicesControl::expirationHandled);
        QTest::mouseClick(shownPicture(), Qt::LeftButton, {}, QPoint(150, 300));
        QTRY_VERIFY(!shownPicture());
        QVERIFY(asked);
        QVERIFY(!state().needShowExpirationDialog);
        // The renewal starts with the pay-type choice; cancelled here.
        QTRY_VERIFY(!test_support::visible<ExpirationPayTypeDialog>(*b().window).isEmpty());
        QVERIFY(!state().needHandleExpirationPayment);
        LumoDialog::dismiss(QString::fromLatin1(ExpirationPayTypeDialog::tag));
        QTRY_COMPARE(handled.size(), 1);
        QVERIFY(child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());
    }

    // Stopping the poller drops the reminder and the badge, and an answer still on its way when it
    // stopped is not taken.
    void stopDropsTheReminder() {
        std::unique_ptr<DevicesControl> area(makeArea());
        answerWith(reminderAnswer(""));
        poll();
        QVERIFY(child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());
        poller().stopTask();
        QVERIFY(!state().expirationData);
        QVERIFY(!child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());

        forgetFetchDay();
        auto late = poller().runExpirationList();
        poller().stopTask();
        runTask(std::move(late));
        QCOMPARE(fetches(), 2);
        QVERIFY(!state().expirationData);
        QVERIFY(!child<QPushButton>(area.get(), u"expirationBadge"_s)->isVisible());
    }
};

QTEST_MAIN(ExpirationReminderTest)
#include "expiration_reminder_test.moc"
