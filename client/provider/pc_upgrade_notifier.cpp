/*
 * Checks the server for the newest client release under a loading overlay and publishes it as
 * state. It also turns a release into the upgrade dialog's offer. getPcUpgradingInformation hands
 * checkForRelease to spawn, with this notifier as owner.
 */
#include "provider/pc_upgrade_notifier.h"
#include "provider/user_action.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/action_overlay.h"

#include <QPointer>

void PcUpgradeNotifier::getPcUpgradingInformation() {
    spawn(this, checkForRelease());
}

QCoro::Task<> PcUpgradeNotifier::checkForRelease() {
    const OverlayHandle overlay(container());
    // Guarded pointer: across the await the notifier may be destroyed, and the pointer then reads
    // null.
    QPointer<PcUpgradeNotifier> self(this);
    user_action::LoadingGuard loading(*overlay, QStringLiteral("正在获取后台的PC版本..."));
    const auto answer = co_await user_module::getPcUpgradeInfo();
    // Closed before the guard check, so the loading overlay ends even when the notifier is gone.
    loading.close();
    // Signed out or closed meanwhile: the answer belongs to nobody.
    if (!self) co_return;

    if (answer.succeeded()) {
        const auto& now = answer.data->now;
        // No current release in the answer leaves the published state unchanged.
        if (!now) {
            overlay->showNotify(QStringLiteral("您当前使用的已是最新版本"), NoticeType::success);
            co_return;
        }
        // The release is published even when it is not newer than the running client; the toast
        // below only informs the user.
        setState({*now}, /*republish=*/true);
        // A missing versionCode counts as 0, so any running version is at least that.
        if (Global::getVersionCode() >= now->versionCode.value_or(0))
            overlay->showToast(QStringLiteral("当前版本已经是最新版本"), true);
        co_return;
    }

    overlay->showToast(
        methods::withMessage(QStringLiteral("获取PC版本失败"), answer.data ? answer.data->msg : std::nullopt),
        false);
}

UpgradeOffer upgradeOfferOf(const PcUpgradeInfo& release) {
    UpgradeOffer offer;
    offer.versionName = release.versionName.value_or(QString());
    offer.content = release.content.value_or(QString());
    offer.url = release.url.value_or(QString());
    offer.versionCode = QString::number(release.versionCode.value_or(0));
    // For "a/b/setup.exe" the name is "setup.exe". Without any '/', lastIndexOf gives -1 and the
    // whole address is the name.
    offer.fileName = offer.url.isEmpty() ? QString() : offer.url.mid(offer.url.lastIndexOf(u'/') + 1);
    offer.status = release.status.value_or(0);
    return offer;
}
