#include "commons/utils/file_utils.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <variant>

namespace file_utils {

namespace {

constexpr qint64 kBlockSize = 256 * 1024;

// What a worker hands back: the value, or the failure text to throw on the caller's thread (QtConcurrent
// carries only its own exception type across).
template <class T>
using Outcome = std::variant<T, std::string>;

template <class T>
T valueOf(Outcome<T> outcome) {
    if (auto* failure = std::get_if<std::string>(&outcome)) throw std::runtime_error(*failure);
    return std::get<T>(std::move(outcome));
}

Outcome<QString> md5Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "Cannot read file at path: " + path.toStdString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) return "Cannot read file at path: " + path.toStdString();
        if (read == 0) break;
        hash.addData(QByteArrayView(block.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool isSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') ||
        (name.size() > 1 && name.at(1) == u':'))
        return false;
    const QStringList steps = QString(name).replace(u'\\', u'/').split(u'/');
    return !steps.contains(QStringLiteral(".."));
}

struct ArchiveWriter {
    archive* handle = archive_write_new();
    bool open = false;
    ~ArchiveWriter() {
        if (open) archive_write_close(handle);
        archive_write_free(handle);
    }
    std::string error() const {
        const char* text = archive_error_string(handle);
        return text ? std::string(text) : std::string("unknown archive error");
    }
};

Outcome<qint64> packTar(const QString& sourcePath, const QString& archivePath, const QString& entryName) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) return "Cannot read file at path: " + sourcePath.toStdString();
    const qint64 size = source.size();

    ArchiveWriter writer;
    // pax: names past 100 bytes and sizes past 8 GiB get extended headers instead of being cut.
    if (archive_write_set_format_pax_restricted(writer.handle) != ARCHIVE_OK) return writer.error();
    const QByteArray target = QFile::encodeName(archivePath);
    if (archive_write_open_filename(writer.handle, target.constData()) != ARCHIVE_OK) return writer.error();
    writer.open = true;

    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), entryName.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_mtime(entry.get(), QFileInfo(source).lastModified().toSecsSinceEpoch(), 0);
    if (archive_write_header(writer.handle, entry.get()) != ARCHIVE_OK) return writer.error();

    QByteArray block(kBlockSize, Qt::Uninitialized);
    qint64 written = 0;
    while (written < size) {
        const qint64 read = source.read(block.data(), std::min<qint64>(block.size(), size - written));
        if (read <= 0) return "Cannot read file at path: " + sourcePath.toStdString();
        if (archive_write_data(writer.handle, block.constData(), size_t(read)) != read) return writer.error();
        written += read;
    }
    writer.open = false;
    if (archive_write_close(writer.handle) != ARCHIVE_OK) return writer.error();
    return QFileInfo(archivePath).size();
}

}  // namespace

QCoro::Task<QString> computeMd5(QString path) {
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("File does not exist at path: " + path.toStdString());
    Outcome<QString> outcome = co_await QtConcurrent::run(&md5Of, path);
    co_return valueOf(std::move(outcome));
}

QCoro::Task<qint64> compressSingleFileToTar(QString sourcePath, QString archivePath, QString entryName) {
    if (!isSafeEntryName(entryName))
        throw std::runtime_error("Unsafe archive entry name: " + entryName.toStdString());
    Outcome<qint64> outcome = co_await QtConcurrent::run(&packTar, sourcePath, archivePath, entryName);
    co_return valueOf(std::move(outcome));
}

void deleteFile(const QString& path) {
    if (!path.isEmpty()) QFile::remove(path);
}

void deleteFileSoon(const QString& path) {
    if (path.isEmpty()) return;
    static std::atomic<quint64> counter{0};
    const QString leaving =
        path + QStringLiteral(".deleting-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    if (!QFile::rename(path, leaving)) return deleteFile(path);
    (void)QtConcurrent::run([leaving] { QFile::remove(leaving); });
}

QString pendingDeletionPattern() {
    return QStringLiteral("*.deleting-*");
}

}  // namespace file_utils
