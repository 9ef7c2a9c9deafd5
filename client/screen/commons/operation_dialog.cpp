/*
 * Lays out the shared body of the operation confirmations: a word-wrapped message, a content
 * layout for what subclasses add, and a centred button row, inside a LumoDialogBox whose cross
 * dismisses by tag. confirmSequence guards each tag with a process-wide set, wraps the request
 * with enveloped and hands it to user_action::run, closing the dialog only from the success
 * handler. open adapts a typed builder to LumoDialog::show.
 */
#include "screen/commons/operation_dialog.h"

#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/user_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 380;
constexpr int kMessagePx = 14;
constexpr int kButtonHeight = 32;
constexpr int kButtonGap = 16;

LumoDialogBox::Options frameOf(const OperationDialog::Frame& frame) {
    LumoDialogBox::Options options;
    options.title = frame.title;
    options.width = kWidth;
    options.height = frame.height;
    // Tag and result are captured by value, so the callback does not refer back to the Frame.
    options.onClose = [tag = frame.tag, result = frame.closeResult] { LumoDialog::dismiss(tag, result); };
    return options;
}

// The tags of the dialogs whose confirm is under way.
QSet<QString>& confirmsUnderWay() {
    static QSet<QString> tags;
    return tags;
}

// Holds a dialog's place among the confirms under way for as long as it lives.
class ConfirmUnderWay {
  public:
    // The tag is inserted on construction and removed on destruction, so it is freed on every exit
    // from confirmSequence, including an early return or an exception.
    explicit ConfirmUnderWay(QString tag) : tag_(std::move(tag)) { confirmsUnderWay().insert(tag_); }
    ~ConfirmUnderWay() { confirmsUnderWay().remove(tag_); }
    ConfirmUnderWay(const ConfirmUnderWay&) = delete;
    ConfirmUnderWay& operator=(const ConfirmUnderWay&) = delete;

  private:
    QString tag_;
};

}  // namespace

// An answer without an envelope has neither code nor message, whatever the transport said.
QCoro::Task<ApiResponse<BaseResponse>> OperationDialog::enveloped(Call call) {
    auto request = call();
    ApiResponse<BaseResponse> answer = co_await std::move(request);
    // An answer that is not completed becomes a completed empty BaseResponse, so callers see it as
    // an answer with no code.
    if (!answer.isCompleted()) co_return ApiResponse<BaseResponse>::completed(BaseResponse{});
    co_return answer;
}

OperationDialog::OperationDialog(StateContainer& container, Frame frame, QWidget* parent)
    : LumoDialogBox(frameOf(frame), new QWidget, parent), container_(container), tag_(frame.tag) {
    column_ = new QVBoxLayout(body());
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(0);
    message_ = new QLabel(body());
    message_->setWordWrap(true);
    QFont font = message_->font();
    font.setPixelSize(kMessagePx);
    message_->setFont(font);
    QPalette colours = message_->palette();
    colours.setColor(QPalette::WindowText, lumo_palette::normalLabel);
    message_->setPalette(colours);
    column_->addWidget(message_);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    column_->addLayout(content_);
    // The stretch pushes the message and content up; addButtons appends its row after it, so the
    // buttons sit at the bottom.
    column_->addStretch(1);
}

void OperationDialog::setMessage(const QString& text, Qt::Alignment alignment) {
    message_->setText(text);
    // AlignTop is always combined with the caller's alignment, so the message stays at the top of
    // its space.
    message_->setAlignment(alignment | Qt::AlignTop);
}

// Each call adds another row and overwrites cancel_ and confirm_.
void OperationDialog::addButtons(bool withCancel, const QString& confirmText, int confirmWidth) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    if (withCancel) {
        cancel_ = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, body());
        cancel_->setFixedSize(88, kButtonHeight);
        // Dismisses by tag with no result, unlike the cross, which hands back closeResult.
        cancel_->setOnTap([tag = tag_] { LumoDialog::dismiss(tag); });
        row->addWidget(cancel_);
        row->addSpacing(kButtonGap);
    }
    confirm_ = new LumoTextButton(confirmText, ButtonType::primary, body());
    confirm_->setFixedSize(confirmWidth, kButtonHeight);
    row->addWidget(confirm_);
    row->addStretch(1);
    column_->addLayout(row);
}

QCoro::Task<bool> OperationDialog::confirmSequence(QString tag, QString loadingText, Call call,
                                                   FollowUps followUps, QVariant result) {
    // The loading overlay stops the pointer but not the keyboard: a second Enter (or any second start)
    // while the first confirm waits must not send the request again.
    if (confirmsUnderWay().contains(tag)) co_return false;
    // Held for the whole coroutine, so the tag stays marked across both awaits until the sequence
    // ends.
    const ConfirmUnderWay underWay(tag);
    auto action = user_action::run<BaseResponse>(
        std::move(loadingText), [call] { return enveloped(call); },
        [followUps, tag, result](const BaseResponse&) -> QCoro::Task<> {
            if (followUps) {
                auto steps = followUps();
                co_await std::move(steps);
            }
            // Reached only after the follow-ups have finished, so the dialog closes once their
            // work is done.
            LumoDialog::dismiss(tag, result);
        });
    const auto answered = co_await std::move(action);
    // True only when user_action::run produced a response.
    co_return answered.has_value();
}

QCoro::Task<std::optional<QVariant>> OperationDialog::open(std::function<OperationDialog*()> build,
                                                           QString tag, bool clickMaskDismiss) {
    // The cast up to QWidget adapts the typed builder to LumoDialog's Builder; build runs only
    // when LumoDialog calls it.
    LumoDialog::Builder builder = [build] { return static_cast<QWidget*>(build()); };
    auto shown = LumoDialog::show(std::move(builder), std::move(tag), clickMaskDismiss);
    co_return co_await std::move(shown);
}
