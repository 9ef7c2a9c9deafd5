#pragma once

#include "database/device.h"
#include "database/watched_query.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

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
//
// Comparing two lists of a hundred thousand phones and freeing the older one holds a thread for a
// quarter of a second: the comparison runs on a pool thread, and a list let go is freed on one. A result
// equal to the one told is dropped, so that the list its listeners share stays the only one.
class WatchedDeviceList : public QObject {
    Q_OBJECT
  public:
    explicit WatchedDeviceList(std::shared_ptr<WatchedQuery<QList<Device>>> query);
    ~WatchedDeviceList() override;

    // The latest result told; none before the first one.
    const std::optional<QList<Device>>& value() const { return value_; }
    // The same; throws what the latest run told threw.
    const QList<Device>& result() const;
    std::exception_ptr error() const { return error_; }
    void refresh() { query_->refresh(); }

    static DeviceListChanges compare(const QList<Device>& before, const QList<Device>& after);

  Q_SIGNALS:
    // Every run, as WatchedQueryBase::updated, once its result is compared; of runs that end while a
    // comparison is under way only the latest is told.
    void updated();
    void changed(const DeviceListChanges& changes);

  private:
    struct Run {
        std::exception_ptr error;
        std::optional<QList<Device>> phones;
    };
    void collect();
    QCoro::Task<> tell();

    std::shared_ptr<WatchedQuery<QList<Device>>> query_;
    std::optional<QList<Device>> value_;
    std::exception_ptr error_;
    // The run that ended while an earlier one was being told.
    std::optional<Run> waiting_;
    bool telling_ = false;
};
