#include "commons/utils/regexp_utils.h"

#include <QRegularExpression>

namespace RegExpUtils {

bool chinaPhoneNumber(const QString& text) {
    if (text.isEmpty()) return false;
    // Qt's engine lets "$" match before a final line feed and "\d" match any Unicode digit, so the
    // pattern spells out ASCII digits and the true end of the text.
    static const QRegularExpression pattern(
        QStringLiteral("^(13[0-9]|14[01456879]|15[0-35-9]|16[2567]|17[0-8]|18[0-9]|19[0-35-9])[0-9]{8}\\z"));
    return pattern.match(text).hasMatch();
}

}  // namespace RegExpUtils
