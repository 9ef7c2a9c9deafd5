#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// Starting programs and the command interpreter.
namespace platform {

// ShellExecuteA with the verb "open", no owner window, no working directory, hidden. Texts in the system code
// page.
void shellExecuteHidden(const QByteArray& file, const QByteArray& parameters);
// WinExec with SW_HIDE; the command line in the system code page.
void runHidden(const QByteArray& commandLine);
// Runs a program and waits for it to end.
void runAndWait(const QString& program, const QStringList& arguments);
// Starts "cmd.exe /c <command>" detached.
void startDetachedCommand(const QString& command);
// Opens the page in the default browser; false when that fails.
bool openUrl(const QUrl& url);

}  // namespace platform
