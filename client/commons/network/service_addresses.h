#pragma once

#include <QString>
#include <QUrl>

// Where the client finds the service: the REST API and the web addresses it opens. Compiled in; tests
// install their own (the stand-in on an ephemeral port) through ScopedServiceAddresses.
struct ServiceAddresses {
    QString apiHost;         // scheme, host and port; the paths "/api/..." follow it
    QString fileHost;        // prefix of the address recorded for an uploaded cloud file
    QString agreementPages;  // folder of the agreement pages ("privacy.html", "vipagreement.html", ...)
    QString productWebSite;
    QString productMobilePage;
    QString customerServicePage;

    static ServiceAddresses compiledDefaults();
    static const ServiceAddresses& current();
    // Throws std::invalid_argument when the API host is not an https address and not a loopback one:
    // tokens and passwords must never travel in the clear to another machine.
    static void install(ServiceAddresses addresses);

    // The API host followed by `path` (which begins "/api/"), exactly as written.
    static QString api(const QString& path);

    bool operator==(const ServiceAddresses&) const = default;
};

// https anywhere, http only to this machine. Also applied to every redirect target.
bool isAllowedServiceUrl(const QUrl& url);
bool isLoopbackHost(const QString& host);

class ScopedServiceAddresses {
  public:
    explicit ScopedServiceAddresses(ServiceAddresses addresses);
    // The compiled-in addresses with another API host.
    explicit ScopedServiceAddresses(const QString& apiHost);
    ~ScopedServiceAddresses();
    ScopedServiceAddresses(const ScopedServiceAddresses&) = delete;
    ScopedServiceAddresses& operator=(const ScopedServiceAddresses&) = delete;

  private:
    ServiceAddresses saved_;
};
