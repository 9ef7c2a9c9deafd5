#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class Registration;

// The few file operations of the settings box that Qt does not offer portably.
namespace box_file_platform {

// An exclusive lock on a whole file, taken without waiting and held until destroyed. A second
// holder fails also inside the same process.
class FileLock {
  public:
    virtual ~FileLock() = default;
};

// Creates or empties the file and locks it; nothing when another holder has it (reason in `error`).
std::unique_ptr<FileLock> tryLock(const QString& path, QString* error);

// Forces the file's written bytes to the disk.
bool syncToDisk(QFile& file);

// Renames `from` to `to`, replacing `to`, and makes the rename itself durable.
bool replaceFile(const QString& from, const QString& to, QString* error);

// Lets a test stand in for syncToDisk for as long as it keeps the handle.
[[nodiscard]] Registration substituteSyncForTesting(std::function<bool(QFile&)> sync);

namespace detail {
bool syncToDiskNative(QFile& file);
}  // namespace detail

}  // namespace box_file_platform
