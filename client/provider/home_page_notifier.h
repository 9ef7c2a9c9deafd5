#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <functional>

// The pages of the home shell, numbered as the shell's page stack holds them.
enum class HomePage : int {
    devices = 0,
    cloudDisk = 1,
    purchase = 2,
    customerService = 3,
    userCenter = 4,
    exchangeCodes = 5,
};
inline constexpr int kHomePageCount = 6;

struct HomePageState {
    HomePage activePage = HomePage::devices;
    bool operator==(const HomePageState&) const = default;
};

// The page of the home shell. The shell's page stack follows this holder; nothing else switches pages.
class HomePageNotifier : public Notifier<HomePageState> {
  public:
    explicit HomePageNotifier(StateContainer& container) : Notifier(container) {}

    // Publishes also when the page is already shown, so watchers redraw.
    void switchActivePage(HomePage page);

    // The cloud disk's selection is emptied whenever its page is opened; plugged in by the cloud disk.
    PlugPoint<void()>& clearCloudSelection() { return clearCloudSelection_; }

  private:
    PlugPoint<void()> clearCloudSelection_{QStringLiteral("The cloud disk's selection")};
};
