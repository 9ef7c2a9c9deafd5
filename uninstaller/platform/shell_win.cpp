#include <QDesktopServices>
#include <QProcess>

// <windows.h> has to come before the other Windows headers.
#include <windows.h>

#include <shellapi.h>

#include "platform/shell.h"

namespace platform {

void shellExecuteHidden(const QByteArray& file, const QByteArray& parameters) {
    ShellExecuteA(nullptr, "open", file.constData(), parameters.constData(), nullptr, SW_HIDE);
}

void runHidden(const QByteArray& commandLine) {
    WinExec(commandLine.constData(), SW_HIDE);
}

void runAndWait(const QString& program, const QStringList& arguments) {
    QProcess::execute(program, arguments);
}

void startDetachedCommand(const QString& command) {
    QProcess process;
    process.setProgram(QStringLiteral("cmd.exe"));
    // cmd.exe parses its own command line, so the command goes in unquoted after /c.
    process.setNativeArguments(QStringLiteral("/c ") + command);
    process.startDetached();
}

bool openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace platform
