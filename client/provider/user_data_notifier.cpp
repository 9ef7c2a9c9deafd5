/*
 * Holds the signed-in session and drives the steps around it. login stores the token and profile
 * and starts the shop's pop-up poller. switchUser and logoutAndClean run the registered clean-up
 * lists in UserCleanUp order, clear the device cache, stop the poller and reset the state. Each
 * async path checks a QPointer after its awaits and stops once the notifier is gone. The notifier
 * also keeps the device-list width step and the unread message count, which is refreshed from the
 * notice service.
 */
#include "provider/user_data_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/global_data_notifier.h"
#include "provider/home_page_notifier.h"

#include <QPointer>

#include <cmath>

double UserDataState::deviceListWidth() const {
    // The status steps between -1 and 1 (see expandDeviceList): -1 hides the list (0), 1 widens it
    // to 520, and 0 or any other value gives 300.
    switch (deviceListWidthStatus) {
        case -1:
            return 0;
        case 1:
            return 520;
        default:
            return 300;
    }
}

QString nativeUserId(const UserDataState& session, const std::optional<QString>& connectUserId) {
    // An empty connection id counts as absent, so an empty string falls through to the mobile.
    if (connectUserId && !connectUserId->isEmpty()) return *connectUserId;
    if (session.data && session.data->mobile) return *session.data->mobile;
    return QString();
}

UserDataNotifier::UserDataNotifier(StateContainer& container) : Notifier(container) {
    // The settings accessors resolve per-account keys against whoever is signed in.
    accountReader_ = container.get<GlobalDataNotifier>().signedInAccount.plug(
        [this]() -> std::optional<QString> { return state().data ? state().data->mobile : std::nullopt; });
}

void UserDataNotifier::login(std::optional<QString> token, std::optional<UserInfoData> data) {
    container().get<HomePageNotifier>().switchActivePage(HomePage::devices);
    // With neither argument the stored session stays as it is and the poller is stopped; with
    // either one, only the given parts replace the current ones and the poller starts.
    if (!token && !data) {
        popupPoller_(false);
    } else {
        UserDataState next = state();
        if (token) next.token = std::move(token);
        if (data) next.data = std::move(data);
        setState(std::move(next));
        popupPoller_(true);
    }
    // The SDK is switched to the mobile read after the update, or to an empty id when there is
    // none.
    const QString mobile = state().data && state().data->mobile ? *state().data->mobile : QString();
    spawn(this, BaiduSdkManager::initialize().switchUser(mobile));
}

// False when the notifier went away meanwhile.
QCoro::Task<bool> UserDataNotifier::runCleanUp(UserCleanUp place) {
    QPointer<UserDataNotifier> self(this);
    // Steps run one after another in list order, each awaited before the next; if a step destroys
    // the notifier, the run ends with false and the later steps are skipped.
    for (const CleanUpStep& step : cleanUps_.at(std::size_t(place)).functions()) {
        co_await step();
        if (!self) co_return false;
    }
    co_return true;
}

QCoro::Task<> UserDataNotifier::switchUser() {
    QPointer<UserDataNotifier> self(this);
    container().get<HomePageNotifier>().switchActivePage(HomePage::devices);
    // A false result means the notifier is gone, so the rest of the switch is abandoned without
    // touching state.
    if (!co_await runCleanUp(UserCleanUp::renewalSelection)) co_return;
    if (!co_await runCleanUp(UserCleanUp::deviceData)) co_return;
    // The phones and groups of the previous account leave the device cache.
    co_await deviceCache(container()).clearDevicesData();
    // clearDevicesData is awaited directly, so liveness is checked here instead of through
    // runCleanUp.
    if (!self) co_return;
    for (UserCleanUp place :
         {UserCleanUp::cloudSelection, UserCleanUp::controlSelection, UserCleanUp::exchangeSelection}) {
        if (!co_await runCleanUp(place)) co_return;
    }
    popupPoller_(false);
    UserDataState next = state();
    // A switch stores an empty token and an empty profile rather than absent ones, so isLoggedIn
    // is false while data is still set; the width step and the unread count are kept.
    next.token = QString();
    next.data = UserInfoData{};
    setState(std::move(next));
}

QCoro::Task<> UserDataNotifier::logoutAndClean() {
    QPointer<UserDataNotifier> self(this);
    // Started before anything is cleared, so that it still carries this session's token.
    spawn(this, user_module::logout());
    container().get<HomePageNotifier>().switchActivePage(HomePage::devices);
    if (!co_await runCleanUp(UserCleanUp::renewalSelection)) co_return;
    // The account's stored token is dropped using the mobile still in state, before the state is
    // reset at the end.
    if (state().data && state().data->mobile) {
        const QString account = *state().data->mobile;
        container().get<GlobalDataNotifier>().update([&] { return settings::dropUserToken(account); });
    }
    if (!co_await runCleanUp(UserCleanUp::deviceData)) co_return;
    co_await deviceCache(container()).clearDevicesData();
    if (!self) co_return;
    // exchangeSelection is left out here; it is cleaned only on a user switch.
    for (UserCleanUp place : {UserCleanUp::cloudSelection, UserCleanUp::controlSelection}) {
        if (!co_await runCleanUp(place)) co_return;
    }
    popupPoller_(false);
    // A default state also resets the device-list width step to 0 and the unread count to 0.
    setState(UserDataState{});
}

void UserDataNotifier::updateUserData(const Json& map) {
    // A merge needs an existing profile and a non-empty JSON object; anything else is ignored.
    if (!state().data || !map.is_object() || map.empty()) return;
    Json merged = state().data->toJson();
    // Keys in the map overwrite the profile's keys one level deep, so a nested object in the map
    // replaces the stored one whole; e.g. {"k": 1} changes only k.
    for (const auto& [key, value] : map.items()) merged[key] = value;
    UserDataState next = state();
    next.data = UserInfoData::fromJson(merged);
    setState(std::move(next));
}

void UserDataNotifier::expandDeviceList(bool widen) {
    const int status = state().deviceListWidthStatus;
    // Clamped to -1..1: widening from 1 stays 1 and the early return skips the state update, while
    // narrowing from 0 gives -1.
    const int next = widen ? std::min(status + 1, 1) : std::max(status - 1, -1);
    if (next == status) return;
    UserDataState s = state();
    s.deviceListWidthStatus = next;
    setState(std::move(s));
}

void UserDataNotifier::setMessageUnreadNum(qint64 count) {
    UserDataState s = state();
    s.messageUnreadNum = count;
    setState(std::move(s));
}

void UserDataNotifier::getMessageUnreadNum() {
    spawn(this, refreshMessageUnreadNum());
}

QCoro::Task<> UserDataNotifier::refreshMessageUnreadNum() {
    QPointer<UserDataNotifier> self(this);
    const auto answer = co_await device_module::getNoticeAllRead();
    // Nothing is stored when the notifier went away, the request did not complete, the service
    // reports no success or the payload is absent.
    if (!self || !answer.isCompleted() || !answer.data->isSuccess() || !answer.data->data) co_return;
    // A count that is not a whole number leaves the one shown as it was.
    const Json& count = *answer.data->data;
    if (count.is_number_integer()) {
        setMessageUnreadNum(count.get<qint64>());
    } else if (count.is_number_float() && std::trunc(count.get<double>()) == count.get<double>()) {
        setMessageUnreadNum(qint64(count.get<double>()));
    }
}
