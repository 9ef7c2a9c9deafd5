/*
 * Drives an activity's dialogs against a scripted service inside a dialog host window.
 * `openBanner` opens a banner's activity and waits until the loading content is replaced and the
 * overlay is laid out. `openActivity` opens the detail or pop-up dialog directly, as the poller
 * does. `init` replaces the URL opener and the purchase sub-page plug with recorders, so the tests
 * can check where a jump leads without leaving the process. `init` also sets the devices page and
 * signs in, and every test runs from that state. Dialog timings are held at zero open and fade
 * time, so dialogs exist as soon as they are shown.
 */
#include "support/test_client.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/activity/activity_dialogs.h"
#include "screen/activity/banner_routes.h"
#include "screen/device/banners/banner_carousel.h"
#include "screen/device/banners/banner_timings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace test_client;
using standin::ScriptedAnswer;
using namespace Qt::StringLiterals;

namespace {

// The activity list's path; `answerWith` and `malformedAnswers` script it.
const char* const kActivityPath = "/api/sys/activity/v2/queryActivityV2List";

QString secondsFromNow(int seconds) {
    // The service's time format. For example, `secondsFromNow(-60)` gives the local time one
    // minute ago.
    return QDateTime::currentDateTime().addSecs(seconds).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// One activity as the service describes it; times given as texts, or left out when empty.
Json activityAnswer(const QString& start, const QString& countdown, const QString& end, const QString& now) {
    Json entry = Json::object();
    // The empty jump URL means only the dialog's own route handling is exercised.
    entry["jumpUrl"] = "";
    // A comma list; `unreadableTimesShowNoCountdown` expects it read as {"1", "2"}.
    entry["activitySkuIds"] = "1,2";
    if (!start.isEmpty()) entry["activityStartTime"] = start.toStdString();
    if (!countdown.isEmpty()) entry["countdownStartTime"] = countdown.toStdString();
    if (!end.isEmpty()) entry["activityEndTime"] = end.toStdString();
    Json detail =
        Json{{"detailTitle", "限时活动"}, {"detailTheme", ""}, {"detailButton", ""}, {"detailRule", ""}};
    // The service's own clock, from which the dialog measures how long remains.
    if (!now.isEmpty()) detail["currentTime"] = now.toStdString();
    entry["sysActivityDetailV2"] = detail;
    // A one-element array, the list shape the activity path answers with.
    return Json::array({entry});
}

void tap(QWidget* widget) {
    // Clicks the widget's centre, so the click lands inside buttons whose edges may be
    // transparent.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace

// The activity behind a banner and its dialogs: what the service's answer opens, the countdown over the
// join button and where the join button leads.
class ActivityDialogsTest : public QObject {
    Q_OBJECT

    Account h_;
    // Recreated in each `init` and released in `cleanup`, so no dialog outlives its test.
    test_support::DialogHost host_;
    // Toasts and notices last a minute, so messages stay while they are checked; zero open and
    // fade times let a shown dialog be found at once and a closed one vanish without waiting.
    ScopedTimings<LumoDialogTimings> dialogTimings_{
        LumoDialogTimings{.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0}};
    // Held so the substituted URL opener and sub-page plug stay in place; reassigning them in
    // `init` replaces the previous test's plugs.
    Registration opener_, subPages_;
    QList<QUrl> opened_;
    QStringList subPagesShown_;

    void signIn() {
        h_.signIn();
        UserInfoData user;
        user.mobile = kDemoMobile;
        // Logs the notifier in with the account's token, so the join button counts the user as
        // signed in.
        h_.container.get<UserDataNotifier>().login(h_.token, user);
    }
    // Only the activity code matters for opening. With no scripted answer, the service's default
    // activity is used.
    BannerInfo summerBanner() const {
        BannerInfo banner;
        banner.id = u"7001"_s;
        banner.activityCode = u"summer2024"_s;
        return banner;
    }
    // Opens the banner's activity and returns its dialog once the answer has been read.
    BannerActivityDialog* openBanner(const BannerInfo& banner) {
        activity_dialogs::showForBanner(h_.container, banner);
        // The dialog is looked up right after the call; with zero open time it already exists when
        // shown.
        auto* dialog = host_->findChild<BannerActivityDialog*>();
        if (!dialog) return nullptr;
        // The dialog can close itself while waiting, so later steps go through the guard and yield
        // null instead of a dangling pointer.
        QPointer<BannerActivityDialog> guard(dialog);
        // Loading content means the answer is still pending; `settled` marks when it has been
        // read. If it never comes within the spy's default wait, the result is null.
        if (dialog->content()->objectName() == u"activityLoading"_s) {
            QSignalSpy settled(dialog, &BannerActivityDialog::settled);
            if (!settled.wait()) return nullptr;
        }
        // The overlay takes the new content's size on its next layout pass.
        if (!QTest::qWaitFor([&] { return !guard || guard->size() == guard->sizeHint(); })) return nullptr;
        if (guard) guard->window()->grab();  // lays the frame out before anything is tapped
        return guard;
    }
    // Opens an activity's dialog under its id, as the poller does for a pop-up.
    ActivityConfirmationDialog* openActivity(int displayType, const ActivityInfo& activity) {
        // A pointer is captured because the factory runs later, inside the show coroutine.
        StateContainer* container = &h_.container;
        // Display type 0, the pop-up picture, is 300 by 456; any other type gets the detail size
        // of 360 by 640.
        const QSize size = displayType == 0 ? QSize(300, 456) : QSize(360, 640);
        // The activity's id is the dialog's key, so `closeIcon` and `jump` open it the way the
        // poller does.
        HiDefend::spawn(LumoDialog::show(
            [container, activity, displayType, size] {
                return new ActivityConfirmationDialog(*container, displayType, activity, size.width(),
                                                      size.height());
            },
            activity.id));
        return host_->findChild<ActivityConfirmationDialog*>();
    }
    // A picture to look at: TLR_SCREENSHOT_DIR names the folder to keep it in.
    void saveScreenshot(const QString& name) {
        const QString folder = qEnvironmentVariable("TLR_SCREENSHOT_DIR");
        // The picture is saved only when the variable is set; a failed save fails the test.
        if (!folder.isEmpty()) QVERIFY(host_->grab().toImage().save(QDir(folder).filePath(name)));
    }
    void answerWith(const Json& data) {
        // Sticky, so the dialog's every request for the list gets the same answer.
        h_.server.script(kActivityPath, ScriptedAnswer::envelope(200, "ok", data), standin::Times::Sticky);
    }

  private Q_SLOTS:
    void init() {
        h_.reset();
        // The 1000 by 760 host is the "wide window" case of `ruleDialogBounds`.
        host_ = test_support::dialogHost({1000, 760});
        // Waiting for exposure lets grabs and clicks reach a visible window.
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        opened_.clear();
        subPagesShown_.clear();
        // Every URL the code opens is recorded instead of launched, and reported as opened.
        opener_ = methods::substituteUrlOpenerForTesting([this](const QUrl& url) {
            opened_ << url;
            return true;
        });
        // Records each purchase sub-page key asked for; `jump` compares these with "purchase" or
        // "renew".
        subPages_ =
            h_.container.get<FramePlugs>().switchPurchaseSubPage.plug([this](QString key) -> QCoro::Task<> {
                subPagesShown_ << key;
                co_return;
            });
        // The devices page is the baseline that `closeIcon` and `jump` expect to keep when nothing
        // leads on.
        h_.container.get<HomePageNotifier>().switchActivePage(HomePage::devices);
        signIn();
    }
    void cleanup() { host_.reset(); }

    void countdownLabel_data() {
        QTest::addColumn<qint64>("untilStart");
        QTest::addColumn<qint64>("untilEnd");
        QTest::addColumn<QString>("label");
        // 3725 s is 1 h 2 min 5 s, so the label reads 01 : 02 : 05.
        QTest::newRow("an hour and more") << qint64(0) << qint64(3725) << u"还剩余 01 : 02 : 05 活动结束"_s;
        QTest::newRow("last second") << qint64(0) << qint64(1) << u"还剩余 00 : 00 : 01 活动结束"_s;
        // 360000 s is exactly 100 h: the hours field grows to three digits rather than being
        // capped.
        QTest::newRow("beyond 99 hours") << qint64(0) << qint64(360000) << u"还剩余 100 : 00 : 00 活动结束"_s;
        // A positive time until the start wins over the remaining time.
        QTest::newRow("before the start") << qint64(5) << qint64(3725) << u"活动未开始"_s;
        // No time left until the end gives "活动已结束".
        QTest::newRow("over") << qint64(0) << qint64(0) << u"活动已结束"_s;
    }
    void countdownLabel() {
        QFETCH(qint64, untilStart);
        QFETCH(qint64, untilEnd);
        QFETCH(QString, label);
        QCOMPARE(activity_countdown::label(untilStart, untilEnd), label);
    }

    void statusFromTimes_data() {
        QTest::addColumn<int>("startIn");  // seconds from now
        QTest::addColumn<int>("endIn");
        QTest::addColumn<int>("status");
        // The start lies 10 s ahead while the end is an hour away, so the status is not started.
        QTest::newRow("starts in 10 s") << 10 << 3600 << int(ActivityStatus::notStarted);
        // Started a day ago and ended 2 s ago, so the status is ended.
        QTest::newRow("ended 2 s ago") << -86400 << -2 << int(ActivityStatus::hasEnded);
    }
    // An activity that has not started or is over shows a notice instead; its button closes the banner's
    // dialog.
    void statusFromTimes() {
        QFETCH(int, startIn);
        QFETCH(int, endIn);
        QFETCH(int, status);
        // The countdown began a minute ago and the service's clock reads now, so only the start
        // and end times decide the status.
        answerWith(activityAnswer(secondsFromNow(startIn), secondsFromNow(-60), secondsFromNow(endIn),
                                  secondsFromNow(0)));
        BannerActivityDialog* dialog = openBanner(summerBanner());
        QVERIFY(dialog);
        auto* notice = qobject_cast<ActivityInvalidDialog*>(dialog->content());
        QVERIFY(notice);
        QCOMPARE(int(notice->status()), status);
        QCOMPARE(notice->findChild<QLabel*>(u"activityStatusText"_s)->text(),
                 activity_status::text(ActivityStatus(status)));
        QVERIFY(!notice->findChild<QLabel*>(u"activityStatusPicture"_s)->pixmap().isNull());
        saveScreenshot(u"activity_status_%1.png"_s.arg(status));
        QPointer<BannerActivityDialog> guard(dialog);
        // The notice's button closes the whole banner dialog, so the guard turns null.
        tap(notice->findChild<LumoTextButton*>(u"activityStatusOk"_s));
        QTRY_VERIFY(!guard);
    }

    void malformedAnswers_data() {
        QTest::addColumn<QByteArray>("answer");  // the whole body of the service's answer
        // An empty list names no activity.
        QTest::newRow("empty list") << QByteArray("{\"code\":200,\"msg\":\"ok\",\"data\":[]}");
        QTest::newRow("no detail map") << QByteArray("{\"code\":200,\"data\":[{\"jumpUrl\":\"\"}]}");
        QTest::newRow("detail not a map")
            << QByteArray("{\"code\":200,\"data\":[{\"sysActivityDetailV2\":\"x\"}]}");
        // `data` as a map rather than a list.
        QTest::newRow("data a map") << QByteArray("{\"code\":200,\"data\":{\"sysActivityDetailV2\":{}}}");
        // A refusal with code 500 and the service's own message; the notice still shows its fixed
        // text.
        QTest::newRow("refused") << QByteArray("{\"code\":500,\"msg\":\"活动不存在\"}");
        // A body that is not JSON under a JSON content type.
        QTest::newRow("not JSON") << QByteArray("<html>");
    }
    // Whatever does not describe an activity tells that it does not exist.
    void malformedAnswers() {
        QFETCH(QByteArray, answer);
        h_.server.script(kActivityPath, ScriptedAnswer::raw(answer.toStdString(), "application/json"),
                         standin::Times::Sticky);
        BannerActivityDialog* dialog = openBanner(summerBanner());
        QVERIFY(dialog);
        auto* notice = qobject_cast<ActivityInvalidDialog*>(dialog->content());
        QVERIFY(notice);
        QCOMPARE(notice->status(), ActivityStatus::notExists);
        QCOMPARE(notice->findChild<QLabel*>(u"activityStatusText"_s)->text(), u"活动不存在！"_s);
    }

    // Without readable times the activity counts as running and shows without a countdown.
    void unreadableTimesShowNoCountdown() {
        // None of the four times parses, so no status or countdown can be derived from them.
        answerWith(activityAnswer(u"soon"_s, u"later"_s, u"never"_s, u"now"_s));
        BannerActivityDialog* dialog = openBanner(summerBanner());
        QVERIFY(dialog);
        auto* detail = qobject_cast<ActivityConfirmationDialog*>(dialog->content());
        QVERIFY(detail);
        QCOMPARE(detail->countdownText(), QString());
        QVERIFY(!detail->isCounting());
        QVERIFY(!detail->findChild<QLabel*>(u"activityCountdown"_s)->isVisible());
        // The parts other than the times are still read from the answer.
        QCOMPARE(detail->activity().activitySkuIds, QStringList({u"1"_s, u"2"_s}));
    }

    // The demo activity runs now: its detail dialog counts down to the end, shows its picture and
    // opens its rules; a picture of it is kept when TLR_SCREENSHOT_DIR names a folder.
    void runningActivityDetail() {
        // Nothing is scripted here, so the service's default demo activity answers.
        BannerActivityDialog* dialog = openBanner(summerBanner());
        QVERIFY(dialog);
        auto* detail = qobject_cast<ActivityConfirmationDialog*>(dialog->content());
        QVERIFY(detail);
        QCOMPARE(detail->findChild<LumoDialogBox*>()->shownTitle(), u"续费满3月赠7天"_s);
        QVERIFY(detail->isCounting());
        // The assertion expects the hours field to read 73 for the demo's end.
        QVERIFY(detail->countdownText().startsWith(u"还剩余 73 : "_s));
        QVERIFY(detail->countdownText().endsWith(u" 活动结束"_s));
        auto* picture = detail->findChild<QLabel*>(u"activityPicture"_s);
        // Retried because the picture arrives after the dialog settles.
        QTRY_VERIFY(!picture->pixmap().isNull());
        QVERIFY(detail->findChild<QAbstractButton*>(u"activityJoin"_s)->isVisible());

        saveScreenshot(u"activity_detail.png"_s);

        tap(detail->findChild<QToolButton*>(u"activityRulesButton"_s));
        auto* rules = host_->findChild<ActivityRuleDialog*>();
        QVERIFY(rules);
        QVERIFY(rules->findChild<QLabel*>(u"activityRules"_s)->text().contains(u"赠送7天"_s));
        QPointer<ActivityRuleDialog> rulesGuard(rules);
        // The grab lays out the rule dialog, so its close button has a size before it is tapped.
        host_->grab();
        tap(rules->findChild<LumoDialogBox*>()->closeButton());
        QTRY_VERIFY(!rulesGuard);
        // Closing the rules leaves the detail dialog open beneath them.
        QVERIFY(host_->findChild<ActivityConfirmationDialog*>());
    }

    // The rule dialog is 500 wide and as high as its text, within the window less 80 across and 40 down;
    // a text that does not fit scrolls.
    void ruleDialogBounds_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<QSize>("bound");  // the largest the dialog may be
        QTest::addColumn<bool>("scrolls");
        // The bound is the window less 80 across and 40 down, with the width capped at 500: 1000
        // by 760 gives 500 by 720.
        QTest::newRow("short rules, wide window") << QSize(1000, 760) << 1 << QSize(500, 720) << false;
        QTest::newRow("long rules, wide window") << QSize(1000, 760) << 60 << QSize(500, 720) << true;
        // 420 by 300 gives 340 by 260; sixty paragraphs overflow it and scroll.
        QTest::newRow("long rules, narrow window") << QSize(420, 300) << 60 << QSize(340, 260) << true;
        // 450 by 760 gives 370 by 720; eight paragraphs fit, so the dialog stays lower than that.
        QTest::newRow("some rules, narrow window") << QSize(450, 760) << 8 << QSize(370, 720) << false;
    }
    void ruleDialogBounds() {
        QFETCH(QSize, window);
        QFETCH(int, paragraphs);
        QFETCH(QSize, bound);
        QFETCH(bool, scrolls);
        host_->resize(window);
        // Retried because the resize reaches the window asynchronously.
        QTRY_COMPARE(host_->size(), window);
        QStringList lines;
        for (int i = 1; i <= paragraphs; ++i)
            lines
                << u"%1. 活动期间续费满3个月的云手机，每台赠送7天使用时长，赠送时长在续费成功后自动到账，可在云手机列表查看。"_s
                       .arg(i);
        const QString rules = lines.join(u'\n');
        // Shown under the dialog's tag, which the dismissal at the end names.
        HiDefend::spawn(LumoDialog::show([rules] { return new ActivityRuleDialog(rules); },
                                         QString::fromLatin1(ActivityRuleDialog::tag)));
        auto* dialog = host_->findChild<ActivityRuleDialog*>();
        QVERIFY(dialog);
        host_->grab();
        auto* box = dialog->findChild<LumoDialogBox*>();
        // The box's rectangle in host coordinates, compared with the window's rectangle.
        const QRect shown(box->mapTo(host_.get(), QPoint(0, 0)), box->size());
        QCOMPARE(shown.width(), bound.width());
        QVERIFY2(shown.height() <= bound.height(), qPrintable(QString::number(shown.height())));
        QVERIFY(QRect(QPoint(0, 0), window).contains(shown));
        // The widget at the box's centre is the box or one of its children, so nothing covers the
        // dialog.
        QWidget* underPointer = QApplication::widgetAt(host_->mapToGlobal(shown.center()));
        QVERIFY(underPointer && (underPointer == box || box->isAncestorOf(underPointer)));
        auto* scroll = box->findChild<QScrollArea*>();
        // The scroll bar's maximum is above zero exactly when the text overflows.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        // Rules that fit keep the dialog as low as they need.
        if (!scrolls) QVERIFY(shown.height() < bound.height());
        // Dismissed by tag so the next data row starts without this dialog.
        LumoDialog::dismiss(QString::fromLatin1(ActivityRuleDialog::tag));
    }

    void closeIcon_data() {
        QTest::addColumn<int>("displayType");
        QTest::newRow("pop-up picture") << 0;
        QTest::newRow("detail") << 1;
    }
    // The close icon closes the activity's dialog and leads nowhere.
    void closeIcon() {
        QFETCH(int, displayType);
        ActivityInfo activity;
        activity.id = u"8002"_s;
        // A real route is set, so the test shows that the close icon ignores it.
        activity.routeStr = u"RenewalPage"_s;
        QPointer<ActivityConfirmationDialog> dialog = openActivity(displayType, activity);
        QVERIFY(dialog);
        host_->grab();
        // The pop-up has its own close button; the detail dialog uses its box's close button.
        tap(displayType == 0 ? static_cast<QWidget*>(dialog->findChild<QToolButton*>(u"activityClose"_s))
                             : dialog->findChild<LumoDialogBox*>()->closeButton());
        QTRY_VERIFY(!dialog);
        // The page is still the devices page set in `init`, so closing led nowhere.
        QCOMPARE(h_.container.get<HomePageNotifier>().state().activePage, HomePage::devices);
        QVERIFY(subPagesShown_.isEmpty());
    }

    void jump_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("displayType");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("page");  // the home shell's page afterwards
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<QString>("url");
        const int devices = int(HomePage::devices), shop = int(HomePage::purchase);
        // Signed out, the route is not followed; the dialog still closes.
        QTest::newRow("signed out") << false << 1 << "BuyCloudPhonePageV3" << devices << ""
                                    << "";
        QTest::newRow("purchase page") << true << 1 << "BuyCloudPhonePageV3" << shop << "purchase"
                                       << "";
        QTest::newRow("renewal page") << true << 1 << "RenewalPage" << shop << "renew"
                                      << "";
        // A web address goes to the URL opener and leaves the page unchanged.
        QTest::newRow("web page") << true << 1 << "https://www.example.com/a" << devices << ""
                                  << "https://www.example.com/a";
        // A non-web scheme is opened nowhere.
        QTest::newRow("not a web address") << true << 1 << "file:///etc/passwd" << devices << ""
                                           << "";
        // A web scheme without a host is opened nowhere.
        QTest::newRow("web address without host") << true << 1 << "https:/path/only" << devices << ""
                                                  << "";
        // An empty route leads to the purchase sub-page.
        QTest::newRow("no route") << true << 1 << "" << shop << "purchase"
                                  << "";
        // The pop-up's picture leads on just as the join button does.
        QTest::newRow("pop-up picture") << true << 0 << "RenewalPage" << shop << "renew"
                                        << "";
    }
    // The join button, or a pop-up's picture, leads a signed-in user on and closes the dialog in any case.
    void jump() {
        QFETCH(bool, signedIn);
        QFETCH(int, displayType);
        QFETCH(QString, route);
        QFETCH(int, page);
        QFETCH(QString, subPage);
        QFETCH(QString, url);
        // Logging in with an empty token signs the notifier out for this row.
        if (!signedIn) h_.container.get<UserDataNotifier>().login(QString());
        ActivityInfo activity;
        activity.id = u"8001"_s;
        activity.routeStr = route;
        QPointer<ActivityConfirmationDialog> dialog = openActivity(displayType, activity);
        QVERIFY(dialog);
        host_->grab();
        tap(displayType == 0 ? static_cast<QWidget*>(dialog->findChild<QLabel*>(u"activityPicture"_s))
                             : dialog->findChild<QAbstractButton*>(u"activityJoin"_s));
        QTRY_VERIFY(!dialog);
        QCOMPARE(int(h_.container.get<HomePageNotifier>().state().activePage), page);
        QCOMPARE(subPagesShown_, subPage.isEmpty() ? QStringList() : QStringList{subPage});
        if (url.isEmpty())
            QVERIFY(opened_.isEmpty());
        else
            QTRY_COMPARE(opened_, QList<QUrl>{QUrl(url)});
    }

    // A tap on a banner with an activity code opens the activity's dialog under the banner's id.
    void carouselOpensTheActivity() {
        // Held for the whole test, so the carousel stays on its first banner while it is clicked.
        ScopedTimings<BannerTimings> still(BannerTimings{60000, 1e6, 1, 1});
        // Off the device page the demo's pop-up stays shut; only the banners matter here.
        h_.container.get<HomePageNotifier>().switchActivePage(HomePage::cloudDisk);
        // Fills the scheduled task state's banner data from the service.
        run(h_.container.get<ScheduledTaskNotifier>().runActivity());
        h_.container.get<HomePageNotifier>().switchActivePage(HomePage::devices);
        // A child of the host, so it is deleted along with the host in `cleanup`.
        auto* carousel = new BannerCarousel(h_.container, host_.get());
        carousel->setGeometry(0, 0, 600, BannerCarousel::bannerHeight + 8);
        carousel->show();
        QCOMPARE(carousel->currentIndex(), 0);
        // The point lies inside the first banner, whose id the dialog is checked against.
        QTest::mouseClick(carousel, Qt::LeftButton, {}, QPoint(100, 30));
        BannerActivityDialog* dialog = nullptr;
        // The assignment inside the retry keeps the dialog once it appears.
        QTRY_VERIFY((dialog = host_->findChild<BannerActivityDialog*>()));
        QTRY_VERIFY(qobject_cast<ActivityConfirmationDialog*>(dialog->content()));
        // The activity shown carries the first banner's id.
        QCOMPARE(qobject_cast<ActivityConfirmationDialog*>(dialog->content())->activity().id,
                 h_.container.get<ScheduledTaskNotifier>().state().bannerData.at(0).id);
        QVERIFY(subPagesShown_.isEmpty());
    }
};

QTEST_MAIN(ActivityDialogsTest)
#include "activity_dialogs_test.moc"
