#include "provider/client_updater.h"

#include "commons/updater_launcher.h"

#include <QCoreApplication>

// Plugs the platform launcher and an exit of the event loop in at construction; both registrations
// are held as members for this object's lifetime.
ClientUpdater::ClientUpdater(StateContainer&) {
    launcher_ = startUpdater.plug(&updater_launcher::start);
    quit_ = quitClient.plug([](int exitCode) { QCoreApplication::exit(exitCode); });
}
