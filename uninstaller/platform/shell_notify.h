#pragma once

#include <QString>

namespace platform {

// Tells the shell that the file at this full path has been deleted.
void notifyFileDeleted(const QString& path);

}  // namespace platform
