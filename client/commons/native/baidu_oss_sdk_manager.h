#pragma once

#include "commons/native/method_channel.h"
#include "commons/native/upload_holders.h"
#include "commons/state/plug_point.h"
#include "commons/utils/lumo_parser_apk_info/apk_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

// The client's one connection to the native uploader: upload calls go out through it, the uploader's
// progress and result events come in through its handler and go on to the transfer state. It is also the
// entry of files dropped onto a phone's window.
class BaiduOssSdkManager : public QObject {
    Q_OBJECT
  public:
    static inline const QString channelName = QStringLiteral("com.tlr.obs_manager/methods");
    static inline const QString taskPrefix = QStringLiteral("files");

    // Everything uploadFile needs of one local file. policy, signature and accessKeyId are secrets:
    // they go to the uploader and nowhere else.
    struct UploadFileRequest {
        QString filePath;
        QString appName;
        QString fileMd5;
        QString extension;
        qint64 fileSize = 0;
        QString accessKeyId;
        std::optional<ApkInfo> package;
        QString policy;
        QString signature;
        int autoUpload = 0;
        QString cloudId;
    };

    // A local file as an entry hands it to the upload sequence.
    struct LocalFile {
        QString path;
        QString name;
        QString extension;
        qint64 size = 0;
        QString md5;
    };

    // How the upload sequence left a file: saved at once (with the save's answer), handed to the uploader,
    // or refused by the existence check (with the service's message, when it gave one).
    struct StartOutcome {
        enum class Kind { instantSave, uploading, failed };
        Kind kind = Kind::failed;
        bool saved = false;
        QString message;
    };

    // The one instance; the first call binds the channel, so it is made at start-up.
    static BaiduOssSdkManager& instance();

    // Brings up the upload progress dialog; the screens provide it.
    [[nodiscard]] Registration useProgressDialog(std::function<void()> open);
    // The holders the uploads and the uploader's events go to; the holder layer provides them, and they
    // stay in use until the handle goes.
    [[nodiscard]] Registration useHolders(std::shared_ptr<UploadHolders> holders);

    // Up to 16 letters, digits, "_" or "-" after a dot, at most twice (".tar.gz"); anything else is reduced
    // to that form, so no extension can change an object key, a stored name or an archive entry.
    static QString safeExtension(const QString& extension);
    // Bytes in KiB, halves away from zero.
    static qint64 storageOf(qint64 bytes);

    // Inspection, existence check, then the instant save or the upload (the policy request is not waited
    // for; the upload starts when it answers).
    QCoro::Task<StartOutcome> startUpload(LocalFile file, int autoUpload = 0, QString cloudId = {});
    QCoro::Task<> uploadFile(UploadFileRequest request);
    QCoro::Task<> dragUploadFile(QString podId, QVariantList fileList);
    // Pushes every disk file with this MD5 to the phone, after the disk list was loaded again. With
    // `minimumFiles`, nothing is pushed while the list holds fewer files.
    QCoro::Task<> filePush(QString fileMd5, QString cloudId, std::optional<qsizetype> minimumFiles = {});

  private:
    BaiduOssSdkManager();

    QCoro::Task<QVariant> _handleMethodCall(MethodCall call);
    QCoro::Task<> _uploadWhenSigned(UploadFileRequest request);
    UploadHolders* _holders() const;

    MethodChannel _methodChannel;
    PlugPoint<void()> _progressDialog{QStringLiteral("The upload progress dialog")};
    PlugPoint<UploadHolders*()> _holdersPoint{QStringLiteral("The upload holders")};
    QSet<QString> _startingTasks;  // task ids between the duplicate check and their listing
};
