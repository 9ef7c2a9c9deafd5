#pragma once

#include "commons/network/model/batch_screenshot_data.h"
#include "database/device.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

class StateContainer;

struct ScreenshotTimings {
    int downloadTimeoutMs = 15000;
};

// Screenshots of the chosen phones. On baiduyun the service takes them and they are written as PNG
// files into "screenshot" beside the executable; elsewhere the native host takes them.
namespace batch_screenshot {

// A picture larger than this is not a screenshot: the download stops there.
constexpr qint64 maxImageBytes = 16LL * 1024 * 1024;
constexpr int maxNamePartLength = 64;

QString folder();
// One part of a file name as the service gave it, made safe to stand in a file name: no separators,
// colons, reserved or control characters, no leading or trailing dots or blanks, not a device name,
// at most maxNamePartLength characters.
QString safeNamePart(const QString& text);
// "name@yyyyMMddHHmmsszzz-code.png"; "phone-id@..." when nothing of the name is left.
QString fileName(const Device& device, const QDateTime& at);

// The control selection's screenshots as the entry of the batch-functions menu takes them.
QCoro::Task<> take(StateContainer& container);
// Writes the successful items of the service's list for the phones of `lookup` (by cloud id); a
// failing item is skipped with a warning in the log.
QCoro::Task<> saveBase64Image(StateContainer& container, QList<ScreenshotItem> items,
                              QHash<QString, Device> lookup);
// A plain GET of an APaas picture: http or https only, none of the service's headers, a time-out and a
// size cap; nothing unless the answer is a 200 within them.
QCoro::Task<std::optional<QByteArray>> download(QUrl url);

}  // namespace batch_screenshot
