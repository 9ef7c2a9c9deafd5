/*
 * Uploads local files to the cloud disk one at a time and reports each outcome in the caller's
 * style. uploadFiles awaits uploadOne for each path in turn. uploadOne rejects empty files, hashes
 * the file, then awaits the upload start. Depending on the outcome it reports the save, opens the
 * progress dialog, or reports the failure. A successful instant save asks DeviceCloudNotifier to
 * reload.
 */
#include "screen/cloud/cloud_file_upload.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/state/state_container.h"
#include "commons/utils/file_utils.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_cloud_notifier.h"
#include "provider/user_action.h"
#include "screen/cloud/file_upload_process_dialog.h"

#include <QFileInfo>

namespace cloud_file_upload {

namespace {

using namespace Qt::StringLiterals;
using Outcome = BaiduOssSdkManager::StartOutcome;

// The page speaks in toasts; the picker in notices that name the file.
struct Voice {
    From from;
    QString name;

    // On the picker the text is prefixed with the bracketed file name: name "a.apk" and text T
    // give "[a.apk]T"; on the page T is returned unchanged.
    QString named(const QString& text) const {
        return from == From::picker ? u"["_s + name + u"]"_s + text : text;
    }
    void failure(const QString& text) const {
        if (from == From::picker) {
            LumoDialog::showNotify(named(text), NoticeType::error);
        } else {
            LumoDialog::showToast(text, false);
        }
    }
    void saved() const {
        if (from == From::picker) {
            LumoDialog::showNotify(named(u"上传成功"_s), NoticeType::success);
        } else {
            LumoDialog::showToast(u"上传成功"_s, true);
        }
        if (Global::ref) Global::ref->get<DeviceCloudNotifier>().requestReload();
    }
};

// Takes what follows the last "." and lowercases it: "Photo.JPG" gives ".jpg". A name without a
// dot gives lastIndexOf -1, so the whole name is used: "README" gives ".readme".
QString lastSuffix(const QString& name) {
    return u"."_s + name.mid(name.lastIndexOf(u'.') + 1).toLower();
}

QCoro::Task<> uploadOne(QString path, From from) {
    const QFileInfo info(path);
    const Voice voice{from, info.fileName()};
    // The guard lives until the coroutine returns, so its message stays up through the size check,
    // hashing and upload start.
    const user_action::LoadingGuard loading(voice.named(u"正在验证文件...."_s));
    // Empty files are rejected before any hashing or network work.
    if (info.size() == 0) {
        voice.failure(u"不允许上传空文件"_s);
        co_return;
    }
    try {
        BaiduOssSdkManager::LocalFile file;
        file.path = path;
        file.name = info.fileName();
        file.size = info.size();
        file.extension = extensionBeforeInspection(file.name, from);
        auto hashing = file_utils::computeMd5(path);
        file.md5 = co_await std::move(hashing);
        auto starting = BaiduOssSdkManager::instance().startUpload(file);
        const Outcome outcome = co_await std::move(starting);
        switch (outcome.kind) {
            case Outcome::Kind::instantSave:
                if (outcome.saved) {
                    voice.saved();
                } else {
                    // This branch uses a plain notice without the file name, even when the upload
                    // came from the page.
                    LumoDialog::showNotify(outcome.message, NoticeType::failure);
                }
                break;
            case Outcome::Kind::uploading:
                FileUploadProcessDialog::open();
                break;
            case Outcome::Kind::failed:
                voice.failure(u"文件上传失败"_s +
                              (outcome.message.isEmpty() ? QString() : u"："_s + outcome.message));
                break;
        }
    } catch (const std::exception&) {
        voice.failure(u"文件上传失败: "_s + describeException(std::current_exception()));
    }
}

}  // namespace

QString extensionBeforeInspection(const QString& name, From from) {
    // The case-sensitive check matches anywhere in the name, so "game.xapk" from the picker is
    // checked as ".apk", while from the page it stays ".xapk".
    if (from == From::picker && (name.contains(u".apk"_s) || name.contains(u".xapk"_s))) return u".apk"_s;
    return lastSuffix(name);
}

QCoro::Task<> uploadFiles(QStringList paths, From from) {
    for (const QString& path : paths) {
        auto uploading = uploadOne(path, from);
        co_await std::move(uploading);
    }
}

}  // namespace cloud_file_upload

QCoro::Task<> CloudFilePicks::pickAndUpload(cloud_file_upload::From from) {
    const QStringList paths = pickLocalFiles();
    // A cancelled dialog returns an empty list, and then nothing is uploaded.
    if (paths.isEmpty()) co_return;
    auto uploading = cloud_file_upload::uploadFiles(paths, from);
    co_await std::move(uploading);
}
