#include "support/test_support.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/widgets/lumo_dialog.h"

namespace test_support {

void DialogHostRelease::operator()(QWidget* host) const {
    LumoDialog::setHost(nullptr);
    delete host;
}

DialogHost dialogHost(QSize size) {
    DialogHost host(new QWidget);
    host->resize(size);
    host->show();
    LumoDialog::setHost(host.get());
    return host;
}

ScopedExecutableDirectory::ScopedExecutableDirectory() {
    Global::Testing::setExecutableDirectory(dir_.path());
    TlrLogs::resetForTesting();
}

ScopedExecutableDirectory::~ScopedExecutableDirectory() {
    TlrLogs::resetForTesting();
    Global::Testing::setExecutableDirectory({});
}

}  // namespace test_support
