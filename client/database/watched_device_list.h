#pragma once

#include "database/device.h"
#include "database/watched_query.h"

#include <QList>
#include <QStringList>

#include <memory>

// One phone whose row changed between two results of a watched list.
struct DeviceChange {
    QString id;
    // The fields whose values differ, by name.
    QStringList fields;

    bool operator==(const DeviceChange&) const = default;
};

// How a watched phone list differs from its previous result, so that a view of hundreds of phones
// redraws only the ones that changed.
struct DeviceListChanges {
    QStringList added;
    QStringList removed;
    QList<DeviceChange> updated;
    // The phones that stayed are in another order.
    bool reordered = false;

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && updated.isEmpty() && !reordered; }
};

// A watched phone list that also tells what changed. `changed` follows every new result that
// differs from the previous one (the first result lists every phone as added).
class WatchedDeviceList : public QObject {
    Q_OBJECT
  public:
    explicit WatchedDeviceList(std::shared_ptr<WatchedQuery<QList<Device>>> query);

    const std::optional<QList<Device>>& value() const { return query_->value(); }
    const QList<Device>& result() const { return query_->result(); }
    std::exception_ptr error() const { return query_->error(); }
    void refresh() { query_->refresh(); }

    static DeviceListChanges compare(const QList<Device>& before, const QList<Device>& after);

  Q_SIGNALS:
    // Every run, as WatchedQueryBase::updated.
    void updated();
    void changed(const DeviceListChanges& changes);

  private:
    void collect();

    std::shared_ptr<WatchedQuery<QList<Device>>> query_;
    QList<Device> last_;
};
