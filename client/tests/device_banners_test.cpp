#include "support/test_client.h"

#include "commons/methods.h"
#include "commons/timings.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/activity/banner_routes.h"
#include "screen/device/banners/announcement_strip.h"
#include "screen/device/banners/banner_carousel.h"
#include "screen/device/banners/banner_timings.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace test_client;
using standin::ScriptedAnswer;
using namespace Qt::StringLiterals;

// The announcements and banners above the preview grid, fed by the poller from the service stand-in:
// where a banner leads, when the strip and the carousel show, how they page and what a tap removes.
class DeviceBannersTest : public QObject {
    Q_OBJECT

    Account h_;
    test_support::ScopedExecutableDirectory directory_;
    std::unique_ptr<ScopedTimings<BannerTimings>> fast_;
    Registration opener_, messageCenter_, subPages_;
    QList<QUrl> opened_;
    QStringList subPagesShown_;
    QList<qsizetype> messageCentres_;

    ScheduledTaskNotifier& poller() { return h_.container.get<ScheduledTaskNotifier>(); }
    void signIn() {
        h_.signIn();
        UserInfoData user;
        user.mobile = kDemoMobile;
        h_.container.get<UserDataNotifier>().login(h_.token, user);
    }
    void poll() {
        // Off the device page the demo's pop-up stays shut; these tests are about the banners.
        h_.container.get<HomePageNotifier>().switchActivePage(HomePage::cloudDisk);
        run(poller().runActivity());
        h_.container.get<HomePageNotifier>().switchActivePage(HomePage::devices);
        run(poller().runAnnouncements());
    }
    static QStringList ids(const QList<AnnouncementInfo>& list) {
        QStringList out;
        for (const auto& info : list) out << info.id;
        return out;
    }

  private Q_SLOTS:
    void init() {
        h_.reset();
        fast_ = std::make_unique<ScopedTimings<BannerTimings>>(BannerTimings{60000, 1e6, 1, 1});
        opened_.clear();
        subPagesShown_.clear();
        messageCentres_.clear();
        opener_ = methods::substituteUrlOpenerForTesting([this](const QUrl& url) {
            opened_ << url;
            return true;
        });
        auto& plugs = h_.container.get<FramePlugs>();
        subPages_ = plugs.switchPurchaseSubPage.plug([this](QString key) -> QCoro::Task<> {
            subPagesShown_ << key;
            co_return;
        });
        messageCentres_.clear();
        messageCenter_ = plugs.openMessageCenter.plug([this](QList<NoticeData> notices) -> QCoro::Task<> {
            messageCentres_ << notices.size();
            co_return;
        });
        h_.container.get<HomePageNotifier>().switchActivePage(HomePage::devices);
        poller().stopTask();
    }
    void cleanup() { fast_.reset(); }

    // The poller keeps the banners the service marks for display, with the link each one follows,
    // and the rolling announcements.
    void pollerReadsTheService() {
        signIn();
        poll();
        const auto banners = poller().state().bannerData;
        QCOMPARE(banners.size(), 4);
        QCOMPARE(banners[0].activityCode, u"summer2024"_s);
        QVERIFY(banners[0].imageUrl.startsWith(QString::fromStdString(h_.server.baseUrl())));
        QCOMPARE(banners[1].routeStr, u"BuyCloudPhonePageV3"_s);
        QCOMPARE(banners[1].activityTypeId, 2);
        QCOMPARE(banners[2].routeStr, u"RenewalPage"_s);
        // Straight to the shop with a SKU chosen.
        QVERIFY(banners[3].routeStr.isEmpty() && banners[3].activityCode.isEmpty());
        QCOMPARE(banners[3].activityTypeId, 2);
        QVERIFY(!banners[3].skuId.isEmpty());
        QCOMPARE(ids(poller().state().announcementData), QStringList({u"6001"_s, u"6002"_s}));
    }

    void bannerRoutes_data() {
        QTest::addColumn<QString>("activityCode");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("page");         // the home shell's page afterwards
        QTest::addColumn<QString>("subPage");  // the shop's sub-page asked for, "" none
        QTest::addColumn<QString>("url");      // the address opened outside, "" none
        const int devices = int(HomePage::devices), shop = int(HomePage::purchase);
        QTest::newRow("activity wins over a route") << "summer"
                                                    << "RenewalPage" << devices << ""
                                                    << "";
        QTest::newRow("purchase page") << ""
                                       << "BuyCloudPhonePageV3" << shop << "purchase"
                                       << "";
        QTest::newRow("renewal page") << ""
                                      << "RenewalPage" << shop << "renew"
                                      << "";
        QTest::newRow("web page") << ""
                                  << "https://www.example.com/a?b=1" << devices << ""
                                  << "https://www.example.com/a?b=1";
        QTest::newRow("file link ignored") << ""
                                           << "file:///etc/passwd" << devices << ""
                                           << "";
        QTest::newRow("other scheme ignored") << ""
                                              << "javascript:alert(1)" << devices << ""
                                              << "";
        QTest::newRow("no host ignored") << ""
                                         << "https://" << devices << ""
                                         << "";
        QTest::newRow("no route opens the shop") << ""
                                                 << "" << shop << "purchase"
                                                 << "";
    }
    void bannerRoutes() {
        QFETCH(QString, activityCode);
        QFETCH(QString, route);
        QFETCH(int, page);
        QFETCH(QString, subPage);
        QFETCH(QString, url);
        BannerInfo banner;
        banner.id = u"9"_s;
        banner.activityCode = activityCode;
        banner.routeStr = route;
        run(banner_routes::openBanner(h_.container, banner));
        QCOMPARE(int(h_.container.get<HomePageNotifier>().state().activePage), page);
        QCOMPARE(subPagesShown_, subPage.isEmpty() ? QStringList() : QStringList{subPage});
        if (url.isEmpty()) {
            QVERIFY(opened_.isEmpty());
        } else {
            QTRY_COMPARE(opened_, QList<QUrl>{QUrl(url)});
        }
    }

    // Signed out, the strip and the carousel stay hidden even while the poller still holds entries.
    void shownOnlyWhileSignedIn() {
        signIn();
        poll();
        QWidget area;
        auto* strip = new AnnouncementStrip(h_.container, &area);
        auto* carousel = new BannerCarousel(h_.container, &area);
        area.show();
        QVERIFY(strip->isVisible());
        QVERIFY(carousel->isVisible());
        // The poller is kept from restarting (which empties it), so that it still holds entries.
        Registration kept = h_.container.get<UserDataNotifier>().popupPoller().plug([](bool) {});
        h_.container.get<UserDataNotifier>().login(QString());  // the session's token is gone
        QVERIFY(!h_.container.get<UserDataNotifier>().state().isLoggedIn());
        QVERIFY(!poller().state().bannerData.isEmpty());
        QVERIFY(!strip->isVisible());
        QVERIFY(!carousel->isVisible());
    }

    // Two announcements take turns, each after one pass; closing both removes the strip and tells the
    // service each was read.
    void announcementsTakeTurns() {
        signIn();
        poll();
        QWidget area;
        auto* strip = new AnnouncementStrip(h_.container, &area);
        area.show();
        QSignalSpy pages(strip, &AnnouncementStrip::pageChanged);
        QTRY_VERIFY(pages.size() >= 2);
        QCOMPARE(pages.at(0).at(0).toInt(), 1);
        QCOMPARE(pages.at(1).at(0).toInt(), 0);

        h_.server.recorder().clear();
        for (int closed = 0; closed < 2; ++closed) {
            auto* close =
                strip->findChildren<QToolButton*>(u"announcementClose"_s).value(strip->currentIndex());
            QVERIFY(close);
            close->click();
        }
        QVERIFY(!strip->isVisible());
        QTRY_COMPARE(h_.server.recorder().requests().size(), std::size_t(2));
        for (const auto& request : h_.server.recorder().requests())
            QCOMPARE(QString::fromStdString(request.path), u"/api/userNotice/getNotice"_s);
        QVERIFY(messageCentres_.isEmpty());
    }

    // A single announcement keeps scrolling; a tap opens the message centre with the notices and
    // removes it.
    void singleAnnouncementScrollsUntilTapped() {
        signIn();
        h_.server.script(
            "/api/userNotice/rollList",
            ScriptedAnswer::envelope(200, "ok", Json::array({Json{{"id", "6001"}, {"subtitle", "维护"}}})),
            standin::Times::Sticky);
        poll();
        QWidget area;
        auto* strip = new AnnouncementStrip(h_.container, &area);
        area.show();
        QCOMPARE(strip->shown().size(), 1);
        QCOMPARE(strip->findChild<QLabel*>(u"announcementTitle"_s)->text(), u"公告"_s);
        auto* text = strip->findChild<MarqueeText*>();
        QSignalSpy passes(text, &MarqueeText::passFinished);
        QTRY_VERIFY(passes.size() >= 3);

        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(messageCentres_, QList<qsizetype>{2});
        QVERIFY(poller().state().announcementData.isEmpty());
        QVERIFY(!strip->isVisible());
    }

    // Several banners turn by themselves and show their pictures from the service; a tap opens the
    // banner shown; the close image empties them until the next poll.
    void carouselTurnsOpensAndCloses() {
        signIn();
        poll();
        timings<BannerTimings>().turnMs = 1;
        QWidget area;
        area.resize(600, 100);
        auto* carousel = new BannerCarousel(h_.container, &area);
        carousel->resize(600, BannerCarousel::bannerHeight + 8);
        area.show();
        QCOMPARE(carousel->pageCount(), 4);
        QTRY_VERIFY(!carousel->page(1)->picture().isNull());
        QSignalSpy turns(carousel, &BannerCarousel::pageChanged);
        // Slowed down as the first banner comes round again, before the next turn is timed.
        connect(carousel, &BannerCarousel::pageChanged, carousel, [&turns](int index) {
            if (index == 0 && turns.size() >= 3) timings<BannerTimings>().turnMs = 60000;
        });
        QTRY_VERIFY(timings<BannerTimings>().turnMs == 60000);
        // After the last banner comes the first again.
        QCOMPARE(turns.at(turns.size() - 2).at(0).toInt(), carousel->pageCount() - 1);
        QCOMPARE(carousel->currentIndex(), 0);
        QTest::mouseClick(carousel, Qt::LeftButton, {}, QPoint(100, 30));
        QVERIFY(subPagesShown_.isEmpty());  // the first banner opens an activity
        carousel->findChild<QToolButton*>(u"bannerClose"_s)->click();
        QVERIFY(poller().state().bannerData.isEmpty());
        QVERIFY(!carousel->isVisible());
        poll();
        QVERIFY(carousel->isVisible());
    }
};

QTEST_MAIN(DeviceBannersTest)
#include "device_banners_test.moc"
