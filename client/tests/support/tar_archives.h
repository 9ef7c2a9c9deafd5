#pragma once

// Tar archives read back with an independent reader (the archive library), for the tests of the archives
// the client writes. A test that includes this links LibArchive.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

namespace tar_archives {

struct TarEntry {
    QString name;
    bool regular = false;
    qint64 size = -1;
    QByteArray bytes;
};

// Every entry of a tar file; none when it cannot be opened.
inline QList<TarEntry> readTar(const QString& path) {
    QList<TarEntry> entries;
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK) {
        archive_read_free(reader);
        return entries;
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        TarEntry e{QString::fromUtf8(archive_entry_pathname_utf8(entry)),
                   archive_entry_filetype(entry) == AE_IFREG,
                   archive_entry_size(entry),
                   {}};
        char block[8192];
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader, block, sizeof block)) > 0) e.bytes.append(block, read);
        entries << e;
    }
    archive_read_free(reader);
    return entries;
}

}  // namespace tar_archives
