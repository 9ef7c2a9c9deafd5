/*
 * Turns pasted proxy text into ProxyInfo entries, one per line. parseProxyString splits on
 * newlines, trims each line, skips blank ones and keeps only the lines _parseSingleProxy accepts.
 * _parseSingleProxy puts "socks5|" in front of a line that starts with neither a type nor a
 * separator, then matches the full pattern. It checks the port range and then the address, and
 * returns a reason string at the first failure.
 */
#include "screen/proxy_lines/proxy_parser.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The password is left out. arg(account, protocol) fills %3 and %4 in one call.
QString ProxyInfo::toString() const {
    return u"ProxyInfo(%1:%2, account %3, %4)"_s.arg(proxyAddress).arg(proxyPort).arg(proxyAccount, protocol);
}

namespace ProxyParser {

namespace {

const QRegularExpression& typedLine() {
    static const QRegularExpression pattern(u"^\\s*(?:[|/]|(?:socks5|https|http)[|/])"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Blanks are Unicode blanks: a full-width or no-break space inside an account or password would otherwise
// be taken as part of it and saved.
const QRegularExpression& proxyLine() {
    // Group 1 is captured only when a type is written. Groups 2, 4 and 5 exclude separators and
    // blanks, and group 6 takes the rest of the line without being read.
    static const QRegularExpression pattern(
        u"^\\s*(?:(socks5|http|https)|)?[|/]([^|/\\s]+)[|/]([0-9]+)[|/]([^|/\\s]+)[|/]([^|/\\s]+)(?:[|/](.+))?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

}  // namespace

QList<ProxyInfo> parseProxyString(const QString& text) {
    QList<ProxyInfo> proxies;
    // Empty text gives an empty list. The reasons for refused lines are dropped here.
    if (text.isEmpty()) return proxies;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        auto parsed = _parseSingleProxy(line);
        if (auto* proxy = std::get_if<ProxyInfo>(&parsed)) proxies << std::move(*proxy);
    }
    return proxies;
}

std::variant<ProxyInfo, QString> _parseSingleProxy(const QString& line) {
    // Example: "/h.com/80/u/p" already starts with a separator and is kept as is, with no type.
    // "h.com|80|u|p" becomes "socks5|h.com|80|u|p".
    const QString typed = typedLine().match(line).hasMatch() ? line : u"socks5|"_s + line;
    const QRegularExpressionMatch match = proxyLine().match(typed);
    if (!match.hasMatch()) return u"无效的代理格式: "_s + typed;
    ProxyInfo proxy;
    proxy.protocol = match.hasCaptured(1) ? match.captured(1).toLower() : u"socks5"_s;
    const QString portText = match.captured(3);
    bool number = false;
    // toInt fails on digits too long for an int, so "99999999999" is refused like 0 or 70000.
    const int port = portText.toInt(&number);
    if (!number || port < 1 || port > 65535) return u"无效的端口号: "_s + portText;
    proxy.proxyPort = port;
    proxy.proxyAddress = match.captured(2);
    // The address is checked after the port, so a line bad in both reports the port.
    if (!_isValidAddress(proxy.proxyAddress)) return u"无效的服务器地址: "_s + proxy.proxyAddress;
    proxy.proxyAccount = match.captured(4);
    proxy.proxyPassword = match.captured(5);
    return proxy;
}

bool _isValidAddress(const QString& host) {
    if (host.isEmpty()) return false;
    static const QRegularExpression ipv4(
        u"^((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"_s);
    static const QRegularExpression hostName(
        u"^(([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9\\-]*[a-zA-Z0-9])\\.)+([A-Za-z]{2,}|[A-Za-z0-9-]{2,}\\.[A-Za-z]{2,})$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return ipv4.match(host).hasMatch() || hostName.match(host).hasMatch() ||
           host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0;
}

}  // namespace ProxyParser
