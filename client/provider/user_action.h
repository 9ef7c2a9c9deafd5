#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/api_response.h"
#include "provider/action_overlay.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The one sequence of a user action that calls the service. It takes either result shape: an
// ApiResponse of the envelope or of a record of its own; both tell their success (code 200).
namespace user_action {

// For a call whose refusal may still have done part of its work: given the record of an answer that is
// not a success, the text telling the user what was left undone when it was such a partial success
// (the action then carries on as after a success), none when it is a plain failure. It may throw to
// fail the action with a failure of its own.
template <class R>
using PartialSuccess = std::function<std::optional<QString>(const R&)>;

// The failure toast for what went wrong: the AppException's message ("未定义错误" when it has none),
// "响应数据格式错误" for an answer of the wrong shape, any other error "内部错误: " and its text.
QString failureText(std::exception_ptr error);
// The failure toast of the pages that name what failed: `what`, then ": " and the message of the answer
// or of the transport failure when it has one; any other error ": " and its text.
QString failureText(const QString& what, std::exception_ptr error);

// The loading overlay for as long as the guard lives: closed on every way out of the scope, exceptions
// included. A null text shows none. Without an overlay, LumoDialog's.
class LoadingGuard {
  public:
    explicit LoadingGuard(const QString& text);
    LoadingGuard(ActionOverlay& overlay, const QString& text);
    ~LoadingGuard();
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

    // Closes the overlay before the scope ends (e.g. ahead of a success toast); later calls do nothing.
    void close();

  private:
    QPointer<ActionOverlay> overlay_;
    bool open_ = false;
};

// An answer envelope's code (see EnvelopeCode).
template <class E>
std::optional<qint64> answerCode(const E& envelope) {
    return envelope.code.value();
}

// The failure an answer envelope stands for: its code (see answerCode) and its message; its shownText()
// is "未定义错误" for a blank message.
template <class E>
AppException failureOf(const E& envelope) {
    return AppException(answerCode(envelope), envelope.msg);
}

// The failure of an answer that is not a success: the transport's AppException as it came, or the
// envelope's.
template <class R>
AppException failureOf(const ApiResponse<R>& answer) {
    if (!answer.isCompleted()) return answer.message.value_or(AppException());
    if (!answer.data) return AppException();
    return failureOf(*answer.data);
}

// The record of an answer that succeeded. Otherwise throws its failure (see failureOf).
template <class R>
R accepted(ApiResponse<R> answer) {
    if (!answer.succeeded()) throw failureOf(answer);
    return std::move(*answer.data);
}

//  1. the loading overlay with `loadingText` (a null text shows none);
//  2. `call`; an answer that is not a success is a failure, unless `partial` (optional) takes it for a
//     partial success: its text is toasted and the action goes on as after a success;
//  3. on success `onSuccess` (optional) runs, still under the overlay;
//  4. any failure in 2 or 3 shows a failure toast (see failureText, or `failure` when given);
//  5. the overlay closes on every path.
// Gives the record of the successful answer, none after a failure. Overlay and toasts go through
// `overlay` (a holder's: actionOverlay(container())).
template <class R>
QCoro::Task<std::optional<R>> run(ActionOverlay& overlay, QString loadingText,
                                  std::function<QCoro::Task<ApiResponse<R>>()> call,
                                  std::function<QCoro::Task<>(const R&)> onSuccess = {},
                                  std::function<QString(std::exception_ptr)> failure = {},
                                  PartialSuccess<R> partial = {}) {
    const QPointer<ActionOverlay> shown(&overlay);
    LoadingGuard loading(overlay, loadingText);
    std::optional<R> record;
    try {
        auto pending = call();
        ApiResponse<R> answer = co_await std::move(pending);
        std::optional<QString> leftUndone;
        if (partial && answer.isCompleted() && answer.data && !answer.succeeded())
            leftUndone = partial(*answer.data);
        if (leftUndone) ActionOverlay::orShared(shown).showToast(*leftUndone, false);
        R answered = leftUndone ? std::move(*answer.data) : accepted(std::move(answer));
        if (onSuccess) {
            auto after = onSuccess(answered);
            co_await std::move(after);
        }
        record = std::move(answered);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        ActionOverlay::orShared(shown).showToast(failure ? failure(error) : failureText(error), false);
    }
    co_return record;
}

// The same through LumoDialog, for the screens.
template <class R>
QCoro::Task<std::optional<R>> run(QString loadingText, std::function<QCoro::Task<ApiResponse<R>>()> call,
                                  std::function<QCoro::Task<>(const R&)> onSuccess = {},
                                  std::function<QString(std::exception_ptr)> failure = {},
                                  PartialSuccess<R> partial = {}) {
    return run<R>(ActionOverlay::shared(), std::move(loadingText), std::move(call), std::move(onSuccess),
                  std::move(failure), std::move(partial));
}

}  // namespace user_action
