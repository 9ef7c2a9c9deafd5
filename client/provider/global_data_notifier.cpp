/*
 * Exposes the settings record as observable state. Each setter runs a settings writer and
 * publishes a fresh, field-less state only when the writer reports a change. The state's getters
 * read the settings directly each time they are called. The constructor hands the container and
 * the account plug point to Global, and the destructor releases the container again.
 */
#include "provider/global_data_notifier.h"

#include "commons/global.h"

double GlobalDataState::zoomValue() const {
    return settings::zoomValue();
}

QStringList GlobalDataState::userList() const {
    // The login map keeps insertion order, newest last; the newest account comes first here.
    const auto logins = settings::get(settings::loginList);
    QStringList accounts;
    accounts.reserve(logins.size());
    for (auto it = logins.crbegin(); it != logins.crend(); ++it) accounts << it->first;
    return accounts;
}

GlobalDataNotifier::GlobalDataNotifier(StateContainer& container) : Notifier(container) {
    Global::adoptContainer(container, signedInAccount);
}

GlobalDataNotifier::~GlobalDataNotifier() {
    Global::releaseContainer(container());
}

void GlobalDataNotifier::setPersistentData(const QString& key, const QVariant& value) {
    update([&] { return Global::setPersistentData(key, value); });
}
