/*
 * Draws a framed dialog panel around a single body widget, with an optional header band, a centred
 * title and a close cross. LumoCorners::path builds the rounded outline that the fill, the border
 * and the body's clip mask all share. The box asks for its wanted width and height, capped by the
 * window it sits in. When first shown, it installs an event filter on that window so it asks for
 * layout again whenever the window resizes.
 */
#include "commons/widgets/lumo_dialog_box.h"

#include "commons/memory_release.h"
#include "commons/widgets/lumo_theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Each radius is clamped to half the shorter side: a 100×40 rect with radius 30 uses 20. The path
// runs clockwise from the top edge, and a zero radius leaves a sharp corner.
QPainterPath LumoCorners::path(const QRectF& r) const {
    const auto clampR = [&](qreal v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
    const qreal tl = clampR(topLeft), tr = clampR(topRight), br = clampR(bottomRight),
                bl = clampR(bottomLeft);
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

namespace {

// The header's close icon: a cross with rounded line ends.
class CloseCross : public QAbstractButton {
  public:
    CloseCross(QColor color, qreal size, QWidget* parent) : QAbstractButton(parent), color_(color) {
        setObjectName(QStringLiteral("lumoDialogBoxClose"));
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        // The stroke width scales with size but never drops below 1.5 px: 24 px gives 2, and 12 px
        // gives 1.5.
        painter.setPen(QPen(color_, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap));
        // The cross spans the middle half of the button.
        const qreal a = s * 0.25, b = s * 0.75;
        painter.drawLine(QPointF(a, a), QPointF(b, b));
        painter.drawLine(QPointF(b, a), QPointF(a, b));
    }

  private:
    QColor color_;
};

}  // namespace

LumoDialogBox::LumoDialogBox(Options options, QWidget* body, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), body_(body) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // The body keeps clear of the 1 px border so the frame's outline always shows.
    layout->setContentsMargins(1, hasHeader() ? int(std::ceil(options_.headerHeight)) : 1, 1, 1);
    layout->setSpacing(0);
    if (body_) layout->addWidget(body_);

    if (hasHeader() && options_.showClose) {
        close_ = new CloseCross(options_.closeIconColor, options_.closeIconSize, this);
        connect(close_, &QAbstractButton::clicked, this, [this] {
            // The button only notifies; closing is left to onClose.
            if (options_.onClose) options_.onClose();
        });
    }
}

LumoDialogBox::~LumoDialogBox() {
    releaseFreedMemorySoon();
}

void LumoDialogBox::setWantedHeight(int height) {
    // An unchanged height causes no relayout.
    if (options_.height == height) return;
    options_.height = height;
    updateGeometry();
}

QSize LumoDialogBox::sizeHint() const {
    QSize wanted(options_.width, options_.height);
    const QWidget* win = window();
    // Capped to the window less its margins so the box fits; expandedTo keeps a small window from
    // producing a negative size.
    if (win && win != this) {
        wanted = wanted.boundedTo(QSize(win->width() - lumo_palette::dialogWindowMarginX,
                                        win->height() - lumo_palette::dialogWindowMarginY));
    }
    return wanted.expandedTo(QSize(0, 0));
}

QFont LumoDialogBox::titleFont() const {
    return lumo_theme::font(options_.titlePx, options_.titleBold);
}

QRect LumoDialogBox::titleRect() const {
    const int inset = lumo_palette::dialogCloseInset;
    // Keep the title centred on the frame: reserve the cross's room on both sides.
    const int side = close_ ? inset + close_->width() + 4 : inset;
    return QRect(side, 0, std::max(0, width() - 2 * side), int(std::ceil(options_.headerHeight)));
}

QString LumoDialogBox::shownTitle() const {
    if (!hasHeader() || options_.title.isEmpty()) return {};
    // Elided to the title rect, so a long title ends in an ellipsis instead of running into the
    // cross.
    return QFontMetrics(titleFont()).elidedText(options_.title, Qt::ElideRight, titleRect().width());
}

void LumoDialogBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px border lands on pixel centres and draws sharp.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = options_.radius.path(panel);
    painter.fillPath(shape, options_.background);
    if (hasHeader()) {
        painter.save();
        // The header fill is clipped to the rounded shape, so its top corners follow the frame.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(0, 0, width(), options_.headerHeight), options_.headerColor);
        painter.restore();
        const QString title = shownTitle();
        if (!title.isEmpty()) {
            painter.setFont(titleFont());
            painter.setPen(options_.titleColor);
            painter.drawText(titleRect(),
                             (options_.titleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, title);
        }
    }
    // The border falls back to the header colour when no border colour is given.
    painter.setPen(QPen(options_.borderColor.value_or(options_.headerColor), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void LumoDialogBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (close_) {
        const int inset = lumo_palette::dialogCloseInset;
        close_->move(width() - inset - close_->width(), inset);
        close_->raise();
    }
    clipBody();
}

void LumoDialogBox::clipBody() {
    if (!body_) return;
    const LumoCorners& r = options_.radius;
    // No mask is needed when no corner can reach the body: the bottom corners are square, and the
    // top corners are either square or covered by the header.
    if (r.bottomLeft <= 0 && r.bottomRight <= 0 && (hasHeader() || (r.topLeft <= 0 && r.topRight <= 0))) {
        body_->clearMask();
        return;
    }
    // Clip the body to the rounded panel so an opaque body cannot paint over the corners.
    const QPainterPath shape = options_.radius.path(QRectF(rect()).adjusted(1, 1, -1, -1));
    const QPolygon outline =
        shape.translated(-QPointF(layout()->contentsMargins().left(), layout()->contentsMargins().top()))
            .toFillPolygon()
            .toPolygon();
    body_->setMask(QRegion(outline));
}

void LumoDialogBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* win = window();
    // Switches the filter whenever the top-level window changes, so that window's resizes re-run
    // the cap in sizeHint.
    if (win != this && win != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = win;
        win->installEventFilter(this);
        updateGeometry();
    }
}

bool LumoDialogBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) updateGeometry();
    return QWidget::eventFilter(watched, event);
}
