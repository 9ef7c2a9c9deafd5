#pragma once

#include "provider/device_manager_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class AliyunConnections;
class ControlWindows;
class DevicePageCommands;
class DeviceSelection;
class DeviceTokens;
class PreviewRecovery;
class PreviewScheduling;
class ZebTokenExpiry;

// One job of DeviceManagerNotifier. The parts share the holder's state, its view of the device page
// and its reset count; each keeps its own bookkeeping and reaches the others through the holder. The
// holder owns them, so a coroutine of a part that finds the holder alive after a wait finds the part
// alive too.
class DeviceManagerPart {
  public:
    explicit DeviceManagerPart(DeviceManagerNotifier& owner) : owner_(owner) {}
    DeviceManagerPart(const DeviceManagerPart&) = delete;
    DeviceManagerPart& operator=(const DeviceManagerPart&) = delete;

  protected:
    const DeviceManagerState& state() const { return owner_.state(); }
    StateContainer& container() const { return owner_.container(); }

    template <class Change>
    void _update(Change&& change) {
        owner_._update(std::forward<Change>(change));
    }
    template <class Change>
    void _update(bool republish, Change&& change) {
        owner_._update(republish, std::forward<Change>(change));
    }

    // Raised by every reset: work that finds it moved after a wait publishes nothing.
    quint64 _loadGeneration() const { return owner_._tokenLoadGeneration; }
    bool _isCurrentLoad(quint64 generation, SupplierLine line) const;
    SupplierLine _activeLine() const;
    QList<Device> _previewSelection() const;
    QCoro::Task<QList<Device>> _orderedDevices(QSet<QString> ids, std::optional<int> count);
    // Waits until the page's running preview clear-out is over.
    QCoro::Task<> _waitForPreviewClear();
    QCoro::Task<QStringList> getOrderedDeviceIds(QSet<QString> ids, bool cloud = false);
    SwitchingTracker& _switching() const { return owner_.switching_; }
    bool _isUnderMaintenance(const QString& id) const;
    bool _isSwitching(const QString& code) const;

    DeviceTokens& tokens() const;
    PreviewScheduling& scheduling() const;
    PreviewRecovery& recovery() const;

    DeviceManagerNotifier& owner_;
};
