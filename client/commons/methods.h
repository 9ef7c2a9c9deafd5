#pragma once

#include "commons/state/plug_point.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class FormatError : public std::runtime_error {
  public:
    explicit FormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Shared routines without state.
namespace methods {

using Duration = std::chrono::milliseconds;

// A failure text followed by "：" and the service's message, trimmed; the text alone when the message is
// missing or blank.
QString withMessage(const QString& text, const std::optional<QString>& message);

// What of a text from outside can be shown: the text itself up to `shownTextLimit` characters, else its
// start and "…". Layouts of a text grow with its length, and a service may send megabytes.
inline constexpr qsizetype shownTextLimit = 2000;
QString boundedText(const QString& text);

QString stringToUtf8Md5(const QString& text);
QString base64EncodeUtf8(const QString& text);
QString base64DecodeUtf8(const QString& text);

// "yyyy-MM-ddTHH:mm:ss.SSSZ" (zone ignored, local wall-clock time) or "yyyy-MM-dd HH:mm:ss", read
// leniently: trailing text is allowed and numeric fields take all consecutive digits.
std::optional<QDateTime> parseDateTime(const QString& text);
std::optional<QString> formatDateTime(const QString& text);
// ISO 8601: "T" or a blank between date and time, optional fraction and zone; a zone makes it an
// instant, without one it is local time.
std::optional<QDateTime> parseIso8601(const QString& text);

Duration getDuration(const QString& start, const QString& end, bool fromNow = true,
                     bool adjustToBaseTime = true);
std::optional<Duration> tryGetDuration(const std::optional<QString>& start,
                                       const std::optional<QString>& end);
QString formatDuration(Duration duration, std::optional<int> onlyShowDaysBeyond = 7);
QString getTimeDescription(int mode, const QString& time,
                           const QDateTime& now = QDateTime::currentDateTime());
bool checkActiveTime(const QString& start, const QString& end);

QString maskString(const QString& text);

bool isEmpty(const QVariant& value);
bool isEmpty(const nlohmann::ordered_json& value);
inline bool isEmpty(const QString& value) {
    return value.isEmpty();
}
template <class T>
bool isEmpty(const std::optional<T>& value) {
    return !value || isEmpty(*value);
}
template <class T>
bool isNotEmpty(const T& value) {
    return !isEmpty(value);
}

QString formatNumber(double number);
QString formatNumber(qint64 number);

double calculateTextWidth(const QString& text, const QFont& font);

// Opens http(s) addresses in the external browser; anything else, or a refusal by the system,
// raises "无法打开链接 " and the address.
QCoro::Task<> launchOuterUrl(QUrl url);
// Tests see the URLs that would open instead of the desktop opening them, as long as they keep the handle.
[[nodiscard]] Registration substituteUrlOpenerForTesting(std::function<bool(const QUrl&)> opener);

struct PageControllerTimings {
    int pollMs = 50;
    int giveUpMs = 60000;
};
QCoro::Task<bool> ensurePageControllerReady(std::function<bool()> isAttached,
                                            std::function<std::optional<bool>()> cancelled);

}  // namespace methods
