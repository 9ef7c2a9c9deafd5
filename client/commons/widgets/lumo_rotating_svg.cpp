/*
 * Shows one SVG icon spinning about its centre: a looping animation from 0 to 360 degrees repaints
 * the widget at each step, and each paint draws the icon turned by the current angle. The
 * animation runs only while the widget is shown.
 */
#include "commons/widgets/lumo_rotating_svg.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"

#include <QPainter>

LumoRotatingSvg::LumoRotatingSvg(QWidget* parent)
    : LumoRotatingSvg(QStringLiteral(":/icons/loading.svg"),
                      QSize(lumo_palette::loadingIconSize, lumo_palette::loadingIconSize),
                      lumo_palette::white, parent) {}

LumoRotatingSvg::LumoRotatingSvg(const QString& resource, QSize size, QColor tint, QWidget* parent)
    : QWidget(parent), resource_(resource), size_(size), tint_(tint) {
    setFixedSize(size_);
    // Clicks pass through to whatever lies beneath the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(lumo_palette::rotationPeriodMs);
    // A loop count of -1 repeats without end until hideEvent stops it.
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void LumoRotatingSvg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(turn_.currentValue().toReal());
    // render caches by resource, size, ratio and tint, so the repaint at each step reuses one
    // pixmap.
    const QPixmap icon = lumo_svg::render(resource_, size_, devicePixelRatioF(), tint_);
    painter.drawPixmap(QPointF(-size_.width() / 2.0, -size_.height() / 2.0), icon);
}

void LumoRotatingSvg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_.start();
}

void LumoRotatingSvg::hideEvent(QHideEvent* event) {
    turn_.stop();
    QWidget::hideEvent(event);
}
