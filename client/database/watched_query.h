#pragma once

#include "database/sql_session.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// A query that runs again whenever a write to one of the tables it reads has been committed, and
// signals each new result on the UI thread. It lives as long as its listener keeps it.
class WatchedQueryBase : public QObject {
    Q_OBJECT
  public:
    const SqlTables& tables() const { return tables_; }
    // What the latest run threw, or null when it succeeded.
    std::exception_ptr error() const { return error_; }

    // Runs the query again; while a run is under way, once more after it.
    void refresh();

  Q_SIGNALS:
    // A run has ended: a new result, or a failure in error().
    void updated();

  protected:
    explicit WatchedQueryBase(SqlTables tables) : tables_(std::move(tables)) {}
    virtual void start() = 0;
    void finished(std::exception_ptr error);

  private:
    SqlTables tables_;
    std::exception_ptr error_;
    bool running_ = false;
    bool again_ = false;
};

template <class T>
class WatchedQuery final : public WatchedQueryBase {
  public:
    WatchedQuery(SqlTables tables, std::function<QFuture<T>()> run)
        : WatchedQueryBase(std::move(tables)), run_(std::move(run)) {
        QObject::connect(&watcher_, &QFutureWatcherBase::finished, this, [this] { collect(); });
    }

    // The latest successful result; none before the first one.
    const std::optional<T>& value() const { return value_; }
    // Hands the latest successful result over: the query holds none until its next run.
    std::optional<T> takeValue() { return std::exchange(value_, std::nullopt); }
    // The latest result; throws what the latest run threw.
    const T& result() const {
        if (error()) std::rethrow_exception(error());
        if (!value_) throw std::logic_error("watched query has no result yet");
        return *value_;
    }

  private:
    void start() override { watcher_.setFuture(run_()); }
    void collect() {
        QFuture<T> run = watcher_.future();
        // Taking a result resets its run, and the run's promise, let go after that, tells it finished
        // once more (perhaps after the next run has started): only a finished run still holding its
        // result is collected.
        if (!run.isValid() || !run.isFinished()) return;
        try {
            // Taken, not copied: the finished run keeps no second hold on a list the next result replaces.
            value_ = run.takeResult();
        } catch (...) {
            finished(std::current_exception());
            return;
        }
        finished(nullptr);
    }

    std::function<QFuture<T>()> run_;
    QFutureWatcher<T> watcher_;
    std::optional<T> value_;
};
