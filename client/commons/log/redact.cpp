#include "commons/log/redact.h"

#include <QRegularExpression>

namespace log_redact {

QString url(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString text(const QString& text) {
    static const QRegularExpression urls(QStringLiteral(R"([a-zA-Z][a-zA-Z0-9+.-]*://[^\s"'<>]+)"));
    QString out;
    qsizetype last = 0;
    auto it = urls.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        out += url(QUrl(match.captured(), QUrl::TolerantMode));
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

}  // namespace log_redact
