#pragma once

#include "provider/device_agent_info_notifier.h"

#include <QObject>

#include <functional>
#include <memory>

class StateContainer;

// The account's proxy lines beside the phone picker of the binding dialogs. It reads the picker of its
// scope: while binding it lists every line; while unbinding only once a phone is picked, and nothing
// before.
class AgentServicesDataSource : public ProxyLinesSource {
    Q_OBJECT
  public:
    explicit AgentServicesDataSource(StateContainer& ref, QObject* parent = nullptr);

    static const QList<TableColumnConfig>& columns();

    // The phones a line has bound, as its `lists` counts them (its `cloudNum` is not read).
    static qint64 _getBoundCloudCount(const Json& row);

    // A column key sorts the loaded page (the same one again flips it); none drops the sort. The table
    // reloads unless nothing changed.
    void refresh(std::optional<QString> sortColumn);

    // Told of every change of the rows or of the ticks, until the handle goes.
    [[nodiscard]] Registration addListener(std::function<void()> listener);

  protected:
    QCoro::Task<RecordTablePage> fetchRows(int firstRow, int count) override;
    qint64 boundCountOf(const Json& row) const override { return _getBoundCloudCount(row); }

  private:
    StateContainer& ref_;
};

struct DeviceAgentState {
    AgentServicesDataSource* source = nullptr;
    bool operator==(const DeviceAgentState&) const = default;
};

// Holds the proxy-line source of the binding dialogs; the state is never replaced. The app-wide one
// lives as long as the client; a dialog scope that overrides it gets its own.
class DeviceAgentNotifier : public QObject {
    Q_OBJECT
  public:
    explicit DeviceAgentNotifier(StateContainer& ref);
    const DeviceAgentState& state() const { return state_; }

  private:
    std::unique_ptr<AgentServicesDataSource> source_;
    DeviceAgentState state_;
};

namespace device_agent {

DeviceAgentNotifier& deviceAgentProvider(StateContainer& container);
// A fresh holder with a fresh source for `ref`; also the override of a dialog scope.
DeviceAgentNotifier* createDeviceAgentNotifier(StateContainer& ref);

}  // namespace device_agent
