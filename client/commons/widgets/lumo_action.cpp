/*
 * Runs one service call as a user action under an optional loading overlay, and turns whatever the
 * action threw into the text of a failure toast.
 */
#include "commons/widgets/lumo_action.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"

UserActionFailure::UserActionFailure(std::optional<int> code, QString msg)
    : code_(code), msg_(std::move(msg)), what_(msg_.toStdString()) {}

QString userActionFailureText(std::exception_ptr error) {
    try {
        // The exception is rethrown so its type can be matched. A null pointer throws nothing and
        // falls through to the internal-error text.
        if (error) std::rethrow_exception(error);
    } catch (const UserActionFailure& failure) {
        return failure.msg().isEmpty() ? QStringLiteral("未定义错误") : failure.msg();
    } catch (...) {
    }
    return QStringLiteral("内部错误: ") + describeException(error);
}

QCoro::Task<bool> runUserAction(QString loadingText, std::function<QCoro::Task<UserActionReply>()> call,
                                std::function<QCoro::Task<>()> onSuccess) {
    const bool overlay = !loadingText.isNull();
    if (overlay) LumoDialog::showLoading(loadingText);
    bool succeeded = false;
    try {
        const UserActionReply reply = co_await call();
        // A reply other than 200 becomes a thrown UserActionFailure, so it takes the same catch as
        // exceptions from `call` or `onSuccess`.
        if (!reply.succeeded()) throw UserActionFailure(reply.code, reply.msg);
        if (onSuccess) co_await onSuccess();
        succeeded = true;
    } catch (...) {
        // Every exception is caught here, so the code after the try block always runs.
        LumoDialog::showToast(userActionFailureText(std::current_exception()), false);
    }
    if (overlay) LumoDialog::closeLoading();
    co_return succeeded;
}
