#include "commons/native/default_endpoints.h"

#include "native_host_standin.h"
#include "uploader_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

namespace {

// scripts/run --drop FILE: the host reports FILE dropped onto the demo account's first phone a while
// after the start, as if the user had dragged it onto its window.
void scheduleDemoDrop(NativeHostStandin* host) {
    const QString file = qEnvironmentVariable("TLR_STANDIN_DROP_FILE");
    if (file.isEmpty()) return;
    const int afterMs = qEnvironmentVariableIntValue("TLR_STANDIN_DROP_AFTER_MS");
    QString pod = qEnvironmentVariable("TLR_STANDIN_DROP_POD");
    if (pod.isEmpty()) pod = QStringLiteral("bdy-c879c8c292");
    QTimer::singleShot(afterMs, host, [host, file, pod] {
        const QFileInfo info(file);
        const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
        host->sendEvent(
            QStringLiteral("TLR-Flutter_dragFileUpload"),
            QVariantMap{{QStringLiteral("podId"), pod},
                        {QStringLiteral("fileList"),
                         QVariantList{QVariantMap{{QStringLiteral("filePath"), info.absoluteFilePath()},
                                                  {QStringLiteral("extension"), suffix},
                                                  {QStringLiteral("fileName"), info.fileName()}}}}});
    });
}

// Stands on the upload channel from the start and loads the uploader on the first call, as the client
// loads the real uploader library.
class UploaderOnFirstCall : public QObject, public ChannelEndpoint {
  public:
    UploaderOnFirstCall(QString storeAddress, int blockPauseMs, QObject* parent)
        : QObject(parent), storeAddress_(std::move(storeAddress)), blockPauseMs_(blockPauseMs) {}

    void invoke(const QString& method, const QVariant& arguments, ReplyCallback reply) override {
        if (!loaded_) load();
        loaded_->invoke(method, arguments, std::move(reply));
    }

  private:
    void load() {
        // Only beside the executable, never wherever the library search path leads.
        QLibrary library(
            QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kUploaderModuleName)));
        auto create = reinterpret_cast<CreateUploaderFunction>(library.resolve(kCreateUploaderSymbol));
        if (!create) throw PlatformException(QStringLiteral("UNAVAILABLE"), library.errorString());
        // The module stays loaded: its uploader lives as long as the application.
        loaded_ = create(parent(), storeAddress_, blockPauseMs_,
                         [this](const QString& method, const QVariant& arguments, ReplyCallback reply) {
                             callClient(method, arguments, std::move(reply));
                         });
    }

    QString storeAddress_;
    int blockPauseMs_;
    ChannelEndpoint* loaded_ = nullptr;
};

}  // namespace

void installDefaultNativeEndpoints() {
    // Children of the application, so their windows and transfers are gone before the application is.
    auto* host = new NativeHostStandin(NativeHostStandin::Timings{}, QCoreApplication::instance());
    native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"), host);
    // The object store of the service stand-in that scripts/run starts, unless told otherwise.
    QString store = qEnvironmentVariable("TLR_UPLOAD_STORE");
    if (store.isEmpty()) store = QStringLiteral("http://127.0.0.1:18620");
    auto* uploader = new UploaderOnFirstCall(store, qEnvironmentVariableIntValue("TLR_UPLOAD_BLOCK_PAUSE_MS"),
                                             QCoreApplication::instance());
    native_endpoints::install(QStringLiteral("com.tlr.obs_manager/methods"), uploader);
    scheduleDemoDrop(host);
}
