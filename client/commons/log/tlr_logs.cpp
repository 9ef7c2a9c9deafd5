/*
 * Writes warning, error and fatal entries to one log file shared by every running copy of the
 * client. log filters by level, formats the entry outside the lock, then under the mutex creates
 * the single instance on first use and appends the lines. The first copy to take the lock file
 * truncates the log; later copies append, and every write seeks to the current end so entries from
 * different processes do not overwrite each other. Error and fatal entries put the error text and
 * a renumbered stack of at most 30 frames before their header line.
 */
#include "commons/log/tlr_logs.h"

#include "commons/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <execinfo.h>
#include <cstdio>

namespace {

// Cap on stack lines per entry; currentStack asks for 8 more because frames of the logging code
// itself are dropped.
constexpr int kMaxStackFrames = 30;

struct LevelStyle {
    const char* name;
    QString symbol;
    int colour;
};

// Colour is an index into the 256-colour terminal palette used by the escape sequence in
// formatEntry.
LevelStyle styleOf(LogLevel level) {
    switch (level) {
        case LogLevel::trace:
            return {"trace", {}, 244};
        case LogLevel::debug:
            return {"debug", {}, 244};
        case LogLevel::info:
            return {"info", {}, 12};
        case LogLevel::warning:
            return {"warning", QStringLiteral("\u26A0\uFE0F"), 208};
        case LogLevel::error:
            return {"error", QStringLiteral("\u26D4"), 196};
        case LogLevel::fatal:
            return {"fatal", QString::fromUcs4(U"\U0001F47E"), 199};
    }
    return {"unknown", {}, 0};
}

QStringList currentStack() {
    void* frames[kMaxStackFrames + 8];
    const int count = backtrace(frames, kMaxStackFrames + 8);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    // If symbol lookup fails the entry simply carries no stack lines.
    if (!symbols) return lines;
    for (int i = 0; i < count; ++i) {
        const QString frame = QString::fromLocal8Bit(symbols[i]);
        // Leave out the logging machinery itself.
        if (frame.contains(QLatin1String("TlrLogs")) || frame.contains(QLatin1String("HiDefend"))) continue;
        lines << frame;
    }
    // backtrace_symbols returns one malloc'd block holding all strings, so a single free releases
    // it.
    std::free(symbols);
    return lines;
}

QStringList stackLines(const QString& stackTrace) {
    static const QRegularExpression leadingNumber(QStringLiteral("^#\\d+\\s*"));
    // An empty trace means the caller has none, so the current thread's stack is taken here.
    QStringList frames = stackTrace.isEmpty() ? currentStack() : stackTrace.split(QLatin1Char('\n'));
    QStringList lines;
    for (QString frame : frames) {
        if (frame.trimmed().isEmpty()) continue;
        // Strips any existing "#n " prefix so frames are renumbered from 0 in output order: "#7
        // foo" becomes "#0   foo". Blank lines are skipped and do not use a number.
        frame.remove(leadingNumber);
        lines << QStringLiteral("#%1   %2").arg(lines.size()).arg(frame);
        if (lines.size() == kMaxStackFrames) break;
    }
    return lines;
}

}  // namespace

// owner_ is declared before file_, so the lock file exists before the log is opened.
TlrLogs::TlrLogs() : owner_(filePath() + QStringLiteral(".lock")) {
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    file_.setFileName(path);
    // A run starts the file afresh only when no other client is writing it: a second copy that fails to
    // start adds its entries to the running client's instead. Ownership lasts as long as that process,
    // however long it runs.
    owner_.setStaleLockTime(0);
    // A wait of 0 makes this a single attempt: the constructor never blocks on another copy.
    const bool owns = owner_.tryLock(0);
    const QIODevice::OpenMode mode =
        owns ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    // On failure the instance still exists with a closed file, so write drops every entry rather
    // than retrying the open.
    if (!file_.open(mode)) {
        std::fprintf(stderr, "log file %s cannot be opened: %s\n", qPrintable(path),
                     qPrintable(file_.errorString()));
    }
}

std::unique_ptr<TlrLogs>& TlrLogs::slot() {
    static std::unique_ptr<TlrLogs> logs;
    return logs;
}

QMutex& TlrLogs::guard() {
    static QMutex mutex;
    return mutex;
}

void TlrLogs::resetForTesting() {
    const QMutexLocker locked(&guard());
    slot().reset();
}

QString TlrLogs::filePath() {
    return QDir(app_paths::executableDirectory()).filePath(QStringLiteral("logs/rendering.log"));
}

QStringList TlrLogs::formatEntry(const QString& message, LogLevel level, const QString& tag,
                                 const QString& errorText, const QString& stackTrace) {
    const LevelStyle style = styleOf(level);
    // Header shape: local time, " [ ", the tag and " - " when given, "Level.<name> ] " and the
    // message.
    QString header = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    header += QStringLiteral(" [ ");
    if (!tag.isEmpty()) header += tag + QStringLiteral(" - ");
    header += QStringLiteral("Level.") + QLatin1String(style.name) + QStringLiteral(" ] ") + message;

    QStringList plain;
    // A null errorText means none was given; an empty but non-null one still adds the stack.
    const bool carriesError = !errorText.isNull() && (level == LogLevel::error || level == LogLevel::fatal);
    if (carriesError) {
        plain << errorText.split(QLatin1Char('\n'));
        plain << stackLines(stackTrace);
    }
    const QStringList headerLines = header.split(QLatin1Char('\n'));
    // A multi-line message gives several header lines, each led by the level symbol and a space,
    // after any error and stack lines.
    for (const QString& line : headerLines) plain << style.symbol + QLatin1Char(' ') + line;

    const QString open = QStringLiteral("\x1b[38;5;%1m").arg(style.colour);
    const QString close = QStringLiteral("\x1b[0m");
    QStringList lines;
    lines.reserve(plain.size());
    // Every line is wrapped in its own colour and reset codes, so each line in the file stands
    // alone.
    for (const QString& line : plain) lines << open + line + close;
    return lines;
}

void TlrLogs::write(const QStringList& lines) {
    if (!file_.isOpen()) return;
    // The whole entry is built first and written in one call, keeping its lines together.
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    // Another copy may have added to the file since; never write over its entries.
    file_.seek(file_.size());
    file_.write(bytes);
    file_.flush();
}

void TlrLogs::log(const QString& message, LogLevel level, const QString& tag, const QString& errorText,
                  const QString& stackTrace) {
    // Info and debug return here, before any formatting.
    if (!passes(level)) return;
    try {
        const QStringList lines = formatEntry(message, level, tag, errorText, stackTrace);
        const QMutexLocker locked(&guard());
        auto& logs = slot();
        // Created lazily inside the lock so only one thread opens the file.
        if (!logs) logs.reset(new TlrLogs());
        logs->write(lines);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "log entry lost: %s\n", e.what());
    }
}

void TlrLogs::error(const QString& message, const QString& errorText, const QString& stackTrace) {
    log(message, LogLevel::error, {}, errorText, stackTrace);
}

void TlrLogs::warn(const QString& message, const QString& tag) {
    log(message, LogLevel::warning, tag);
}

void TlrLogs::info(const QString& message) {
    log(message, LogLevel::info, QStringLiteral("preview"));
}

void TlrLogs::debug(const QString& message) {
    log(message, LogLevel::debug);
}
