#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

// Runs an action once, `ms` after the last call with the same tag; each call replaces the pending
// action of its tag.
class Debouncer : public QObject {
  public:
    static Debouncer& instance();

    void debounce(const QString& tag, int ms, std::function<void()> action);
    void debounce(const QString& tag, int ms, QObject* context, std::function<void()> action);
    void cancel(const QString& tag);
    bool isPending(const QString& tag) const;

  private:
    struct Pending {
        QTimer* timer = nullptr;
        std::function<void()> action;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    QHash<QString, Pending> pending_;
};
