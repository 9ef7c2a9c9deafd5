#pragma once

#include <QString>
#include <QUrl>

// Addresses that may go into a log line or a failure text: some endpoints carry passwords and codes
// in the query, and Qt's own error strings quote the whole request URL.
namespace log_redact {

QString url(const QUrl& url);
// Replaces every URL found in a free text (an error string from Qt, say) by its redacted form.
QString text(const QString& text);

}  // namespace log_redact
