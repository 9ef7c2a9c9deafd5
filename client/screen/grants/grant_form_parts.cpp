/*
 * Builds the parts the grant forms share: validated account and security-code fields, headings
 * with a blue link, the frame that puts a form beside a device picker above an agreement bar, and
 * the agreement opener. A field reports its changes through storeInto, which writes the text and
 * validity into a FieldEntry and then calls the form's redraw. The form must therefore keep that
 * entry alive for as long as the field exists. TapLabel and TapCircleBox act only on a left-button
 * release inside their own bounds, so a press dragged outside and released there does nothing.
 */
#include "screen/grants/grant_form_parts.h"

#include "commons/async/hi_defend.h"
#include "commons/network/service_addresses.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/account/account_links.h"
#include "screen/account/security_code_dialog.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/user/agreement_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace grant_form_parts {

namespace {

LumoTextFieldParams fieldParams(const QString& hint, const QString& pattern, const QString& message,
                                OnField onChanged) {
    // Each field gets exactly one validation rule, built from the pattern string and its message.
    LumoTextFieldParams params;
    params.hint = hint;
    params.clearIcon = LumoTextField::clearCross;
    ValidationRule rule;
    rule.pattern = QRegularExpression(pattern);
    rule.message = message;
    params.validationRules = {rule};
    params.onChanged = std::move(onChanged);
    return params;
}

// A blue text that runs its action when pressed.
class TapLabel : public QLabel {
  public:
    TapLabel(const QString& text, std::function<void()> onTap, QWidget* parent)
        : QLabel(text, parent), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, lumo_palette::accent);
        setPalette(colours);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts only on a left-button release that lands inside the label.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

}  // namespace

// entry is kept as a raw pointer and must outlive the field; text and validity are stored before
// redraw runs, so redraw sees the new values.
OnField storeInto(FieldEntry* entry, std::function<void()> redraw) {
    return [entry, redraw = std::move(redraw)](bool valid, const QString& text) {
        entry->text = text;
        entry->valid = valid;
        redraw();
    };
}

LumoTextField* accountField(const QString& hint, OnField onChanged, QWidget* parent) {
    return new NormalLumoTextField(fieldParams(hint, accountPattern, accountMessage, std::move(onChanged)),
                                   parent);
}

LumoTextField* securityCodeField(OnField onChanged, QWidget* parent) {
    return new PasswordLumoTextField(
        fieldParams(u"请输入安全码"_s, codePattern, codeMessage, std::move(onChanged)), false, parent);
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    return lumo_theme::plainLabel(text, parent, 14, true);
}

QWidget* headingWithLink(const QString& title, const QString& link, std::function<void()> onTap,
                         QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sectionTitle(title, line));
    row->addStretch(1);
    row->addWidget(new TapLabel(link, std::move(onTap), line));
    return line;
}

LumoTextField* addSecurityCode(QVBoxLayout* fields, StateContainer& container, OnField onChanged,
                               QWidget* form) {
    // container is captured by reference, so it must outlive the heading's link.
    fields->addWidget(headingWithLink(
        u"安全码"_s, u"设置安全码"_s, [&container] { SecurityCodeDialog::open(container); }, form));
    LumoTextField* field = securityCodeField(std::move(onChanged), form);
    fields->addWidget(field);
    return field;
}

FormFrame formFrame(QWidget* owner, DeviceTreeNotifier& holder, AgreementBar* bar) {
    // Lays out owner as a 360-wide field column and a 300-wide picker, 24 apart, with the bar
    // across the bottom; the top row takes all spare height, and the caller fills frame.fields.
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(24);
    FormFrame frame;
    frame.form = new QWidget(owner);
    frame.form->setFixedWidth(360);
    frame.fields = new QVBoxLayout(frame.form);
    frame.fields->setContentsMargins(0, 0, 0, 0);
    frame.fields->setSpacing(10);
    top->addWidget(frame.form);
    frame.picker = new DevicesTreeCommon(holder, false, owner);
    frame.picker->setFixedWidth(300);
    top->addWidget(frame.picker);
    top->addStretch(1);
    column->addLayout(top, 1);
    column->addWidget(bar);
    return frame;
}

QCoro::Task<> openAgreement(QString page, QString title, QString lead) {
    // The page name is appended to the current agreement base address, and the same page is the
    // link target in the lead text.
    const QString address = ServiceAddresses::current().agreementPages + page;
    auto shown =
        LicenseAgreementFromUrlDialog::show(address, u"Tellura云手机"_s + title, [page, title, lead] {
            return static_cast<QWidget*>(account_links::linkedText(
                {{lead, {}}, {u"《Tellura云手机"_s + title + u"》"_s, page}, {agreementTail, {}}}, 14));
        });
    co_await std::move(shown);
}

}  // namespace grant_form_parts

TapCircleBox::TapCircleBox(bool value, const QString& label, std::function<void()> onTap, QWidget* parent)
    : LumoCircleCheckbox(value, label, parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void TapCircleBox::mouseReleaseEvent(QMouseEvent* event) {
    // Uses the same release rule as TapLabel; the checkbox's own value is left to onTap_ to
    // change.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

AgreementBar::AgreementBar(const QString& agreement, std::function<void()> openAgreement,
                           const QString& button, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    box_ = new TapCircleBox(
        false, u"已阅读并同意"_s, [this] { box_->setValue(!box_->value()); }, this);
    row->addWidget(box_);
    link_ = new grant_form_parts::TapLabel(agreement, std::move(openAgreement), this);
    row->addWidget(link_);
    row->addStretch(1);
    button_ = new LumoTextButton(button, ButtonType::primary, this);
    button_->setFixedSize(88, 32);
    row->addWidget(button_);
}
