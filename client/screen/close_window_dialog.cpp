/*
 * Builds the exit-choice panel shown inside a LumoDialogBox: two opposite boxes for quitting or
 * hiding to the tray, plus a do-not-ask box, each writing its setting straight through
 * GlobalDataNotifier. Every notifier change rebuilds the three boxes from the stored settings,
 * which keeps quit and tray opposite. show wraps the panel in a frame and awaits the dialog's
 * result. confirm dismisses it with 0 for quit or 1 for tray, and the frame's close cross
 * dismisses it with no value.
 */
#include "screen/close_window_dialog.h"

#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/global_data_notifier.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CloseWindowDialog::CloseWindowDialog(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 16);
    choices_ = new QVBoxLayout;
    choices_->setSpacing(12);
    choices_->setAlignment(Qt::AlignCenter);
    column->addStretch(1);
    column->addLayout(choices_);
    column->addStretch(1);
    footer_ = new QHBoxLayout;
    footer_->addStretch(1);
    // The confirm button sits between the stretch and the spacing, and refresh appends the silent
    // box after the spacing, so that box ends up at the far right of the footer.
    auto* confirmButton = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary, this);
    confirmButton->setOnTap([this] { confirm(); });
    footer_->addWidget(confirmButton);
    footer_->addSpacing(12);
    column->addLayout(footer_);

    // Builds the first set of boxes before any change has been reported.
    refresh();
    // Every write redraws the boxes, so the two choices always show as one.
    connect(&container_.get<GlobalDataNotifier>(), &NotifierBase::changed, this, [this] { refresh(); });
}

void CloseWindowDialog::refresh() {
    // The box that reported the change is still inside its own press handler: let it finish first.
    for (QWidget* old :
         {static_cast<QWidget*>(quit_), static_cast<QWidget*>(tray_), static_cast<QWidget*>(silent_)}) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    // Both choice boxes come from this one value, so exactly one of them starts ticked.
    const bool quitOnClose = settings::get(settings::quitOnClose);
    auto& globalData = container_.get<GlobalDataNotifier>();
    quit_ = new LumoCheckbox(quitOnClose, QStringLiteral("退出程序"), false, this);
    tray_ = new LumoCheckbox(!quitOnClose, QStringLiteral("最小化到系统托盘"), false, this);
    silent_ =
        new LumoCheckbox(settings::get(settings::closeSilently), QStringLiteral("不再提示"), false, this);
    // A cleared value (nullopt) counts as unticked and stores quitOnClose false.
    connect(quit_, &LumoCheckbox::changed, this, [&globalData](std::optional<bool> v) {
        globalData.set(settings::quitOnClose, v.value_or(false));
    });
    // Inverted: ticking the tray box stores quitOnClose false and unticking it stores true; a
    // cleared value counts as ticked, so it also stores false.
    connect(tray_, &LumoCheckbox::changed, this, [&globalData](std::optional<bool> v) {
        globalData.set(settings::quitOnClose, !v.value_or(true));
    });
    connect(silent_, &LumoCheckbox::changed, this, [&globalData](std::optional<bool> v) {
        globalData.set(settings::closeSilently, v.value_or(false));
    });
    // The two choices go into the centred column, and the silent box joins the footer.
    choices_->addWidget(quit_);
    choices_->addWidget(tray_);
    footer_->addWidget(silent_);
}

void CloseWindowDialog::confirm() {
    // The result follows the stored setting rather than the box pressed last, since every tick is
    // already stored; 0 and 1 are the values MyCloseWindowsButton::decide acts on.
    LumoDialog::dismiss(QString::fromLatin1(kTag), settings::get(settings::quitOnClose) ? 0 : 1);
}

LumoDialogBox::Options CloseWindowDialog::frameOptions() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("请选择退出选项");
    options.width = 400;
    options.height = 200;
    options.headerColor = lumo_palette::accent;
    options.borderColor = lumo_palette::white;
    options.titleColor = lumo_palette::white;
    options.closeIconColor = lumo_palette::white;
    return options;
}

QCoro::Task<std::optional<int>> CloseWindowDialog::show(StateContainer& container) {
    const QString tag = QString::fromLatin1(kTag);
    // The builder captures the container by reference, so the container must outlive the dialog.
    LumoDialog::Builder builder = [&container, tag] {
        LumoDialogBox::Options options = frameOptions();
        // The close cross dismisses with no value, which show turns into nullopt.
        options.onClose = [tag] { LumoDialog::dismiss(tag); };
        return new LumoDialogBox(options, new CloseWindowDialog(container));
    };
    auto shown = LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/true);
    const std::optional<QVariant> result = co_await std::move(shown);
    // A missing result and an invalid QVariant both mean the dialog closed without a choice.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toInt();
}
