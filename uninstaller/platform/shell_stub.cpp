/*
 * Records each shell request as one command-log line instead of running it. Byte texts are decoded
 * from the local 8-bit code page for the log.
 */
#include "platform/shell.h"
#include "platform/standin.h"

namespace platform {

void shellExecuteHidden(const QByteArray& file, const QByteArray& parameters) {
    standin::record(QStringLiteral("ShellExecute open %1 %2 hidden")
                        .arg(QString::fromLocal8Bit(file), QString::fromLocal8Bit(parameters)));
}

void runHidden(const QByteArray& commandLine) {
    standin::record(QStringLiteral("WinExec %1 hidden").arg(QString::fromLocal8Bit(commandLine)));
}

void runAndWait(const QString& program, const QStringList& arguments) {
    // Joined by spaces with no quoting: run("msiexec", {"/x", "a b"}) records "run msiexec /x a
    // b".
    standin::record(QStringLiteral("run %1").arg((QStringList{program} + arguments).join(QLatin1Char(' '))));
}

void startDetachedCommand(const QString& command) {
    standin::record(QStringLiteral("detached cmd.exe /c %1").arg(command));
}

bool openUrl(const QUrl& url) {
    standin::record(QStringLiteral("open %1").arg(url.toString()));
    // Reports success unless TLR_UNINST_OPEN_URL_FAILS is set, so tests can take the failure path.
    return qEnvironmentVariableIsEmpty("TLR_UNINST_OPEN_URL_FAILS");
}

}  // namespace platform
