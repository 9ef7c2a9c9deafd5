/*
 * Builds the device page as a row: a column holding the phone list, a one-pixel divider, and the
 * preview area, which takes the remaining width. The column's width follows the user's list width
 * step from UserDataNotifier. The first width is set directly, and each later step change animates
 * the column's fixed width from where it stands to the new target. An event filter on the column
 * hides the list while the column is narrower than step 0's width. install plugs the page builder
 * and the toolbar's clear-preview opener into their plug points and returns one handle for both.
 */
#include "screen/device/device_screen.h"

#include "commons/async/hi_defend.h"
#include "commons/memory_release.h"
#include "commons/state/state_container.h"
#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/devices_control.h"
#include "screen/device/left/devices_left_list.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/group_dialogs.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QVariantAnimation>

// Step -1 collapses the column to nothing. For example, step 1 gives 520, while 0, 2 or any other
// value gives 300.
int DeviceScreen::listWidthFor(int step) {
    switch (step) {
        case -1:
            return 0;
        case 1:
            return 520;
        default:
            return 300;
    }
}

DeviceScreen::DeviceScreen(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("deviceScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("deviceListColumn"));
    auto* columnLayout = new QHBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new DevicesLeftList(container_, column_);
    // The minimum keeps the list at step 0's width, so a narrower column hides the list instead of
    // squeezing it.
    list_->setMinimumWidth(listWidthFor(0));
    columnLayout->addWidget(list_);
    column_->installEventFilter(this);
    row->addWidget(column_);

    auto* line = new QFrame(this);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(device_palette::css(device_palette::paneLine)));
    row->addWidget(line);

    control_ = new DevicesControl(container_, this);
    row->addWidget(control_, 1);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(animationMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setColumnWidth(value.toInt()); });

    // The starting width is applied without animation, so the page opens at its stored step.
    setColumnWidth(listWidthFor(container_.get<UserDataNotifier>().state().deviceListWidthStatus));
    targetWidth_ = column_->width();
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this,
            &DeviceScreen::followWidthStep);
}

DeviceScreen::~DeviceScreen() {
    releaseFreedMemorySoon();
}

bool DeviceScreen::listShown() const {
    return list_->isVisibleTo(column_);
}

// A change that maps to the width already aimed at starts nothing, so unrelated user data changes
// do not restart the animation.
void DeviceScreen::followWidthStep() {
    const int target = listWidthFor(container_.get<UserDataNotifier>().state().deviceListWidthStatus);
    if (target == targetWidth_) return;
    targetWidth_ = target;
    animation_->stop();
    // setFixedWidth keeps the maximum equal to the width reached, so a step change during a
    // running animation continues from there. For example, 300 toward 520 reversed at 410 runs
    // from 410 to 0.
    animation_->setStartValue(column_->maximumWidth());
    animation_->setEndValue(target);
    animation_->start();
}

void DeviceScreen::setColumnWidth(int width) {
    column_->setFixedWidth(width);
}

// The list never lays out narrower than step 0's width: it waits while the column grows past it.
bool DeviceScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == column_ && event->type() == QEvent::Resize)
        list_->setVisible(column_->width() >= listWidthFor(0));
    return QWidget::eventFilter(watched, event);
}

namespace device_page {

Registration install(StateContainer& container) {
    // Both registrations sit in shared pointers so the returned handle's callback can hold them.
    // That callback releases the clear-preview opener before the page builder.
    auto page = std::make_shared<Registration>(
        container.get<FramePlugs>()
            .pageBuilder(HomePage::devices)
            .plug([&container](QWidget* parent) -> QWidget* { return new DeviceScreen(container, parent); }));
    auto clear = std::make_shared<Registration>(container.get<DeviceToolbarPlugs>().openClearPreview.plug(
        [&container] { HiDefend::spawn(DevicesClearConfirmationDialog::show(container)); }));
    return Registration([page, clear] {
        clear->reset();
        page->reset();
    });
}

}  // namespace device_page
