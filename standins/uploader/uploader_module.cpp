#include "uploader_module.h"

#include "uploader_standin.h"

#include <QAtomicInteger>

extern "C" Q_DECL_EXPORT ChannelEndpoint* tlr_create_uploader(QObject* parent, const QString& storeAddress,
                                                              int blockPauseMs, IncomingCall toClient) {
    // A channel of this module's own: its events go to `toClient`, whichever table the name lands in.
    static QAtomicInteger<int> made = 0;
    const QString relay = QStringLiteral("tlr-uploader-module-%1").arg(++made);
    auto* uploader = new UploaderStandin(storeAddress, parent);
    uploader->setBlockPause(std::chrono::milliseconds(blockPauseMs));
    native_endpoints::install(relay, uploader);
    native_endpoints::setHandler(relay, std::move(toClient));
    return uploader;
}

// The factory's type and name are checked here, where both are known.
static_assert(std::is_same_v<decltype(&tlr_create_uploader), CreateUploaderFunction>);
