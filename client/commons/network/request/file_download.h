#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QSaveFile;

struct FileDownloadTimings {
    int retryDelayMs = 1000;  // between a failed attempt and the next
};

// What one background download is asked to do.
struct FileDownloadTask {
    QUrl url;
    QString fileName;   // a single safe name: the caller has checked it
    QString directory;  // created when missing
    int retries = 5;    // further attempts after a failed one
};

// Downloads one file into its folder: the file appears under its name only when it has arrived whole
// (QSaveFile), so a broken attempt never leaves half a package behind. A failed attempt is tried again
// up to the task's retries; an answer 404 or a refused redirect is final at once.
class FileDownload : public QObject {
    Q_OBJECT
  public:
    enum class Status { running, complete, notFound, failed };
    Q_ENUM(Status)

    explicit FileDownload(FileDownloadTask task, QObject* parent = nullptr);
    ~FileDownload() override;

    void start();
    const FileDownloadTask& task() const { return task_; }
    QString filePath() const;
    int attempts() const { return attempts_; }

  Q_SIGNALS:
    // The fraction received, or -1 while the size is not known.
    void progress(double fraction);
    void statusChanged(FileDownload::Status status);

  private:
    void attempt();
    void finishAttempt();
    void fail(Status status, bool final = false);

    FileDownloadTask task_;
    QPointer<QNetworkReply> reply_;
    QSaveFile* file_ = nullptr;
    int attempts_ = 0;
    bool writeFailed_ = false;
};
