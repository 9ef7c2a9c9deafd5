#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <functional>

struct HomePageState {
    qint64 activePage = 0;
    bool operator==(const HomePageState&) const = default;
};

// The page of the home shell: 0 devices, 1 cloud disk, 2 shop, 3 customer service, 4 user centre,
// 5 exchange codes. The shell's page stack follows this holder; nothing else switches pages.
class HomePageNotifier : public Notifier<HomePageState> {
  public:
    explicit HomePageNotifier(StateContainer& container) : Notifier(container) {}

    // Publishes also when the page is already shown, so watchers redraw.
    void switchActivePage(qint64 page);

    // The cloud disk's selection is emptied whenever its page is opened; plugged in by the cloud disk.
    PlugPoint<void()>& clearCloudSelection() { return clearCloudSelection_; }

  private:
    PlugPoint<void()> clearCloudSelection_{QStringLiteral("The cloud disk's selection")};
};
