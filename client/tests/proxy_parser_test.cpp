/*
 * Checks ProxyParser on single lines through _parseSingleProxy, which returns a variant holding
 * either a ProxyInfo or the refusal text. It also checks whole pasted texts through
 * parseProxyString, which keeps only the accepted lines, in input order. The data-driven rows pair
 * each input with the five accepted fields joined by bars or with the exact refusal. A last slot
 * checks the map and text forms of one ProxyInfo. No window is needed.
 */
#include "screen/proxy_lines/proxy_parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Reading pasted proxy lines: the type prefix, the separators, the port and address rules and the
// reasons a line is refused.
class ProxyParserTest : public QObject {
    Q_OBJECT

  private slots:
    // No prefix means socks5 and a given type is lowercased. A bar or slash separates fields, a
    // leading separator and trailing blanks are ignored, and fields after the fifth are dropped.
    // Ports must be 1 to 65535, IPv4 parts at most 255, and a single-word host is refused unless
    // it is localhost in any case.
    void singleLine_data() {
        QTest::addColumn<QString>("line");
        // Either "protocol|address|port|account|password" or the reason the line is refused.
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare IPv4 is socks5") << "192.168.1.10|8000|user|pass"
                                             << "socks5|192.168.1.10|8000|user|pass";
        QTest::newRow("HTTP with slashes") << "HTTP/10.0.0.1/8080/u/p"
                                           << "http|10.0.0.1|8080|u|p";
        QTest::newRow("https with a host name") << "https|proxy.example.com|443|u|p"
                                                << "https|proxy.example.com|443|u|p";
        QTest::newRow("leading separator") << "|10.0.0.2|1080|u|p"
                                           << "socks5|10.0.0.2|1080|u|p";
        QTest::newRow("no type, mixed separators") << "10.0.0.3/1080|u/p  "
                                                   << "socks5|10.0.0.3|1080|u|p";
        QTest::newRow("sixth field dropped") << "socks5|1.2.3.4|1080|u|p|note"
                                             << "socks5|1.2.3.4|1080|u|p";
        QTest::newRow("port 65535 kept") << "socks5|1.2.3.4|65535|u|p"
                                         << "socks5|1.2.3.4|65535|u|p";
        QTest::newRow("port 0") << "socks5|1.2.3.4|0|u|p"
                                << "无效的端口号: 0";
        QTest::newRow("port 65536") << "socks5|1.2.3.4|65536|u|p"
                                    << "无效的端口号: 65536";
        QTest::newRow("part above 255") << "socks5|1.2.3.256|80|u|p"
                                        << "无效的服务器地址: 1.2.3.256";
        QTest::newRow("single word") << "socks5|proxyhost|80|u|p"
                                     << "无效的服务器地址: proxyhost";
        QTest::newRow("LocalHost kept") << "socks5|LocalHost|80|u|p"
                                        << "socks5|LocalHost|80|u|p";
        QTest::newRow("empty account") << "socks5|1.2.3.4|80||p"
                                       << "无效的代理格式: socks5|1.2.3.4|80||p";
        QTest::newRow("empty password") << "socks5|1.2.3.4|80|u|"
                                        << "无效的代理格式: socks5|1.2.3.4|80|u|";
        // The quoted line already has socks5 in front, so the default type is filled in before the
        // field count is checked.
        QTest::newRow("no password") << "1.2.3.4|80|u"
                                     << "无效的代理格式: socks5|1.2.3.4|80|u";
        QTest::newRow("blank in the password") << "socks5|1.2.3.4|80|u|pa ss"
                                               << "无效的代理格式: socks5|1.2.3.4|80|u|pa ss";
        // The bar makes "ss" a sixth field, which is dropped, leaving the password "pa".
        QTest::newRow("bar cuts the password") << "socks5|1.2.3.4|80|u|pa|ss"
                                               << "socks5|1.2.3.4|80|u|pa";
    }
    void singleLine() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        const auto parsed = ProxyParser::_parseSingleProxy(line);
        // A refusal is compared as text and ends the row; an accepted line falls through to the
        // joined comparison.
        if (const auto* reason = std::get_if<QString>(&parsed)) {
            QCOMPARE(*reason, expected);
            return;
        }
        const ProxyInfo& proxy = std::get<ProxyInfo>(parsed);
        QCOMPARE(QStringList({proxy.protocol, proxy.proxyAddress, QString::number(proxy.proxyPort),
                              proxy.proxyAccount, proxy.proxyPassword})
                     .join(u'|'),
                 expected);
    }

    // A blank of any script inside an account, a password or an address refuses the line, as an ASCII
    // blank does; the text keeps the other lines.
    void unicodeBlanksRefuseTheLine_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("full-width blank in the account") << u"socks5|1.2.3.4|80|us\u3000er|pass"_s;
        QTest::newRow("full-width blank in the password") << u"socks5|1.2.3.4|80|user|pa\u3000ss"_s;
        QTest::newRow("no-break space in the password") << u"1.2.3.4|80|user|pa\u00A0ss"_s;
        QTest::newRow("em space in the account") << u"http/1.2.3.4/80/us\u2003er/pass"_s;
        QTest::newRow("ideographic blank in the address") << u"socks5|proxy\u3000.example.com|80|u|p"_s;
        QTest::newRow("line separator in the password") << u"socks5|1.2.3.4|80|user|pa\u2028ss"_s;
    }
    // Each such line is refused with the format reason. Inside a text, a valid line appended after
    // it is the only one kept.
    void unicodeBlanksRefuseTheLine() {
        QFETCH(QString, line);
        const auto parsed = ProxyParser::_parseSingleProxy(line);
        QVERIFY(std::holds_alternative<QString>(parsed));
        QVERIFY(std::get<QString>(parsed).startsWith(u"无效的代理格式: "_s));
        const QList<ProxyInfo> kept =
            ProxyParser::parseProxyString(line + u"\nsocks5|1.2.3.5|81|user|pass"_s);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.front().proxyAddress, u"1.2.3.5"_s);
    }

    // Blank lines, surrounding spaces and CRLF endings are skipped, while "not a proxy" and the
    // port-0 line are dropped without stopping the rest. Empty and whitespace-only texts give an
    // empty list.
    void textKeepsGoodLinesInOrder() {
        const QList<ProxyInfo> proxies = ProxyParser::parseProxyString(
            u"\n  http|10.0.0.1|8080|a|b  \nnot a proxy\n\n10.0.0.2|1080|c|d\r\nsocks5|1.2.3.4|0|u|p\n"_s);
        QCOMPARE(proxies.size(), 2);
        QCOMPARE(proxies[0].proxyAddress, u"10.0.0.1"_s);
        QCOMPARE(proxies[1].proxyAddress, u"10.0.0.2"_s);
        QVERIFY(ProxyParser::parseProxyString(u""_s).isEmpty());
        QVERIFY(ProxyParser::parseProxyString(u"  \n\t\n"_s).isEmpty());
    }

    // toMap dumps the keys in a fixed order, with the port as a number and the protocol lowercased
    // from HTTPS. toString shows address, port, account and protocol but never the password.
    void mapAndTextForm() {
        const auto parsed = ProxyParser::_parseSingleProxy(u"HTTPS|10.1.2.3|8443|alice|s3cret"_s);
        const ProxyInfo proxy = std::get<ProxyInfo>(parsed);
        QCOMPARE(
            QString::fromStdString(proxy.toMap().dump()),
            uR"({"proxyAddress":"10.1.2.3","proxyPort":8443,"proxyAccount":"alice","proxyPassword":"s3cret","protocol":"https"})"_s);
        const QString text = proxy.toString();
        for (const QString& part : {u"10.1.2.3"_s, u"8443"_s, u"alice"_s, u"https"_s})
            QVERIFY(text.contains(part));
        QVERIFY(!text.contains(u"s3cret"_s));
    }
};

// The GUI-less main is enough because the parser is tested without widgets.
QTEST_GUILESS_MAIN(ProxyParserTest)
#include "proxy_parser_test.moc"
