#include "support/test_support.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"

namespace test_support {

ScopedExecutableDirectory::ScopedExecutableDirectory() {
    Global::Testing::setExecutableDirectory(dir_.path());
    TlrLogs::resetForTesting();
}

ScopedExecutableDirectory::~ScopedExecutableDirectory() {
    TlrLogs::resetForTesting();
    Global::Testing::setExecutableDirectory({});
}

}  // namespace test_support
