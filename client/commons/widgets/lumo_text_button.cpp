/*
 * Paints a rounded, bordered button whose fill, border and label colours come from colorsFor by
 * type, hover and enabled state, with an optional picture centred together with the text. A tap is
 * a left press followed by a left release inside the widget while it is enabled. A tap runs
 * onTap_, or else starts onTapAsync_ through HiDefend::spawn without awaiting it. A change of
 * enabled state drops any press in progress.
 */
#include "commons/widgets/lumo_text_button.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor faded(QColor c) {
    // Scales the colour's existing alpha, so a colour that is already translucent fades further.
    c.setAlphaF(c.alphaF() * lumo_palette::disabledOpacity);
    return c;
}

}  // namespace

LumoTextButton::LumoTextButton(const QString& text, ButtonType type, QWidget* parent)
    : QWidget(parent), text_(text), type_(type) {
    setFont(lumo_theme::font(lumo_palette::defaultTextPx));
    setFixedHeight(lumo_palette::buttonDefaultHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void LumoTextButton::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void LumoTextButton::setType(ButtonType type) {
    if (type == type_) return;
    type_ = type;
    update();
}

LumoTextButton::Colors LumoTextButton::colorsFor(ButtonType type, bool hovering, bool disabled) {
    using namespace lumo_palette;
    switch (type) {
        case ButtonType::primary:
            if (disabled) return {faded(accent), faded(accent), white};
            if (hovering) return {primaryHover, primaryHover, white};
            return {accent, accent, white};
        case ButtonType::normal:
            if (disabled) return {normalDisabledFill, normalBorder, disabledLabel};
            if (hovering) return {white, normalBorder, accent};
            return {white, normalBorder, normalLabel};
        case ButtonType::danger:
            if (disabled) return {faded(danger), faded(danger), white};
            if (hovering) return {danger, danger, white};
            return {dangerFill, danger, danger};
    }
    return {};
}

QSize LumoTextButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text_);
    // Pads the text by 16 on each side, so a text 40 pixels wide asks for 72. The height follows
    // any fixed height already set.
    return QSize(textWidth + 2 * 16, height() > 0 ? height() : lumo_palette::buttonDefaultHeight);
}

void LumoTextButton::paintEvent(QPaintEvent*) {
    const Colors colors = currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving in from the edge by half the pen width keeps the whole stroke inside the widget.
    const qreal inset = lumo_palette::buttonBorderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(colors.border, lumo_palette::buttonBorderWidth));
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(box, lumo_palette::buttonRadius, lumo_palette::buttonRadius);
    painter.setPen(colors.label);
    if (picture_.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
        return;
    }
    constexpr int gap = 6;
    const int textWidth = fontMetrics().horizontalAdvance(text_);
    // Centres picture, gap and text as one group: a width of 120, a picture of 16 and a text of 40
    // give left = 29, with the text starting at 51.
    const int left = (width() - pictureSize_.width() - gap - textWidth) / 2;
    painter.drawPixmap(QPoint(left, (height() - pictureSize_.height()) / 2),
                       lumo_svg::render(picture_, pictureSize_, devicePixelRatioF()));
    painter.drawText(QRect(left + pictureSize_.width() + gap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
}

void LumoTextButton::setPicture(const QString& resource, QSize size) {
    picture_ = resource;
    pictureSize_ = size;
    update();
}

void LumoTextButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void LumoTextButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void LumoTextButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A press begun before the change can no longer complete a tap.
        pressed_ = false;
        // A disabled widget receives no enter or leave events; pick the pointer up as it is now.
        setHovering(underMouse());
        update();
    }
    QWidget::changeEvent(event);
}

void LumoTextButton::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    update();
}

void LumoTextButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    event->accept();
}

void LumoTextButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a matching left press here, such as one after changeEvent cleared the
    // press, is passed on untouched.
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    event->accept();
    // The press is consumed even when no tap follows.
    if (!isEnabled() || !rect().contains(event->position().toPoint())) return;
    if (onTap_) {
        onTap_();
    } else if (onTapAsync_) {
        // Each tap starts a fresh task, and the button keeps no handle to it.
        HiDefend::spawn(onTapAsync_());
    }
}
