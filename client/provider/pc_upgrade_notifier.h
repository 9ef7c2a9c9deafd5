#pragma once

#include "commons/network/model/pc_upgrade_info.h"
#include "commons/state/notifier.h"
#include "provider/frame_plugs.h"

#include <QCoro/QCoroTask>

// The newest client release found by the last successful check; empty until then.
struct PcUpgradeProviderState {
    PcUpgradeInfo release;
    bool operator==(const PcUpgradeProviderState&) const = default;
};

class PcUpgradeNotifier : public Notifier<PcUpgradeProviderState> {
  public:
    explicit PcUpgradeNotifier(StateContainer& container) : Notifier(container) {}

    // Starts a check and returns at once; the outcome arrives as state, toasts and notices.
    void getPcUpgradingInformation();

    // The check itself, awaitable for callers that need to know when it ended.
    QCoro::Task<> checkForRelease();
};

// What the upgrade dialog is given for a release: its texts (empty when absent), its version code in
// decimal, the installer's name as the last part of its address, and its status (0 when absent).
UpgradeOffer upgradeOfferOf(const PcUpgradeInfo& release);
