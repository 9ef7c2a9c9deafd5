/*
 * POSIX implementations of the settings box's file operations. Each call reports failure through a
 * null or false result plus an error text from errno. A lock's lifetime is tied to the descriptor
 * kept inside PosixFileLock.
 */
#include "commons/box/box_file_platform.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace box_file_platform {

namespace {

// Must be called right after the failing call, before anything else can overwrite errno.
QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

class PosixFileLock : public FileLock {
  public:
    explicit PosixFileLock(int fd) : fd_(fd) {}
    // Closing the only descriptor of the open file description also releases its lock.
    ~PosixFileLock() override { ::close(fd_); }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<FileLock> tryLock(const QString& path, QString* error) {
    // O_TRUNC empties an existing lock file each time, and O_CLOEXEC keeps the descriptor out of
    // child processes.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = errnoText();
        return nullptr;
    }
    // An open-file-description lock: unlike a classic record lock it also keeps out a second opener
    // in this process, and closing an unrelated descriptor of the file does not drop it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // A length of zero covers from the start to any end, so the whole file is locked however it
    // grows.
    lock.l_len = 0;
    // F_OFD_SETLK does not wait: it fails at once when another description holds the lock.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (error) *error = errnoText();
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFileLock>(fd);
}

bool detail::syncToDiskNative(QFile& file) {
    // QFile's own buffer is flushed first so fsync sees every written byte.
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error) *error = errnoText();
        return false;
    }
    // Syncing the containing directory makes the new directory entry durable. The function returns
    // true once the rename succeeded, whether or not the directory could be opened.
    const int dir = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace box_file_platform
