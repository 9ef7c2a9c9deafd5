#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>

// For start-up measurements only: with TLR_STARTUP_PROBE set in the environment, the program writes
// "exposed" on its standard output once its first window is on screen, and ends there. Without it,
// nothing is installed.
class StartupProbe : public QObject {
  public:
    static void installIfAsked(QCoreApplication& app) {
        if (qEnvironmentVariableIsSet("TLR_STARTUP_PROBE")) app.installEventFilter(new StartupProbe(&app));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || reported_) return false;
        const auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed()) return false;
        reported_ = true;
        std::fputs("exposed\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return false;
    }

  private:
    using QObject::QObject;
    bool reported_ = false;
};
