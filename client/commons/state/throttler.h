#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <functional>

// Runs the first call of a tag at once and drops further calls with that tag until its window has
// passed since that first call.
class Throttler {
  public:
    static Throttler& instance();

    // True when the action ran.
    bool throttle(const QString& tag, int ms, const std::function<void()>& action);
    bool isThrottled(const QString& tag) const;

  private:
    struct Window {
        QElapsedTimer since;
        int ms = 0;
    };
    QHash<QString, Window> windows_;
};
