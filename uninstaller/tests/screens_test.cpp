/*
 * Drives the uninstaller's screens end to end against a fake installation in a temporary folder.
 * init uses TLR_UNINST_ environment variables to point the uninstaller's registry, command log,
 * desktop and Start menu folders at files inside that folder. It then writes launcher.ini, loads
 * it into admin, and lays out the client folder, the shortcuts and two uninstall entries. The
 * tests press buttons on UninstallWidget, wait on the UninstallingWidget it opens, and check what
 * is left on disk and in the registry and which commands were recorded. MyGraphicsView and its
 * panel are also checked for screen scaling and dragging.
 */
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "admin.h"
#include "modules/resizeHelper/desktop_resize.h"
#include "mrv_settings.h"
#include "my_graphics_view.h"
#include "platform/registry.h"
#include "test_support.h"
#include "uninstall_widget.h"
#include "uninstalling_widget.h"
#include "widget.h"

using namespace test_support;

namespace {

// Read by the screen source set in initTestCase. The view tests set it before building a view.
QSize g_screen(1920, 1080);
const QString kProduct = QStringLiteral("Tellura云手机");
const QString kVersion = QStringLiteral("1.0.7");

}  // namespace

// A fake installation: root/launcher (the uninstaller, with launcher.ini) beside root/1.0.7 (the client), the
// registry, desktop and Start menu as stand-ins in the same temporary folder.
class ScreensTest : public QObject {
    Q_OBJECT

  private:
    // init wipes and rebuilds this folder before each test, so no test sees another test's files.
    QTemporaryDir temp;
    QString appName;
    QString path(const QString& relative) const { return temp.path() + QLatin1Char('/') + relative; }
    // The client folder, TLR/<version>, which sits beside TLR/launcher.
    QString installDir() const { return path(QStringLiteral("TLR/") + kVersion); }
    QString startMenu() const { return path(QStringLiteral("programs/") + kProduct); }
    // The UserData value the uninstaller writes under the product key. The tests expect 1 when
    // personal data was kept and 0 when it was not.
    QString userData() const {
        return platform::registry::readString(MRVSettings::productKey(appName), QStringLiteral("UserData"));
    }

    template <class T>
    static T* child(QWidget* parent, const char* name) {
        return parent->findChild<T*>(QLatin1String(name));
    }

    // Presses "卸载" and waits for the finished state.
    UninstallingWidget* uninstall(UninstallWidget& first, bool keep) {
        child<QCheckBox>(&first, "checkBoxSave")->setChecked(keep);
        child<QPushButton>(&first, "pushButtonUninstall")->click();
        // progressScreen() is null when the click opened no progress screen, as happens when the
        // client is running.
        UninstallingWidget* progress = first.progressScreen();
        // A null result means either that no progress screen opened or that it did not reach the
        // finished state within ten seconds.
        if (!progress || !QTest::qWaitFor([progress] { return progress->isFinished(); }, 10000))
            return nullptr;
        return progress;
    }

  private slots:
    void initTestCase() {
        DesktopResize::setScreenGeometrySource([] { return QRect(QPoint(0, 0), g_screen); });
        // The process id gives each run its own client name, which is used for the executable and
        // for FakeProcess.
        appName = QStringLiteral("TlrClient%1").arg(QCoreApplication::applicationPid());
    }

    void init() {
        QDir(temp.path()).removeRecursively();
        QDir().mkpath(temp.path());
        // The registry is a file here. The commands the uninstaller would run, its final exit
        // among them, go to the command log, which recordedCommands reads.
        qputenv("TLR_UNINST_REGISTRY", path(QStringLiteral("registry.ini")).toUtf8());
        qputenv("TLR_UNINST_COMMAND_LOG", path(QStringLiteral("commands.log")).toUtf8());
        qputenv("TLR_UNINST_DESKTOP", path(QStringLiteral("desktop")).toUtf8());
        qputenv("TLR_UNINST_COMMON_PROGRAMS", path(QStringLiteral("programs")).toUtf8());
        qputenv("TLR_UNINST_USER_PROGRAMS", path(QStringLiteral("user_programs")).toUtf8());

        writeLauncherIni(path(QStringLiteral("TLR/launcher")), appName, QStringLiteral("TLR"), kProduct,
                         kVersion);
        admin::instance()->init(path(QStringLiteral("TLR/launcher")));

        QVERIFY(writeFile(installDir() + QStringLiteral("/") + appName + QStringLiteral(".exe")));
        QVERIFY(writeFile(installDir() + QStringLiteral("/cache.hive"), "new settings"));
        QVERIFY(writeFile(installDir() + QStringLiteral("/logs/rendering.log")));
        // The folder outside holds a sentinel file and is linked into the client folder as
        // screenshot. Removing the client folder must leave the link's target and its file as they
        // were.
        QVERIFY(writeFile(path(QStringLiteral("outside/sentinel.txt")), "sentinel"));
        QVERIFY(QFile::link(path(QStringLiteral("outside")), installDir() + QStringLiteral("/screenshot")));
        QVERIFY(writeFile(path(QStringLiteral("desktop/")) + kProduct + QStringLiteral(".lnk")));
        QVERIFY(writeFile(startMenu() + QStringLiteral("/") + kProduct + QStringLiteral(".lnk")));
        QVERIFY(writeFile(startMenu() + QStringLiteral("/卸载") + kProduct + QStringLiteral(".lnk")));
        // Two entries are written: the one for this client, and one whose name starts the same way
        // but ends in Other, which must survive the removal.
        MRVSettings::writeUninstallEntry(appName, QStringLiteral("icon"), kProduct, kVersion,
                                         QStringLiteral("u.exe"));
        MRVSettings::writeUninstallEntry(appName + QStringLiteral("Other"), QStringLiteral("icon"),
                                         QStringLiteral("x"), kVersion, QStringLiteral("u.exe"));
    }

    // On a 1920x1080 screen the first screen opens at its 700x460 design size, with the box for
    // keeping personal data unchecked.
    void firstScreenShowsTheTexts() {
        UninstallWidget first;
        QCOMPARE(first.size(), QSize(700, 460));
        QCOMPARE(child<QPushButton>(&first, "pushButtonUninstall")->text(), QStringLiteral("卸载"));
        QCOMPARE(child<QPushButton>(&first, "pushButtonCancel")->text(), QStringLiteral("取消"));
        QCOMPARE(child<QCheckBox>(&first, "checkBoxSave")->text(), QStringLiteral("卸载时保留个性化数据"));
        QVERIFY(!child<QCheckBox>(&first, "checkBoxSave")->isChecked());
        QCOMPARE(child<QLabel>(&first, "labelVersion")->text(), kVersion);
        QCOMPARE(child<QPushButton>(&first, "pushButtonCancel")->geometry(), QRect(360, 321, 100, 36));
    }

    void removalRunsToTheEnd_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("commonPrograms");
        QTest::newRow("keep personal data") << true << true;
        QTest::newRow("remove everything") << false << true;
        QTest::newRow("keep, no all-users Start menu") << true << false;
    }
    void removalRunsToTheEnd() {
        QFETCH(bool, keep);
        QFETCH(bool, commonPrograms);
        // Without an all-users Start menu folder, the per-user variable is pointed at the same
        // programs folder, so the same shortcut checks still apply.
        if (!commonPrograms) {
            qputenv("TLR_UNINST_COMMON_PROGRAMS", "");
            qputenv("TLR_UNINST_USER_PROGRAMS", path(QStringLiteral("programs")).toUtf8());
        }
        UninstallWidget first;
        first.show();
        UninstallingWidget* progress = uninstall(first, keep);
        QVERIFY(progress);

        // The client folder is gone, yet the sentinel behind the screenshot link still has its
        // content.
        QVERIFY(!QFileInfo::exists(installDir()));
        QCOMPARE(readFile(path(QStringLiteral("outside/sentinel.txt"))), QByteArray("sentinel"));
        // The uninstaller's own folder, with launcher.ini, remains until the finishing command
        // below removes it.
        QVERIFY(QFileInfo(path(QStringLiteral("TLR/launcher/launcher.ini"))).exists());
        // Only when data is kept is cache.hive moved to TLR/Temp, with its content unchanged.
        QCOMPARE(QFileInfo::exists(path(QStringLiteral("TLR/Temp/cache.hive"))), keep);
        if (keep) QCOMPARE(readFile(path(QStringLiteral("TLR/Temp/cache.hive"))), QByteArray("new settings"));
        QCOMPARE(userData(), keep ? QStringLiteral("1") : QStringLiteral("0"));
        // This client's uninstall entry is gone, while the entry with the Other suffix is left.
        QVERIFY(platform::registry::allKeys(MRVSettings::uninstallEntryKey(appName)).isEmpty());
        QVERIFY(!platform::registry::allKeys(MRVSettings::uninstallEntryKey(appName + "Other")).isEmpty());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("desktop/")) + kProduct + QStringLiteral(".lnk")));
        // The Start menu folder is emptied but not deleted.
        QVERIFY(QDir(startMenu()).isEmpty());
        QVERIFY(QFileInfo(startMenu()).isDir());

        // Finished state: the end picture, only the finish button.
        auto* finishButton = child<QPushButton>(progress, "pushButtonFinished");
        QVERIFY(finishButton->isVisible());
        QCOMPARE(finishButton->text(), QStringLiteral("卸载完成"));
        QVERIFY(!child<QProgressBar>(progress, "progressBarUninstall")->isVisible());
        QVERIFY(!child<QLabel>(progress, "labelPercent")->isVisible());
        QCOMPARE(child<QLabel>(progress, "labelVersion")->text(), kVersion);

        // Finishing records commands in order: opening a web page comes first and the process exit
        // comes last. Between them, a hidden cmd.exe waits three seconds and then removes the
        // launcher folder, whose path is given with backslashes.
        finishButton->click();
        const QString native =
            path(QStringLiteral("TLR/launcher")).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QStringList commands = recordedCommands();
        QCOMPARE(commands.first(), QStringLiteral("open https://m.tellura.cn/"));
        QVERIFY(commands.contains(
            QStringLiteral("ShellExecute open cmd.exe /c timeout /T 3 /NOBREAK & rd /s/q \"%1\" hidden")
                .arg(native)));
        QCOMPARE(commands.last(), QStringLiteral("exit 0"));
    }

    void keptSettingsFromAnEarlierUninstallAreBackedUp() {
        // A cache.hive left by an earlier uninstall, with its modification time set thirty days
        // back.
        QVERIFY(writeFile(path(QStringLiteral("TLR/Temp/cache.hive")), "old settings"));
        QFile old(path(QStringLiteral("TLR/Temp/cache.hive")));
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(
            old.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        old.close();
        UninstallWidget first;
        QVERIFY(uninstall(first, true));
        QCOMPARE(readFile(path(QStringLiteral("TLR/Temp/cache.hive"))), QByteArray("new settings"));
        // The new settings take the name cache.hive, and the old file is kept as cache.hive.bak.
        QCOMPARE(readFile(path(QStringLiteral("TLR/Temp/cache.hive.bak"))), QByteArray("old settings"));
    }

    void settingsInASubfolderAreKeptFromWhereTheyLie() {
        // The settings file now lies in a subfolder of the client folder, yet it still ends up
        // directly in TLR/Temp.
        QVERIFY(QFile::rename(installDir() + QStringLiteral("/cache.hive"),
                              installDir() + QStringLiteral("/logs/cache.hive")));
        UninstallWidget first;
        QVERIFY(uninstall(first, true));
        QCOMPARE(readFile(path(QStringLiteral("TLR/Temp/cache.hive"))), QByteArray("new settings"));
    }

    void settingsThatCannotBeMovedStayInPlace() {
        // A file named Temp blocks the folder, so cache.hive cannot be moved. It stays in the
        // client folder while the rest of that folder, such as logs, is removed, and UserData
        // still reads 1.
        QVERIFY(writeFile(path(QStringLiteral("TLR/Temp")), "a file where the folder should be"));
        UninstallWidget first;
        QVERIFY(uninstall(first, true));
        QCOMPARE(readFile(installDir() + QStringLiteral("/cache.hive")), QByteArray("new settings"));
        QVERIFY(!QFileInfo::exists(installDir() + QStringLiteral("/logs")));
        QCOMPARE(userData(), QStringLiteral("1"));
    }

    void noSettingsBoxMeansNoTempFolder() {
        // Without a cache.hive nothing is moved and no Temp folder is made, but UserData still
        // records the choice to keep data.
        QVERIFY(QFile::remove(installDir() + QStringLiteral("/cache.hive")));
        UninstallWidget first;
        QVERIFY(uninstall(first, true));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("TLR/Temp"))));
        QCOMPARE(userData(), QStringLiteral("1"));
    }

    void runningClientStopsTheUninstall() {
        // A process with the client's executable name stays alive for this test.
        FakeProcess client(temp.path(), appName + QStringLiteral(".exe"));
        UninstallWidget first;
        // answerPrompt closes the prompt raised by the click and returns its text.
        const QString shown =
            answerPrompt([&] { child<QPushButton>(&first, "pushButtonUninstall")->click(); });
        QCOMPARE(shown, QStringLiteral("Tellura云手机程序正在运行，请退出后再卸载！"));
        // No progress screen opens, and the client folder is untouched.
        QVERIFY(!first.progressScreen());
        QVERIFY(QFileInfo::exists(installDir()));
    }

    void progressTextsAndTheCloseButtonBeforeTheEnd() {
        UninstallingWidget progress;
        progress.setProgress(0, 0);  // nothing to count: no division by zero
        QCOMPARE(child<QLabel>(&progress, "labelPercent")->text(), QStringLiteral("完成0%"));
        progress.setProgress(37, 100);
        QCOMPARE(child<QLabel>(&progress, "labelPercent")->text(), QStringLiteral("完成37%"));
        QCOMPARE(child<QLabel>(&progress, "labelUninstalling")->text(), QStringLiteral("卸载中..."));
        QCOMPARE(child<QProgressBar>(&progress, "progressBarUninstall")->value(), 37);
        // Closing before the end records no command, unlike the finish button, and the screen
        // stays unfinished.
        child<QPushButton>(&progress, "pushButtonClose")->click();
        QVERIFY(recordedCommands().isEmpty());
        QVERIFY(!progress.isFinished());
    }

    void unusableLauncherValuesRemoveNothing_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("empty Version") << "";
        QTest::newRow("Version naming the kept-data folder") << "Temp";
        QTest::newRow("Version naming the uninstaller's folder") << "launcher";
    }
    void unusableLauncherValuesRemoveNothing() {
        QFETCH(QString, version);
        QVERIFY(writeFile(path(QStringLiteral("TLR/Temp/cache.hive")), "kept from an earlier uninstall"));
        writeLauncherIni(path(QStringLiteral("TLR/launcher")), appName, QStringLiteral("TLR"), kProduct,
                         version);
        admin::instance()->init(path(QStringLiteral("TLR/launcher")));
        UninstallingWidget progress;
        progress.setKeepPersonalData(true);
        QSignalSpy done(&progress, &UninstallingWidget::signal_UninstallOk);
        // uninstallWork runs directly, bypassing the start-up checks that would have refused these
        // values. It still emits signal_UninstallOk exactly once, but it leaves the client folder,
        // launcher.ini, the earlier kept data and the registry entry in place.
        progress.uninstallWork();
        QCOMPARE(done.count(), 1);
        QVERIFY(QFileInfo::exists(installDir()));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("TLR/launcher/launcher.ini"))));
        QCOMPARE(readFile(path(QStringLiteral("TLR/Temp/cache.hive"))),
                 QByteArray("kept from an earlier uninstall"));
        QVERIFY(!platform::registry::allKeys(MRVSettings::uninstallEntryKey(appName)).isEmpty());
    }

    // The scale on each axis is the screen size over 1920x1080; 1280x1024 gives 2/3 across and
    // 1024/1080 down.
    void viewScalesToTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 1.0 << 1.0;
        QTest::newRow("2560x1440") << QSize(2560, 1440) << 4.0 / 3 << 4.0 / 3;
        QTest::newRow("1280x1024") << QSize(1280, 1024) << 2.0 / 3 << 1024.0 / 1080;
    }
    void viewScalesToTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(double, sx);
        QFETCH(double, sy);
        g_screen = screen;
        MyGraphicsView view;
        // The view fills the screen, while the panel keeps its 700x460 design size.
        QCOMPARE(view.size(), screen);
        QVERIFY(qFuzzyCompare(view.transform().m11(), sx));
        QVERIFY(qFuzzyCompare(view.transform().m22(), sy));
        QCOMPARE(view.panelWidget()->size(), QSize(700, 460));
        QVERIFY(view.windowFlags() & Qt::FramelessWindowHint);

        // A new resolution: the scale follows, relative to the previous one.
        g_screen = QSize(1366, 768);
        // In every row, the 2560x1440 one included, the scale afterwards is 1366/1920 by 768/1080,
        // the new screen over 1920x1080.
        view.slot_desktopSizeChanged(0);
        QCOMPARE(view.size(), g_screen);
        QVERIFY(qFuzzyCompare(view.transform().m11(), 1366.0 / 1920));
        QVERIFY(qFuzzyCompare(view.transform().m22(), 768.0 / 1080));
    }

    void panelDragMovesTheViewWithTheLeftButtonOnly() {
        g_screen = QSize(1920, 1080);
        MyGraphicsView view;
        view.move(0, 0);
        Widget* panel = view.panelWidget();
        // Every event reaches the panel at the same local point; only the global point changes,
        // and the view moves by that.
        const auto send = [panel](QEvent::Type type, Qt::MouseButton button, QPoint global) {
            QMouseEvent event(type, QPointF(10, 10), QPointF(10, 10), QPointF(global), button,
                              type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::MouseButtons(button),
                              Qt::NoModifier);
            QApplication::sendEvent(panel, &event);
        };
        // A move with no button pressed and a right-button drag both leave the view at (0,0).
        send(QEvent::MouseMove, Qt::NoButton, QPoint(300, 300));
        send(QEvent::MouseButtonPress, Qt::RightButton, QPoint(100, 100));
        send(QEvent::MouseMove, Qt::RightButton, QPoint(150, 140));
        send(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(150, 140));
        QCOMPARE(view.pos(), QPoint(0, 0));

        // A left press at (100,100), released after moving to (140,130), moves the view by
        // (40,30).
        send(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 100));
        send(QEvent::MouseMove, Qt::LeftButton, QPoint(130, 110));
        send(QEvent::MouseMove, Qt::LeftButton, QPoint(140, 130));
        send(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(140, 130));
        QCOMPARE(view.pos(), QPoint(40, 30));
    }
};

QTEST_MAIN(ScreensTest)
#include "screens_test.moc"
