/*
 * Finds and runs the Android packaging tool as a child process. `run` starts a program with no
 * input, waits for it within `ApkToolTimings::runMs`, kills it if it runs past that, and collects
 * its exit status and both outputs as UTF-8 text. `getAaptApp` builds the tool's path in a
 * directory and accepts it only if a `version` run exits with 0 and prints the tool's banner.
 */
#include "commons/utils/lumo_parser_apk_info/aapt_util.h"

#include "commons/timings.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <chrono>

namespace AaptUtil {

QString toolFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("aapt2.exe");
#else
    return QStringLiteral("aapt2");
#endif
}

QCoro::Task<ToolRun> run(QString program, QStringList arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With input taken from the null device, a tool that reads its input sees end of input at once
    // instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    // The start and the finish each get the full limit.
    const std::chrono::milliseconds limit(timings<ApkToolTimings>().runMs);
    ToolRun result;
    // If the process cannot start, the default ToolRun comes back: `finished` false, exit code -1
    // and empty outputs.
    if (!co_await qCoro(process).start(QIODevice::ReadOnly, limit)) co_return result;
    if (!co_await qCoro(process).waitForFinished(limit)) {
        // A run past the limit is killed and given up to a second to end; its output is dropped.
        process.kill();
        process.waitForFinished(1000);
        co_return result;
    }
    // After a crash `finished` is false even though an exit code is still copied.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.errorOutput = QString::fromUtf8(process.readAllStandardError());
    co_return result;
}

QCoro::Task<std::optional<QString>> getAaptApp(QString directory) {
    const QString path = QDir(directory).filePath(toolFileName());
    if (!QFileInfo(path).isFile()) co_return std::nullopt;
    const QStringList arguments{QStringLiteral("version")};
    const ToolRun answer = co_await run(path, arguments);
    // The banner is looked for on standard error, not standard output.
    if (answer.finished && answer.exitCode == 0 &&
        answer.errorOutput.startsWith(QStringLiteral("Android Asset Packaging Tool")))
        co_return path;
    co_return std::nullopt;
}

}  // namespace AaptUtil
