/*
 * Shows the weak-password reminder: a plain-text warning, a "不再提示" checkbox and a confirm button.
 * Confirming always dismisses the dialog under its tag. When the box is ticked, it also adds the
 * account to settings::noWeakPasswordList through GlobalDataNotifier. The close cross only
 * dismisses.
 */
#include "screen/account/weak_password_confirmation_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/global_data_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("修改密码提醒");
    options.width = 380;
    options.height = 220;
    options.onClose = [] { LumoDialog::dismiss(WeakPasswordConfirmationDialog::tag); };
    return options;
}

}  // namespace

WeakPasswordConfirmationDialog::WeakPasswordConfirmationDialog(StateContainer& container, QString account,
                                                               QWidget* parent)
    : LumoDialogBox(frame(), new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 18);
    column->setSpacing(12);
    auto* text = new QLabel(
        QStringLiteral("检测到您账号的登录密码过于简单，可能存在安全风险，请立即下线修改密码再次登录。"),
        body());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    noReminder_ = new LumoCheckbox(false, QStringLiteral("不再提示"), false, body());
    noReminder_->setObjectName(QStringLiteral("noReminderBox"));
    column->addWidget(noReminder_, 0, Qt::AlignLeft);
    column->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    confirm_ = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary, body());
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setFixedSize(120, 32);
    // The account is moved into the handler and the container is held as a pointer, so the handler
    // keeps its own copies of both.
    confirm_->setOnTap([this, container = &container, account = std::move(account)] {
        // Closing may delete this dialog and the copy of this function with it.
        const bool noMore = noReminder_->value().value_or(false);
        const QString who = account;
        StateContainer* holders = container;
        // The dismiss runs before the settings update, and the update uses only the local copies
        // taken above.
        LumoDialog::dismiss(tag);
        if (noMore) {
            holders->get<GlobalDataNotifier>().update(
                [&] { return settings::add(settings::noWeakPasswordList, who); });
        }
    });
    row->addWidget(confirm_);
    row->addStretch();
    column->addLayout(row);
}

void WeakPasswordConfirmationDialog::open(StateContainer& container, const QString& account) {
    // The factory copies the account but keeps the container by reference, so the container must
    // outlive the dialog.
    HiDefend::spawn(LumoDialog::show(
        [&container, account]() -> QWidget* {
            return new WeakPasswordConfirmationDialog(container, account);
        },
        tag));
}
