#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>

// What a service call answered, as far as a user action cares: the envelope's code (absent when the
// answer had no envelope) and its message. Only code 200 is a success.
struct UserActionReply {
    std::optional<int> code;
    QString msg;

    static UserActionReply ok() { return {200, {}}; }
    bool succeeded() const { return code == 200; }
};

// A refusal with the service's code and message. Thrown from inside an action (or by the API layer's
// own exception types deriving from it), it is shown as its message, or "未定义错误" without one.
class UserActionFailure : public std::exception {
  public:
    UserActionFailure(std::optional<int> code, QString msg);
    const std::optional<int>& code() const { return code_; }
    const QString& msg() const { return msg_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    std::optional<int> code_;
    QString msg_;
    std::string what_;
};

// The text of the failure toast for what an action threw: a UserActionFailure's message ("未定义错误"
// when it has none), otherwise "内部错误: " and the error's text.
QString userActionFailureText(std::exception_ptr error);

// The one sequence of a user action that calls the service:
//  1. the loading overlay with `loadingText` (a null text shows none);
//  2. `call`; an answer whose code is not 200 is a failure;
//  3. on success `onSuccess` (optional) runs, still under the overlay;
//  4. any failure in 2 or 3 shows a failure toast (see userActionFailureText);
//  5. the overlay closes on every path.
// Returns whether the action succeeded.
QCoro::Task<bool> runUserAction(QString loadingText, std::function<QCoro::Task<UserActionReply>()> call,
                                std::function<QCoro::Task<>()> onSuccess = {});
