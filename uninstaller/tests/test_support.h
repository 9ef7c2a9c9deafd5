/*
 * Gives the uninstaller tests helpers for writing and reading files that create folders as needed,
 * and a reader for the commands logged to the file named by TLR_UNINST_COMMAND_LOG. It also
 * provides a live process running under a chosen executable name. A polling timer answers the
 * modal PromptDialog while a blocking action runs and hands back the prompt's text.
 */
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "prompt_dialog.h"

namespace test_support {

inline bool writeFile(const QString& path, const QByteArray& content = QByteArray("x")) {
    // Creating the parent folder first lets callers write nested paths in one call. The result is
    // true only when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeLauncherIni(const QString& dir, const QString& appName, const QString& pathName,
                             const QString& productName, const QString& version) {
    QDir().mkpath(dir);
    QSettings ini(dir + QStringLiteral("/launcher.ini"), QSettings::IniFormat);
    // The UTF-8 codec keeps non-Latin values, such as product names, intact in the ini file.
    ini.setIniCodec("UTF-8");
    ini.setValue(QStringLiteral("system/AppType"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("system/AppName"), appName);
    ini.setValue(QStringLiteral("system/PathName"), pathName);
    ini.setValue(QStringLiteral("system/ProductName"), productName);
    ini.setValue(QStringLiteral("system/Version"), version);
}

// The lines the platform stand-ins recorded instead of running anything.
inline QStringList recordedCommands() {
    const QString log = qEnvironmentVariable("TLR_UNINST_COMMAND_LOG");
    // A missing log reads as empty, and skipping empty parts drops the trailing newline, so no
    // commands gives an empty list.
    return QString::fromUtf8(readFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A running process whose executable has the given file name: a copy of `sleep`.
class FakeProcess {
  public:
    FakeProcess(const QString& dir, const QString& exeName) {
        const QString path = dir + QLatin1Char('/') + exeName;
        // Copying sleep under exeName makes the process list show exactly that name, which is what
        // the name-based process checks look for.
        QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path);
        // Sixty seconds outlives any test; the destructor ends the process early.
        process.start(path, {QStringLiteral("60")});
        process.waitForStarted();
    }
    ~FakeProcess() {
        process.kill();
        // Waiting after the kill makes sure the process is gone before the object and the test
        // directory go away.
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }

  private:
    QProcess process;
};

// Runs `action` while answering the modal prompt it opens by clicking `buttonName`; returns the prompt's text
// (empty when no prompt was shown).
inline QString answerPrompt(const std::function<void()>& action,
                            const QString& buttonName = QStringLiteral("pushButtonOk")) {
    QString shown;
    QTimer watcher;
    // The dialog is polled every 5 ms.
    watcher.setInterval(5);
    // The timer only fires while an event loop runs, so this relies on action blocking in the
    // dialog's modal loop. On the first tick that finds the dialog visible, it takes the label
    // text, clicks the named button and stops polling.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        PromptDialog* dialog = PromptDialog::instance();
        if (!dialog->isVisible()) return;
        shown = dialog->findChild<QLabel*>(QStringLiteral("labelText"))->text();
        dialog->findChild<QAbstractButton*>(buttonName)->click();
        watcher.stop();
    });
    watcher.start();
    action();
    return shown;
}

}  // namespace test_support
