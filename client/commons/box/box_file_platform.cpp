/*
 * Routes syncToDisk to a test substitute while one is plugged, otherwise to the platform's native
 * sync; a test plugs one in through a registration handle that it keeps for the substitute's
 * lifetime.
 */
#include "commons/box/box_file_platform.h"

#include "commons/state/plug_point.h"

namespace box_file_platform {

namespace {

PlugPoint<bool(QFile&)>& substituteSync() {
    static PlugPoint<bool(QFile&)> sync(QStringLiteral("The substitute disk sync"));
    return sync;
}

}  // namespace

bool syncToDisk(QFile& file) {
    return substituteSync().isPlugged() ? substituteSync()(file) : detail::syncToDiskNative(file);
}

Registration substituteSyncForTesting(std::function<bool(QFile&)> sync) {
    return substituteSync().plug(std::move(sync));
}

}  // namespace box_file_platform
