#include "commons/native/default_endpoints.h"

#include "native_host_standin.h"

#include <QCoreApplication>

void installDefaultNativeEndpoints() {
    // A child of the application, so its windows are gone before the application is.
    auto* host = new NativeHostStandin(NativeHostStandin::Timings{}, QCoreApplication::instance());
    native_endpoints::install(QStringLiteral("com.tlr.sdk_manager/methods"), host);
}
