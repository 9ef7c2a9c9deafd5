#include "commons/box/box_file_platform.h"

namespace box_file_platform {

namespace {

std::function<bool(QFile&)>& syncOverride() {
    static std::function<bool(QFile&)> sync;
    return sync;
}

}  // namespace

bool syncToDisk(QFile& file) {
    return syncOverride() ? syncOverride()(file) : detail::syncToDiskNative(file);
}

void setSyncForTesting(std::function<bool(QFile&)> sync) {
    syncOverride() = std::move(sync);
}

}  // namespace box_file_platform
