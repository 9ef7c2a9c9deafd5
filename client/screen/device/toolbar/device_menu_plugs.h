#pragma once

#include "commons/state/plug_point.h"

#include <QSet>
#include <QString>
#include <QStringList>

class StateContainer;

// The dialogs that the device page's menus open but other areas provide. Each area plugs its opener
// in when it is built; until then choosing the entry logs a warning and opens nothing.
class DeviceMenuPlugs {
  public:
    explicit DeviceMenuPlugs(StateContainer&) {}
    DeviceMenuPlugs(const DeviceMenuPlugs&) = delete;
    DeviceMenuPlugs& operator=(const DeviceMenuPlugs&) = delete;

    // "一键新机" for the operable phones of the control selection (the same sequence as the toolbar's).
    PlugPoint<void()> openModelChange{QStringLiteral("The model change")};
    // The clipboard history of these phones, in this order.
    PlugPoint<void(QStringList ids)> openClipboard{QStringLiteral("The clipboard history")};
    // A new grant, or a transfer, with these phones chosen.
    PlugPoint<void(QSet<QString> ids)> openDeviceAuth{QStringLiteral("The authorisation dialog")};
    PlugPoint<void(QSet<QString> ids)> openDeviceTransfer{QStringLiteral("The transfer dialog")};
    // Renaming the phones of the control selection.
    PlugPoint<void()> openBatchRename{QStringLiteral("The batch rename")};
};
