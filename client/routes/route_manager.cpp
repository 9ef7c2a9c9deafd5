/*
 * Every route builds the home shell: the table maps only "LoginScreen" to the home builder, and
 * unknown names fall back to that same builder.
 */
#include "routes/route_manager.h"

RouteManager::RouteManager(Builder homeBuilder) : home_(std::move(homeBuilder)), routes_(mapForApp(home_)) {}

QHash<QString, RouteManager::Builder> RouteManager::mapForApp(const Builder& home) {
    return {{QStringLiteral("LoginScreen"), home}};
}

QWidget* RouteManager::routeWithSetting(const QString& name, QWidget* parent) const {
    const auto it = routes_.constFind(name);
    return it != routes_.cend() ? (*it)(parent) : home_(parent);
}

QWidget* RouteManager::unknowRouteWithSetting(QWidget* parent) const {
    return home_(parent);
}
