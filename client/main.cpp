#include "commons/async/hi_defend.h"
#include "commons/memory_release.h"
#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/native/default_endpoints.h"
#include "commons/startup_probe.h"
#include "commons/tlr_application.h"
#include "screen/app_root.h"

#include <QApplication>
#ifdef Q_OS_LINUX
#include <QDBusConnection>
#endif
#include <QFontDatabase>
#include <QThreadPool>

int main(int argc, char* argv[]) {
    releaseLargeBlocksToTheSystem();
#ifdef Q_OS_LINUX
    // The platform's accessibility bridge opens the session bus when the event loop starts, and without a
    // running bus the attempt holds the main thread for milliseconds; opened here, it overlaps with the
    // application's construction and the window's.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
#endif
    TlrApplication app(argc, argv);
    StartupProbe::installIfAsked(app);
    // The font database is filled on first use, which the first window's texts would wait for: it is
    // filled meanwhile, while the settings box and the cache open.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
    HiDefend::installTerminateHandler();
    installDefaultNativeEndpoints();
    // Bound before anything can upload, so that no event of the uploader goes unheard.
    BaiduOssSdkManager::instance();

    std::unique_ptr<AppRoot> root;
    bool failed = false;
    auto start = [](std::unique_ptr<AppRoot>& slot, bool& failure) -> QCoro::Task<> {
        slot = co_await startClient();
        failure = !slot;
        if (failure) QCoreApplication::exit(1);
    };
    // Started before the loop runs, so that the window is built while the cache is cleared; a start that
    // fails before the loop runs ends here.
    HiDefend::spawn(start(root, failed));
    if (failed) {
        // The font database is still being filled on a pool thread; it needs the application to the end.
        QThreadPool::globalInstance()->waitForDone();
        return 1;
    }
    const int status = app.exec();
    root.reset();
    return status;
}
