/*
 * Draws a pill-shaped track with a round thumb to the left of a caption, which sits in a layout
 * that keeps room for the track. The widget only paints the value it is given: a left release
 * inside it emits changed with the opposite of isOn, and no value counts as off.
 */
#include "commons/widgets/lumo_switch.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kTrackWidth = 32;
constexpr int kTrackHeight = 16;
constexpr int kThumbMargin = 1;
constexpr int kGap = 4;
constexpr QMargins kInset(8, 6, 8, 6);
}  // namespace

LumoSwitch::LumoSwitch(std::optional<bool> value, const QString& label, QWidget* parent)
    : QWidget(parent), value_(value) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset);
    row->setSpacing(0);
    // With the 8-pixel left inset, this 36-pixel gap puts the caption at x = 44, clear of the
    // track that runs from 8 to 40.
    row->addSpacing(kTrackWidth + kGap);
    auto* caption = new QLabel(label, this);
    caption->setFont(lumo_theme::font(14));
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, lumo_palette::normalLabel);
    caption->setPalette(p);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(caption, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void LumoSwitch::setValue(std::optional<bool> value) {
    if (value_ == value) return;
    value_ = value;
    update();
}

QRectF LumoSwitch::trackRect() const {
    return QRectF(kInset.left(), (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
}

QRectF LumoSwitch::thumbRect() const {
    const QRectF track = trackRect();
    const qreal d = kTrackHeight - 2 * kThumbMargin;
    // The thumb diameter is 14. When on, it sits at 8 + 32 - 1 - 14 = 25; when off, at 9.
    const qreal x = isOn() ? track.right() - kThumbMargin - d : track.left() + kThumbMargin;
    return QRectF(x, track.top() + kThumbMargin, d, d);
}

void LumoSwitch::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void LumoSwitch::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void LumoSwitch::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT changed(!isOn());
}

void LumoSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (hovered_) {
        p.setBrush(lumo_palette::highlight);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    p.setBrush(isOn() ? lumo_palette::accent : lumo_palette::idle);
    // A radius of 8, half the track height, makes both ends full semicircles.
    p.drawRoundedRect(trackRect(), 8, 8);
    p.setBrush(lumo_palette::white);
    p.drawEllipse(thumbRect());
}
