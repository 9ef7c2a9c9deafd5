#include <QSharedMemory>
#include <QtTest>

#include "admin.h"
#include "prompt_dialog.h"
#include "startup.h"
#include "test_support.h"

using namespace test_support;

class StartupTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir temp;
    QString appDir() const { return temp.path() + QStringLiteral("/TLR/launcher"); }

    void useLauncherValues(const QString& appName, const QString& pathName, const QString& productName,
                           const QString& version) {
        writeLauncherIni(appDir(), appName, pathName, productName, version);
        admin::instance()->init(appDir());
    }

  private slots:
    // Must run first: once a copy has passed, later checks in the same process pass without looking.
    void secondCopyIsRefusedFirst() {
        QSharedMemory other(QCoreApplication::applicationName());
        QVERIFY(other.create(1));
        useLauncherValues(QString(), QString(), QString(), QString());  // would be refused too, but later
        int code = 0;
        const QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("卸载Tellura云手机程序已运行！"));
        QCOMPARE(code, -1);
    }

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

        QFile::remove(appDir() + QStringLiteral("/launcher.ini"));
        admin::instance()->init(appDir());
        QVERIFY(values->appName.isEmpty());
        QVERIFY(values->version.isEmpty());
    }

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
        if (usable) return;
        int code = 0;
        const QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("卸载信息不完整，无法卸载Tellura云手机程序！"));
        QCOMPARE(code, -3);
    }

    void versionLinkedToAKeptFolderIsRefused_data() {
        QTest::addColumn<QString>("target");  // relative to the folder holding the uninstaller's
        QTest::newRow("kept-data folder") << "Temp";
        QTest::newRow("uninstaller's folder") << "launcher";
        QTest::newRow("the folder holding both") << ".";
    }
    void versionLinkedToAKeptFolderIsRefused() {
        QFETCH(QString, target);
        const QString root = temp.path() + QStringLiteral("/TLR");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Temp")));
        const QString link = root + QStringLiteral("/1.0.8");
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
        const QString appName = QStringLiteral("TlrClient%1").arg(QCoreApplication::applicationPid());
        FakeProcess client(temp.path(), appName + QStringLiteral(".exe"));
        useLauncherValues(appName, QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.7"));
        int code = 0;
        QString shown = answerPrompt([&] { code = startup::checkStartUp(); });
        QCOMPARE(shown, QStringLiteral("Tellura云手机程序正在运行，请退出后再卸载！"));
        QCOMPARE(code, -2);

        // A name that differs only in letter case is another program.
        useLauncherValues(appName.toLower(), QStringLiteral("TLR"), QStringLiteral("Tellura云手机"),
                          QStringLiteral("1.0.7"));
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
