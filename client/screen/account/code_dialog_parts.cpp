/*
 * Builds the shared pieces of the code-confirmed account dialogs: plain and elided labels, a
 * caption-and-value route line, a rule that ties one field to another field's text, and the steps
 * after a password change. CodeDialogBox owns the captcha controller that each code request passes
 * through. A subclass calls addCodeRows once while laying out its body. From then on, whether the
 * captcha row is showing decides the dialog's height.
 */
#include "screen/account/code_dialog_parts.h"

#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/account/sms_captcha.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace code_dialog {

QLabel* label(const QString& text, int px, bool bold, QColor colour, QWidget* parent) {
    return lumo_theme::plainLabel(text, parent, px, bold, colour);
}

namespace {

// Elides its text to the width it gets.
class ElidedLabel : public QLabel {
  public:
    // Horizontal sizing is Ignored and the minimum width is zero, so the row can squeeze the label
    // below its text's width. The full text is kept apart so it can be elided again later.
    ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }
    QString fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Always elides from the stored full text, never from the shown text, so widening the
        // label again brings back the characters cut earlier.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

  private:
    QString full_;
};

}  // namespace

QWidget* routeLine(const QString& caption, const QString& value, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("routeLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* captionLabel = label(caption, 14, false, account_palette::caption, line);
    captionLabel->setObjectName(QStringLiteral("routeCaption"));
    row->addWidget(captionLabel);
    auto* shown = new ElidedLabel(value, line);
    shown->setObjectName(QStringLiteral("routeValue"));
    shown->setFont(lumo_theme::font(14, true));
    // Stretch 1 gives the value whatever width the caption leaves, and the label then elides to
    // that width.
    row->addWidget(shown, 1);
    return line;
}

ValidationRule sameTextAs(const LumoTextField& other, const QString& message) {
    // A guarded pointer: if the other field is destroyed first, the rule fails instead of reading
    // a dead widget.
    QPointer<const LumoTextField> compared(&other);
    return ValidationRule{[compared](const QString& text) { return compared && text == compared->text(); },
                          std::nullopt, message};
}

QCoro::Task<> passwordChanged(StateContainer& container) {
    // The user switch is awaited before the dialog is dismissed and the login dialog opened.
    co_await container.get<UserDataNotifier>().switchUser();
    LumoDialog::dismiss(QStringLiteral("resetPasswordDialog"));
    LumoDialog::showToast(QStringLiteral("修改成功，请重新登录"), true);
    container.get<FramePlugs>().openLoginDialog();
}

}  // namespace code_dialog

// The body starts as a fresh widget, and the captcha controller is parented to this dialog.
CodeDialogBox::CodeDialogBox(LumoDialogBox::Options options, QWidget* parent)
    : LumoDialogBox(std::move(options), new QWidget, parent), captcha_(new SmsCaptchaController(this)) {}

CodeDialogBox::~CodeDialogBox() {
    captcha_->dispose();
}

void CodeDialogBox::addCodeRows(QVBoxLayout* column, int captchaHeight, const QString& hint,
                                LumoCodeRequestButton::GetCode getCode) {
    captchaField_ = new SmsCaptchaField(*captcha_, captchaHeight);
    captchaField_->setObjectName(QStringLiteral("captchaField"));
    column->addWidget(captchaField_);

    LumoTextFieldParams code;
    code.hint = hint;
    code_ = new CodeLumoTextField(code, std::move(getCode));
    code_->setObjectName(QStringLiteral("codeField"));
    column->addWidget(code_);

    // Example: once the controller reports a captcha, the frame asks for 600 px; when the captcha
    // goes away, it asks for 540 again.
    const auto follow = [this] {
        setWantedHeight(captcha_->hasCaptcha() ? code_dialog::heightWithCaptcha : code_dialog::height);
    };
    connect(captcha_, &SmsCaptchaController::changed, this, follow);
    // Called once directly, so the first height matches the captcha state before any change signal
    // arrives.
    follow();
}
