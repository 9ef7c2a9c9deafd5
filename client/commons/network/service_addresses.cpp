/*
 * Keeps the process-wide service addresses. A function-local static starts from the compiled
 * defaults, install checks the API host and replaces the whole set, and api() puts the installed
 * host in front of a path. ScopedServiceAddresses saves the current set, installs another one for
 * its lifetime and puts the saved one back on destruction. isAllowedServiceUrl admits https with a
 * host, or http only on a loopback host.
 */
#include "commons/network/service_addresses.h"

#include <QHostAddress>

#include <stdexcept>

// The release build of the Windows client is given its real addresses with -DTLR_API_HOST=... and
// friends; the placeholders below cannot resolve, so a build without them fails visibly.
#ifndef TLR_API_HOST
#ifdef Q_OS_WIN
#define TLR_API_HOST "https://api.tellura.example"
#define TLR_WEB_ROOT "https://www.tellura.example"
#else
// The service stand-in that scripts/run starts.
#define TLR_API_HOST "http://127.0.0.1:18620"
#define TLR_WEB_ROOT "http://127.0.0.1:18620/web"
#endif
#endif
#ifndef TLR_WEB_ROOT
// When only the API host is given at build time, the web addresses are built from that same root.
#define TLR_WEB_ROOT TLR_API_HOST
#endif

namespace {

// The static is built on the first call, so every caller shares one set that any install replaces.
ServiceAddresses& installed() {
    static ServiceAddresses addresses = ServiceAddresses::compiledDefaults();
    return addresses;
}

// Removes every trailing slash, so "x//" becomes "x", and a path starting with '/' is not doubled
// by api().
QString withoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

}  // namespace

// Each web address is the web root plus a fixed suffix. The defaults skip the checks that install
// applies.
ServiceAddresses ServiceAddresses::compiledDefaults() {
    const QString web = QStringLiteral(TLR_WEB_ROOT);
    return ServiceAddresses{
        QStringLiteral(TLR_API_HOST),        web + QStringLiteral("/files/"),
        web + QStringLiteral("/agreement/"), web + QStringLiteral("/"),
        web + QStringLiteral("/m/"),         web + QStringLiteral("/customer-service.html"),
    };
}

const ServiceAddresses& ServiceAddresses::current() {
    return installed();
}

// Only the API host is normalized and checked, and the web addresses go in as given. If the check
// throws, the installed set stays as it was.
void ServiceAddresses::install(ServiceAddresses addresses) {
    addresses.apiHost = withoutTrailingSlash(addresses.apiHost.trimmed());
    const QUrl api(addresses.apiHost, QUrl::StrictMode);
    if (!api.isValid() || api.host().isEmpty() || !isAllowedServiceUrl(api)) {
        throw std::invalid_argument("the API host must be an https address, or http on a loopback address");
    }
    installed() = std::move(addresses);
}

QString ServiceAddresses::api(const QString& path) {
    return installed().apiHost + path;
}

// "localhost" matches by name in any case. Any other host must parse as an IP address, so every
// other host name counts as not loopback.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowedServiceUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return !url.host().isEmpty();
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

// saved_ copies the current set before install runs. If install throws, the constructor fails, the
// destructor never runs, and the set stays untouched.
ScopedServiceAddresses::ScopedServiceAddresses(ServiceAddresses addresses)
    : saved_(ServiceAddresses::current()) {
    ServiceAddresses::install(std::move(addresses));
}

// This starts from the compiled defaults, not the current set, so the web addresses fall back to
// the defaults for the scope's lifetime.
ScopedServiceAddresses::ScopedServiceAddresses(const QString& apiHost) : saved_(ServiceAddresses::current()) {
    ServiceAddresses addresses = ServiceAddresses::compiledDefaults();
    addresses.apiHost = apiHost;
    ServiceAddresses::install(std::move(addresses));
}

// The saved set is restored without checks, so nested scopes must be destroyed in reverse order of
// creation to end on the right set.
ScopedServiceAddresses::~ScopedServiceAddresses() {
    installed() = std::move(saved_);
}
