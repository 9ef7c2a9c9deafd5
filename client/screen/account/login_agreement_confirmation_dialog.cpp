/*
 * Shows the agreement and privacy text, with the two documents as links, above a cancel button and
 * an agree button. ask() builds the dialog on demand, waits for it to close and turns its close
 * value into a yes or a no. Only the agree button dismisses with a value; cancel and the frame's
 * close dismiss without one.
 */
#include "screen/account/login_agreement_confirmation_dialog.h"

#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/account/account_links.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("用户协议和隐私政策");
    options.width = 420;
    options.height = 240;
    options.onClose = [] { LumoDialog::dismiss(LoginAgreementConfirmationDialog::tag); };
    return options;
}

}  // namespace

LoginAgreementConfirmationDialog::LoginAgreementConfirmationDialog(QWidget* parent)
    : LumoDialogBox(frame(), new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 14, 20, 18);
    column->setSpacing(12);
    using account_links::Piece;
    // Pieces with an empty link are plain text; the two titled pieces link to their pages.
    QLabel* text = account_links::linkedText(
        {Piece{QStringLiteral(
                   "请您务必审慎阅读、充分理解“用户协议“和“隐私政策”各条款，包括但不限于：为了更好的向你提供"
                   "服务，我们需要收集你的设备标识、操作日志等信息用于分析、优化应用性能。您可阅读"),
               {}},
         Piece{QStringLiteral("《用户协议》"), account_links::userAgreementPage},
         Piece{QStringLiteral("和"), {}}, Piece{QStringLiteral("《隐私政策》"), account_links::privacyPage},
         Piece{QStringLiteral("了解详细信息。如果你同意，请点击下面按钮开始接受我们的服务。"), {}}},
        14);
    // Stretch 1 with top alignment lets the text take the spare height while staying at the top.
    column->addWidget(text, 1, Qt::AlignTop);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    cancel_ = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, body());
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setFixedSize(88, 32);
    cancel_->setOnTap([] { LumoDialog::dismiss(tag); });
    agree_ = new LumoTextButton(QStringLiteral("同意并登录"), ButtonType::primary, body());
    agree_->setObjectName(QStringLiteral("agreeButton"));
    agree_->setFixedSize(88, 32);
    agree_->setOnTap([] { LumoDialog::dismiss(tag, true); });
    row->addWidget(cancel_);
    row->addWidget(agree_);
    row->addStretch();
    column->addLayout(row);
}

QCoro::Task<bool> LoginAgreementConfirmationDialog::ask() {
    LumoDialog::Builder builder = []() -> QWidget* { return new LoginAgreementConfirmationDialog; };
    const std::optional<QVariant> result = co_await LumoDialog::show(std::move(builder), tag);
    // No value, as after cancel or close, gives false; after agree, the value true converts to
    // true.
    co_return result && result->toBool();
}
