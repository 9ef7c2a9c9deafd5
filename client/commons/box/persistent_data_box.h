#pragma once

#include "adapters/box_codec.h"
#include "commons/box/persistent_data.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <map>
#include <memory>
#include <optional>

// The settings box: `<name>.hive` in a folder, an append-only file of frames holding the settings
// record, locked through `<name>.lock` while open and compacted through `<name>.hivec`. Values are
// kept in memory; file writes run on one writer thread, strictly in the order they were started.
class PersistentDataBox {
  public:
    static inline const QString recordKey = QStringLiteral("persistentData");

    // Throws box_codec::BoxError when the folder cannot be made, the lock is held elsewhere or a
    // frame with a good checksum cannot be decoded. A damaged tail is cut off.
    static std::unique_ptr<PersistentDataBox> open(const QString& name, const QString& folder);

    // Start-up: opens the box "cache" in the folder and, when it holds nothing, stores the default
    // record and turns on "showPreviewExpirationTime". A token or password that an earlier client
    // kept in the clear is stored protected at once, not left in the file until the next change.
    static QCoro::Task<std::unique_ptr<PersistentDataBox>> openForStartup(QString folder);

    ~PersistentDataBox();
    PersistentDataBox(const PersistentDataBox&) = delete;
    PersistentDataBox& operator=(const PersistentDataBox&) = delete;

    bool isEmpty() const { return values_.empty(); }
    // The record under the key, changed in place by the accessors; null when there is none.
    PersistentData* get(const QString& key);
    // Keeps the record under the key at once and appends its frame; completes when the frame is on
    // file. Plain tokens and passwords are stored protected, and the file is then compacted so that
    // no earlier frame keeps them in the clear.
    QCoro::Task<> put(const QString& key, PersistentData record);
    // Completes when every write started before has finished.
    QCoro::Task<> whenWritten();

    QString filePath() const;

    static bool needsCompaction(qint64 deletedEntries, qint64 liveEntries);

  private:
    class Storage;
    QCoro::Task<> protectPlainSecrets();
    explicit PersistentDataBox(std::unique_ptr<Storage> storage);
    QFuture<QString> startWrite(const QString& key, QByteArray frame, bool compactAfter);

    std::unique_ptr<Storage> storage_;
    QThreadPool writer_;
    // A key whose stored value is not a settings record maps to nothing.
    std::map<box_codec::BoxKey, std::optional<PersistentData>> values_;
};
