/*
 * Carries out a SignInFlow as one coroutine. The previous user is switched out, a token comes from
 * the login request or the stored one, the session takes the token and then the user record, and
 * the devices are synchronised. The flow's callbacks run at fixed points between these steps.
 * run() wraps the steps, turns any thrown failure into a toast and always closes the loading
 * overlay. Each wait is followed by a check of the flow's page, and a refused answer drops the
 * account's stored token before the failure is thrown.
 */
#include "screen/account/sign_in_flow.h"

#include "commons/async/hi_defend.h"
#include "commons/json/json_kind.h"
#include "commons/network/model/app_exception.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/user_action.h"
#include "provider/user_data_notifier.h"
#include "screen/account/weak_password_confirmation_dialog.h"

namespace sign_in_flow {

namespace {

// True only when the answer's data is a map whose key holds the integer 1; a missing key or a
// string "1" gives false.
bool flagged(const BaseResponse& answer, const char* key) {
    if (!answer.data || !answer.data->is_object()) return false;
    const auto it = answer.data->find(key);
    return it != answer.data->end() && it->is_number_integer() && it->get<qint64>() == 1;
}

void dropStoredToken(StateContainer& container, const QString& account) {
    container.get<GlobalDataNotifier>().update([&] { return settings::dropUserToken(account); });
}

// Runs the steps; a failure is thrown to run(), which shows it.
QCoro::Task<bool> signIn(SignInFlow& flow) {
    StateContainer& container = *flow.container;
    auto& session = container.get<UserDataNotifier>();
    if (flow.loadingFirst) LumoDialog::showLoading(flow.loadingText);
    co_await session.switchUser();
    // Until the session has a token, a closed page means nobody was signed in, so the result is
    // false.
    if (!flow.page) co_return false;
    if (!flow.loadingFirst) LumoDialog::showLoading(flow.loadingText);

    std::optional<QString> token;
    BaseResponse answer;
    if (flow.request) {
        answer = co_await flow.request();
        if (!flow.page) co_return false;
        if (!answer.isSuccess()) {
            if (flow.onRefusal && flow.onRefusal(answer)) co_return false;
            dropStoredToken(container, flow.account);
            throw user_action::failureOf(answer);
        }
        // tokenOf gives an empty text, not nothing, when the answer carries no token, so the login
        // below still runs with it.
        token = tokenOf(answer);
    } else {
        token = flow.storedToken;
    }

    session.login(token);
    if (flow.remindWeakPassword && flagged(answer, "isWeakPwd") &&
        !settings::isNoWeakPassword(flow.account)) {
        WeakPasswordConfirmationDialog::open(container, flow.account);
    }
    // Without any token the callback gets an empty text.
    if (flow.afterToken) flow.afterToken(token.value_or(QString()));

    LumoDialog::showLoading(QStringLiteral("更新用户数据..."));
    UserInfoResponse record = co_await user_module::userInfo();
    if (!flow.page) co_return false;
    if (!record.code.succeeded()) {
        dropStoredToken(container, flow.account);
        throw AppException(record.code,
                           flow.recordRefusalText ? flow.recordRefusalText(record.msg) : record.msg);
    }
    if (flow.afterRecord) flow.afterRecord();
    // This second login passes no token, only the record, and runs after afterRecord.
    session.login(std::nullopt, std::move(record.data));

    FramePlugs& plugs = container.get<FramePlugs>();
    co_await plugs.syncDevicesData();
    // From here the session already holds the record, so a closed page still counts as signed in.
    if (!flow.page) co_return true;
    if (flow.afterSync) flow.afterSync(token.value_or(QString()));
    if (flow.checkExpiry) {
        co_await plugs.dealDeviceExpireConfirmation();
        if (!flow.page) co_return true;
    }
    if (flow.onSignedIn) flow.onSignedIn();
    LumoDialog::dismiss(flow.closeTag);
    co_return true;
}

}  // namespace

QString tokenOf(const BaseResponse& answer) {
    if (!answer.data || !answer.data->is_object()) return {};
    const auto it = answer.data->find("token");
    return it != answer.data->end() && it->is_string() ? json_kind::toQString(it->get<std::string>())
                                                       : QString();
}

// The flow is held by value in this frame; signIn works on it by reference across all of its
// waits.
QCoro::Task<bool> run(SignInFlow flow) {
    bool signedIn = false;
    try {
        signedIn = co_await signIn(flow);
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
    // Reached after a success, after an early return and after a caught failure alike.
    LumoDialog::closeLoading();
    co_return signedIn;
}

}  // namespace sign_in_flow
