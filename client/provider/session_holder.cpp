#include "provider/session_holder.h"
#include "provider/user_action.h"

#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/http.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/action_overlay.h"
#include "provider/frame_plugs.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"

#include <QCoro/QCoroSignal>

namespace {

// The account whose stored token goes: the signed-in user's, or the last one that signed in when no user
// record is loaded.
std::optional<QString> accountToForget(StateContainer& container) {
    const UserDataState& session = container.get<UserDataNotifier>().state();
    if (session.data) return session.data->mobile;
    return settings::activeUser();
}

// Without a state container only the overlay and the login dialog remain.
QCoro::Task<> signOut(StateContainer* container) {
    user_action::LoadingGuard loading(container ? actionOverlay(*container) : ActionOverlay::shared(),
                                      QStringLiteral("正在清理数据..."));
    if (container) {
        // Without an account there is no token to drop.
        if (const auto account = accountToForget(*container)) {
            container->get<GlobalDataNotifier>().update([&] { return settings::dropUserToken(*account); });
        }
        co_await container->get<UserDataNotifier>().switchUser();
    }
    loading.close();
    if (container) {
        container->get<FramePlugs>().openLoginDialog();  // logs when no login dialog is plugged in
    } else {
        TlrLogs::warn(QStringLiteral("Forced sign-out: the login dialog is not available yet."),
                      QStringLiteral("session"));
    }
}

}  // namespace

SessionHolder::SessionHolder(StateContainer& container) : container_(container) {
    Http& transport = Http::_instance();
    token_ = transport.sessionToken().plug([this] {
        const auto* session = container_.find<UserDataNotifier>();
        return session ? session->state().token.value_or(QString()) : QString();
    });
    ended_ = transport.sessionEnded().plug(
        [this](SessionNotice notice) { return sessionEnded(std::move(notice)); });
}

QCoro::Task<> SessionHolder::forceLogout() {
    // Two answers that end the session may arrive together: the second joins the sign-out in flight
    // instead of clearing the session again while the first is still at it.
    if (running_) {
        ++waiters_;
        co_await qCoro(this, &SessionHolder::forcedLogoutFinished);
        --waiters_;
        co_return;
    }
    running_ = true;
    std::exception_ptr failure;
    try {
        co_await signOut(&container_);
    } catch (...) {
        failure = std::current_exception();
    }
    running_ = false;
    Q_EMIT forcedLogoutFinished();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> SessionHolder::sessionEnded(SessionNotice notice) {
    co_await forceLogout();
    showNotice_(notice);
}

QCoro::Task<> Global::forceLogout() {
    if (Global::ref) {
        co_await Global::ref->get<SessionHolder>().forceLogout();
    } else {
        co_await signOut(nullptr);
    }
}
