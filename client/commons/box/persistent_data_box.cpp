/*
 * Keeps the settings records in memory and mirrors them to an append-only file of encoded frames.
 * open() deals with a leftover compaction file, takes the lock, scans the frames, cuts a damaged
 * tail and replays the frames to rebuild both the key-to-location map and the values. put()
 * changes memory at once and then queues the frame on a one-thread writer pool, where
 * Storage::append writes it and may compact. Compaction copies each key's latest frame into the
 * .hivec file, syncs it and renames it over the hive.
 */
#include "commons/box/persistent_data_box.h"

#include "commons/async/hi_defend.h"
#include "commons/box/box_file_platform.h"
#include "commons/log/tlr_logs.h"
#include "commons/secret/protected_value.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

using box_codec::BoxError;
using box_codec::BoxKey;
using box_codec::BoxValue;

namespace {

// Compaction gathers frames in a buffer and writes it out once the buffer reaches this many bytes.
constexpr qint64 kCompactionBufferSize = 64000;

QString errorText(const QString& what, const QFile& file) {
    // For example "Cannot write <native path>: <Qt error string>".
    return QStringLiteral("%1 %2: %3")
        .arg(what, QDir::toNativeSeparators(file.fileName()), file.errorString());
}

// Returns whether any plain value was replaced by its protected form.
bool protectPlainValues(PersistentData::AccountTexts& map) {
    bool replaced = false;
    for (auto& entry : map) {
        // An absent value is left absent, and an already protected value is not protected again.
        if (entry.second && !protected_value::isProtected(*entry.second)) {
            entry.second = protected_value::protect(*entry.second);
            replaced = true;
        }
    }
    return replaced;
}

bool holdsPlainValue(const PersistentData::AccountTexts& map) {
    // Same test as protectPlainValues, but it leaves the list unchanged, so a caller can decide
    // whether a rewrite is needed.
    return std::any_of(map.begin(), map.end(), [](const auto& entry) {
        return entry.second && !protected_value::isProtected(*entry.second);
    });
}

}  // namespace

// The file side of the box. After opening, only the writer thread touches it.
class PersistentDataBox::Storage {
  public:
    // Where a key's latest frame lies in the hive: its byte offset and frame length.
    struct Location {
        qint64 offset = 0;
        qint64 length = 0;
    };

    QString hivePath;
    QString compactPath;
    QString lockPath;
    std::unique_ptr<box_file_platform::FileLock> lock;
    QFile reader;
    QFile appender;
    // Set from the file size when handles are opened and advanced by each appended frame.
    qint64 writePosition = 0;
    // Frames made dead by a later frame of the same key, or by a removal found on open. Compaction
    // resets it to zero.
    qint64 deletedEntries = 0;
    std::map<BoxKey, Location> frames;

    // Two handles on one file: the reader is used for compaction, and the appender is unbuffered
    // so each write goes straight to the OS.
    void openHandles() {
        reader.setFileName(hivePath);
        appender.setFileName(hivePath);
        if (!reader.open(QIODevice::ReadOnly))
            throw BoxError(errorText(QStringLiteral("Cannot read"), reader));
        if (!appender.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            throw BoxError(errorText(QStringLiteral("Cannot write"), appender));
        }
        writePosition = appender.size();
    }

    void closeHandles() {
        reader.close();
        appender.close();
    }

    void append(const BoxKey& key, const QByteArray& frame, bool compactAfter) {
        // Seeking every time puts a frame over the remains of a failed earlier write.
        if (!appender.seek(writePosition) || appender.write(frame) != frame.size()) {
            throw BoxError(errorText(QStringLiteral("Cannot write"), appender));
        }
        // An existing entry for the key means its earlier frame is now dead.
        if (frames.count(key)) ++deletedEntries;
        frames[key] = {writePosition, frame.size()};
        writePosition += frame.size();
        // Compaction runs inside the same writer task, so the awaiting put completes only after
        // it. A compaction error is reported as a write error even though the frame itself was
        // written.
        if (compactAfter || needsCompaction(deletedEntries, qint64(frames.size()))) compact();
    }

    void compact() {
        // Iterators to the live frames, sorted by offset so they are copied in the order they were
        // written.
        std::vector<std::map<BoxKey, Location>::const_iterator> live;
        live.reserve(frames.size());
        for (auto it = frames.cbegin(); it != frames.cend(); ++it) live.push_back(it);
        std::sort(live.begin(), live.end(),
                  [](auto a, auto b) { return a->second.offset < b->second.offset; });

        QFile out(compactPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw BoxError(errorText(QStringLiteral("Cannot write"), out));
        }
        // Every failure after the .hivec is created removes the partial copy before throwing.
        const auto abandon = [&](const QString& message) {
            out.close();
            QFile::remove(compactPath);
            throw BoxError(message);
        };
        const qint64 fileSize = reader.size();
        QByteArray buffer;
        buffer.reserve(kCompactionBufferSize);
        const auto flushBuffer = [&] {
            if (out.write(buffer) != buffer.size()) abandon(errorText(QStringLiteral("Cannot write"), out));
            buffer.clear();
        };
        std::map<BoxKey, Location> moved;
        qint64 newOffset = 0;
        for (const auto& frame : live) {
            const Location& location = frame->second;
            // A location past the file end means the map no longer matches the file.
            if (location.offset + location.length > fileSize || !reader.seek(location.offset)) {
                abandon(QStringLiteral("Could not compact box: Unexpected EOF."));
            }
            const QByteArray bytes = reader.read(location.length);
            if (bytes.size() != location.length)
                abandon(QStringLiteral("Could not compact box: Unexpected EOF."));
            buffer.append(bytes);
            if (buffer.size() >= kCompactionBufferSize) flushBuffer();
            // For example, live frames of 100 and 40 bytes at offsets 500 and 900 move to offsets
            // 0 and 100, giving a 140-byte file.
            moved[frame->first] = {newOffset, location.length};
            newOffset += location.length;
        }
        flushBuffer();
        // The compacted file must be on disk before it replaces the only other copy of the settings.
        if (!box_file_platform::syncToDisk(out)) abandon(errorText(QStringLiteral("Cannot flush"), out));
        out.close();

        // Handles are closed for the rename and reopened on either outcome, so later appends still
        // have handles. Reopening also resets writePosition to the file size.
        closeHandles();
        QString renameError;
        const bool replaced = box_file_platform::replaceFile(compactPath, hivePath, &renameError);
        openHandles();
        if (!replaced) {
            QFile::remove(compactPath);
            throw BoxError(QStringLiteral("Could not compact box: %1").arg(renameError));
        }
        // The map is replaced only after a successful rename. On failure the old locations still
        // describe the old hive.
        frames = std::move(moved);
        deletedEntries = 0;
    }
};

PersistentDataBox::PersistentDataBox(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {
    // A single thread runs the writes one at a time, in queue order.
    writer_.setMaxThreadCount(1);
}

PersistentDataBox::~PersistentDataBox() {
    // Writer tasks hold a raw Storage pointer, so they must finish before the members are
    // destroyed.
    writer_.waitForDone();
}

std::unique_ptr<PersistentDataBox> PersistentDataBox::open(const QString& name, const QString& folder) {
    auto storage = std::make_unique<Storage>();
    QString dir = folder;
    // One trailing separator is dropped so the joined path has a single slash. The name is
    // lowercased, so "Cache" and "cache" share files.
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
    const QString base = dir + QLatin1Char('/') + name.toLower();
    storage->hivePath = base + QStringLiteral(".hive");
    storage->compactPath = base + QStringLiteral(".hivec");
    storage->lockPath = base + QStringLiteral(".lock");
    if (!QDir().mkpath(dir))
        throw BoxError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(dir)));

    const bool haveHive = QFile::exists(storage->hivePath);
    const bool haveCompacted = QFile::exists(storage->compactPath);
    // With both files, the hive is kept and the .hivec discarded. A lone .hivec is taken as the
    // surviving copy and renamed into place. With neither file, an empty hive is created.
    if (haveHive && haveCompacted) {
        QFile::remove(storage->compactPath);
    } else if (haveCompacted) {
        qInfo("Restoring compacted file.");
        if (!QFile::rename(storage->compactPath, storage->hivePath)) {
            throw BoxError(
                QStringLiteral("Cannot restore %1").arg(QDir::toNativeSeparators(storage->compactPath)));
        }
    } else if (!haveHive) {
        QFile created(storage->hivePath);
        if (!created.open(QIODevice::WriteOnly))
            throw BoxError(errorText(QStringLiteral("Cannot create"), created));
    }

    storage->openHandles();
    QString lockError;
    storage->lock = box_file_platform::tryLock(storage->lockPath, &lockError);
    if (!storage->lock) {
        throw BoxError(QStringLiteral("The settings box is in use by another process (%1: %2)")
                           .arg(QDir::toNativeSeparators(storage->lockPath), lockError));
    }

    // scanFrames reports how many leading bytes form whole, valid frames.
    const QByteArray content = storage->reader.readAll();
    const box_codec::ScanResult scan = box_codec::scanFrames(content);
    // For example, a 1000-byte file with validLength 940 is cut to 940 bytes, and the next frame
    // goes at 940.
    if (scan.validLength < content.size()) {
        qInfo("Recovering corrupted box.");
        if (!storage->appender.resize(scan.validLength)) {
            throw BoxError(errorText(QStringLiteral("Cannot truncate"), storage->appender));
        }
    }
    storage->writePosition = scan.validLength;

    std::unique_ptr<PersistentDataBox> box(new PersistentDataBox(std::move(storage)));
    Storage& s = *box->storage_;
    // Frames are replayed in file order, so the last frame of a key wins and each earlier one
    // counts as deleted, as in append.
    for (const box_codec::Frame& frame : scan.frames) {
        const bool present = s.frames.count(frame.key) > 0;
        if (present) ++s.deletedEntries;
        // A frame without a value removes the key from both maps.
        if (!frame.value) {
            s.frames.erase(frame.key);
            box->values_.erase(frame.key);
            continue;
        }
        s.frames[frame.key] = {frame.offset, frame.length};
        std::optional<PersistentData>& value = box->values_[frame.key];
        if (frame.value->kind == BoxValue::Kind::record) {
            value = *frame.value->record;
        } else {
            // The key stays present, so isEmpty is false, but get returns null for it.
            value.reset();
        }
    }
    return box;
}

QCoro::Task<std::unique_ptr<PersistentDataBox>> PersistentDataBox::openForStartup(QString folder) {
    // The start-up box always uses cache.hive, cache.hivec and cache.lock in the folder.
    std::unique_ptr<PersistentDataBox> box = open(QStringLiteral("cache"), folder);
    if (!box->isEmpty()) {
        co_await box->protectPlainSecrets();
        co_return box;
    }
    auto writing = box->put(recordKey, PersistentData{});
    // The default record is on file before the updated one is queued behind it on the writer.
    co_await std::move(writing);
    // A first start shows the preview expiration times; a stored record that lacks the field reads it
    // as false. Written as the settings accessor would: started, not awaited.
    PersistentData first;
    first.showPreviewExpirationTime = true;
    HiDefend::spawn(box->put(recordKey, std::move(first)));
    co_return box;
}

QCoro::Task<> PersistentDataBox::protectPlainSecrets() {
    const PersistentData* record = get(recordKey);
    // Returns without writing when the record is missing or holds only protected or absent values.
    if (!record || (!holdsPlainValue(record->loginList) && !holdsPlainValue(record->rememberList))) co_return;
    try {
        // put protects the copy and compacts afterwards, so the frames holding the plain text
        // leave the file.
        co_await put(recordKey, *record);
    } catch (const std::exception& e) {
        // The values still read as they are; the next write of the record tries again.
        TlrLogs::warn(QStringLiteral("未能加密保存明文的登录凭据：") + QString::fromStdString(e.what()),
                      QStringLiteral("settings"));
    }
}

PersistentData* PersistentDataBox::get(const QString& key) {
    const auto it = values_.find(key);
    // Null both for an absent key and for a key whose value is not a record.
    return it != values_.end() && it->second ? &*it->second : nullptr;
}

QCoro::Task<> PersistentDataBox::put(const QString& key, PersistentData record) {
    // A bitwise | makes both lists get processed; || would skip rememberList once loginList had
    // changed.
    const bool protectedNow = protectPlainValues(record.loginList) | protectPlainValues(record.rememberList);
    const BoxValue value = BoxValue::ofRecord(record);
    QByteArray frame = box_codec::encodeFrame(key, &value);
    // Memory changes before the write, so get sees the new record at once, and it stays changed
    // even if the write fails.
    values_[key] = std::move(record);
    const QString error = co_await startWrite(key, std::move(frame), protectedNow);
    if (!error.isEmpty()) throw BoxError(error);
}

QFuture<QString> PersistentDataBox::startWrite(const QString& key, QByteArray frame, bool compactAfter) {
    Storage* storage = storage_.get();
    // The task catches its own exceptions and returns the message, or an empty text on success, so
    // put can rethrow it on the caller's side.
    return QtConcurrent::run(&writer_,
                             [storage, boxKey = BoxKey(key), frame = std::move(frame), compactAfter] {
                                 try {
                                     storage->append(boxKey, frame, compactAfter);
                                 } catch (const std::exception& e) {
                                     return QString::fromStdString(e.what());
                                 }
                                 return QString();
                             });
}

QCoro::Task<> PersistentDataBox::whenWritten() {
    // On the one-thread pool, an empty task runs only after every task queued before it.
    co_await QtConcurrent::run(&writer_, [] {});
}

QString PersistentDataBox::filePath() const {
    return storage_->hivePath;
}

// Both conditions must hold. 61 dead frames with 400 live compacts, since 61 > 60; 61 dead with
// 500 live does not, since 61 < 75.
bool PersistentDataBox::needsCompaction(qint64 deletedEntries, qint64 liveEntries) {
    // Compared as a product: with no live entry a quotient would divide by zero.
    return deletedEntries > 60 && double(deletedEntries) > 0.15 * double(liveEntries);
}
