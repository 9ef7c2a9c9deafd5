#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

// Every route leads to the home shell; the table names the one route that exists.
class RouteManager {
  public:
    using Builder = std::function<QWidget*(QWidget* parent)>;

    explicit RouteManager(Builder homeBuilder);
    static QHash<QString, Builder> mapForApp(const Builder& home);

    QWidget* routeWithSetting(const QString& name, QWidget* parent) const;
    QWidget* unknowRouteWithSetting(QWidget* parent) const;

  private:
    Builder home_;
    QHash<QString, Builder> routes_;
};
