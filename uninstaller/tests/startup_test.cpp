/*
 * Tests the uninstaller's start-up checks, its reading of launcher.ini and its prompt dialog. The
 * single-copy check runs in two ways: in this process, against a shared-memory segment the test
 * creates under the application name, and in separate single_copy_probe processes that end, are
 * killed or stay running. useLauncherValues writes launcher.ini and reloads the admin values.
 * checkStartUp is then called under answerPrompt, which closes the prompt and returns its text,
 * and the test compares that text and the exit code. Test order matters: once the single-copy
 * check has passed in this process it passes without looking, so the refusal test runs first.
 */
#include <QDir>
#include <QProcess>
#include <QSharedMemory>
#include <QTest>
#include <QUuid>

#include "admin.h"
#include "prompt_dialog.h"
#include "startup.h"
#include "test_support.h"

using namespace test_support;

namespace {

// A name no other run on this machine uses: the single-copy guard keys its segment by it.
QString freshName(const char* prefix) {
    // Id128 gives the UUID as bare hex digits, without braces or dashes.
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// The probe program, built beside this test.
QString probeProgram() {
    // UNINST_SINGLE_COPY_PROBE is the probe's file name, supplied at build time.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(UNINST_SINGLE_COPY_PROBE));
}

// What a probe printed and how it ended. The defaults, with nothing said and code -1, remain when
// the probe does not finish.
struct ProbeEnd {
    QString said;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
};

// One copy of the uninstaller's single-copy check in a process of its own, run to its end.
ProbeEnd runProbe(const QString& name, const QString& then) {
    QProcess probe;
    probe.start(probeProgram(), {name, then});
    // Closing standard input at once means a probe told to stay ends right away.
    probe.closeWriteChannel();
    // After 60 seconds without an end, the default ProbeEnd is returned, and its empty output
    // fails the later comparisons.
    if (!probe.waitForFinished(60000)) return {};
    return {QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), probe.exitStatus(),
            probe.exitCode()};
}

// No copy holds, and none left behind, a segment under the name.
bool segmentGone(const QString& name) {
    QSharedMemory leftover(name);
    // Attaching read-only fails when no segment exists under the name, and that counts as gone.
    return !leftover.attach(QSharedMemory::ReadOnly);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir temp;
    // The uninstaller's folder, TLR/launcher; the client folders sit beside it under TLR.
    QString appDir() const { return temp.path() + QStringLiteral("/TLR/launcher"); }

    void useLauncherValues(const QString& appName, const QString& pathName, const QString& productName,
                           const QString& version) {
        writeLauncherIni(appDir(), appName, pathName, productName, version);
        // init reloads the values from the file just written, replacing whatever the previous test
        // loaded.
        admin::instance()->init(appDir());
    }

  private slots:
    // A fresh name keeps this run's segment apart from any other run's.
    void initTestCase() { QCoreApplication::setApplicationName(freshName("uninstall_startup_test-")); }

    // Must run first: once a copy has passed, later checks in the same process pass without looking.
    void secondCopyIsRefusedFirst() {
        // A segment under the application name, as another running copy would hold; it lives until
        // this function returns.
        QSharedMemory other(QCoreApplication::applicationName());
        QVERIFY(other.create(1));
        useLauncherValues(QString(), QString(), QString(), QString());  // would be refused too, but later
        int code = 0;
        const QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("卸载Tellura云手机程序已运行！"));
        // -1 is kAlreadyRunning. The copy check comes before the launcher.ini check, whose values
        // here would otherwise give -3.
        QCOMPARE(code, -1);
    }

    void anEndedCopyLeavesTheNextFree_data() {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QProcess::ExitStatus>("status");
        QTest::newRow("ended normally") << "end" << QProcess::NormalExit;
        QTest::newRow("killed") << "crash" << QProcess::CrashExit;
    }
    // A copy that has ended, even by a crash, does not keep the next copy from starting, and a copy that
    // ends normally leaves no segment behind.
    void anEndedCopyLeavesTheNextFree() {
        QFETCH(QString, then);
        QFETCH(QProcess::ExitStatus, status);
        const QString name = freshName("uninstall_probe-");
        // In the crash row the first copy ends by SIGKILL. The next copy still passes with code 0,
        // and afterwards no segment remains.
        const ProbeEnd first = runProbe(name, then);
        QCOMPARE(first.said, QStringLiteral("only"));
        QCOMPARE(first.status, status);
        const ProbeEnd next = runProbe(name, QStringLiteral("end"));
        QCOMPARE(next.said, QStringLiteral("only"));
        QCOMPARE(next.code, 0);
        QVERIFY(segmentGone(name));
    }

    // While one copy runs, another is refused; once it has ended, the next one starts.
    void aRunningCopyRefusesTheNext() {
        const QString name = freshName("uninstall_probe-");
        QProcess running;
        // The stay probe blocks while reading standard input, so it keeps its place until the
        // write channel closes.
        running.start(probeProgram(), {name, QStringLiteral("stay")});
        QVERIFY(running.waitForStarted());
        // Its line is read only after it has been printed, so this copy's check has passed before
        // the second copy starts.
        QTRY_VERIFY_WITH_TIMEOUT(running.canReadLine(), 60000);
        QCOMPARE(running.readLine().trimmed(), QByteArray("only"));
        const ProbeEnd second = runProbe(name, QStringLiteral("end"));
        QCOMPARE(second.said, QStringLiteral("refused"));
        QCOMPARE(second.code, 1);
        // Closing standard input lets the first copy end normally with code 0.
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(60000));
        QCOMPARE(running.exitCode(), 0);
        QCOMPARE(runProbe(name, QStringLiteral("end")).said, QStringLiteral("only"));
        QVERIFY(segmentGone(name));
    }

    // The launcher.ini values come back as written, the non-ASCII product name included. appType
    // reads 1 even though it is not passed here.
    void launcherIniIsReadAsUtf8() {
        useLauncherValues(QStringLiteral("TlrMobile"), QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.7"));
        const admin* values = admin::instance();
        QCOMPARE(values->appDir, appDir());
        QCOMPARE(values->appType, QStringLiteral("1"));
        QCOMPARE(values->appName, QStringLiteral("TlrMobile"));
        QCOMPARE(values->pathName, QStringLiteral("TLR"));
        QCOMPARE(values->productName, QStringLiteral("Tellura云手机"));
        QCOMPARE(values->version, QStringLiteral("1.0.7"));

        // With the file gone, init clears the values instead of keeping the earlier ones.
        QFile::remove(appDir() + QStringLiteral("/launcher.ini"));
        admin::instance()->init(appDir());
        QVERIFY(values->appName.isEmpty());
        QVERIFY(values->version.isEmpty());
    }

    // The rows state the rules. AppName must not be blank and must hold no backslash. Version must
    // be a single folder name: not ., .., a path, or Temp or launcher in any letter case, with
    // trailing dots and spaces ignored as in tEMP. followed by a space. ProductName needs text and
    // no slash. PathName cannot be empty or just .\, though a separator inside a real name is
    // accepted.
    void launcherValuesMustNameOnlyTheClient_data() {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("pathName");
        QTest::addColumn<QString>("productName");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("usable");
        QTest::newRow("complete") << "TlrMobile"
                                  << "TLR"
                                  << "Tellura云手机"
                                  << "1.0.7" << true;
        QTest::newRow("pathName with a separator") << "TlrMobile"
                                                   << "TLR\\launcher"
                                                   << "Tellura云手机"
                                                   << "1.0.7" << true;
        QTest::newRow("empty AppName") << ""
                                       << "TLR"
                                       << "Tellura云手机"
                                       << "1.0.7" << false;
        QTest::newRow("blank AppName") << "  "
                                       << "TLR"
                                       << "Tellura云手机"
                                       << "1.0.7" << false;
        QTest::newRow("AppName with a subkey") << "a\\b"
                                               << "TLR"
                                               << "Tellura云手机"
                                               << "1.0.7" << false;
        QTest::newRow("empty Version") << "TlrMobile"
                                       << "TLR"
                                       << "Tellura云手机"
                                       << "" << false;
        QTest::newRow("Version .") << "TlrMobile"
                                   << "TLR"
                                   << "Tellura云手机"
                                   << "." << false;
        QTest::newRow("Version ..") << "TlrMobile"
                                    << "TLR"
                                    << "Tellura云手机"
                                    << ".." << false;
        QTest::newRow("Version relative") << "TlrMobile"
                                          << "TLR"
                                          << "Tellura云手机"
                                          << "../x" << false;
        QTest::newRow("Version absolute") << "TlrMobile"
                                          << "TLR"
                                          << "Tellura云手机"
                                          << "C:\\x" << false;
        QTest::newRow("Version naming the kept-data folder") << "TlrMobile"
                                                             << "TLR"
                                                             << "Tellura云手机"
                                                             << "Temp" << false;
        QTest::newRow("kept-data folder as Windows also resolves it") << "TlrMobile"
                                                                      << "TLR"
                                                                      << "Tellura云手机"
                                                                      << "tEMP. " << false;
        QTest::newRow("Version naming the uninstaller's folder") << "TlrMobile"
                                                                 << "TLR"
                                                                 << "Tellura云手机"
                                                                 << "launcher" << false;
        QTest::newRow("uninstaller's folder in capitals") << "TlrMobile"
                                                          << "TLR"
                                                          << "Tellura云手机"
                                                          << "LAUNCHER" << false;
        QTest::newRow("empty ProductName") << "TlrMobile"
                                           << "TLR"
                                           << ""
                                           << "1.0.7" << false;
        QTest::newRow("ProductName with a folder") << "TlrMobile"
                                                   << "TLR"
                                                   << "x/y"
                                                   << "1.0.7" << false;
        QTest::newRow("empty PathName") << "TlrMobile"
                                        << ""
                                        << "Tellura云手机"
                                        << "1.0.7" << false;
        QTest::newRow("PathName of dots and slashes") << "TlrMobile"
                                                      << ".\\"
                                                      << "Tellura云手机"
                                                      << "1.0.7" << false;
    }
    void launcherValuesMustNameOnlyTheClient() {
        QFETCH(QString, appName);
        QFETCH(QString, pathName);
        QFETCH(QString, productName);
        QFETCH(QString, version);
        QFETCH(bool, usable);
        useLauncherValues(appName, pathName, productName, version);
        QCOMPARE(admin::instance()->hasUsableLauncherValues(), usable);
        // Usable rows stop here; checkStartUp is only called for the unusable ones.
        if (usable) return;
        int code = 0;
        const QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("卸载信息不完整，无法卸载Tellura云手机程序！"));
        // -3 is kUnusableLauncherValues.
        QCOMPARE(code, -3);
    }

    void versionLinkedToAKeptFolderIsRefused_data() {
        QTest::addColumn<QString>("target");  // relative to the folder holding the uninstaller's
        QTest::newRow("kept-data folder") << "Temp";
        QTest::newRow("uninstaller's folder") << "launcher";
        QTest::newRow("the folder holding both") << ".";
    }
    // Version names a link, TLR/1.0.8, that points at the kept-data folder, the uninstaller's
    // folder or TLR itself, and checkStartUp must refuse it with -3. Once the link is removed the
    // same values are usable, so a client folder that does not exist is not refused.
    void versionLinkedToAKeptFolderIsRefused() {
        QFETCH(QString, target);
        const QString root = temp.path() + QStringLiteral("/TLR");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Temp")));
        const QString link = root + QStringLiteral("/1.0.8");
        // Removes the link left by the previous row before a new one is made.
        QFile::remove(link);
        QVERIFY(QFile::link(QDir(root).absoluteFilePath(target), link));
        useLauncherValues(QStringLiteral("TlrMobile"), QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.8"));
        int code = 0;
        const QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("卸载信息不完整，无法卸载Tellura云手机程序！"));
        QCOMPARE(code, -3);
        QVERIFY(QFile::remove(link));
        useLauncherValues(QStringLiteral("TlrMobile"), QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.8"));
        QVERIFY(admin::instance()->hasUsableLauncherValues());
    }

    void runningClientIsRefused() {
        // The client name carries this process id and matches the name FakeProcess runs under.
        const QString appName = QStringLiteral("TlrClient%1").arg(QCoreApplication::applicationPid());
        FakeProcess client(temp.path(), appName + QStringLiteral(".exe"));
        useLauncherValues(appName, QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.7"));
        int code = 0;
        QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("Tellura云手机程序正在运行，请退出后再卸载！"));
        // -2 is kClientRunning.
        QCOMPARE(code, -2);

        // A name that differs only in letter case is another program.
        useLauncherValues(appName.toLower(), QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.7"));
        // The lower-case name finds no running client: there is no prompt and the code is 0, so
        // the process name is matched case-sensitively.
        shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QVERIFY(shown.isEmpty());
        QCOMPARE(code, 0);
    }

    void promptClosesByOkCloseAndEscape_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("ok") << "pushButtonOk";
        QTest::newRow("close") << "pushBt_Close";
        QTest::newRow("escape") << "";
    }
    // showMessage does not return until the dialog closes, so the test acts from a zero-delay
    // timer that fires while showMessage waits. The dialog is closed by the named button or, in
    // the escape row, by the Escape key, and instance() still returns the same dialog afterwards.
    void promptClosesByOkCloseAndEscape() {
        QFETCH(QString, how);
        PromptDialog* dialog = PromptDialog::instance();
        const QString text = QStringLiteral("第二条消息 %1").arg(how);
        QString shown;
        QTimer::singleShot(0, dialog, [&] {
            QTRY_VERIFY(dialog->isVisible());
            shown = dialog->findChild<QLabel*>(QStringLiteral("labelText"))->text();
            if (how.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->findChild<QAbstractButton*>(how)->click();
            }
        });
        dialog->showMessage(text);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(shown, text);
        QCOMPARE(PromptDialog::instance(), dialog);
    }

    // A right-button drag on the title leaves the dialog in place. A left press at (50,10), moved
    // to (80,30), moves it by (30,20).
    void promptDragsOnlyWithTheLeftButton() {
        PromptDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        QWidget* title = dialog.findChild<QLabel*>(QStringLiteral("labelTitle"));
        QTest::mousePress(title, Qt::RightButton, {}, QPoint(50, 10));
        QMouseEvent rightMove(QEvent::MouseMove, QPoint(90, 30), title->mapToGlobal(QPoint(90, 30)),
                              Qt::NoButton, Qt::RightButton, {});
        QApplication::sendEvent(title, &rightMove);
        QTest::mouseRelease(title, Qt::RightButton, {}, QPoint(90, 30));
        QCOMPARE(dialog.pos(), start);

        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(50, 10));
        QMouseEvent leftMove(QEvent::MouseMove, QPoint(80, 30), title->mapToGlobal(QPoint(80, 30)),
                             Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(title, &leftMove);
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(80, 30));
        QCOMPARE(dialog.pos(), start + QPoint(30, 20));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
