#include "database/watched_device_list.h"

#include <QHash>

WatchedDeviceList::WatchedDeviceList(std::shared_ptr<WatchedQuery<QList<Device>>> query)
    : query_(std::move(query)) {
    connect(query_.get(), &WatchedQueryBase::updated, this, [this] { collect(); });
}

void WatchedDeviceList::collect() {
    if (!query_->error() && query_->value()) {
        DeviceListChanges changes = compare(last_, *query_->value());
        last_ = *query_->value();
        Q_EMIT updated();
        if (!changes.isEmpty()) Q_EMIT changed(changes);
        return;
    }
    Q_EMIT updated();
}

DeviceListChanges WatchedDeviceList::compare(const QList<Device>& before, const QList<Device>& after) {
    DeviceListChanges out;
    QHash<QString, qsizetype> earlier;
    earlier.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) earlier.insert(before[i].id.value_or(QString()), i);
    QHash<QString, qsizetype> later;
    later.reserve(after.size());
    qsizetype lastEarlier = -1;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QString id = after[i].id.value_or(QString());
        later.insert(id, i);
        const auto it = earlier.constFind(id);
        if (it == earlier.constEnd()) {
            out.added << id;
            continue;
        }
        if (it.value() < lastEarlier) out.reordered = true;
        lastEarlier = it.value();
        const Device& old = before[it.value()];
        if (!(old == after[i])) out.updated << DeviceChange{id, old.differingFields(after[i])};
    }
    for (const Device& d : before)
        if (!later.contains(d.id.value_or(QString()))) out.removed << d.id.value_or(QString());
    return out;
}
