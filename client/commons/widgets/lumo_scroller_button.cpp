/*
 * Shows the button once the watched scroll bar passes offset 20 and hides it below that. A click
 * animates the scroll bar back to 0 on an ease-in curve, and that movement itself hides the button
 * again through onScrolled.
 */
#include "commons/widgets/lumo_scroller_button.h"

#include "commons/timings.h"
#include "commons/widgets/lumo_palette.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QVariantAnimation>

LumoScrollerButton::LumoScrollerButton(QScrollBar* controller, const QString& label, QWidget* parent)
    : QPushButton(label, parent), controller_(controller) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: %2; color: %3; border: 1px solid %3;"
                                 " border-radius: 4px; padding: 4px 10px; font-family: '%1'; font-size: 12px;"
                                 " font-weight: bold; }")
                      .arg(lumo_palette::fontFamily, lumo_palette::css(lumo_palette::scrollerFill),
                           lumo_palette::css(lumo_palette::white)));
    hide();  // takes no space while hidden
    // Without a scroll bar the button never shows and clicks do nothing.
    if (controller_) connect(controller_, &QScrollBar::valueChanged, this, &LumoScrollerButton::onScrolled);
    connect(this, &QPushButton::clicked, this, &LumoScrollerButton::scrollBack);
}

void LumoScrollerButton::onScrolled(int offset) {
    if (offset > 20 && !shown_) {
        shown_ = true;
        show();
    } else if (offset < 20 && shown_) {
        shown_ = false;
        hide();
    }
}

void LumoScrollerButton::scrollBack() {
    if (!controller_) return;
    // A second click stops the running animation, which DeleteWhenStopped then deletes, so two
    // animations do not fight over the value.
    if (animation_) animation_->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(controller_->value());
    animation->setEndValue(0);
    animation->setDuration(timings<ScrollerButtonTimings>().scrollBackMs);
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    easeIn.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    animation->setEasingCurve(easeIn);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The scroll bar may go away mid-animation; the QPointer is then null and the step is
        // skipped.
        if (controller_) controller_->setValue(v.toInt());
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
