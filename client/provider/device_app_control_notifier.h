#pragma once

#include "commons/json/json_kind.h"
#include "commons/state/notifier.h"

#include <QList>
#include <QString>

#include <optional>

// One app installed on a phone, as the service's package task listed it. `index` is its place in that list
// and its identity while the list stays loaded.
struct AppControlEntry {
    std::optional<QString> applicationName;
    int index = 0;
    std::optional<QString> packageName;

    bool operator==(const AppControlEntry&) const = default;
};

// The apps of the app operation dialog: the loaded list, the search result, the ticked entries in the order
// they were ticked, and a package name typed by hand.
struct DeviceAppControlState {
    QString customPackageName;
    QList<AppControlEntry> appControlData;
    QList<AppControlEntry> filterAppControlData;
    // Keyed by `index`, in ticking order.
    QList<AppControlEntry> selectAppControlData;

    bool operator==(const DeviceAppControlState&) const = default;

    bool isSelected(int index) const;
};

// Lives as long as the client; the device page resets it before each opening of the dialog.
class DeviceAppControlNotifier : public Notifier<DeviceAppControlState> {
  public:
    explicit DeviceAppControlNotifier(StateContainer& container) : Notifier(container) {}

    void initDeviceAppControl();
    // One entry per element, counted from 0; a name or package that is not a text counts as absent.
    // Leaves the search result, the ticks and the custom name alone.
    void updateAppControlData(const Json& items);
    void updateCustomPackageName(const QString& name);
    // Ticks or unticks the entry at `index` of the full list; an index outside it changes nothing.
    void updateSelectAppControlData(int index, bool selected);
    // Entries whose name, or else package, holds the text ignoring case; the empty text gives the full list.
    void updateFilterAppControlData(const QString& text);

  private:
    void publish(DeviceAppControlState next) { setState(std::move(next), true); }
};
