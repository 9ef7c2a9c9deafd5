#include "commons/box/persistent_data_box.h"
#include "commons/ffi/lumo_device_info.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/native/channel_endpoint.h"
#include "commons/settings.h"
#include "commons/tlr_application.h"
#include "screen/app_root.h"
#include "screen/main_window.h"
#include "support/test_support.h"

#include "native_host_standin.h"

#include <QTest>

using test_support::ScopedExecutableDirectory;

namespace {

// The log line a failed start writes; tests count it to tell failure from success.
const QString kStartFailed = QStringLiteral("应用初始化失败，主窗口可能无法显示。");

// Counts every occurrence in the whole log file, and gives 0 when the file cannot be opened.
int countInLog(const QString& needle) {
    QFile file(TlrLogs::filePath());
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return QString::fromUtf8(file.readAll()).count(needle);
}

// Copies the device-info library that sits next to the test binary into the temporary executable
// directory; QVERIFY here returns only from this helper.
void provideDeviceInfoLibrary(const ScopedExecutableDirectory& dir) {
    const QString name = LumoDeviceInfoCollector::libraryName();
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/" + name, dir.filePath(name)));
}

bool anyVisibleWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

}  // namespace

// The start-up sequence keeps process-wide state (the settings box and the cache stay open), so the
// failing starts run first and the one successful start last.
class StartupTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        host_ = new NativeHostStandin(NativeHostStandin::Timings{0, 1, 1000}, this);
        native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"), host_);
    }

    void missingDeviceInfoLibraryEndsTheStart() {
        ScopedExecutableDirectory exeDir;
        auto root = test_support::runTask(startClient());
        // startClient yields a null root when the start fails.
        QVERIFY(!root);
        QCOMPARE(countInLog(kStartFailed), 1);
        QVERIFY(!anyVisibleWindow());
    }

    void lockedSettingsBoxEndsTheStart() {
        ScopedExecutableDirectory exeDir;
        provideDeviceInfoLibrary(exeDir);
        // Another client holds the box.
        auto other = PersistentDataBox::open(QStringLiteral("cache"), exeDir.path());
        auto root = test_support::runTask(startClient());
        QVERIFY(!root);
        QCOMPARE(countInLog(kStartFailed), 1);
        QVERIFY(!anyVisibleWindow());
    }

    void firstStartCreatesTheBoxAndMaximisesOnAScaledScreen() {
        exeDir_ = std::make_unique<ScopedExecutableDirectory>();
        provideDeviceInfoLibrary(*exeDir_);
        // A scaled screen at factor 1.5 is what should make the client maximise its window.
        host_->setScreenScale(true, 1.5);
        auto root = test_support::runTask(startClient());
        QVERIFY(root);
        // The first start creates both cache files in the executable directory.
        QVERIFY(QFileInfo::exists(exeDir_->filePath("cache.hive")));
        QVERIFY(QFileInfo::exists(exeDir_->filePath("cache.dll")));
        QVERIFY(settings::get(settings::showPreviewExpirationTime));
        // Either a device id was read, or exactly one warning about it was logged.
        QVERIFY(!Global::deviceId.isEmpty() || countInLog(QStringLiteral("device - Level.warning")) == 1);
        MainWindow& window = root->window();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tellura云手机"));
        QCOMPARE(window.minimumSize(), QSize(1600, 900));
        QVERIFY(window.isVisible());
        // If the window never maximises, the whole log is printed as the failure message.
        QTRY_VERIFY2(window.isMaximized(),
                     [&] {
                         QFile f(TlrLogs::filePath());
                         f.open(QIODevice::ReadOnly);
                         return f.readAll();
                     }()
                         .constData());
        // The global container reference must point at the root's container.
        QVERIFY(Global::ref == &root->container());
        QCOMPARE(countInLog(kStartFailed), 0);
    }

    // Relies on the settings left open by the previous test's successful start. A fresh AppRoot
    // asks the host about scaling once more; the two processEvents calls let that answer be
    // handled before the window is checked.
    void unscaledScreenKeepsTheWindowSize() {
        host_->setScreenScale(false, 1.0);
        const auto asked = host_->callsOf(QStringLiteral("TLR-Native_getScreenIsScale")).size();
        AppRoot root;
        root.onMainWindowReady();
        QVERIFY(root.window().isVisible());
        QTRY_COMPARE(host_->callsOf(QStringLiteral("TLR-Native_getScreenIsScale")).size(), asked + 1);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!root.window().isMaximized());
        QCOMPARE(root.window().size(), QSize(1600, 900));
    }

    // Drops the executable directory only after every test, since the successful start keeps using
    // it.
    void cleanupTestCase() { exeDir_.reset(); }

  private:
    NativeHostStandin* host_ = nullptr;
    std::unique_ptr<ScopedExecutableDirectory> exeDir_;
};

// A hand-written main, so the tests run under TlrApplication rather than the plain application
// QTEST_MAIN would create.
int main(int argc, char* argv[]) {
    TlrApplication app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "startup_test.moc"
