/*
 * Table-driven Qt test of how credential answers for the baiduyun and zebyun lines become
 * per-phone connection values. Each row gives a line name, the answer as JSON and the expected map
 * as JSON. answers() parses the answer and sends zebyun rows to buildBaiduStreamTokens and every
 * other row to foldBaiduyunAnswers. It then compares the result with the expected text, both as
 * compact JSON.
 */
#include "provider/stream_credentials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// JSON written with single quotes, which read better in C++ text.
QString j(const char* text) {
    // Every single quote is replaced, so a row cannot hold a literal one. An escaped quote in the
    // C++ text, such as 'a\\'b', reads 'a\'b' and becomes "a\"b", a quote escaped inside a JSON
    // string.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

// The parsed answers as one JSON object, keys sorted, so that a failure shows both sides readably.
QString asJson(const device_manager::StreamCredentials& answers) {
    // QVariantMap keeps its keys sorted, so the phone ids come out in a fixed order however the
    // answer listed them.
    QVariantMap all;
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) all.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument::fromVariant(all).toJson(QJsonDocument::Compact));
}

// Parsing and reserialising the expected text gives it the same key order and spacing as asJson.
// Rows can then list keys in any order. Text values such as connectionInfo are left as written.
QString normalised(const QString& json) {
    return QString::fromUtf8(QJsonDocument::fromJson(json.toUtf8()).toJson(QJsonDocument::Compact));
}

}  // namespace

// How the credential answers of the two stream lines become per-phone connection values.
class StreamCredentialsParsingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");

        // The port ' 7001 ' carries spaces on purpose. Rows using this fragment expect '7001', so
        // the port is trimmed.
        const QString control =
            j("'controlList':[{'controlInfoList':[{'controlIp':'10.0.0.1','controlPort':' 7001 '}]}]");

        // baiduyun
        QTest::newRow("baiduyun plain form")
            << u"baiduyun"_s << j("[{'upId':'1','cmNo':'c1','uuId':'rtc://a','connectToken':'t1'}]")
            << j("{'1':{'podId':'c1','connectUrl':'rtc://a','connectPort':'','connectToken':'t1'}}");
        // The first item has no connectToken and is dropped. Only phone 2 survives.
        QTest::newRow("baiduyun plain form lacking a token is skipped")
            << u"baiduyun"_s
            << j("[{'upId':'1','cmNo':'c1','uuId':'rtc://"
                 "a'},{'upId':'2','cmNo':'c2','uuId':'u','connectToken':'t'}]")
            << j("{'2':{'podId':'c2','connectUrl':'u','connectPort':'','connectToken':'t'}}");
        // The numeric upId 1 still becomes the key '1'. sessionId becomes connectToken, and the
        // first controlIp and controlPort become connectUrl and connectPort.
        QTest::newRow("baiduyun endpoint form takes the first control endpoint")
            << u"baiduyun"_s
            << j("[{'upId':1,'cmNo':'c1','resultInfo':{'sessionId':'s1',") + control + u"}}]"_s
            << j("{'1':{'podId':'c1','connectUrl':'10.0.0.1','connectPort':'7001','connectToken':'s1'}}");
        // A port that is not an integer leaves connectPort empty, but the entry is still produced.
        QTest::newRow("baiduyun port that is no integer")
            << u"baiduyun"_s
            << j("[{'upId':'1','cmNo':'c1','resultInfo':{'sessionId':'s1','controlList':[{'controlInfoList':["
                 "{'controlIp':'h','controlPort':'80a'}]}]}}]")
            << j("{'1':{'podId':'c1','connectUrl':'h','connectPort':'','connectToken':'s1'}}");
        // On this line a resultInfo given as text is not parsed, so the item yields nothing. The
        // zebyun row with quoted text shows the other behaviour.
        QTest::newRow("baiduyun description given as text is skipped")
            << u"baiduyun"_s << j("[{'upId':'1','cmNo':'c1','resultInfo':'{\\'sessionId\\':\\'s\\'}'}]")
            << u"{}"_s;
        // Without a sessionId the item is still kept, with all four values empty. A plain-form
        // item without a token, by contrast, is dropped.
        QTest::newRow("baiduyun description without session")
            << u"baiduyun"_s << j("[{'upId':'1','cmNo':'c1','resultInfo':{") + control + u"}}]"_s
            << j("{'1':{'podId':'c1','connectUrl':'','connectPort':'','connectToken':''}}");
        // If the first control endpoint lacks an address, the whole item is dropped. The valid
        // endpoint in the second group is never tried here, unlike on zebyun.
        QTest::newRow("baiduyun first control endpoint without address is skipped")
            << u"baiduyun"_s
            << j("[{'upId':'1','cmNo':'c1','resultInfo':{'sessionId':'s','controlList':[{'controlInfoList':[{"
                 "'controlPort':'1'}]},{'controlInfoList':[{'controlIp':'h','controlPort':'1'}]}]}}]")
            << u"{}"_s;
        // Non-map items, an item missing upId and an item missing cmNo are each dropped, leaving
        // an empty result.
        QTest::newRow("baiduyun items that are no map, without phone or cloud id")
            << u"baiduyun"_s
            << j("[3,'x',{'cmNo':'c1','uuId':'u','connectToken':'t'},{'upId':'1','uuId':'u','connectToken':'"
                 "t'}]")
            << u"{}"_s;
        // Items share a phone id, so the later one overwrites the earlier one.
        QTest::newRow("baiduyun later item of a phone wins")
            << u"baiduyun"_s
            << j("[{'upId':'1','cmNo':'c1','uuId':'a','connectToken':'t1'},{'upId':'1','cmNo':'c1','uuId':'b'"
                 ",'connectToken':'t2'}]")
            << j("{'1':{'podId':'c1','connectUrl':'b','connectPort':'','connectToken':'t2'}}");

        // zebyun
        const QString info =
            j("{'sessionId':'s1','controlList':[{'controlInfoList':[{'controlIp':'10.0.0.1','controlPort':'"
              "7001'}]}],'screenList':[{'screenInfoList':[{'screenIp':'10.0.0.2','screenPort':'7002'}]}]}");
        // The description as a JSON text value, its keys in the order the service sent them.
        const QString quoted = u'"' + QString(info).replace(u'"', u"\\\""_s) + u'"';
        // Expected result for both endpoint-form rows. Control and screen endpoints are reported
        // separately, and connectionInfo holds the whole description as text.
        const QString endpoint =
            j("{'1':{'podId':'c1','connectUrl':'10.0.0.1','controlConnectUrl':'10.0.0.1','connectPort':'7001'"
              ",'controlConnectPort':'7001','connectToken':'s1','screenConnectUrl':'10.0.0.2','"
              "screenConnectPort':'7002','connectionInfo':") +
            quoted + u"}}"_s;
        QTest::newRow("zebyun endpoint form")
            << u"zebyun"_s << j("[{'upId':'1','cmNo':'c1','resultInfo':") + info + u"}]"_s << endpoint;
        // resultInfo given as JSON text is parsed on this line. The padded upId ' 1 ' is trimmed
        // to the key '1'.
        QTest::newRow("zebyun endpoint form given as JSON text")
            << u"zebyun"_s << j("[{'upId':' 1 ','cmNo':'c1','resultInfo':") + quoted + u"}]"_s << endpoint;
        // With no screenList, the screen address and port repeat the control endpoint.
        QTest::newRow("zebyun endpoint form without screens serves the screen from control")
            << u"zebyun"_s
            << j("[{'upId':'1','cmNo':'c1','resultInfo':{'sessionId':'s','controlList':[{'controlInfoList':[{"
                 "'controlIp':'h','controlPort':'1'}]}]}}]")
            << j("{'1':{'podId':'c1','connectUrl':'h','controlConnectUrl':'h','connectPort':'1','"
                 "controlConnectPort':'1','connectToken':'s','screenConnectUrl':'h','screenConnectPort':'1','"
                 "connectionInfo':'{\\'sessionId\\':\\'s\\',\\'controlList\\':[{\\'controlInfoList\\':[{\\'"
                 "controlIp\\':\\'h\\',\\'controlPort\\':\\'1\\'}]}]}'}}");
        // Endpoints without a port or with a blank address are passed over. The search goes on
        // into later groups, so 'b':'3' is chosen.
        QTest::newRow("zebyun first valid control endpoint of a later group")
            << u"zebyun"_s
            << j("[{'upId':'1','cmNo':'c1','resultInfo':{'sessionId':'s','controlList':[{'controlInfoList':[{"
                 "'controlIp':'a'}]},{'controlInfoList':[{'controlIp':' "
                 "','controlPort':'2'},{'controlIp':'b','controlPort':'3'}]}]}}]")
            << j("{'1':{'podId':'c1','connectUrl':'b','controlConnectUrl':'b','connectPort':'3','"
                 "controlConnectPort':'3','connectToken':'s','screenConnectUrl':'b','screenConnectPort':'3','"
                 "connectionInfo':'{\\'sessionId\\':\\'s\\',\\'controlList\\':[{\\'controlInfoList\\':[{\\'"
                 "controlIp\\':\\'a\\'}]},{\\'controlInfoList\\':[{\\'controlIp\\':\\' "
                 "\\',\\'controlPort\\':\\'2\\'},{\\'controlIp\\':\\'b\\',\\'controlPort\\':\\'3\\'}]}]}'}}");
        // An unparsable description falls back to uuId and connectToken. The result has no port
        // and is marked needsReverseLookup.
        QTest::newRow("zebyun description that is no JSON: plain form without port")
            << u"zebyun"_s
            << j("[{'upId':'1','cmNo':'c1','resultInfo':'{oops','uuId':'rtc://a','connectToken':'t'}]")
            << j("{'1':{'podId':'c1','connectUrl':'rtc://"
                 "a','connectPort':'','connectToken':'t','needsReverseLookup':true}}");
        // connectUrl, connectPort and connectToken inside the description win over uuId. No
        // needsReverseLookup flag is added.
        QTest::newRow("zebyun plain endpoint inside the description")
            << u"zebyun"_s
            << j("[{'upId':'1','cmNo':'c1','uuId':'ignored','resultInfo':{'connectUrl':'u','connectPort':'9',"
                 "'connectToken':'t'}}]")
            << j("{'1':{'podId':'c1','connectUrl':'u','connectPort':'9','connectToken':'t'}}");
        // A token of only spaces counts as missing, just as a missing uuId does.
        QTest::newRow("zebyun plain form without address or token is skipped")
            << u"zebyun"_s
            << j("[{'upId':'1','cmNo':'c1','connectToken':'t'},{'upId':'2','cmNo':'c2','uuId':'u','"
                 "connectToken':'  '}]")
            << u"{}"_s;
        // A blank upId and a missing cmNo both drop the item.
        QTest::newRow("zebyun blank phone or cloud id is skipped")
            << u"zebyun"_s
            << j("[{'upId':' "
                 "','cmNo':'c1','uuId':'u','connectToken':'t'},{'upId':'2','uuId':'u','connectToken':'t'}]")
            << u"{}"_s;
        // The later item replaces the whole entry, including podId c9. Its port comes from
        // resultInfo while its address comes from uuId.
        QTest::newRow("zebyun later item of a phone wins")
            << u"zebyun"_s
            << j("[{'upId':'1','cmNo':'c1','uuId':'a','connectToken':'t1'},{'upId':'1','cmNo':'c9','uuId':'b'"
                 ",'connectToken':'t2','resultInfo':{'connectPort':'5'}}]")
            << j("{'1':{'podId':'c9','connectUrl':'b','connectPort':'5','connectToken':'t2'}}");
        // An answer that is an object rather than a list gives an empty result.
        QTest::newRow("zebyun answer that is no list") << u"zebyun"_s << j("{'upId':'1'}") << u"{}"_s;
    }
    void answers() {
        QFETCH(QString, line);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        const Json list = Json::parse(answer.toStdString());
        // Only rows named zebyun take the first function; every other line name takes the second.
        const auto parsed = line == u"zebyun"_s ? device_manager::buildBaiduStreamTokens(list)
                                                : device_manager::foldBaiduyunAnswers(list);
        QCOMPARE(asJson(parsed), normalised(expected));
    }
};

// QTEST_GUILESS_MAIN runs the test under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StreamCredentialsParsingTest)
#include "stream_credentials_parsing_test.moc"
