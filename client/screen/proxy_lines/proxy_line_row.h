#pragma once

#include "commons/widgets/record_table.h"

#include <QString>

// A proxy line as the line tables show it.
struct ProxyLineRow {
    QString protocol, proxyAddress, proxyPort, region, countryName, egressIp, expiresAt, remark;
    Json proxyStatus;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("protocol", r.protocol);
        io.text("proxyAddress", r.proxyAddress);
        io.text("proxyPort", r.proxyPort);
        io.text("region", r.region);
        io.text("countryName", r.countryName);
        io.text("egressIp", r.egressIp);
        io.text("expiresAt", r.expiresAt);
        io.text("remark", r.remark);
        io.value("proxyStatus", r.proxyStatus);
    }

    // The service reports a working line as status 0.
    bool working() const { return proxyStatus.is_number() && proxyStatus.get<double>() == 0; }
};
