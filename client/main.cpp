#include "commons/async/hi_defend.h"
#include "commons/memory_release.h"
#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/native/default_endpoints.h"
#include "commons/startup_probe.h"
#include "commons/tlr_application.h"
#include "screen/app_root.h"

#include <QApplication>
#include <QFontDatabase>
#include <QThreadPool>
#include <QTimer>

int main(int argc, char* argv[]) {
    releaseLargeBlocksToTheSystem();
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
    auto start = [](std::unique_ptr<AppRoot>& slot) -> QCoro::Task<> {
        slot = co_await startClient();
        if (!slot) QCoreApplication::exit(1);
    };
    // Started from the running loop, so that a failed start can end it.
    QTimer::singleShot(0, &app, [&] { HiDefend::spawn(start(root)); });
    const int status = app.exec();
    root.reset();
    return status;
}
