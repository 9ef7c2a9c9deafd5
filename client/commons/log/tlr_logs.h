#pragma once

#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QString>

#include <memory>

enum class LogLevel : int {
    trace = 1000,
    debug = 2000,
    info = 3000,
    warning = 4000,
    error = 5000,
    fatal = 6000,
};

// The one application log, `logs/rendering.log` beside the executable. Only warning and above reach
// the file; lower levels cost one comparison. Never hand it a token, password, security code or a URL
// with its query: use log_redact for URLs.
class TlrLogs {
  public:
    static void log(const QString& message, LogLevel level, const QString& tag = {},
                    const QString& errorText = {}, const QString& stackTrace = {});
    static void error(const QString& message, const QString& errorText, const QString& stackTrace = {});
    static void warn(const QString& message, const QString& tag = {});
    static void info(const QString& message);
    static void debug(const QString& message);

    static bool passes(LogLevel level) {
        return static_cast<int>(level) >= static_cast<int>(LogLevel::warning);
    }

    // The lines one entry occupies in the file, without their line feeds.
    static QStringList formatEntry(const QString& message, LogLevel level, const QString& tag,
                                   const QString& errorText, const QString& stackTrace);

    static QString filePath();
    // Drops the open file so that the next entry starts a fresh one; for tests that change the
    // executable directory.
    static void resetForTesting();

  private:
    TlrLogs();
    static std::unique_ptr<TlrLogs>& slot();
    // Held while the instance is made, dropped or written to: the phone cache's thread logs as well.
    static QMutex& guard();
    void write(const QStringList& lines);

    QLockFile owner_;
    QFile file_;
};
