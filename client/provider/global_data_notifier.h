#pragma once

#include "commons/state/notifier.h"

#include <QStringList>
#include <QVariant>

// Carries no fields: a fresh instance says the settings record changed.
struct GlobalDataState {
    double zoomValue() const;
    QStringList userList() const;
    bool operator==(const GlobalDataState&) const = default;
};

// The observable face of the settings record.
class GlobalDataNotifier : public Notifier<GlobalDataState> {
  public:
    explicit GlobalDataNotifier(StateContainer& container);
    void setPersistentData(const QString& key, const QVariant& value = {});
};
