#include "database/database_connection.h"

#include "commons/log/tlr_logs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

// Only the connection's own thread ever touches it, so SQLite need not lock it for every value read.
struct DatabaseConnection::Open {
    explicit Open(const QString& path)
        : database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX),
          session(database) {}
    SQLite::Database database;
    SqlSession session;  // its statements are finalised before the database closes
};

namespace {

// What the cache can do without: a file SQLite cannot read as a database, or tables that are not ours.
std::optional<QString> unusableFileReason(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SqlSchemaError& e) {
        return QString::fromUtf8(e.what());
    } catch (const SQLite::Exception& e) {
        if (e.getErrorCode() == SQLITE_NOTADB || e.getErrorCode() == SQLITE_CORRUPT)
            return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

DatabaseConnection::DatabaseConnection(QString filePath, Opener opener)
    : filePath_(std::move(filePath)), opener_(std::move(opener)) {
    thread_.setObjectName(QStringLiteral("database"));
    receiver_ = new QObject;
    receiver_->moveToThread(&thread_);
    thread_.start();
}

DatabaseConnection::~DatabaseConnection() {
    // Queued last, so everything submitted before still runs and completes its future.
    post([this] {
        open_.reset();
        thread_.quit();
    });
    thread_.wait();
    delete receiver_;
}

void DatabaseConnection::post(std::function<void()> job) {
    QMetaObject::invokeMethod(receiver_, std::move(job), Qt::QueuedConnection);
}

std::unique_ptr<DatabaseConnection::Open> DatabaseConnection::openFile() const {
    return std::make_unique<Open>(filePath_);
}

void DatabaseConnection::removeFile() const {
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = filePath_ + suffix;
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw std::runtime_error("cannot remove " + QFileInfo(path).fileName().toStdString());
    }
}

SqlSession& DatabaseConnection::session() {
    Q_ASSERT(QThread::currentThread() == &thread_);
    if (open_) return open_->session;
    if (openFailure_) std::rethrow_exception(openFailure_);
    // A file that cannot be opened at all fails only this piece of work; the next one tries again.
    std::unique_ptr<Open> open = openFile();
    try {
        opener_(open->session);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const std::optional<QString> reason = unusableFileReason(error);
        if (!reason) {
            openFailure_ = error;
            throw;
        }
        // The file only ever holds this session's copy of the service's lists, so starting over
        // loses nothing, while keeping it would fail every start from now on.
        TlrLogs::warn(QStringLiteral("%1 is not a usable cache and is created anew: %2")
                          .arg(QFileInfo(filePath_).fileName(), *reason),
                      QStringLiteral("database"));
        open.reset();
        try {
            removeFile();
            open = openFile();
            opener_(open->session);
        } catch (...) {
            openFailure_ = std::current_exception();
            throw;
        }
    }
    open_ = std::move(open);
    return open_->session;
}
