#pragma once

#include <QString>

namespace platform {

// The all-users Start-menu programs folder, or an empty text when the shell cannot name it.
QString commonProgramsFolder();
// The current user's Start-menu programs folder.
QString userProgramsFolder();
QString desktopFolder();

}  // namespace platform
