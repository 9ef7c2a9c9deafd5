#pragma once

#include <QString>

// True when this is the only running copy of the uninstaller.
bool checkSingleInstance();

namespace startup {

enum ExitCode { kAlreadyRunning = -1, kClientRunning = -2, kUnusableLauncherValues = -3 };

QString alreadyRunningText();
QString clientRunningText();
QString unusableLauncherValuesText();

// The checks before the window opens, each ending in a prompt: another copy, unusable launcher.ini values,
// the client still running. Returns 0 when the uninstaller may go on, otherwise its exit code.
int checkStartUp();

}  // namespace startup
