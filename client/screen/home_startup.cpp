/*
 * Runs the shell's start-up sequence: a version check against the service's current or minimum
 * release, then an automatic sign-in with the remembered account's token. The constructor plugs
 * checkVersion in as the shell's start-up check. checkVersion calls scheduleSignIn unless the user
 * takes an offered upgrade, and scheduleSignIn starts getUserInfo a turn later. getUserInfo keeps
 * two sign-ins from overlapping, runs signIn, turns any exception into a toast and emits
 * signInFinished. signIn awaits the user record through userInfoWithin, which races the request
 * against a timer and turns a timeout into code 408.
 */
#include "screen/home_startup.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/network/model/app_exception.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/pc_upgrade_notifier.h"
#include "provider/user_data_notifier.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

// Code given to a user record that did not arrive in time; signIn tells it apart from 401 and from
// other failures.
constexpr qint64 kTimedOut = 408;

// The user record, or the code 408 when it takes longer than `limit`. A late answer is left to
// arrive unheeded.
QCoro::Task<UserInfoResponse> userInfoWithin(QObject* context, std::chrono::milliseconds limit) {
    // State shared by the request task and the timer: whichever calls decide first finishes the
    // promise, and any later call does nothing.
    struct Race {
        QTimer timer;
        QPromise<void> decided;
        std::optional<UserInfoResponse> answer;
        std::exception_ptr failure;
        bool over = false;
        void decide() {
            if (over) return;
            over = true;
            decided.finish();
        }
    };
    // Held by shared pointer so the request task can still write into it after this coroutine has
    // returned on a timeout.
    auto race = std::make_shared<Race>();
    race->decided.start();
    // The request runs as its own task that takes the race as a parameter, so the task keeps the
    // state alive; a failure is stored rather than thrown here.
    spawn(context, [](std::shared_ptr<Race> shared) -> QCoro::Task<> {
        try {
            auto call = user_module::userInfo();
            shared->answer = co_await std::move(call);
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->decide();
    }(race));
    // The task may already have decided before its first suspension; then no timer is started and
    // there is nothing to await.
    if (!race->over) {
        race->timer.setSingleShot(true);
        // The timer is a member of the race, so the connection ends with it and the raw pointer is
        // never called after the race is gone.
        QObject::connect(&race->timer, &QTimer::timeout, [decider = race.get()] { decider->decide(); });
        race->timer.start(int(limit.count()));
        co_await race->decided.future();
    }
    // From here on a late answer or a late timeout changes nothing.
    race->over = true;
    // A stored failure wins, then a stored answer; only when neither came is the 408 record built.
    if (race->failure) std::rethrow_exception(race->failure);
    if (race->answer) co_return std::move(*race->answer);
    UserInfoResponse timedOut;
    timedOut.code = kTimedOut;
    timedOut.msg = QStringLiteral("自动登录超时");
    co_return timedOut;
}

}  // namespace

HomeStartup::HomeStartup(StateContainer& container, Timings timings, QObject* parent)
    : QObject(parent), container_(container), timings_(timings) {
    // The registration is kept in startupCheck_ for as long as this object lives.
    startupCheck_ = container_.get<FramePlugs>().startupCheck.plug([this] { return checkVersion(); });
}

QCoro::Task<> HomeStartup::checkVersion() {
    QPointer<HomeStartup> self(this);
    // The overlay is closed before the self check, so it does not stay up if this object was
    // destroyed during the request.
    LumoDialog::showLoading(QStringLiteral("正在获取后台的PC版本..."));
    auto call = user_module::getPcUpgradeInfo();
    const auto answer = co_await std::move(call);
    LumoDialog::closeLoading();
    if (!self) co_return;

    // A failed request ends start-up here: no sign-in is scheduled, and the toast carries the
    // service's message when one came.
    if (!answer.succeeded()) {
        LumoDialog::showToast(methods::withMessage(QStringLiteral("获取PC版本失败"),
                                                   answer.data ? answer.data->msg : std::nullopt),
                              false);
        co_return;
    }

    // The current release is preferred; the minimum release is used only when the service sends no
    // current one.
    const std::optional<PcUpgradeInfo>& release = answer.data->now ? answer.data->now : answer.data->min;
    if (!release) {
        LumoDialog::showNotify(QStringLiteral("您当前使用的已是最新版本"), NoticeType::success);
        scheduleSignIn();
        co_return;
    }
    // A release without a version code counts as 0, which any client version meets, so it leads
    // straight to sign-in.
    const qint64 versionCode = release->versionCode.value_or(0);
    if (Global::getVersionCode() >= versionCode) {
        scheduleSignIn();
        co_return;
    }
    // Taking the upgrade ends start-up; declining it, the dialog's false, goes on to sign-in.
    auto offered = container_.get<FramePlugs>().openUpgradeDialog(upgradeOfferOf(*release));
    const bool upgrading = co_await std::move(offered);
    if (!self) co_return;
    if (!upgrading) scheduleSignIn();
}

void HomeStartup::scheduleSignIn() {
    // After the next frame, so that the shell is drawn before the sign-in's overlay comes up.
    QTimer::singleShot(0, this, [this] { spawn(this, getUserInfo()); });
}

QCoro::Task<> HomeStartup::getUserInfo() {
    // A second call while one runs returns at once, without emitting the signal.
    if (signInBusy_) co_return;
    signInBusy_ = true;
    QPointer<HomeStartup> self(this);
    try {
        auto signingIn = signIn();
        co_await std::move(signingIn);
    } catch (const AppException& failure) {
        LumoDialog::showToast(failure.shownText(), false);
    } catch (...) {
        LumoDialog::showToast(QStringLiteral("登录失败: ") + describeException(std::current_exception()),
                              false);
    }
    // Closed on every path, as signIn may leave a loading overlay up when it throws.
    LumoDialog::closeLoading();
    if (!self) co_return;
    // Cleared, and the signal emitted, only while the object is still alive.
    signInBusy_ = false;
    Q_EMIT signInFinished();
}

QCoro::Task<> HomeStartup::signIn() {
    QPointer<HomeStartup> self(this);
    FramePlugs& plugs = container_.get<FramePlugs>();
    // Automatic sign-in needs the setting on, an active account and a non-empty token stored for
    // it; any gap opens the login dialog instead.
    const bool autoLogin = settings::get(settings::autoLogin);
    const std::optional<QString> account = settings::activeUser();
    const std::optional<QString> token = account ? settings::userToken(*account) : std::nullopt;
    if (!autoLogin || !account || !token || token->isEmpty()) {
        plugs.openLoginDialog();
        co_return;
    }

    // Drops the account's stored token through the global data notifier, so its listeners see the
    // change.
    auto forgetToken = [this, &account] {
        container_.get<GlobalDataNotifier>().update([&] { return settings::dropUserToken(*account); });
    };

    LumoDialog::showLoading(QStringLiteral("正在自动登录..."));
    auto& session = container_.get<UserDataNotifier>();
    auto switching = session.switchUser();
    co_await std::move(switching);
    if (!self) co_return;
    // The session first gets only the token; the fetched record is handed to login later, on
    // success.
    session.login(*token);
    session.getMessageUnreadNum();

    LumoDialog::showLoading(QStringLiteral("自动登录更新用户数据..."));
    auto fetching = userInfoWithin(this, timings_.userInfoLimit);
    // Waits at most timings_.userInfoLimit, 15 seconds by default.
    UserInfoResponse answer = co_await std::move(fetching);
    if (!self) co_return;
    const std::optional<qint64> code = answer.code;
    // 401: the token no longer works, so it is forgotten and the user signs in by hand.
    if (code == 401) {
        forgetToken();
        LumoDialog::closeLoading();
        LumoDialog::showToast(QStringLiteral("会话已过期，请重新登录"), false);
        plugs.openLoginDialog();
    } else if (answer.code.succeeded()) {
        session.login(std::nullopt, std::move(answer.data));
        auto syncing = plugs.syncDevicesData();
        co_await std::move(syncing);
        if (!self) co_return;
        auto confirming = plugs.dealDeviceExpireConfirmation();
        co_await std::move(confirming);
    } else if (code == kTimedOut) {
        auto switchingBack = session.switchUser();
        co_await std::move(switchingBack);
        if (!self) co_return;
        LumoDialog::closeLoading();
        LumoDialog::showToast(QStringLiteral("自动登录超时，请手动重试"), false);
        plugs.openLoginDialog();
    } else {
        // Any other code also forgets the token, and the thrown AppException becomes getUserInfo's
        // toast.
        forgetToken();
        throw AppException(code, answer.msg);
    }
}
