#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <functional>

// Runs the first call under a tag at once and drops further calls with that tag until `ms` have
// passed since the one that ran.
class Throttler {
  public:
    static Throttler& instance();

    // True when the action ran.
    bool throttle(const QString& tag, int ms, const std::function<void()>& action);
    bool isBlocked(const QString& tag) const;

  private:
    QHash<QString, QDeadlineTimer> blocked_;
};
