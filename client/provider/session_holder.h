#pragma once

#include "commons/network/request/session_notices.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QObject>

class StateContainer;

// Ends a session that the service has closed. Created by the state container and kept for the life of
// the client, it gives the transport the session's token and takes the transport's report that an answer
// ended the session: it signs the user out, then has the notice shown.
class SessionHolder : public QObject {
    Q_OBJECT
  public:
    explicit SessionHolder(StateContainer& container);

    // The loading overlay "正在清理数据...", the account's stored token dropped, the user switched out,
    // then the login dialog. A second call while one runs waits for that one instead of starting over.
    QCoro::Task<> forceLogout();
    // The report of the transport: the sign-out, then the notice, which nothing waits for.
    QCoro::Task<> sessionEnded(SessionNotice notice);

    // Shows the ban or sign-out notice; the screens plug it in.
    PlugPoint<void(const SessionNotice&)>& showNotice() { return showNotice_; }

    // How many forced sign-outs are waiting for the one in flight to finish.
    int forcedLogoutWaiters() const { return waiters_; }

  Q_SIGNALS:
    void forcedLogoutFinished();

  private:
    StateContainer& container_;
    PlugPoint<void(const SessionNotice&)> showNotice_{QStringLiteral("The session notice")};
    bool running_ = false;
    int waiters_ = 0;
    Registration token_;
    Registration ended_;
};
