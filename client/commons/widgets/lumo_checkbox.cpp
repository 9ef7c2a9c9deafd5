/*
 * Draws a square check box and a round selection mark as fixed-size widgets, each with an optional
 * label. Both are built the same way: markRow leaves a blank space at the start of a horizontal
 * row, and paintEvent draws the mark into that space. A left-button release inside the square box
 * flips value_ through nextValue, repaints and emits changed. The round mark changes only through
 * setValue. paintBox is static, so lists that paint their own rows can draw the same square.
 */
#include "commons/widgets/lumo_checkbox.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kBoxSize = 20;  // declared size; the mark inside is 17
constexpr int kMarkSize = 17;
constexpr int kGap = 4;
// The circle's diameter, which is also the width markRow reserves for it.
constexpr int kCircle = 14;

// The label has no parent yet; markRow adopts it. With AutoText, Qt decides from the string
// whether to render it as rich text.
QLabel* textLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(lumo_theme::font(14));
    label->setTextFormat(Qt::AutoText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, lumo_palette::normalLabel);
    label->setPalette(p);
    return label;
}

// Example: with a label the spacer is 20 + 4 = 24 px, so the label starts at x = 24; without a
// label it is 20 px. The layout is owned by the widget through the QHBoxLayout(owner) constructor.
QHBoxLayout* markRow(QWidget* owner, int markWidth, QWidget* label) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Spacing is not added next to spacer items, so the gap is part of the mark's place.
    row->addSpacing(label ? markWidth + kGap : markWidth);
    if (label) {
        label->setParent(owner);
        // Presses on the label fall through to the owner, so clicking the text toggles the square
        // box as well.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
    owner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

}  // namespace

LumoCheckbox::LumoCheckbox(std::optional<bool> value, QWidget* label, bool tristate, QWidget* parent)
    : QWidget(parent), value_(value), tristate_(tristate) {
    markRow(this, kBoxSize, label);
    setMinimumHeight(kBoxSize);
    setCursor(Qt::PointingHandCursor);
}

LumoCheckbox::LumoCheckbox(std::optional<bool> value, const QString& label, bool tristate, QWidget* parent)
    : LumoCheckbox(value, textLabel(label), tristate, parent) {}

// Maps true to false, and false or nullopt to true. A press therefore never produces the mixed
// state.
std::optional<bool> LumoCheckbox::nextValue(std::optional<bool> value) {
    return !value.value_or(false);
}

QRect LumoCheckbox::boxRect() const {
    // Integer division centres the mark: (20 − 17) / 2 = 1 across, and for a height of 24, (24 −
    // 17) / 2 = 3 down, giving (1, 3, 17, 17).
    return QRect((kBoxSize - kMarkSize) / 2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
}

void LumoCheckbox::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget cancels the press, as a button does.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    value_ = nextValue(value_);
    update();
    Q_EMIT changed(value_);
}

void LumoCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBox(p, boxRect(), value_);
}

void LumoCheckbox::paintBox(QPainter& p, const QRect& rect, std::optional<bool> value) {
    // Save and restore hand the caller's painter back unchanged, which matters when a list paints
    // many rows with one painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px pen on the pixel grid and keeps the stroke inside
    // rect.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // nullopt compares unequal to false, so the mixed state also gets the filled accent box.
    const bool on = value != false;  // true or mixed
    p.setPen(QPen(on ? lumo_palette::accent : lumo_palette::idle, 1));
    p.setBrush(on ? lumo_palette::accent : lumo_palette::white);
    p.drawRoundedRect(box, 2, 2);
    if (on) {
        p.setPen(QPen(lumo_palette::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF c = box.center();
        // True draws a tick about 8.6 px wide around the centre; mixed draws an 8 px dash instead.
        if (value == true) {
            QPainterPath tick;
            tick.moveTo(c + QPointF(-4.2, 0.2));
            tick.lineTo(c + QPointF(-1.2, 3.2));
            tick.lineTo(c + QPointF(4.4, -3.2));
            p.drawPath(tick);
        } else {
            p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
        }
    }
    p.restore();
}

LumoCircleCheckbox::LumoCircleCheckbox(bool value, const QString& label, QWidget* parent)
    : QWidget(parent), value_(value) {
    // An empty label leaves label_ null, so markRow reserves only 14 px with no gap.
    if (!label.isEmpty()) label_ = textLabel(label);
    markRow(this, kCircle, label_);
    setMinimumSize(kCircle, kCircle);
}

void LumoCircleCheckbox::setValue(bool value) {
    // Returning early skips a repaint when the value does not change.
    if (value_ == value) return;
    value_ = value;
    update();
}

void LumoCircleCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter is 13, inset by half a pixel, and the circle is centred with floating-point
    // division. Example: at height 20 the top is 3.5.
    const QRectF circle(0.5, (height() - kCircle) / 2.0 + 0.5, kCircle - 1, kCircle - 1);
    p.setPen(QPen(value_ ? lumo_palette::accent : lumo_palette::idle, 1));
    p.setBrush(lumo_palette::white);
    p.drawEllipse(circle);
    if (!value_) return;
    p.setPen(Qt::NoPen);
    p.setBrush(lumo_palette::accent);
    // Each side is inset by 1.9, leaving a dot of 13 − 3.8 = 9.2 px.
    p.drawEllipse(circle.adjusted(1.4 + 0.5, 1.4 + 0.5, -1.4 - 0.5, -1.4 - 0.5));
}
