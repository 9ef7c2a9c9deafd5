#pragma once

// What the cloud-disk screen tests share: the device state bench (service stand-in, native host, signed-in
// demo account, recorded overlays), the uploader stand-in, the cloud disk's plug-ins, and a local file dialog
// that answers with the files a test chose.

#include "commons/native/baidu_oss_sdk_manager.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_manager_notifier.h"
#include "screen/cloud/cloud_disk_plugs.h"
#include "screen/cloud/cloud_file_upload.h"
#include "support/test_client_device_state.h"

#include <uploader_standin.h>

#include <QCryptographicHash>

namespace cloud_disk_bench {

inline const QString kPushPath = QStringLiteral("/api/cloudDisk/filePush");
inline const QString kUninstallPath = QStringLiteral("/api/cloudDisk/file/uninstall");
inline const QString kRemovePath = QStringLiteral("/api/cloudDisk/remove");
inline const QString kExistsPath = QStringLiteral("/api/cloudDisk/getCloudDiskFile");

// Three phones of the demo account.
inline const QString kPhoneA = QStringLiteral("bdy-c879c8c292");
inline const QString kPhoneB = QStringLiteral("bdy-33515c6123");
inline const QString kPhoneC = QStringLiteral("bdy-f95b08acc2");

class CloudBench : public test_client::DeviceState {
  public:
    CloudBench() {
        startService();
        uploader = std::make_unique<UploaderStandin>(QString::fromStdString(server.baseUrl()));
        native_endpoints::install(BaiduOssSdkManager::channelName, uploader.get());
    }
    ~CloudBench() override {
        plugs.clear();
        tearDown();
        uploader.reset();
    }

    // A fresh bench with the cloud disk's screens plugged in and the file dialog answering `picks`.
    void setUpCloud() {
        plugs.clear();
        setUp();
        plugs = cloud_disk::install(*container);
        plugs.push_back(container->get<CloudFilePicks>().pickLocalFiles.plug([this] { return picks; }));
        picks.clear();
        userFolder = std::make_unique<QTemporaryDir>();
    }

    DeviceCloudNotifier& cloud() { return container->get<DeviceCloudNotifier>(); }
    DeviceManagerNotifier& manager() { return container->get<DeviceManagerNotifier>(); }

    // The demo disk as the holder holds it after a load.
    void loadDisk() {
        cloud().getUserCloudFiles();
        QTRY_VERIFY_WITH_TIMEOUT(!cloud().state().userCloudFiles.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!loadingShown(), 10000);
    }
    UserFileData file(const QString& id) {
        for (const UserFileData& each : cloud().state().userCloudFiles)
            if (each.id == id) return each;
        return {};
    }
    QList<UserFileData> files(const QStringList& ids) {
        QList<UserFileData> found;
        for (const QString& id : ids) found << file(id);
        return found;
    }

    // The service's disk: its files replaced, or its storage total.
    void setDiskFiles(const Json& files) {
        server.state().withArea("cloud", [&](Json& cloudArea) { cloudArea["files"] = files; });
    }
    void setDiskValue(const std::string& key, const Json& value) {
        server.state().withArea("cloud", [&](Json& cloudArea) { cloudArea[key] = value; });
    }

    // Requests of the push, uninstall and delete endpoints in order: "path body".
    QStringList taskRequests() {
        QStringList sent;
        for (const auto& request : server.recorder().requests()) {
            const QString path = QString::fromStdString(request.path);
            if (path == kPushPath || path == kUninstallPath || path == kRemovePath)
                sent << path + u' ' + QString::fromStdString(request.body);
        }
        return sent;
    }
    // Toasts and notices in the order they appeared.
    QStringList messages() const {
        QStringList said;
        for (const QString& line : shown)
            if (!line.startsWith(QStringLiteral("loading "))) said << line;
        return said;
    }

    // A phone record as the preview selection holds it.
    static Device phone(const QString& cloudId, qint64 authType = 0, qint64 operate = 1) {
        Device device;
        device.id = cloudId + QStringLiteral("-id");
        device.cloudId = cloudId;
        device.supplierCode = QStringLiteral("baiduyun");
        device.authType = authType;
        device.isAuthorizedOperate = operate;
        return device;
    }

    QString writeLocal(const QString& name, const QByteArray& bytes) {
        const QString path = userFolder->filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }
    static QString md5Of(const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    // The body of the latest save of the file with this MD5; empty while there is none.
    QString savedBody(const QString& md5) {
        QString saved;
        for (const auto& request : server.recorder().requests("/api/cloudDisk/userFile"))
            if (QString::fromStdString(request.body).contains(md5))
                saved = QString::fromStdString(request.body);
        return saved;
    }
    // The file names the existence checks asked about, in order.
    QStringList checkedNames() {
        QStringList names;
        for (const auto& request : server.recorder().requests(kExistsPath.toStdString()))
            names << QString::fromStdString(request.param("fileName").value_or(""));
        return names;
    }

    std::unique_ptr<UploaderStandin> uploader;
    std::vector<Registration> plugs;
    QStringList picks;
    std::unique_ptr<QTemporaryDir> userFolder;
};

}  // namespace cloud_disk_bench
