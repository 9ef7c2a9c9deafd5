#include "screen/commons/linear_gradient_button.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QLinearGradient>
#include <QPainter>

LinearGradientButton::LinearGradientButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFixedSize(182, 40);
    setCursor(Qt::PointingHandCursor);
    setFont(lumo_theme::font(14, true));
}

QPair<QColor, QColor> LinearGradientButton::gradientColors() const {
    if (isEnabled()) return {QColor::fromRgba(0xFFF11F38), QColor::fromRgba(0xFFFF744B)};
    return {QColor::fromRgba(0xFFF5A9B3), QColor::fromRgba(0xFFFFC9B8)};
}

void LinearGradientButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(1, 0, -1, -2);
    p.setPen(Qt::NoPen);
    if (isEnabled()) {
        p.setBrush(QColor::fromRgba(0x339E9E9E));
        p.drawRoundedRect(box.adjusted(-1, 0, 1, 2), 21, 21);
    }
    const auto [from, to] = gradientColors();
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setBrush(gradient);
    p.drawRoundedRect(box, 20, 20);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text());
}

Line::Line(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Line::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(0xFFEDEDED));
}
