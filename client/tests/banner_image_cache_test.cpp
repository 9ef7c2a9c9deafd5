#include "support/test_client.h"

#include "screen/commons/banner_image_cache.h"

#include <QTest>

using namespace test_client;
using namespace Qt::StringLiterals;

// Pictures named by the service, fetched from the stand-in: one fetch for cards that ask together, and
// a budget that gives up the least recently used picture first.
class BannerImageCacheTest : public QObject {
    Q_OBJECT

    Account h_;

    QString address(const QString& name) const {
        return QString::fromStdString(h_.server.baseUrl()) + u"/icons/app/"_s + name + u".png"_s;
    }
    std::size_t fetches(const QString& name) {
        return h_.server.recorder().count("/icons/app/" + name.toStdString() + ".png");
    }

  private Q_SLOTS:
    void init() { h_.reset(); }

    void cardsAskingTogetherShareOneFetch() {
        BannerImageCache cache;
        QList<QImage> got;
        QObject receiver;
        for (int card = 0; card < 3; ++card)
            cache.deliver(&receiver, address(u"shared"_s), [&got](const QImage& picture) { got << picture; });
        QTRY_COMPARE(got.size(), 3);
        QVERIFY(!got.first().isNull());
        QCOMPARE(got.at(1), got.first());
        QCOMPARE(got.at(2), got.first());
        QCOMPARE(fetches(u"shared"_s), std::size_t(1));

        // Kept pictures stay whole however often they are handed out.
        for (int later = 0; later < 2; ++later) QCOMPARE(run(cache.image(address(u"shared"_s))), got.first());
        QCOMPARE(fetches(u"shared"_s), std::size_t(1));
    }

    void theBudgetGivesUpTheLeastRecentlyUsed() {
        const QImage probe = run(BannerImageCache().image(address(u"probe"_s)));
        QVERIFY(!probe.isNull());
        // Room for two pictures, not three.
        BannerImageCache cache(probe.sizeInBytes() * 2 + probe.sizeInBytes() / 2);
        run(cache.image(address(u"a"_s)));
        run(cache.image(address(u"b"_s)));
        run(cache.image(address(u"a"_s)));  // a used last
        run(cache.image(address(u"c"_s)));
        QCOMPARE(cache.keptBytes(), probe.sizeInBytes() * 2);

        run(cache.image(address(u"a"_s)));
        QCOMPARE(fetches(u"a"_s), std::size_t(1));
        run(cache.image(address(u"b"_s)));
        QCOMPARE(fetches(u"b"_s), std::size_t(2));
    }
};

QTEST_MAIN(BannerImageCacheTest)
#include "banner_image_cache_test.moc"
