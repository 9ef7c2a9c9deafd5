#pragma once

#include "commons/settings.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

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
    ~GlobalDataNotifier() override;

    // The record's own keys; screens use the typed forms below.
    void setPersistentData(const QString& key, const QVariant& value = {});

    template <class T>
    void set(settings::Field<T> field, const T& value) {
        update([&] { return settings::set(field, value); });
    }
    // Runs one of the settings writers and republishes when it changed the record.
    template <class Write>
    void update(Write&& write) {
        if (std::forward<Write>(write)()) setState({}, /*republish=*/true);
    }

    // The signed-in user's account, against which the per-account settings are resolved; the session
    // holder plugs it in.
    PlugPoint<std::optional<QString>()> signedInAccount{QStringLiteral("The signed-in account")};
};
