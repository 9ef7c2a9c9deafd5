/*
 * Unit-tests the free helpers in methods: hashing and Base64, parsing and formatting of time
 * stamps and durations, masking, emptiness checks, number formatting, text width, opening outer
 * URLs, fetching HTML and waiting for a page controller. Table-driven slots pair an _data method,
 * which adds rows, with a body that fetches those rows by column name. Asynchronous helpers are
 * driven to their result with runTask or to their failure text with failureOf. A small loopback
 * HTTP server, built inside the test, serves the pages that are fetched.
 */
#include "commons/methods.h"
#include "commons/json/json_kind.h"
#include "commons/network/request/page_fetch.h"
#include "commons/timings.h"
#include "support/test_support.h"

#include <QTest>

#include <QTcpServer>
#include <QTcpSocket>

using namespace std::chrono;
using test_support::runTask;

namespace {

// A one-shot HTTP server on loopback answering every request with the given status and body.
class TinyHttpServer : public QObject {
  public:
    // Listening on port 0 lets the system pick a free port, which url() reads back. Each readyRead
    // discards the request bytes that arrived and writes a complete response: a status line with a
    // placeholder reason, a Content-Length matching the body and Connection: close, followed by a
    // disconnect.
    TinyHttpServer(int status, QByteArray body) : status_(status), body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write("HTTP/1.1 " + QByteArray::number(status_) +
                              " X\r\nContent-Type: text/html\r\n" + "Content-Length: " +
                              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const {
        // The query parameter lets tests check whether failure texts repeat a URL's query.
        return QStringLiteral("http://127.0.0.1:%1/page?secret=1").arg(server_.serverPort());
    }

  private:
    QTcpServer server_;
    int status_;
    QByteArray body_;
};

}  // namespace

class MethodsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void digestsAndBase64() {
        // Digests are lowercase hex of the UTF-8 bytes; the one-character Chinese input checks
        // that multibyte text is hashed as UTF-8.
        QCOMPARE(methods::stringToUtf8Md5(QStringLiteral("abc")),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(methods::stringToUtf8Md5(QStringLiteral("云")),
                 QStringLiteral("a45fb6bbf291a6e74cee70210a1fa9a1"));
        QCOMPARE(methods::base64EncodeUtf8(QStringLiteral("Windows 11 Pro")),
                 QStringLiteral("Windows 11 Pro"));
        // Non-ASCII text is encoded from its UTF-8 bytes.
        QCOMPARE(methods::base64EncodeUtf8(QStringLiteral("Windows 家庭版")),
                 QStringLiteral("V2luZG93cyDlrrbluq3niYg="));
    }

    void base64Decode_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Every malformed row expects its input back unchanged, so decoding falls back to the
        // original text instead of failing or returning partial output.
        QTest::newRow("utf-8 text") << "V2luZG93cyDlrrbluq3niYg="
                                    << "Windows 家庭版";
        QTest::newRow("length not multiple of 4") << "abcde"
                                                  << "abcde";
        QTest::newRow("outside alphabet") << "ab-d"
                                          << "ab-d";
        QTest::newRow("not utf-8 bytes") << "/w=="
                                         << "/w==";
        QTest::newRow("misplaced padding") << "a=bc"
                                           << "a=bc";
    }
    void base64Decode() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(methods::base64DecodeUtf8(input), expected);
    }

    void formatDateTime_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // "<absent>" when nothing
        // Both accepted shapes come out as date, space, time to the second; fraction and zone are
        // dropped without conversion, so a +08:00 stamp keeps its written clock time.
        QTest::newRow("iso with millis and zone") << "2024-03-01T09:15:02.123Z"
                                                  << "2024-03-01 09:15:02";
        QTest::newRow("iso with offset text ignored") << "2024-03-01T09:15:02.5+08:00"
                                                      << "2024-03-01 09:15:02";
        QTest::newRow("already formatted") << "2024-03-01 09:15:02"
                                           << "2024-03-01 09:15:02";
        QTest::newRow("trailing text allowed") << "2024-03-01 09:15:02 extra"
                                               << "2024-03-01 09:15:02";
        // A 'T' form without a fraction, slashes in the date, or an empty string all yield
        // nothing.
        QTest::newRow("T without fraction") << "2024-03-01T09:15:02"
                                            << "<absent>";
        QTest::newRow("slashes") << "2024/03/01 09:15:02"
                                 << "<absent>";
        QTest::newRow("empty") << ""
                               << "<absent>";
    }
    void formatDateTime() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(methods::formatDateTime(input).value_or(QStringLiteral("<absent>")), expected);
    }

    void durations() {
        // The two formats can be mixed; from midnight to 06:00 two days later is 2 × 24 + 6 = 54
        // hours.
        QCOMPARE(methods::getDuration("2024-01-01 00:00:00", "2024-01-03T06:00:00"),
                 methods::Duration(hours(54)));
        // The two stamps name the same instant once Z and +08:00 are applied, so the span is zero.
        QCOMPARE(methods::getDuration("2024-01-01T00:00:00Z", "2024-01-01T08:00:00+08:00", false),
                 methods::Duration(0));
        // getDuration throws FormatError on unparsable input, while tryGetDuration returns empty
        // for a missing or unparsable stamp.
        QVERIFY_THROWS_EXCEPTION(FormatError, methods::getDuration("", "not a time"));
        QVERIFY(!methods::tryGetDuration(std::nullopt, QStringLiteral("2030-01-01 00:00:00")));
        QVERIFY(!methods::tryGetDuration(QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("x")));
        // The result is measured from now to the second stamp rather than from the first, so a
        // start years back still gives about an hour. The 58-minute bound allows for the test's
        // own run time and for ISODate dropping milliseconds.
        const auto ahead =
            methods::tryGetDuration(QStringLiteral("2020-01-01 00:00:00"),
                                    QDateTime::currentDateTime().addSecs(3600).toString(Qt::ISODate));
        QVERIFY(ahead && *ahead > minutes(58) && *ahead <= hours(1));
    }

    void formatDuration_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("threshold");  // -1: absent
        QTest::addColumn<QString>("expected");
        const qint64 h = 3600000, m = 60000, d = 24 * h;
        // Whole days print alone and days with hours print both. Below a day the hours are always
        // printed, as 0 when needed, and zero minutes are left out: 5 h 3 min gives 5小时3分, 59 min
        // gives 0小时59分.
        QTest::newRow("7 days default") << 7 * d << 7 << "7天";
        QTest::newRow("6 days 5 hours") << 6 * d + 5 * h << 7 << "6天5小时";
        QTest::newRow("59 minutes") << 59 * m << 7 << "0小时59分";
        QTest::newRow("zero") << qint64(0) << 7 << "0小时";
        QTest::newRow("5h3m") << 5 * h + 3 * m << 7 << "5小时3分";
        QTest::newRow("2 hours") << 2 * h << 7 << "2小时";
        QTest::newRow("2 days") << 2 * d << 7 << "2天";
        QTest::newRow("7 days 2 hours no threshold") << 7 * d + 2 * h << -1 << "7天2小时";
    }
    void formatDuration() {
        QFETCH(qint64, ms);
        QFETCH(int, threshold);
        QFETCH(QString, expected);
        const std::optional<int> t = threshold < 0 ? std::nullopt : std::optional<int>(threshold);
        QCOMPARE(methods::formatDuration(methods::Duration(ms), t), expected);
    }

    void timeDescription_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // Mode 1 is relative. A future stamp, or anything under 60 s, reads as just now, and units
        // are floored: 3599 s is 59 minutes and 400 days is one year.
        QTest::newRow("future") << 1 << qint64(-30) << "刚刚";
        QTest::newRow("59 s") << 1 << qint64(59) << "刚刚";
        QTest::newRow("60 s") << 1 << qint64(60) << "1分钟前";
        QTest::newRow("3599 s") << 1 << qint64(3599) << "59分钟前";
        QTest::newRow("1 hour") << 1 << qint64(3600) << "1小时前";
        QTest::newRow("2 days") << 1 << qint64(2 * 86400) << "2天前";
        QTest::newRow("400 days") << 1 << qint64(400 * 86400) << "1年前";
    }
    void timeDescription() {
        QFETCH(int, mode);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
        // The stamp is written in the ISO shape with milliseconds and a trailing Z, which mode 1
        // accepts.
        const QString time = now.addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        QCOMPARE(methods::getTimeDescription(mode, time, now), expected);
    }
    void timeDescriptionOtherModes() {
        const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
        // Mode 0 is absolute: a stamp in the same year as now drops the year, and a stamp from
        // another year keeps it.
        QCOMPARE(methods::getTimeDescription(0, "2024-06-15T10:00:00.000Z", now),
                 QStringLiteral("06-15 10:00"));
        QCOMPARE(methods::getTimeDescription(0, "2023-06-15T10:00:00.000Z", now),
                 QStringLiteral("2023-06-15 10:00"));
        // Mode 1 rejects the space-separated form with FormatError.
        QVERIFY_THROWS_EXCEPTION(FormatError, methods::getTimeDescription(1, "2024-06-15 10:00:00", now));
    }

    void activeTime() {
        const QDateTime now = QDateTime::currentDateTime();
        const auto iso = [](const QDateTime& t) { return t.toString(Qt::ISODate); };
        // A window around now is active, one that starts in the future is not, and an unparsable
        // start throws.
        QVERIFY(methods::checkActiveTime(iso(now.addSecs(-60)), iso(now.addSecs(60))));
        QVERIFY(!methods::checkActiveTime(iso(now.addSecs(60)), iso(now.addSecs(120))));
        QVERIFY_THROWS_EXCEPTION(FormatError, methods::checkActiveTime("bad", iso(now)));
    }

    void mask_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Up to three characters become three stars. From four to seven characters the first three
        // are kept and the rest starred, while the eleven-character row also keeps the last four:
        // 3 kept, 4 stars, 4 kept.
        QTest::newRow("empty") << ""
                               << "***";
        QTest::newRow("3 chars") << "abc"
                                 << "***";
        QTest::newRow("4 chars") << "abcd"
                                 << "abc*";
        QTest::newRow("5 chars") << "abcde"
                                 << "abc**";
        QTest::newRow("7 chars") << "abcdefg"
                                 << "abc****";
        QTest::newRow("11 digits") << "13812345678"
                                   << "138****5678";
    }
    void mask() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(methods::maskString(input), expected);
    }

    void emptiness() {
        // Null variants, empty maps and null strings count as empty, a zero number does not; Json
        // behaves the same way, and an optional is empty when it holds no value.
        QVERIFY(methods::isEmpty(QVariant()));
        QVERIFY(methods::isEmpty(QVariant(QVariantMap())));
        QVERIFY(methods::isEmpty(QVariant(QString())));
        QVERIFY(!methods::isEmpty(QVariant(0)));
        QVERIFY(methods::isEmpty(Json::object()));
        QVERIFY(!methods::isEmpty(Json(0)));
        QVERIFY(methods::isEmpty(std::optional<QString>()));
        QVERIFY(methods::isNotEmpty(std::optional<QString>(QStringLiteral("x"))));
    }

    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Expected strings match ECMAScript number-to-string output: integral values without a
        // fraction, the shortest round-trip digits for 0.1 + 0.2, and exponent form for 1e21 and
        // for 1.5e-7.
        QTest::newRow("3.0") << 3.0 << "3";
        QTest::newRow("0.25") << 0.25 << "0.25";
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("20") << 20.0 << "20";
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-7";
        QTest::newRow("negative") << -2.50 << "-2.5";
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(methods::formatNumber(value), expected);
    }

    void textWidthGrowsWithText() {
        QFont font;
        font.setPixelSize(14);
        // Empty text measures exactly zero.
        QCOMPARE(methods::calculateTextWidth(QString(), font), 0.0);
        QVERIFY(methods::calculateTextWidth(QStringLiteral("云手机云手机"), font) >
                methods::calculateTextWidth(QStringLiteral("云手机"), font));
    }

    void outerUrlsOnlyForWebAddresses() {
        QList<QUrl> opened;
        // The substitute records each URL instead of opening it; reassigning the Registration
        // below swaps in a second substitute.
        Registration opener = methods::substituteUrlOpenerForTesting([&](const QUrl& u) {
            opened << u;
            return true;
        });
        // An https URL reaches the opener. A file URL fails with the "无法打开链接 " prefix and never
        // reaches the opener, which leaves the count at one.
        runTask(methods::launchOuterUrl(QUrl(QStringLiteral("https://example.com/a"))));
        QCOMPARE(opened.size(), 1);
        const auto refused =
            test_support::failureOf(methods::launchOuterUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(refused);
        QVERIFY(QString::fromStdString(*refused).startsWith(QStringLiteral("无法打开链接 ")));
        QCOMPARE(opened.size(), 1);
        // An opener that returns false turns an otherwise accepted http URL into a failure.
        opener = methods::substituteUrlOpenerForTesting([](const QUrl&) { return false; });
        QVERIFY(test_support::failureOf(methods::launchOuterUrl(QUrl(QStringLiteral("http://example.com")))));
    }

    void fetchHtml() {
        // A 200 answer yields the body decoded as UTF-8, and a 404 yields the fixed failure text
        // whatever its body.
        TinyHttpServer ok(200, "<p>云</p>");
        QCOMPARE(runTask(methods::fetchHtmlFromUrl(ok.url())), QStringLiteral("<p>云</p>"));
        TinyHttpServer missing(404, "nope");
        QCOMPARE(test_support::failureOf(methods::fetchHtmlFromUrl(missing.url())).value_or(""),
                 std::string("加载失败"));
        // Port 1 on loopback normally has no listener, so the connection is refused; the failure
        // text must not carry the URL's query.
        const auto refused = test_support::failureOf(
            methods::fetchHtmlFromUrl(QStringLiteral("http://127.0.0.1:1/x?token=abc")));
        QVERIFY(refused);
        QVERIFY(!QString::fromStdString(*refused).contains(QStringLiteral("token=abc")));
    }

    void pageController() {
        // Shrinks PageControllerTimings for the scope of this test so the waits below finish
        // quickly.
        ScopedTimings<methods::PageControllerTimings> fast({1, 30});
        // The result is ready at once when the first callback returns true, and false when that
        // callback never does and the second gives no answer.
        QVERIFY(runTask(
            methods::ensurePageControllerReady([] { return true; }, [] { return std::optional<bool>(); })));
        QVERIFY(!runTask(
            methods::ensurePageControllerReady([] { return false; }, [] { return std::optional<bool>(); })));
        // The second callback is polled until it returns true, here on its second call, and the
        // result stays false because the first callback never reports ready.
        int looks = 0;
        QVERIFY(
            !runTask(methods::ensurePageControllerReady([] { return false; }, [&] { return ++looks >= 2; })));
        QCOMPARE(looks, 2);
    }
};

QTEST_MAIN(MethodsTest)
#include "methods_test.moc"
