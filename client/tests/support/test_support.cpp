#include "support/test_support.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"

namespace test_support {

ScopedExecutableDirectory::ScopedExecutableDirectory() {
    Global::setExecutableDirectoryForTesting(dir_.path());
    TlrLogs::resetForTesting();
}

ScopedExecutableDirectory::~ScopedExecutableDirectory() {
    TlrLogs::resetForTesting();
    Global::setExecutableDirectoryForTesting({});
}

}  // namespace test_support
