#pragma once

#include <QString>

// Linux stand-ins for the Windows services. Their locations come from the environment so that tests and trial
// runs can point them at temporary folders:
//   TLR_UNINST_REGISTRY         INI file standing for the registry (default: uninstaller_registry.ini in the
//                               writable application-data folder)
//   TLR_UNINST_DESKTOP          desktop folder (default: the user's desktop)
//   TLR_UNINST_COMMON_PROGRAMS  all-users Start-menu programs folder (default: none, as if the shell had
//   failed) TLR_UNINST_USER_PROGRAMS    the user's Start-menu programs folder (default: the user's
//   applications folder) TLR_UNINST_COMMAND_LOG      file that records the commands and shell calls instead
//   of running them TLR_UNINST_OPEN_URL_FAILS   when set, opening a web page fails TLR_UNINST_STANDIN_NO_EXIT
//   when set, ending the process is recorded only
namespace platform::standin {

QString location(const char* variable, const QString& fallback = QString());
// Appends one line to the command log (and the debug output).
void record(const QString& line);

}  // namespace platform::standin
