#include "provider/user_action.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"

namespace user_action {

QString failureText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        return failure.shownText();
    } catch (...) {
    }
    return QStringLiteral("内部错误: ") + describeException(error);
}

QString failureText(const QString& what, std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        const QString msg = failure.msg().value_or(QString());
        return msg.isEmpty() ? what : what + QStringLiteral(": ") + msg;
    } catch (...) {
    }
    return what + QStringLiteral(": ") + describeException(error);
}

LoadingGuard::LoadingGuard(const QString& text) : open_(!text.isNull()) {
    if (open_) LumoDialog::showLoading(text);
}

LoadingGuard::~LoadingGuard() {
    close();
}

void LoadingGuard::close() {
    if (!open_) return;
    open_ = false;
    LumoDialog::closeLoading();
}

namespace detail {

void showFailureText(const QString& text) {
    LumoDialog::showToast(text, false);
}

void showFailure(std::exception_ptr error) {
    LumoDialog::showToast(failureText(error), false);
}

}  // namespace detail

}  // namespace user_action
