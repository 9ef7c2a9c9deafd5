#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "screen/device/left/devices_tree_expire.h"
#include "support/test_client_device_state.h"

#include <QPushButton>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::child;
using test_support::runTask;

namespace {

// Builds a phone whose endTime is `days` after a fixed now, with both written as ISO strings.
// Fractional days become seconds, so 0.2 days is 17280 s. Negative days give a phone already
// expired.
Device expiring(const QString& id, double days, const QString& category = u"12"_s,
                const QString& group = u"2001"_s) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    return Device{.id = id,
                  .groupId = group,
                  .endTime = now.addSecs(qint64(days * 86400)).toString(Qt::ISODate),
                  .now = now.toString(Qt::ISODate),
                  .categoryId = category};
}

}  // namespace

// The banner of phones about to expire: the number, the breakdown by days left on hover, and the
// renewal page it opens.
class ExpiringBannerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        // The day counters are derived without the service.
        if (test_client::currentTestIsOneOf({"dayCounters"}))
            b().setUpWithoutService();
        else
            b().setUp();
    }
    void cleanup() { b().tearDown(); }

    // Phones with 0, 0 and 5 days left: three in the banner, and on hover two lines.
    void countersOnHover() {
        // Three phones with 0.2, 0.9 and 5.5 days left.
        DevicesTreeExpire banner(*b().container,
                                 {expiring(u"1"_s, 0.2), expiring(u"2"_s, 0.9), expiring(u"3"_s, 5.5)},
                                 b().window.get());
        banner.setGeometry(0, 300, 300, 200);
        banner.show();
        QCOMPARE(banner.bannerText(), u"您有3台云手机即将到期"_s);
        // While the banner is not hovered it shows no breakdown lines.
        QVERIFY(banner.breakdownTexts().isEmpty());
        QEvent enter(QEvent::Enter);
        // The Enter event goes straight to the "expireBanner" child, which is where the banner
        // watches for hover.
        QCoreApplication::sendEvent(child<QWidget>(&banner, u"expireBanner"_s), &enter);
        QTRY_VERIFY(banner.isExpanded());
        // 0.2 and 0.9 both fall under one day, making 2. 5.5 falls under six days, making 1. Empty
        // buckets get no line.
        QCOMPARE(banner.breakdownTexts(),
                 (QStringList{u"到期时间小于1天:  2台"_s, u"到期时间小于6天:  1台"_s}));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(child<QWidget>(&banner, u"expireBanner"_s), &leave);
        QTRY_VERIFY(!banner.isExpanded());
        QVERIFY(banner.breakdownTexts().isEmpty());
    }

    void dayCounters_data() {
        QTest::addColumn<QList<double>>("days");
        QTest::addColumn<QList<int>>("counters");
        // Seven counters indexed by whole days left. 0.2 and 0.9 land at index 0 and 5.5 at index
        // 5.
        QTest::newRow("0, 0 and 5 days") << QList<double>{0.2, 0.9, 5.5} << QList<int>{2, 0, 0, 0, 0, 1, 0};
        // Expired phones, such as -3 and -0.5 days, are counted at index 0.
        QTest::newRow("expired counts under 0") << QList<double>{-3, -0.5} << QList<int>{2, 0, 0, 0, 0, 0, 0};
        // 6.5 days lands at index 6. 7.1 days is past the last counter and is not counted.
        QTest::newRow("6 days counted, 7 not") << QList<double>{6.5, 7.1} << QList<int>{0, 0, 0, 0, 0, 0, 1};
    }
    void dayCounters() {
        QFETCH(QList<double>, days);
        QFETCH(QList<int>, counters);
        QList<Device> phones;
        // Ids follow the list's size, so the phones get ids 0, 1, 2 and so on.
        for (double d : days) phones << expiring(QString::number(phones.size()), d);
        const auto got = DevicesTreeExpire::dayCounters(phones);
        // The result is copied into a QList<int> so it can be compared with the expected list.
        QCOMPARE(QList<int>(got.begin(), got.end()), counters);
    }

    void renewal_data() {
        // Each phone as its category and group.
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("group");
        // Each phone is written as "category/group". With two categories no phones are chosen. The
        // group is passed only when all phones share one.
        QTest::newRow("one category, one group")
            << QStringList{u"12/2001"_s, u"12/2001"_s} << true << u"2001"_s;
        QTest::newRow("one category, two groups")
            << QStringList{u"12/2001"_s, u"12/2002"_s} << true << QString();
        QTest::newRow("two categories") << QStringList{u"12/2001"_s, u"13/2001"_s} << false << QString();
    }
    // "立即续费" opens the shop's renewal page; phones of one category are chosen there, and the page
    // shows their group when they share one.
    void renewal() {
        QFETCH(QStringList, phones);
        QFETCH(bool, chosen);
        QFETCH(QString, group);
        QList<Device> devices;
        for (const QString& p : phones)
            devices << expiring(QString::number(devices.size() + 1), 1, p.section(u'/', 0, 0),
                                p.section(u'/', 1, 1));
        QStringList subPages;
        QList<std::pair<QList<Device>, std::optional<QString>>> choices;
        auto& plugs = b().container->get<FramePlugs>();
        // Both plugs record their argument and finish at once, so the click's work finishes in the
        // same turn of the event loop.
        Registration sub = plugs.switchPurchaseSubPage.plug([&subPages](QString page) -> QCoro::Task<> {
            subPages << page;
            co_return;
        });
        Registration choose = plugs.chooseRenewalDevices.plug(
            [&choices](QList<Device> picked, std::optional<QString> groupId) -> QCoro::Task<> {
                choices << std::pair{picked, groupId};
                co_return;
            });
        DevicesTreeExpire banner(*b().container, devices, b().window.get());
        banner.show();
        QTest::mouseClick(banner.findChild<QPushButton*>(u"renewButton"_s), Qt::LeftButton);
        QTRY_COMPARE(subPages, QStringList{u"renew"_s});
        // Opening the renewal page also switches the home page to purchase.
        QCOMPARE(b().container->get<HomePageNotifier>().state().activePage, HomePage::purchase);
        // The plugs answer at once, so the click's work is done once the same work run again is.
        runTask(banner.renew());
        // Two sub-page requests, one from the click and one from the direct renew call.
        QCOMPARE(subPages.size(), 2);
        // When chosen, each of the two runs picks the phones once. Otherwise nothing is chosen.
        QCOMPARE(choices.size(), chosen ? 2 : 0);
        if (!chosen) return;
        QCOMPARE(choices.first().first, devices);
        // An empty expected group stands for no group id at all.
        QCOMPARE(choices.first().second, group.isEmpty() ? std::nullopt : std::optional(group));
    }
};

QTEST_MAIN(ExpiringBannerTest)
#include "expiring_banner_test.moc"
