#include "provider/global_data_notifier.h"

#include "commons/box/persistent_data.h"
#include "commons/global.h"

#include <algorithm>

double GlobalDataState::zoomValue() const {
    return Global::getPersistentData(QStringLiteral("zoomValue")).toDouble();
}

QStringList GlobalDataState::userList() const {
    // The login map keeps insertion order, newest last; the newest account comes first here.
    const auto logins =
        Global::getPersistentData(QStringLiteral("loginList")).value<PersistentData::AccountTexts>();
    QStringList accounts;
    accounts.reserve(logins.size());
    for (auto it = logins.crbegin(); it != logins.crend(); ++it) accounts << it->first;
    return accounts;
}

GlobalDataNotifier::GlobalDataNotifier(StateContainer& container) : Notifier(container) {
    if (!Global::ref) Global::ref = &container;
}

void GlobalDataNotifier::setPersistentData(const QString& key, const QVariant& value) {
    if (Global::setPersistentData(key, value)) setState({}, /*republish=*/true);
}
