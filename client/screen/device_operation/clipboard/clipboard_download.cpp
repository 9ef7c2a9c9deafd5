/*
 * Downloads one file from the clipboard history into a downloads folder next to the executable.
 * download checks the address with addressOf and the name with isSafeFileName, creates the folder,
 * and fetches the file with retries. A ProgressRing over the dialog host follows the progress. A
 * 404, any other status outside 2xx, or a failed write ends in a toast. A success is written
 * through QSaveFile to the path from freePath, so an existing file is never overwritten.
 */
#include "screen/device_operation/clipboard/clipboard_download.h"

#include "commons/app_paths.h"
#include "commons/network/request/http.h"
#include "commons/network/request/http_failure.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

namespace clipboard_download {

namespace {

using namespace Qt::StringLiterals;

// This counts retries after the first try, so the loop below makes up to 6 attempts.
constexpr int kRetries = 5;

// One ring per download, over the window, gone when the download ends.
class ProgressRing {
  public:
    // With no host, no ring is created and set does nothing.
    ProgressRing() {
        if (QWidget* host = LumoDialog::host()) {
            ring_ = new LumoProgressIndicator(0, host);
            ring_->resize(ring_->sizeHint());
            ring_->move((host->width() - ring_->width()) / 2, (host->height() - ring_->height()) / 2);
            ring_->show();
            ring_->raise();
        }
    }
    // The QPointer is null if the ring was already deleted with its host, and deleting null does
    // nothing.
    ~ProgressRing() { delete ring_.data(); }
    void set(double fraction) {
        if (ring_) ring_->setFraction(fraction);
    }
    LumoProgressIndicator* widget() const { return ring_; }

  private:
    QPointer<LumoProgressIndicator> ring_;
};

}  // namespace

std::optional<QUrl> addressOf(const QString& fileUrl) {
    const QUrl url(fileUrl.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != u"http" && url.scheme() != u"https") return std::nullopt;
    return url;
}

bool isSafeFileName(const QString& name) {
    if (name.trimmed().isEmpty() || name == u"." || name == u"..") return false;
    // Rejects path separators, the colon, wildcard and quote characters, and control characters.
    static const QRegularExpression forbidden(uR"([/\\:*?"<>|\x00-\x1f])"_s);
    if (name.contains(forbidden)) return false;
    // The whole name must match. Example: "nul.txt" and "COM1" are rejected, but "console" is
    // accepted.
    static const QRegularExpression reserved(u"^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name.trimmed()).hasMatch()) return false;
    return !name.endsWith(u'.') && !name.endsWith(u' ');
}

// Example: "a.txt" and "a (1).txt" already exist, so the result is "a (2).txt". completeBaseName
// keeps earlier dots, so "x.tar.gz" becomes "x.tar (1).gz". The loop runs until it finds a free
// name.
QString freePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = dir.filePath(base + u" ("_s + QString::number(n) + u")"_s + suffix);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

QCoro::Task<> download(QString fileUrl, QString fileName) {
    const QString failed = u"["_s + fileName + u"]下载失败"_s;
    const std::optional<QUrl> address = addressOf(fileUrl);
    if (!address || !isSafeFileName(fileName)) {
        LumoDialog::showToast(failed, false);
        co_return;
    }
    const QString folderName = u"downloads"_s;
    const QString folder = app_paths::executableDirectory() + folderName;
    if (!QDir().mkpath(folder)) {
        LumoDialog::showToast(failed, false);
        co_return;
    }
    ProgressRing ring;
    std::optional<FetchedBody> fetched;
    // The loop stops at the first fetch that returns. HttpFailure is swallowed and retried, while
    // any other exception leaves the task.
    for (int attempt = 0; attempt <= kRetries && !fetched; ++attempt) {
        try {
            auto fetch = Http::_instance().fetch(*address, [&ring](qint64 received, qint64 total) {
                // An unknown total of 0 or less leaves the ring where it is.
                if (total > 0) ring.set(double(received) / double(total));
            });
            fetched = co_await std::move(fetch);
        } catch (const HttpFailure&) {
        }
    }
    // A 404 is checked before the general range so that it gets its own toast.
    if (fetched && fetched->status == 404) {
        LumoDialog::showToast(u"["_s + fileName + u"]远程文件不存在"_s, false);
        co_return;
    }
    if (!fetched || fetched->status < 200 || fetched->status > 299) {
        LumoDialog::showToast(failed, false);
        co_return;
    }
    ring.set(1);
    // Never replaces a file already there.
    const QString target = freePath(folder, fileName);
    QSaveFile file(target);
    // The file is committed only after the whole body was written. A QSaveFile that is never
    // committed leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(fetched->body) != fetched->body.size() ||
        !file.commit()) {
        LumoDialog::showToast(failed, false);
        co_return;
    }
    LumoDialog::showToast(u"已下载到["_s + app_paths::executableDirectory() + folderName + u"\\"_s +
                              QFileInfo(target).fileName() + u"]"_s,
                          true);
}

}  // namespace clipboard_download
