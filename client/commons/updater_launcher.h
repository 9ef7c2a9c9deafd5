#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Starts the client's updater, an outside program, as a process of its own that outlives the client.
namespace updater_launcher {

// True once the program runs.
bool start(const QString& program, const QStringList& arguments);

// Where the updater does not exist (every platform but Windows) nothing is started: the launch is only
// recorded, newest last, and reported as started so that the client goes on to quit as it would.
struct Launch {
    QString program;
    QStringList arguments;
    bool operator==(const Launch&) const = default;
};
QList<Launch> recordedLaunches();

}  // namespace updater_launcher
