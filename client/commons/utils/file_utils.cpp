#include "commons/utils/file_utils.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstring>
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

// A tar of one regular file in the POSIX form: a ustar header, preceded by a pax header carrying the
// name when it is longer than the header's 100 bytes or not plain ASCII, and the size when it passes
// the header's eleven octal digits; then the bytes, padded to whole blocks, two empty blocks and
// padding to whole records, as tar writes them.
class TarWriter {
  public:
    static constexpr qint64 kBlock = 512;
    static constexpr qint64 kRecord = 20 * kBlock;

    explicit TarWriter(QFile& out) : out_(out) {}

    bool writeHeaders(const QByteArray& name, qint64 size, qint64 mtime) {
        const bool longName = name.size() > 100;
        const bool plainAscii =
            std::all_of(name.cbegin(), name.cend(), [](char c) { return c > 0 && c < 127; });
        const bool bigSize = size > kMaxOctalSize;
        if (longName || !plainAscii || bigSize) {
            QByteArray records;
            if (longName || !plainAscii) records += paxRecord("path", name);
            if (bigSize) records += paxRecord("size", QByteArray::number(size));
            const QByteArray paxName = "PaxHeader/" + QFileInfo(QString::fromUtf8(name)).fileName().toUtf8();
            if (!writeBlock(header(ascii(paxName), records.size(), mtime, 'x')) || !writeData(records) ||
                !padBlock())
                return false;
        }
        return writeBlock(header(ascii(name), size, mtime, '0'));
    }

    bool writeData(const char* data, qint64 length) {
        written_ += length;
        return out_.write(data, length) == length;
    }
    bool writeData(const QByteArray& data) { return writeData(data.constData(), data.size()); }

    // Pads the last data block, adds the end-of-archive blocks and fills the record.
    bool finish() {
        if (!padBlock()) return false;
        const qint64 end = written_ + 2 * kBlock;
        const qint64 total = (end + kRecord - 1) / kRecord * kRecord;
        return writeZeros(total - written_);
    }

  private:
    static constexpr qint64 kMaxOctalSize = 077777777777LL;

    // The ustar field's copy of a name: its first 100 bytes, anything outside plain ASCII as "_" (the pax
    // header then carries the whole name).
    static QByteArray ascii(const QByteArray& name) {
        QByteArray out;
        for (char c : name) {
            if (out.size() == 100) break;
            out += (c > 0 && c < 127) ? c : '_';
        }
        return out;
    }

    static QByteArray paxRecord(const char* key, const QByteArray& value) {
        // "<length> <key>=<value>\n", where the length counts its own digits too.
        const QByteArray body = ' ' + QByteArray(key) + '=' + value + '\n';
        qsizetype length = body.size() + 1;
        while (QByteArray::number(length).size() + body.size() != length) ++length;
        return QByteArray::number(length) + body;
    }

    static void octal(QByteArray& block, int offset, int width, qint64 value) {
        const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
        std::memcpy(block.data() + offset, digits.constData(), size_t(width - 1));
    }

    static QByteArray header(const QByteArray& name, qint64 size, qint64 mtime, char type) {
        QByteArray block(kBlock, '\0');
        std::memcpy(block.data(), name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
        octal(block, 100, 8, 0644);
        octal(block, 108, 8, 0);
        octal(block, 116, 8, 0);
        if (size <= kMaxOctalSize) {
            octal(block, 124, 12, size);
        } else {
            // Base-256, for readers that do not read the pax size.
            block[124] = char(0x80);
            for (int i = 0; i < 8; ++i) block[135 - i] = char((quint64(size) >> (8 * i)) & 0xff);
        }
        octal(block, 136, 12, std::max<qint64>(0, mtime));
        block[156] = type;
        std::memcpy(block.data() + 257,
                    "ustar\0"
                    "00",
                    8);
        // The checksum is taken with its own field read as blanks.
        std::memset(block.data() + 148, ' ', 8);
        unsigned sum = 0;
        for (char c : block) sum += static_cast<unsigned char>(c);
        octal(block, 148, 7, sum);
        return block;
    }

    bool writeBlock(const QByteArray& block) { return writeData(block); }
    bool padBlock() { return writeZeros((kBlock - written_ % kBlock) % kBlock); }
    bool writeZeros(qint64 count) {
        static const QByteArray zeros(kRecord, '\0');
        return count == 0 || writeData(zeros.constData(), count);
    }

    QFile& out_;
    qint64 written_ = 0;
};

Outcome<qint64> writeTar(QFile& source, QFile& target, const QString& entryName) {
    const qint64 size = source.size();
    TarWriter tar(target);
    const QString failure = QStringLiteral("Cannot write archive: ");
    if (!tar.writeHeaders(entryName.toUtf8(), size, QFileInfo(source).lastModified().toSecsSinceEpoch()))
        return (failure + target.errorString()).toStdString();
    QByteArray block(kBlockSize, Qt::Uninitialized);
    qint64 copied = 0;
    while (copied < size) {
        const qint64 read = source.read(block.data(), std::min<qint64>(block.size(), size - copied));
        if (read <= 0) return "Cannot read file at path: " + source.fileName().toStdString();
        if (!tar.writeData(block.constData(), read)) return (failure + target.errorString()).toStdString();
        copied += read;
    }
    if (!tar.finish() || !target.flush()) return (failure + target.errorString()).toStdString();
    return target.size();
}

Outcome<qint64> packTar(const QString& sourcePath, const QString& archivePath, const QString& entryName) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) return "Cannot read file at path: " + sourcePath.toStdString();
    QFile target(archivePath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "Cannot write archive: " + target.errorString().toStdString();
    Outcome<qint64> outcome = writeTar(source, target, entryName);
    target.close();
    // Half an archive is no archive: it goes rather than be uploaded.
    if (std::holds_alternative<std::string>(outcome)) QFile::remove(archivePath);
    return outcome;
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
