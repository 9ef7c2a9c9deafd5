#pragma once

#include "commons/json/json_kind.h"

#include <QStringList>

// One transfer of phones to another account; sent as the JSON body.
struct DeviceTransferOther {
    QStringList upIds;
    QString mobile;           // the receiving account
    bool reset = false;       // reset the phones to factory state with the transfer
    QString code;             // the transferring account's security code
    bool ipTransfer = false;  // bound IPs move with the phones

    Json toJson() const {
        Json j = Json::object();
        j["upIds"] = json_kind::value(std::optional<QStringList>(upIds));
        j["mobile"] = json_kind::toStd(mobile);
        j["reset"] = reset ? 1 : 0;
        j["codeMobile"] = nullptr;
        j["code"] = json_kind::toStd(code);
        j["codeType"] = 1;
        j["ipTransfer"] = ipTransfer ? 1 : 0;
        return j;
    }
};
