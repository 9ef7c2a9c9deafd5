/*
 * Paints and handles taps for the pay-type tiles of the shop choosers. PayTypeTile draws the
 * shared frame in paintEvent and asks each subclass only for its picture and that picture's
 * height: PayTypeItem draws a built-in SVG icon, and PayTypeItemNet draws an image that
 * BannerImageCache delivers. PayTypeTab stands apart, with a stretched SVG background and a
 * centred picture. Every tile calls its tap callback only when a left press and a left release
 * both land on it.
 */
#include "screen/shop_kit/pay_type_items.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "screen/commons/banner_image_cache.h"
#include "screen/shop_kit/payment_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

constexpr qreal kRadius = 8;
constexpr qreal kBorder = 2;
constexpr qreal kCornerMark = 16;
constexpr QColor kIdleBorder = payment_palette::payTypeBorder;
constexpr QColor kSelectedFill = payment_palette::payTypeChosen;

// The selection frame: an accent outline with a ticked corner at the bottom right.
void paintSelectionFrame(QPainter& painter, const QRectF& tile) {
    // The outline is inset by half the pen width, so the 2 px stroke lies wholly inside the tile
    // and is not cut at its edges.
    const QRectF outline = tile.adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    painter.setPen(QPen(lumo_palette::accent, kBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, kRadius, kRadius);

    // Clipping to the tile's rounded shape lets the corner triangle follow the rounded
    // bottom-right corner. The save and restore keep this clip and the tick pen away from later
    // painting.
    QPainterPath clip;
    clip.addRoundedRect(tile, kRadius, kRadius);
    painter.save();
    painter.setClipPath(clip);
    QPainterPath corner;
    corner.moveTo(tile.right(), tile.bottom() - kCornerMark);
    corner.lineTo(tile.right(), tile.bottom());
    corner.lineTo(tile.right() - kCornerMark, tile.bottom());
    corner.closeSubpath();
    painter.fillPath(corner, lumo_palette::accent);
    painter.setPen(QPen(lumo_palette::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tip(tile.right() - 4, tile.bottom() - 4);
    painter.drawPolyline(QPolygonF({tip + QPointF(-6, -3), tip + QPointF(-4, -1), tip + QPointF(0, -5)}));
    painter.restore();
}

}  // namespace

PayTypeTile::PayTypeTile(bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), selected_(selected), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void PayTypeTile::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void PayTypeTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(rect());
    // Order matters: the background goes first, the picture over it, and the selection frame last,
    // so its outline and corner mark sit above the picture.
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSelectedFill);
        painter.drawRoundedRect(tile, kRadius, kRadius);
    } else {
        painter.setPen(QPen(kIdleBorder, kBorder));
        painter.setBrush(lumo_palette::white);
        painter.drawRoundedRect(tile.adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2), kRadius,
                                kRadius);
    }
    paintPicture(painter, tile, pictureHeight());
    if (selected_) paintSelectionFrame(painter, tile);
}

void PayTypeTile::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms the tap, and any other button clears it, so a right press followed by
    // a left release does nothing.
    pressed_ = event->button() == Qt::LeftButton;
}

void PayTypeTile::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs an armed press, a left release and a release point inside the tile, so dragging
    // off the tile before releasing cancels it.
    const bool tapped =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped && onTap_) onTap_();
}

PayTypeItem::PayTypeItem(PayType payType, bool selected, std::function<void()> onTap, QWidget* parent)
    : PayTypeTile(selected, std::move(onTap), parent), payType_(std::move(payType)) {
    setFixedSize(defaultWidth, tileHeight);
    setAccessibleName(payType_.name);
    // The SVG's own size is fitted once into the 140 × 24 icon box, keeping its proportions: a 100
    // × 50 icon becomes 48 × 24. An SVG that reports no size leaves iconSize_ empty, and the tile
    // then draws no picture.
    const QSizeF natural = QSvgRenderer(payType_.icon).defaultSize();
    if (!natural.isEmpty()) iconSize_ = natural.scaled(QSizeF(defaultWidth, iconHeight), Qt::KeepAspectRatio);
}

void PayTypeItem::paintPicture(QPainter& painter, const QRectF& area, qreal height) {
    if (iconSize_.isEmpty()) return;
    // The stored size is fitted into the tile width less both corner radii and into the given
    // height. It is rendered at the screen's pixel ratio so it stays sharp on dense displays, then
    // centred.
    const QSizeF size = iconSize_.scaled(QSizeF(area.width() - 2 * kRadius, height), Qt::KeepAspectRatio);
    const QPixmap icon = lumo_svg::render(payType_.icon, size.toSize(), devicePixelRatioF());
    painter.drawPixmap(
        QRectF(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size),
        icon, QRectF(icon.rect()));
}

PayTypeItemNet::PayTypeItemNet(std::optional<QString> iconUrl, bool selected, std::function<void()> onTap,
                               QWidget* parent)
    : PayTypeTile(selected, std::move(onTap), parent) {
    setFixedSize(tileWidth, tileHeight);
    // An absent address is passed on as an empty string. Each delivered image replaces the
    // picture, repaints the tile and emits pictureLoaded.
    BannerImageCache::instance().deliver(this, iconUrl.value_or(QString()), [this](const QImage& picture) {
        picture_ = picture;
        update();
        Q_EMIT pictureLoaded();
    });
}

void PayTypeItemNet::paintPicture(QPainter& painter, const QRectF& area, qreal height) {
    if (picture_.isNull()) return;
    // The same fitting as the built-in icon, starting from the image's own pixel size; nothing is
    // drawn until an image has arrived.
    const QSizeF size =
        QSizeF(picture_.size()).scaled(QSizeF(area.width() - 2 * kRadius, height), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size),
        picture_);
}

PayTypeTab::PayTypeTab(std::function<void()> onTap, bool selected, QString picture, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), selected_(selected), picture_(std::move(picture)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(PayTypeItemNet::tileWidth, PayTypeItemNet::tileHeight);
}

void PayTypeTab::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QString PayTypeTab::background() const {
    return selected_ ? QStringLiteral(":/svg/selected_param_bg_line.svg")
                     : QStringLiteral(":/svg/bg_payment_unselect.svg");
}

void PayTypeTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSvgRenderer frame(background());
    // Ignoring the aspect ratio lets the background frame stretch to any tab size.
    frame.setAspectRatioMode(Qt::IgnoreAspectRatio);
    frame.render(&painter, QRectF(rect()));
    const QRectF area(QPointF(0, 0), QSizeF(pictureSize));
    // Moves the 80 × 20 box so its centre meets the centre of the tab.
    const QRectF centred = area.translated(QRectF(rect()).center() - area.center());
    // A path ending in ".svg" (case-sensitive) is drawn as vector graphics and keeps its
    // proportions. Any other path is loaded as an image and stretched into the box.
    if (picture_.endsWith(QStringLiteral(".svg"))) {
        QSvgRenderer picture(picture_);
        picture.setAspectRatioMode(Qt::KeepAspectRatio);
        picture.render(&painter, centred);
    } else {
        painter.drawImage(centred, QImage(picture_));
    }
}

void PayTypeTab::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void PayTypeTab::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped && onTap_) onTap_();
}
