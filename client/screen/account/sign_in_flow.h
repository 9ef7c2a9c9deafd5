#pragma once

#include "commons/network/model/base_response.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class StateContainer;

// The one way every sign-in ends (password, code, second verification, account switch): the previous
// user's state cleared, the login request (or a stored token), the token, the weak-password reminder,
// the user record, the device synchronisation, what the flow stores, the expiry reminder, the dialog
// closed. Work stops after any wait that finds the page gone; the loading overlay is closed on every
// path and a failure is shown as a failure toast.
struct SignInFlow {
    StateContainer* container = nullptr;
    // The page that started the sign-in; once it is gone, nothing more is done.
    QPointer<QObject> page;
    // The account signing in, whose stored token a failure drops.
    QString account;
    QString loadingText = QStringLiteral("正在登录...");
    // Shows the loading overlay before the previous user's state is cleared instead of after it.
    bool loadingFirst = false;
    // The login request; without one the stored token below is used.
    std::function<QCoro::Task<BaseResponse>()> request;
    std::optional<QString> storedToken;
    // Sees every refused login answer first; answers true when it dealt with it (nothing more happens,
    // nothing is dropped).
    std::function<bool(const BaseResponse&)> onRefusal;
    bool remindWeakPassword = true;
    // Right after the token is set, before the user record is asked for.
    std::function<void(const QString& token)> afterToken;
    // Once the user record has come, before the session takes it.
    std::function<void()> afterRecord;
    // The failure text for a refused user record; without it, the service's message.
    std::function<QString(const std::optional<QString>& message)> recordRefusalText;
    // After the synchronisation, while the page is still open: what the flow remembers.
    std::function<void(const QString& token)> afterSync;
    bool checkExpiry = true;
    // Last, just before the dialog is closed.
    std::function<void()> onSignedIn;
    // Closed at the end of a successful sign-in.
    QString closeTag = QStringLiteral("loginDialog");
};

namespace sign_in_flow {

// True when the account is signed in at the end.
QCoro::Task<bool> run(SignInFlow flow);

// The login answer's token, empty when it has none.
QString tokenOf(const BaseResponse& answer);

}  // namespace sign_in_flow
