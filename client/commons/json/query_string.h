#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Query parameters in the order the service expects them. A parameter without a value is sent as a
// bare key ("a&b=1").
struct QueryParam {
    QString key;
    std::optional<QString> value;
};
using QueryParams = QList<QueryParam>;

namespace query_string {

// Form encoding of a query: unreserved characters (A-Z a-z 0-9 - . _ ~) stay, a blank becomes "+",
// every other UTF-8 byte becomes %XX in upper case.
QByteArray encodeComponent(const QString& text);
QByteArray encode(const QueryParams& params);

}  // namespace query_string
