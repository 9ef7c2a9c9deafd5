#pragma once

#include "database/sql_session.h"

#include <QFuture>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

// The one SQLite connection of a database file, owned by a thread of its own. Work is queued to that
// thread and runs there one piece at a time, in the order it was submitted; its result (or what it
// threw) comes back as a QFuture. The file is opened by the first piece of work.
class DatabaseConnection {
  public:
    // The opening steps, run on every open. A SqlSchemaError, or SQLite finding that the file is not a
    // database or is corrupt, makes the connection recreate the file and run them once more.
    using Opener = std::function<void(SqlSession&)>;

    DatabaseConnection(QString filePath, Opener opener);
    // Waits for the work already queued, then closes the file and ends the thread.
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const QString& filePath() const { return filePath_; }
    const QThread* thread() const { return &thread_; }

    template <class R>
    QFuture<R> submit(std::function<R(SqlSession&)> work) {
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([this, promise, work = std::move(work)] {
            try {
                if constexpr (std::is_void_v<R>) {
                    work(session());
                } else {
                    promise->addResult(work(session()));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

  private:
    struct Open;
    void post(std::function<void()> job);
    SqlSession& session();
    std::unique_ptr<Open> openFile() const;
    void removeFile() const;

    const QString filePath_;
    const Opener opener_;
    std::unique_ptr<Open> open_;
    // An opening step that failed fails every later piece of work the same way.
    std::exception_ptr openFailure_;
    QThread thread_;
    QObject* receiver_ = nullptr;
};
