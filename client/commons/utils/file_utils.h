#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Files of the upload: digests and tar packing stream the file in fixed-size blocks on a worker thread,
// so neither the window nor the memory use depends on the file's size.
namespace file_utils {

// Lower-case hexadecimal MD5 of the whole file. Throws std::runtime_error for a missing or unreadable file.
QCoro::Task<QString> computeMd5(QString path);

// Writes a tar archive at `archivePath` (replacing any file there) with one regular-file entry named
// `entryName` that holds the bytes of `sourcePath`; answers the archive's length in bytes. Long names and
// sizes beyond the old header's limits are kept whole. An absolute entry name or one with a ".." step is
// refused, as is any failure to read or write, with std::runtime_error.
QCoro::Task<qint64> compressSingleFileToTar(QString sourcePath, QString archivePath, QString entryName);

// Deletes the file; a failure (a missing file, say) is ignored.
void deleteFile(const QString& path);

// The same without making the caller wait for the file system: the file leaves its name at once (a new file
// may take that name straight away) and its bytes are freed on a worker thread. Deleting a file of a
// gigabyte takes the better part of a second.
void deleteFileSoon(const QString& path);

// The names deleteFileSoon gives files on their way out, to clear what a run ended too early left behind.
QString pendingDeletionPattern();

}  // namespace file_utils
