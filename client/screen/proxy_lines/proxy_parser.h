#pragma once

#include "commons/network/request/utils/proxy_module.h"

#include <QList>
#include <QString>

#include <stdexcept>
#include <variant>

// One proxy read from a pasted line. It is the entry the check and save requests send; its text form
// names everything but the password.
struct ProxyInfo : ProxyEntry {
    // {proxyAddress, proxyPort (a number), proxyAccount, proxyPassword, protocol}, in this order.
    Json toMap() const { return toJson(); }
    QString toString() const;
};

// Reads pasted proxies, one a line: "type|host|port|account|password", "/" also separating, the type
// optional (socks5), a sixth field ignored.
namespace ProxyParser {

// The proxies of every good line, in line order; bad lines are left out without a word.
QList<ProxyInfo> parseProxyString(const QString& text);

// The proxy of one line, or why the line is refused.
std::variant<ProxyInfo, QString> _parseSingleProxy(const QString& line);

// An IPv4 address, a host name with a top-level part, or localhost.
bool _isValidAddress(const QString& host);

}  // namespace ProxyParser
