/*
 * Windows implementations of the settings box's file operations, built on Win32 calls. Errors are
 * reported as the numeric GetLastError code. A lock lasts as long as the handle kept in
 * WinFileLock.
 */
#include "commons/box/box_file_platform.h"

#include <io.h>
#include <windows.h>

namespace box_file_platform {

namespace {

QString lastErrorText() {
    // Formats the code as a number, for example "Windows error 32".
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

class WinFileLock : public FileLock {
  public:
    explicit WinFileLock(HANDLE handle) : handle_(handle) {}
    ~WinFileLock() override { CloseHandle(handle_); }

  private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<FileLock> tryLock(const QString& path, QString* error) {
    // Other openers may share read and write access, so exclusivity comes only from the byte-range
    // lock below. CREATE_ALWAYS creates or truncates the file.
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error) *error = lastErrorText();
        return nullptr;
    }
    OVERLAPPED whole{};
    // The zeroed OVERLAPPED starts the range at offset 0. With MAXDWORD as both low and high
    // length the range spans every possible offset, and FAIL_IMMEDIATELY makes the call return at
    // once instead of waiting.
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
        if (error) *error = lastErrorText();
        CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<WinFileLock>(handle);
}

bool detail::syncToDiskNative(QFile& file) {
    if (!file.flush()) return false;
    // QFile::handle() gives a C runtime descriptor, and _get_osfhandle maps it to the Win32 handle
    // that FlushFileBuffers needs.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error) *error = lastErrorText();
        return false;
    }
    return true;
}

}  // namespace box_file_platform
