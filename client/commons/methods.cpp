/*
 * Stateless helpers shared across the client: bounding and annotating shown text, hashing and
 * base64, lenient and ISO 8601 date parsing, durations and their Chinese labels, masking,
 * emptiness tests, number text and text width. Date parsing builds every date from the first of
 * January and adds months, days and milliseconds, so out-of-range fields roll over instead of
 * failing. launchOuterUrl goes through openUrl, which uses the test opener while one is plugged
 * and the desktop opener otherwise. ensurePageControllerReady is a coroutine that polls until the
 * controller attaches, the caller cancels or time runs out.
 */
#include "commons/methods.h"

#include "commons/json/number_text.h"
#include "commons/log/redact.h"
#include "commons/timings.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <cmath>

namespace methods {

QString withMessage(const QString& text, const std::optional<QString>& message) {
    const QString shown = message.value_or(QString()).trimmed();
    // Uses a full-width colon: ("失败", " busy ") gives "失败：busy".
    return shown.isEmpty() ? text : text + QStringLiteral("：") + shown;
}

QString boundedText(const QString& text) {
    if (text.size() <= shownTextLimit) return text;
    qsizetype cut = shownTextLimit;
    // Cutting after a high surrogate would split a pair, so the cut moves back one: the result is
    // 2000 or 1999 characters plus the ellipsis.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QChar(0x2026);
}

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Result always lies in [0, b) for positive b: floorMod(-5, 60) is 55 where -5 % 60 is -5.
qint64 floorMod(qint64 a, qint64 b) {
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

// Reads the fields of a lenient pattern: runs of digits separated by the given literal characters.
// Returns the numbers (and the fraction's digit count for the last field when asked) or nothing.
std::optional<QList<qint64>> scanFields(const QString& text, const QString& separators,
                                        int* lastDigits = nullptr) {
    QList<qint64> fields;
    qsizetype pos = 0;
    // One more field than separators: "--T::." yields seven fields.
    for (qsizetype field = 0; field <= separators.size(); ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != separators[field - 1]) return std::nullopt;
            ++pos;
        }
        const qsizetype start = pos;
        while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) ++pos;
        // An empty field fails; 18 digits is the most that always fits a qint64.
        if (pos == start || pos - start > 18) return std::nullopt;
        fields << text.mid(start, pos - start).toLongLong();
        // Written for every field, so it ends holding the digit count of the last one. Text after
        // the last field is never inspected.
        if (lastDigits) *lastDigits = int(pos - start);
    }
    return fields;
}

QDateTime localFrom(qint64 y, qint64 mo, qint64 d, qint64 h, qint64 mi, qint64 s, qint64 ms) {
    // Out-of-range fields roll over into the next unit, as the lenient reading does.
    const QDate date = QDate(int(y), 1, 1).addMonths(int(mo - 1)).addDays(d - 1);
    if (!date.isValid()) return {};
    return QDateTime(date, QTime(0, 0)).addMSecs(h * kHour + mi * kMinute + s * 1000 + ms);
}

std::optional<QDateTime> parseFirstPattern(const QString& text) {
    int fractionDigits = 0;
    const auto f = scanFields(text, QStringLiteral("--T::."), &fractionDigits);
    if (!f) return std::nullopt;
    // Scales the fraction to milliseconds by its digit count: ".5" gives 5 × 100 = 500, ".123456"
    // gives 123.456, rounded to 123.
    const double ms = double((*f)[6]) * std::pow(10.0, 3 - fractionDigits);
    const QDateTime dt =
        localFrom((*f)[0], (*f)[1], (*f)[2], (*f)[3], (*f)[4], (*f)[5], qint64(std::llround(ms)));
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

std::optional<QDateTime> parseSecondPattern(const QString& text) {
    // Six fields and no fraction; the blank separates date from time.
    const auto f = scanFields(text, QStringLiteral("-- ::"));
    if (!f) return std::nullopt;
    const QDateTime dt = localFrom((*f)[0], (*f)[1], (*f)[2], (*f)[3], (*f)[4], (*f)[5], 0);
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

QDateTime requireIso(const QString& text) {
    auto parsed = parseIso8601(text);
    if (!parsed) throw FormatError(QStringLiteral("Invalid date format ") + text);
    return *parsed;
}

// Function-local static, so the plug point is built on first use.
PlugPoint<bool(const QUrl&)>& substituteOpener() {
    static PlugPoint<bool(const QUrl&)> opener(QStringLiteral("The substitute URL opener"));
    return opener;
}

bool openUrl(const QUrl& url) {
    return substituteOpener().isPlugged() ? substituteOpener()(url) : QDesktopServices::openUrl(url);
}

}  // namespace

QString stringToUtf8Md5(const QString& text) {
    // Lower-case hex of the UTF-8 bytes, always 32 characters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString base64EncodeUtf8(const QString& text) {
    for (const QChar c : text) {
        // Any text of only ASCII characters is returned unchanged; one non-ASCII character makes
        // the whole text encoded.
        if (c.unicode() >= 128) return QString::fromLatin1(text.toUtf8().toBase64());
    }
    return text;
}

QString base64DecodeUtf8(const QString& text) {
    static const QRegularExpression alphabet(QStringLiteral("^[a-zA-Z0-9+/=]+$"));
    // Falls back to the input when the length is not a multiple of 4, a character is outside the
    // alphabet, decoding fails or the bytes are not valid UTF-8.
    if (text.size() % 4 != 0 || !alphabet.match(text).hasMatch()) return text;
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = utf8.decode(*decoded);
    return utf8.hasError() ? text : result;
}

std::optional<QDateTime> parseDateTime(const QString& text) {
    // The fractional pattern is tried first; any text that matches neither yields nothing.
    if (auto first = parseFirstPattern(text)) return first;
    return parseSecondPattern(text);
}

std::optional<QString> formatDateTime(const QString& text) {
    const auto parsed = parseDateTime(text);
    if (!parsed) return std::nullopt;
    return parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> parseIso8601(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = iso.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto num = [&](int group) {
        return m.captured(group).isEmpty() ? 0 : m.captured(group).toLongLong();
    };
    qint64 ms = 0;
    if (!m.captured(7).isEmpty()) {
        // Truncates or pads the fraction to microseconds and rounds to milliseconds: ".5" gives
        // 500, ".9995" gives 1000, which carries into the next second.
        const QString fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
        ms = qint64(std::llround(fraction.toLongLong() / 1000.0));
    }
    const qint64 wallMs = num(4) * kHour + num(5) * kMinute + num(6) * 1000 + ms;
    const QDate date = QDate(int(num(1)), 1, 1).addMonths(int(num(2) - 1)).addDays(num(3) - 1);
    if (!date.isValid()) return std::nullopt;
    // No zone: wall-clock local time.
    if (m.captured(8).isEmpty()) return QDateTime(date, QTime(0, 0)).addMSecs(wallMs);
    qint64 offsetMinutes = 0;
    if (!m.captured(9).isEmpty()) {
        // "+08:00" gives 480 minutes, subtracted below to reach UTC; "Z" leaves 0.
        offsetMinutes = num(10) * 60 + num(11);
        if (m.captured(9) == QLatin1String("-")) offsetMinutes = -offsetMinutes;
    }
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(wallMs - offsetMinutes * kMinute);
}

Duration getDuration(const QString& start, const QString& end, bool fromNow, bool adjustToBaseTime) {
    // End is read first, so a bad end throws FormatError before start is looked at.
    const QDateTime endTime = requireIso(end);
    // With the defaults both flags hold, so the length runs from start to end; only fromNow
    // without adjustToBaseTime measures from now.
    if (fromNow && !adjustToBaseTime) return Duration(QDateTime::currentDateTime().msecsTo(endTime));
    return Duration(requireIso(start).msecsTo(endTime));
}

std::optional<Duration> tryGetDuration(const std::optional<QString>& start,
                                       const std::optional<QString>& end) {
    const auto s = parseIso8601(start.value_or(QString()));
    const auto e = parseIso8601(end.value_or(QString()));
    if (!s || !e) return std::nullopt;
    // Start only has to parse; the length is measured from now to end.
    return Duration(QDateTime::currentDateTime().msecsTo(*e));
}

QString formatDuration(Duration duration, std::optional<int> onlyShowDaysBeyond) {
    const qint64 ms = duration.count();
    // Integer division truncates: 90 minutes gives 0 days, 1 hour, 90 minutes.
    const qint64 days = ms / kDay;
    const qint64 hours = ms / kHour;
    const qint64 minutes = ms / kMinute;
    // Past the limit only days show: 8 days with the default 7 gives "8天". A missing or negative
    // limit turns this off.
    if (onlyShowDaysBeyond && *onlyShowDaysBeyond >= 0 && days >= *onlyShowDaysBeyond)
        return QString::number(days) + QStringLiteral("天");
    if (days < 1) {
        // 90 minutes gives "1小时30分"; 30 minutes gives "0小时30分".
        QString text = hours > 0 ? QString::number(hours) + QStringLiteral("小时") : QStringLiteral("0小时");
        if (floorMod(minutes, 60) > 0) text += QString::number(floorMod(minutes, 60)) + QStringLiteral("分");
        return text;
    }
    QString text = QString::number(days) + QStringLiteral("天");
    // 2 days 5 hours gives "2天5小时"; whole days give "2天".
    if (floorMod(hours, 24) != 0) text += QString::number(floorMod(hours, 24)) + QStringLiteral("小时");
    return text;
}

QString getTimeDescription(int mode, const QString& time, const QDateTime& now) {
    // Only the fractional pattern is accepted here, so a "yyyy-MM-dd HH:mm:ss" text throws.
    const auto parsed = parseFirstPattern(time);
    if (!parsed) throw FormatError(QStringLiteral("Trying to read yyyy-MM-ddTHH:mm:ss.SSSZ from ") + time);
    const qint64 s = parsed->msecsTo(now) / 1000;
    // Also covers times in the future, whose difference is negative.
    if (s < 60) return QStringLiteral("刚刚");
    if (s < 3600) return QString::number(s / 60) + QStringLiteral("分钟前");
    if (mode == 1) {
        if (s < 86400) return QString::number(s / 3600) + QStringLiteral("小时前");
        // A year counts as 365 days of seconds.
        if (s >= 31536000) return QString::number(s / 31536000) + QStringLiteral("年前");
        return QString::number(s / 86400) + QStringLiteral("天前");
    }
    // Modes other than 1 past the first hour show the time itself, without the year when it
    // matches now's.
    if (parsed->date().year() == now.date().year()) return parsed->toString(QStringLiteral("MM-dd HH:mm"));
    return parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool checkActiveTime(const QString& start, const QString& end) {
    const QDateTime s = requireIso(start);
    const QDateTime e = requireIso(end);
    const QDateTime now = QDateTime::currentDateTime();
    // Strict at both ends: exactly start or end is not active.
    return now > s && now < e;
}

QString maskString(const QString& text) {
    if (text.size() < 4) return QStringLiteral("***");
    // Keeps 3 characters, then stars for up to the next 4: "abcde" gives "abc**" and "abcdefghij"
    // gives "abc****hij".
    QString out = text.left(3) + QString(qMin<qsizetype>(text.size() - 3, 4), QLatin1Char('*'));
    if (text.size() > 7) out += text.mid(7);
    return out;
}

bool isEmpty(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isEmpty();
        case QMetaType::QStringList:
        case QMetaType::QVariantList:
            return value.toList().isEmpty();
        case QMetaType::QVariantMap:
            return value.toMap().isEmpty();
        case QMetaType::QVariantHash:
            return value.toHash().isEmpty();
        default:
            // Numbers and booleans are never empty, zero and false included.
            return false;
    }
}

bool isEmpty(const nlohmann::ordered_json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return value.empty();
    // As with the QVariant form, numbers and booleans count as filled.
    return false;
}

QString formatNumber(double number) {
    QString text = number_text::realToText(number);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

QString formatNumber(qint64 number) {
    return QString::number(number);
}

double calculateTextWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

Registration substituteUrlOpenerForTesting(std::function<bool(const QUrl&)> opener) {
    return substituteOpener().plug(std::move(opener));
}

QCoro::Task<> launchOuterUrl(QUrl url) {
    const QString scheme = url.scheme().toLower();
    // Scheme check ignores case; mailto, file and the like are refused without asking the system.
    const bool allowed = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!allowed || !openUrl(url)) {
        // The address in the message is redacted, so its query and user info never reach the error
        // text.
        throw std::runtime_error((QStringLiteral("无法打开链接 ") + log_redact::url(url)).toStdString());
    }
    co_return;
}

QCoro::Task<bool> ensurePageControllerReady(std::function<bool()> isAttached,
                                            std::function<std::optional<bool>()> cancelled) {
    QElapsedTimer clock;
    clock.start();
    // Timings are read once, at the start of the wait.
    const PageControllerTimings t = timings<PageControllerTimings>();
    // An already attached controller returns true at once, without sleeping; with the defaults the
    // loop sleeps about 1200 times at most.
    while (!isAttached()) {
        // The cancel function may be empty; a missing answer counts as not cancelled.
        if (cancelled && cancelled().value_or(false)) co_return false;
        if (clock.elapsed() > t.giveUpMs) co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(t.pollMs));
    }
    co_return true;
}

}  // namespace methods
