/*
 * Keeps a page index apart from any QStackedWidget and applies it to the attached view, either at
 * once or by sliding the incoming page vertically through an animation of its pos. Every switch
 * first stops a running slide, so at most one slide runs. Guarded pointers make a destroyed view
 * or a finished slide read as null.
 */
#include "commons/widgets/lumo_page_controller.h"

#include <QPropertyAnimation>
#include <QStackedWidget>

LumoPageController::LumoPageController(int initialPage, QObject* parent)
    : QObject(parent), page_(initialPage) {}

void LumoPageController::attach(QStackedWidget* view) {
    view_ = view;
    if (view_) view_->setCurrentIndex(page_);
}

void LumoPageController::jumpToPage(int page) {
    stopSlide();
    page_ = page;
    if (view_) view_->setCurrentIndex(page);
}

void LumoPageController::animateToPage(int page, int durationMs, const QEasingCurve& curve) {
    stopSlide();
    page_ = page;
    if (!view_) return;
    const int from = view_->currentIndex();
    view_->setCurrentIndex(page);
    QWidget* incoming = view_->currentWidget();
    // No slide runs when the index did not change, whether it is the same page or one the view did
    // not take.
    if (from == view_->currentIndex() || !incoming || durationMs <= 0) return;
    const QPoint rest = incoming->pos();
    // For example, with a 600 px view, a later page starts 600 px below its place and rises into
    // it.
    const int offset = view_->currentIndex() > from ? view_->height() : -view_->height();
    auto* slide = new QPropertyAnimation(incoming, "pos", this);
    slide->setDuration(durationMs);
    slide->setEasingCurve(curve);
    slide->setStartValue(rest + QPoint(0, offset));
    slide->setEndValue(rest);
    slide_ = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void LumoPageController::stopSlide() {
    // Stopping puts the page where it belongs, so a new switch never starts from a half-slid page.
    if (QPropertyAnimation* slide = slide_.data()) {
        // Stopping deletes the animation because of DeleteWhenStopped, so its end value and target
        // are read before the stop.
        const QVariant rest = slide->endValue();
        QObject* page = slide->targetObject();
        slide->stop();
        if (page) page->setProperty("pos", rest);
    }
}
