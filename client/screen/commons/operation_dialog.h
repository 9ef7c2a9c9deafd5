#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class LumoTextButton;
class QLabel;
class QVBoxLayout;
class StateContainer;

// The frame every confirmation of an operation on phones shares: a 380 wide box with a title strip
// and close cross, the message at the top of the body, what a dialog adds under it, and one centred
// row of buttons at the bottom. The cross and "取消" close the dialog by its tag without a result.
class OperationDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    struct Frame {
        QString tag;
        QString title;
        int height = 225;
        // What the close cross hands back; invalid: no result.
        QVariant closeResult{};
    };

    OperationDialog(StateContainer& container, Frame frame, QWidget* parent = nullptr);

    QString dialogTag() const { return tag_; }
    QLabel* messageLabel() const { return message_; }
    // Null when the dialog has no "取消".
    LumoTextButton* cancelButton() const { return cancel_; }
    LumoTextButton* confirmButton() const { return confirm_; }

    using Call = std::function<QCoro::Task<ApiResponse<BaseResponse>>()>;
    using FollowUps = std::function<QCoro::Task<>()>;

    // The answer of `call`, where a failed transport counts as an answer without envelope: neither code nor
    // message.
    static QCoro::Task<ApiResponse<BaseResponse>> enveloped(Call call);

    // The one confirm sequence: the loading overlay with `loadingText`, the request, any code but 200 a
    // failure; on success the follow-ups, then the dialog closes with `result`. A failure (of the request
    // or of a follow-up) shows its toast and leaves the dialog open. The overlay closes on every path.
    // While one runs for a tag, another for that tag does nothing (false), whatever started it.
    // True when the operation went through.
    static QCoro::Task<bool> confirmSequence(QString tag, QString loadingText, Call call, FollowUps followUps,
                                             QVariant result);

    // The toast of a batch dialog that has no phone left to operate.
    static inline const QString noOperablePhones = QStringLiteral("请选择需允许操作的云机");

  protected:
    void setMessage(const QString& text, Qt::Alignment alignment = Qt::AlignHCenter);
    // Between the message and the buttons.
    QVBoxLayout* content() const { return content_; }
    // "取消" (when `withCancel`), 16 apart, then the primary confirm button of the given width.
    void addButtons(bool withCancel, const QString& confirmText, int confirmWidth = 88);
    // Opens a built dialog under its tag; the result of LumoDialog::show.
    static QCoro::Task<std::optional<QVariant>> open(std::function<OperationDialog*()> build, QString tag,
                                                     bool clickMaskDismiss = false);

    StateContainer& container_;

  private:
    QString tag_;
    QLabel* message_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    LumoTextButton* cancel_ = nullptr;
    LumoTextButton* confirm_ = nullptr;
};

// A confirmation about one subject (a phone, a group), or about none: `show` builds `Self` with the
// container and the subject and opens it under `Self::tag`.
template <typename Self, typename Subject = void>
class ConfirmationDialog : public OperationDialog {
  public:
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, Subject subject) {
        return open([&container, subject] { return new Self(container, subject); }, Self::tag);
    }

  protected:
    ConfirmationDialog(StateContainer& container, Frame frame, Subject subject, QWidget* parent)
        : OperationDialog(container, std::move(frame), parent), subject_(std::move(subject)) {}

    const Subject subject_;
};

template <typename Self>
class ConfirmationDialog<Self, void> : public OperationDialog {
  public:
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container) {
        return open([&container] { return new Self(container); }, Self::tag);
    }

  protected:
    using OperationDialog::OperationDialog;
};
