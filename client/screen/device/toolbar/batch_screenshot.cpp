/*
 * Takes screenshots of the chosen phones and stores them as PNG files in the screenshot folder.
 * take checks the line first: on any line but baiduyun it only calls
 * DeviceManagerNotifier::batchScreenSave. On baiduyun it asks the service for the chosen phones
 * and hands the returned list to saveBase64Image. That function fetches or decodes each item in
 * turn, awaiting each one before the next, and writes it through writeInside under a name that
 * fileName builds from safeNamePart pieces.
 */
#include "screen/device/toolbar/batch_screenshot.h"

#include "commons/app_paths.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

namespace batch_screenshot {

// Built from the executable's directory rather than the working directory; the folder is created
// by saveBase64Image, not here.
QString folder() {
    return QDir(app_paths::executableDirectory()).filePath(QStringLiteral("screenshot"));
}

// Refused characters are dropped, not replaced, and the steps run in this order: filter, cut to
// maxNamePartLength, then trim. Trimming after the cut also removes a dot or blank the cut
// exposed. For example, "a.b:c. " filters to "a.bc. " and trims to "a.bc", and "..." becomes
// empty.
QString safeNamePart(const QString& text) {
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString out;
    for (QChar c : text) {
        // Control characters below 0x20 and DEL are dropped along with the characters Windows
        // forbids in names.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c)) continue;
        out += c;
    }
    out = out.left(maxNamePartLength);
    while (!out.isEmpty() && (out.front() == u'.' || out.front().isSpace())) out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace())) out.chop(1);
    // Only a whole-part match counts, case-insensitively: "com1" becomes "_com1", while "com12"
    // and "nul1" pass unchanged.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A match is at most four characters, so the prefix cannot push the part past the length cap.
    if (device.match(out).hasMatch()) out.prepend(u'_');
    return out;
}

// The timestamp carries milliseconds, 17 digits in all, so shots of one phone a second apart get
// distinct names. If the id is empty too, "phone-" alone still keeps the first part non-empty. An
// empty code yields "…-.png".
QString fileName(const Device& device, const QDateTime& at) {
    QString name = safeNamePart(device.name.value_or(QString()));
    // A name made only of dots or refused characters would leave the file nameless.
    if (name.isEmpty()) name = QStringLiteral("phone-") + safeNamePart(device.id.value_or(QString()));
    return name + QLatin1Char('@') + at.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-') +
           safeNamePart(device.code.value_or(QString())) + QStringLiteral(".png");
}

// Gives nullopt for an invalid URL, a scheme other than http or https, or a missing host, before
// any request is made. The reply is held in a QPointer so its deletion during the await is
// noticed.
QCoro::Task<std::optional<QByteArray>> download(QUrl url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        co_return std::nullopt;
    QPointer<QNetworkReply> reply = Http::_instance().getFile(url);
    if (!reply) co_return std::nullopt;
    bool tooLarge = false;
    // The connection uses the reply as context, so it goes away with the reply. tooLarge lives in
    // the coroutine frame, which stays alive while the finished signal is awaited.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, &tooLarge](qint64 received, qint64) {
                         if (received > maxImageBytes && reply) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    // The time-out aborts a reply still running; abort emits finished, which resumes the await
    // below.
    QTimer::singleShot(timings<ScreenshotTimings>().downloadTimeoutMs, reply, [reply] {
        if (reply && reply->isRunning()) reply->abort();
    });
    // A reply that has already finished would never emit finished again, so awaiting it would
    // hang.
    if (reply->isRunning()) co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply) co_return std::nullopt;
    // Deletion is deferred to the event loop, so the attribute and body reads below still see a
    // live reply.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only an exact 200 counts; a redirect status or 204 gives nothing, just like an abort for
    // size or time.
    if (tooLarge || reply->error() != QNetworkReply::NoError || status != 200) co_return std::nullopt;
    QByteArray body = reply->readAll();
    // The final body is checked as well, in case the progress signal never reported a count past
    // the cap.
    if (body.size() > maxImageBytes) co_return std::nullopt;
    co_return body;
}

namespace {

// Returns false, with a warning in the log, when the name would resolve outside dir or starts with
// '@' (an empty first name part). QSaveFile writes to a temporary file and replaces the target
// only on commit, so a failed write leaves no partial file.
bool writeInside(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    // Whatever the service named, the file lands in the folder itself.
    if (QFileInfo(path).absoluteDir() != QDir(dir.absolutePath()) || name.startsWith(u'@')) {
        TlrLogs::warn(QStringLiteral("截图文件名无效：") + name);
        return false;
    }
    QSaveFile file(path);
    // A short write counts as failure. Short-circuiting skips commit, and an uncommitted QSaveFile
    // is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        TlrLogs::warn(QStringLiteral("截图写入失败：") + path + QStringLiteral(" ") + file.errorString());
        return false;
    }
    return true;
}

}  // namespace

// The arguments are taken by value because the coroutine outlives its caller's frame. If the
// folder cannot be made, nothing is written and batchScreenSave is not called. An item is skipped
// when success is not true, when cmNo or url is missing, or when cmNo, a cloud id, is not in
// lookup.
QCoro::Task<> saveBase64Image(StateContainer& container, QList<ScreenshotItem> items,
                              QHash<QString, Device> lookup) {
    const QString path = folder();
    TlrLogs::debug(QStringLiteral("截图保存目录：") + path);
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path)) {
        TlrLogs::warn(QStringLiteral("截图目录无法创建：") + path);
        co_return;
    }
    // Called once per non-empty list, before any item is checked for success.
    if (!items.isEmpty()) container.get<DeviceManagerNotifier>().batchScreenSave();
    for (const ScreenshotItem& item : items) {
        if (item.success != true || !item.cmNo || !item.url) continue;
        const auto phone = lookup.constFind(*item.cmNo);
        if (phone == lookup.constEnd()) continue;
        const QString& text = *item.url;
        QByteArray bytes;
        // Items from this supplier code carry a picture URL; all others carry the picture itself
        // as base64 text.
        if (phone->aliasSupplierCode == QStringLiteral("baiduAPaas")) {
            auto fetch = download(QUrl(text));
            const std::optional<QByteArray> fetched = co_await std::move(fetch);
            if (!fetched) continue;
            bytes = *fetched;
        } else {
            // With the abort option, any invalid character rejects the whole item instead of
            // yielding partial bytes. Characters outside Latin-1 become '?', which also fails.
            auto decoded =
                QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                TlrLogs::warn(QStringLiteral("截图数据无法解码：") + phone->code.value_or(QString()));
                continue;
            }
            bytes = *decoded;
        }
        // The time is read per item at write time. writeInside's result is not used: a failed item
        // shows only in the log.
        writeInside(dir, fileName(*phone, QDateTime::currentDateTime()), bytes);
    }
}

// The lookup holds only previewed phones that are chosen and have a non-empty cloud id, keyed by
// cloud id to match each item's cmNo. The request itself sends every chosen id, previewed or not.
QCoro::Task<> take(StateContainer& container) {
    const DeviceDataState& data = container.get<DeviceDataNotifier>().state();
    if (data.supplierCode != SupplierLine::baiduyun) {
        container.get<DeviceManagerNotifier>().batchScreenSave();
        co_return;
    }
    const QSet<QString> chosen = container.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    QHash<QString, Device> lookup;
    for (const Device& device : data.selectedDevices)
        if (device.id && chosen.contains(*device.id) && device.cloudId && !device.cloudId->isEmpty())
            lookup.insert(*device.cloudId, device);
    // A QSet has no fixed order; sorting makes the request the same for the same selection.
    QStringList ids(chosen.cbegin(), chosen.cend());
    ids.sort();
    auto call = device_module::batchScreenshot(ids);
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    // A list is taken only from a successful answer whose data is a JSON object, and fromJson's
    // list may itself be absent.
    const std::optional<QList<ScreenshotItem>> shots =
        answer.succeeded() && answer.data->data && answer.data->data->is_object()
            ? BatchScreenshotData::fromJson(*answer.data->data).list
            : std::nullopt;
    // Any list, even an empty one, goes to saving and shows no failure toast.
    if (shots) {
        auto save = saveBase64Image(container, *shots, lookup);
        co_await std::move(save);
        co_return;
    }
    // On failure the service's message, trimmed, is appended when present; otherwise only the
    // fixed failure text appears.
    const QString msg = answer.data && answer.data->msg ? answer.data->msg->trimmed() : QString();
    LumoDialog::showToast(msg.isEmpty() ? QStringLiteral("截图失败") : QStringLiteral("截图失败：") + msg,
                          false);
}

}  // namespace batch_screenshot
