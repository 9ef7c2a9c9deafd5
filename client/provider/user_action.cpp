/*
 * Turns a failed action's exception into toast text and ties the loading overlay to a guard's
 * lifetime. Both failureText overloads rethrow the stored exception only to tell an AppException
 * from anything else, and LoadingGuard opens the overlay when built and closes it once, from
 * close() or the destructor.
 */
#include "provider/user_action.h"

#include "commons/async/hi_defend.h"

namespace user_action {

QString failureText(std::exception_ptr error) {
    try {
        // A null exception pointer is not rethrown and falls through to the generic texts below.
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        return failure.shownText();
    } catch (...) {
    }
    // An answer of the wrong shape is the service's fault, not ours.
    if (isUnreadableAnswer(error)) return describeException(error);
    return QStringLiteral("内部错误: ") + describeException(error);
}

QString failureText(const QString& what, std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        const QString msg = failure.msg().value_or(QString());
        // An absent or empty message gives `what` alone, e.g. "Save failed" instead of "Save
        // failed: ".
        return msg.isEmpty() ? what : what + QStringLiteral(": ") + msg;
    } catch (...) {
    }
    return what + QStringLiteral(": ") + describeException(error);
}

LoadingGuard::LoadingGuard(const QString& text) : LoadingGuard(ActionOverlay::shared(), text) {}

LoadingGuard::LoadingGuard(ActionOverlay& overlay, const QString& text)
    : overlay_(&overlay), open_(!text.isNull()) {
    if (open_) overlay.showLoading(text);
}

LoadingGuard::~LoadingGuard() {
    close();
}

void LoadingGuard::close() {
    if (!open_) return;
    // Cleared before closing, so a later close() or the destructor does nothing.
    open_ = false;
    ActionOverlay::orShared(overlay_).closeLoading();
}

}  // namespace user_action
