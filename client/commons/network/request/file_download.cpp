/*
 * Runs one download as a series of attempts until the file is committed or the retries are spent.
 * start reports running and calls attempt, which opens a fresh QSaveFile, asks Http for the reply
 * and writes each chunk as it arrives. finishAttempt checks the answer, writes the rest and
 * commits. Every failure goes through fail, which drops the partial file and either schedules
 * another attempt or reports the final status.
 */
#include "commons/network/request/file_download.h"

#include "commons/network/request/http.h"
#include "commons/timings.h"

#include <QDir>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

FileDownload::FileDownload(FileDownloadTask task, QObject* parent)
    : QObject(parent), task_(std::move(task)) {}

// The reply is disconnected before the abort, so the finished signal that abort raises cannot
// reach finishAttempt on an object being destroyed.
FileDownload::~FileDownload() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    delete file_;
}

QString FileDownload::filePath() const {
    return QDir(task_.directory).filePath(task_.fileName);
}

void FileDownload::start() {
    Q_EMIT statusChanged(Status::running);
    attempt();
}

void FileDownload::attempt() {
    ++attempts_;
    delete file_;
    file_ = nullptr;
    writeFailed_ = false;
    // An empty name cannot change between attempts, so it fails at once without a retry.
    if (task_.fileName.isEmpty()) return fail(Status::failed, /*final=*/true);
    if (!QDir().mkpath(task_.directory)) return fail(Status::failed);
    file_ = new QSaveFile(filePath());
    if (!file_->open(QIODevice::WriteOnly)) return fail(Status::failed);

    QNetworkReply* reply = Http::_instance().getFile(task_.url);
    // The address itself is refused: another attempt would be refused the same way.
    if (!reply) return fail(Status::failed, /*final=*/true);
    reply_ = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray chunk = reply->readAll();
        if (file_->write(chunk) != chunk.size()) writeFailed_ = true;
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // When Qt does not know the total (0 or -1), -1 is sent.
        Q_EMIT progress(total > 0 ? double(received) / double(total) : -1.0);
    });
    connect(reply, &QNetworkReply::finished, this, &FileDownload::finishAttempt);
}

void FileDownload::finishAttempt() {
    // reply_ is cleared first, so a second call finds nothing and returns early.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    reply->deleteLater();
    // Another attempt would be sent the same redirect and refuse it the same way.
    if (Http::redirectRefused(reply)) return fail(Status::failed, /*final=*/true);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404) return fail(Status::notFound, /*final=*/true);
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) return fail(Status::failed);
    // This picks up the bytes that arrived after the last readyRead.
    const QByteArray rest = reply->readAll();
    if (file_->write(rest) != rest.size()) writeFailed_ = true;
    if (writeFailed_ || !file_->commit()) return fail(Status::failed);
    delete file_;
    file_ = nullptr;
    Q_EMIT progress(1.0);
    Q_EMIT statusChanged(Status::complete);
}

void FileDownload::fail(Status status, bool final) {
    // The temporary file is dropped, so the target name never holds a partial download.
    if (file_) file_->cancelWriting();
    delete file_;
    file_ = nullptr;
    // attempts_ already counts the failed attempt: with retries 5, attempts 1 to 5 each schedule
    // another and the sixth reports failure, six in all.
    if (!final && attempts_ <= task_.retries) {
        QTimer::singleShot(timings<FileDownloadTimings>().retryDelayMs, this, &FileDownload::attempt);
        return;
    }
    Q_EMIT statusChanged(status);
}
