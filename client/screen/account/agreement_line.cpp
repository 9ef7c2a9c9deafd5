/*
 * Builds a fixed-height row of the linked agreement text with a tick box inserted at boxIndex_,
 * after a leading stretch when centred and first otherwise. setAgreed replaces the box each time
 * it is called, and the box's own changes keep agreed_ in step. confirm asks the confirmation
 * dialog only while agreed_ is false.
 */
#include "screen/account/agreement_line.h"

#include "commons/widgets/lumo_checkbox.h"
#include "screen/account/login_agreement_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

AgreementLine::AgreementLine(std::initializer_list<account_links::Piece> pieces, Placement placement,
                             QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(24);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    QLabel* text = account_links::linkedText(pieces, 13);
    text->setWordWrap(false);
    text->setParent(this);
    if (placement == Placement::centred) {
        layout_->addStretch();  // the box goes between it and the text
        boxIndex_ = 1;
    }
    layout_->addWidget(text);
    layout_->addStretch();
    setAgreed(false);
}

void AgreementLine::setAgreed(bool agreed) {
    agreed_ = agreed;
    // The box keeps its own value, so a value set from outside takes a new box.
    delete box_;
    box_ = new LumoCheckbox(agreed_, static_cast<QWidget*>(nullptr), false);
    box_->setObjectName(QStringLiteral("agreementBox"));
    connect(box_, &LumoCheckbox::changed, this,
            [this](std::optional<bool> value) { agreed_ = value.value_or(false); });
    layout_->insertWidget(boxIndex_, box_);
}

QCoro::Task<bool> AgreementLine::confirm() {
    if (agreed_) co_return true;
    QPointer<AgreementLine> self(this);
    auto asking = LoginAgreementConfirmationDialog::ask();
    const bool agreed = co_await std::move(asking);
    // If the line was deleted while the dialog was open, the answer counts as a refusal and the
    // line is not touched.
    if (!self) co_return false;
    if (agreed) setAgreed(true);
    co_return agreed;
}
