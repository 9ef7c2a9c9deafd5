#pragma once

#include "commons/json/json_kind.h"
#include "commons/state/plug_point.h"
#include "provider/supplier_line.h"

#include <QSet>
#include <QString>
#include <QStringList>

class StateContainer;

// The dialogs of other areas that the device page's toolbar opens. Each area plugs its opener in when
// it is built (container.get<DeviceToolbarPlugs>()) and keeps the handle; until then the entry logs a
// warning and opens nothing. None of them is awaited by the toolbar.
class DeviceToolbarPlugs {
  public:
    explicit DeviceToolbarPlugs(StateContainer&) {}
    DeviceToolbarPlugs(const DeviceToolbarPlugs&) = delete;
    DeviceToolbarPlugs& operator=(const DeviceToolbarPlugs&) = delete;

    // The question before the preview area is emptied, under the tag "devicesClearConfirmationDialog".
    PlugPoint<void()> openClearPreview{QStringLiteral("The preview clearing question")};

    // Timed restarts: page 0 a new schedule, 1 the schedule list.
    PlugPoint<void(int page)> openTimedRestart{QStringLiteral("The timed-restart dialog")};
    // Grants: page 0 a new grant with these phones preselected, 1 current grants, 2 history (no phones).
    PlugPoint<void(int page, QSet<QString> ids)> openAuthorization{
        QStringLiteral("The authorisation dialog")};
    // Transfers: page 0 the form with these phones preselected, 1 the records (no phones).
    PlugPoint<void(int page, QSet<QString> ids)> openTransfer{QStringLiteral("The transfer dialog")};
    // Proxy lines: the list, binding to phones, unbinding from phones (in a scope of its own).
    PlugPoint<void()> openAgentList{QStringLiteral("The proxy list")};
    PlugPoint<void(SupplierLine line, QSet<QString> ids)> openBindAgents{QStringLiteral("The proxy binding")};
    PlugPoint<void(SupplierLine line, QSet<QString> ids)> openUnbindAgents{
        QStringLiteral("The proxy unbinding")};
    // Keep-alive plans with these phones preselected.
    PlugPoint<void(QSet<QString> ids)> openAppDaemon{QStringLiteral("The keep-alive plans")};

    // Empties the chosen cloud files before the cloud-file picker opens.
    PlugPoint<void()> clearChosenCloudFiles{QStringLiteral("The chosen cloud files")};

    // Random models for the chosen phones.
    PlugPoint<void()> openRandomModelChange{QStringLiteral("The random model change")};

    // App control: the state reset before a package task starts, then the operation dialog ("start",
    // "restart" or "stop") over the task ids the service answered.
    PlugPoint<void()> resetAppControl{QStringLiteral("The app-control state")};
    PlugPoint<void(QString operation, Json taskIds)> openAppOperation{
        QStringLiteral("The app operation dialog")};

    // The resolution dialog with the service's dictionary and these phones preselected.
    PlugPoint<void(Json dictionary, QSet<QString> ids)> openResolution{
        QStringLiteral("The resolution dialog")};

    // Upgrades: choosing phones (under the tag "deviceUpgradeSelectDialog") and the history.
    PlugPoint<void()> openUpgradeSelect{QStringLiteral("The upgrade selection")};
    PlugPoint<void()> openUpgradeHistory{QStringLiteral("The upgrade history")};
};
