#pragma once

#include "commons/state/plug_point.h"

#include <QString>
#include <QStringList>

class StateContainer;

// The last steps of an upgrade: starting the updater and ending the client. Both are plugged in from
// the start with the platform's own; tests plug in their recorders instead.
class ClientUpdater {
  public:
    explicit ClientUpdater(StateContainer& container);
    ClientUpdater(const ClientUpdater&) = delete;
    ClientUpdater& operator=(const ClientUpdater&) = delete;

    // Starts the updater as a process of its own; true once it runs.
    PlugPoint<bool(QString program, QStringList arguments)> startUpdater{
        QStringLiteral("The updater launch")};
    // Ends the client the normal way: the main loop returns, and the tray icon and the device cache go with
    // the client's root and the application.
    PlugPoint<void(int exitCode)> quitClient{QStringLiteral("Quitting the client")};

  private:
    Registration launcher_;
    Registration quit_;
};
