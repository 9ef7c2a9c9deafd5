#pragma once

#include "provider/stream_entry.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace test_support {

// Stream entries written the way the host sees them.
inline QHash<QString, StreamEntry> streamEntries(const QHash<QString, QVariantMap>& maps) {
    QHash<QString, StreamEntry> entries;
    for (auto it = maps.cbegin(); it != maps.cend(); ++it)
        entries.insert(it.key(), StreamEntry::fromMap(it.value()));
    return entries;
}

// The entries as the host gets them.
inline QHash<QString, QVariantMap> streamMaps(const QHash<QString, StreamEntry>& entries) {
    QHash<QString, QVariantMap> maps;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) maps.insert(it.key(), it->toMap());
    return maps;
}

}  // namespace test_support
