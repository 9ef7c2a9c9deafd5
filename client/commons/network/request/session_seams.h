#pragma once

#include "commons/network/request/session_notices.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// What the transport and the forced sign-out need from the account area and the dialog service. The area
// that owns each step installs its hook once at start-up. A hook that is not installed is not run: the
// step is then missing, a warning says so, and nothing pretends it happened.
namespace session_seams {

// The token of the signed-in session (UserDataState::token), sent as "Authorization". Asked only once
// Global::ref is set; with no reader installed no token is sent.
using TokenReader = std::function<std::optional<QString>()>;
void setTokenReader(TokenReader reader);
QString currentToken();

// The two halves of Global::forceLogout that belong to the account area:
// - clearSession: under the loading overlay "正在清理数据...", drops the stored token of the signed-in
//   account (or of "activeUser" when no user record is loaded) and clears the session and every per-user
//   state (UserDataNotifier::switchUser); its errors reach the caller;
// - openLoginDialog: opens AccountCorrelationDialog on the password page under the tag "loginDialog",
//   without waiting for it.
struct ForcedLogoutHooks {
    std::function<QCoro::Task<>()> clearSession;
    std::function<void()> openLoginDialog;
};
void setForcedLogoutHooks(ForcedLogoutHooks hooks);

// Shows BanConfirmationDialog or OfflineConfirmationDialog under the notice's tag, without waiting for it.
using NoticePresenter = std::function<void(const SessionNotice&)>;
void setNoticePresenter(NoticePresenter presenter);

}  // namespace session_seams
