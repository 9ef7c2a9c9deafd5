#pragma once

#include "commons/json/record_io.h"

#include <QStringList>

// One transfer of phones to another account; sent as the JSON body.
struct DeviceTransferOther {
    QStringList upIds;
    QString mobile;           // the receiving account
    bool reset = false;       // reset the phones to factory state with the transfer
    QString code;             // the transferring account's security code
    bool ipTransfer = false;  // bound IPs move with the phones

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.textList("upIds", r.upIds);
        io.text("mobile", r.mobile);
        io.flag("reset", r.reset);
        io.constant("codeMobile", nullptr);
        io.text("code", r.code);
        io.constant("codeType", 1);
        io.flag("ipTransfer", r.ipTransfer);
    }
    Json toJson() const { return record_io::write(*this); }
};
