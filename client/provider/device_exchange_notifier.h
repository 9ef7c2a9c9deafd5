#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"
#include "database/device.h"

#include <QList>

#include <memory>

class LumoPageController;

struct DeviceExchangeTimings {
    int pageAnimationMs = 500;  // the slide back to the first page
};

// The exchange-code page's own selection and its page controller (first page at start, pages kept
// alive). The renewal picker keeps its ticks elsewhere, in the picker state.
struct DeviceExchangeState {
    std::shared_ptr<LumoPageController> pageController;
    QList<Device> selectedDevices;

    DeviceExchangeState withSelectedDevices(QList<Device> devices) const {
        DeviceExchangeState copy = *this;
        copy.selectedDevices = std::move(devices);
        return copy;
    }
    bool operator==(const DeviceExchangeState&) const = default;
};

// Lives as long as the client.
class DeviceExchangeNotifier : public Notifier<DeviceExchangeState> {
    Q_OBJECT
  public:
    explicit DeviceExchangeNotifier(StateContainer& container);

    // Empties the selection; run when the user is switched.
    void clearSelected();
    // Slides the page controller back to page 0 when a page view is attached to it.
    void switchActivePage();

  private:
    Registration userCleanUp_;
};
