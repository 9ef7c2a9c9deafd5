/*
 * Paints the device grid with every tile position taken from one PreviewGridLayout, which relayout
 * rebuilds on resize and on geometry changes. Each setter diffs its new input against the old. It
 * drops the cached PreviewTileModel of only the devices whose look changed and repaints their
 * boxes, and tileCache rebuilds models lazily when they are painted. A tile showing a live texture
 * is composed with its strips, name and right gap into one cached pixmap per texture, which is
 * dropped once the tile is off screen. Drawn strips and icons are shared through a string-keyed
 * cache. Mouse handling turns a press into either a zone click or a timed rubber band.
 */
#include "screen/device/grid/preview_grid_view.h"

#include "commons/native/texture_frame_source.h"
#include "screen/commons/device_palette.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

namespace colours = device_palette;

// Heights of the dark header strip over a picture's top and of the warning strip over its bottom.
// hitTest, zoneRect and the strip painters all use these values.
constexpr int kHeaderHeight = 28;
constexpr int kExpiryHeight = 22;
constexpr int kCheckBoxSide = 17;  // the compact 20 wide box at 0.86
constexpr int kHeaderPadding = 6;
// Name bars are one per phone: the cache of drawn pieces holds about a few screens of them, not every
// phone ever shown (the tiles on screen keep their own pieces when it is emptied).
constexpr int kPieceLimit = 600;
constexpr int kCornerRadius = 4;

QFont pixelFont(const QFont& base, int pixels, bool bold = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The largest rectangle of `design`'s proportions centred in `area`.
QRectF fitted(const QSizeF& design, const QRectF& area) {
    // Example: a 112 by 200 design in a 150 by 300 area scales by min(1.34, 1.5), giving about 150
    // by 268, centred 16 below the area's top. An empty area clamps the scale to zero.
    const double scale = std::min(area.width() / design.width(), area.height() / design.height());
    const QSizeF size = design * std::max(0.0, scale);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// A phone's outline in a design box, the picture behind the maintenance and replacement states.
void paintPhoneOutline(QPainter& painter, const QSizeF& design) {
    // Coordinates are in design units, because the caller has already translated and scaled the
    // painter to the fitted box.
    const double w = design.width();
    const double h = design.height();
    const QRectF body(w * 0.24, h * 0.16, w * 0.52, h * 0.56);
    painter.setPen(QPen(colours::accent, std::max(1.0, w * 0.02)));
    painter.setBrush(colours::phoneBody);
    painter.drawRoundedRect(body, w * 0.06, w * 0.06);
    painter.setBrush(colours::phoneScreen);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(body.adjusted(w * 0.04, w * 0.08, -w * 0.04, -w * 0.1), w * 0.02, w * 0.02);
    painter.setBrush(colours::accent);
    painter.drawEllipse(QPointF(body.center().x(), body.bottom() - w * 0.05), w * 0.018, w * 0.018);
}

void paintGear(QPainter& painter, const QPointF& centre, double radius) {
    painter.save();
    painter.translate(centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours::maintenance);
    // Eight teeth at 45 degree steps. The disc drawn over their inner ends and the smaller hole in
    // the screen colour complete the gear.
    for (int tooth = 0; tooth < 8; ++tooth) {
        painter.drawRect(QRectF(-radius * 0.18, -radius * 1.25, radius * 0.36, radius * 0.5));
        painter.rotate(45);
    }
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.setBrush(colours::phoneScreen);
    painter.drawEllipse(QPointF(0, 0), radius * 0.45, radius * 0.45);
    painter.restore();
}

}  // namespace

PreviewGridView::PreviewGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("previewGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the column count never flips with the bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Declares that paintEvent covers every dirty pixel itself, which is why paintBackground fills
    // the gaps between tiles.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive only while a button is held, which is all the rubber band needs.
    viewport()->setMouseTracking(false);
    verticalScrollBar()->setSingleStep(40);
    // The timer is shared into the lambda so that clock_ reports milliseconds since construction.
    // That clock times the band's press delay.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    clock_ = [elapsed] { return elapsed->elapsed(); };
    spinnerClock_.start();
    spinnerTimer_.setInterval(spinnerTickMs);
    connect(&spinnerTimer_, &QTimer::timeout, this, &PreviewGridView::advanceSpinners);
    TextureFrameSource& frames = TextureFrameSource::instance();
    connect(&frames, &TextureFrameSource::frameAvailable, this, &PreviewGridView::repaintTexture);
    // The released texture's composed frame is forgotten first, so the repaint cannot reuse the
    // old composition.
    connect(&frames, &TextureFrameSource::textureReleased, this, [this](qint64 textureId) {
        scaledFrames_.remove(textureId);
        repaintTexture(textureId);
    });
}

PreviewGridView::~PreviewGridView() = default;

void PreviewGridView::setGeometryRule(const PreviewGridGeometry& geometry) {
    // Equal rules skip relayout and the full-viewport repaint it triggers.
    if (geometry == geometry_) return;
    geometry_ = geometry;
    relayout();
}

PreviewGridLayout PreviewGridView::currentLayout() const {
    return layout_;
}

void PreviewGridView::setDevices(const QList<Device>& devices) {
    // The fast path needs the same ids in the same places, and then only devices whose data
    // differs lose their model. Any insertion, removal or reorder rebuilds the id index, drops
    // every model and relays out, because row count and positions may change.
    bool samePlaces = devices.size() == devices_.size();
    QList<int> changed;
    for (qsizetype i = 0; samePlaces && i < devices.size(); ++i) {
        if (devices[i].id != devices_[i].id)
            samePlaces = false;
        else if (!(devices[i] == devices_[i]))
            changed << int(i);
    }
    devices_ = devices;
    if (!samePlaces) {
        indexById_.clear();
        for (qsizetype i = 0; i < devices_.size(); ++i)
            indexById_.insert(devices_[i].id.value_or(QString()), int(i));
        invalidateAllModels();
        relayout();
        return;
    }
    for (int i : changed) {
        tiles_.remove(devices_[i].id.value_or(QString()));
        repaintIndex(i);
    }
}

void PreviewGridView::setControlSelection(const QSet<QString>& ids) {
    if (ids == controlSelection_) return;
    // Only ids in the symmetric difference repaint: selecting b while a is already selected
    // touches only b.
    const QSet<QString> before = std::exchange(controlSelection_, ids);
    QStringList changed;
    for (const QString& id : before)
        if (!ids.contains(id)) changed << id;
    for (const QString& id : ids)
        if (!before.contains(id)) changed << id;
    invalidateModels(changed);
}

void PreviewGridView::setStreamEntries(const QHash<QString, StreamEntry>& entries) {
    if (entries == streams_) return;
    QStringList changed;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (streams_.value(it.key()) != it.value()) changed << it.key();
    for (auto it = streams_.cbegin(); it != streams_.cend(); ++it)
        if (!entries.contains(it.key())) changed << it.key();
    streams_ = entries;
    deviceByTexture_.clear();
    textureByDevice_.clear();
    // Both texture maps are rebuilt from scratch. Entries without a texture, or with a negative
    // one, get no mapping, so repaintTexture ignores frame signals for them.
    for (auto it = streams_.cbegin(); it != streams_.cend(); ++it) {
        const std::optional<qint64> texture = preview_tile::textureOf(it.value());
        if (!texture || *texture < 0) continue;
        deviceByTexture_.insert(*texture, it.key());
        textureByDevice_.insert(it.key(), *texture);
    }
    for (auto it = scaledFrames_.begin(); it != scaledFrames_.end();)
        it = deviceByTexture_.contains(it.key()) ? std::next(it) : scaledFrames_.erase(it);
    invalidateModels(changed);
}

void PreviewGridView::setOpenWindows(const QSet<QString>& ids) {
    if (ids == openWindows_) return;
    const QSet<QString> before = std::exchange(openWindows_, ids);
    invalidateModels(QStringList((before - ids).values()) + QStringList((ids - before).values()));
}

void PreviewGridView::setSwitchingCodes(const QSet<QString>& codes) {
    if (codes == switchingCodes_) return;
    // Switching is keyed by device code, not by id, so flipped codes are mapped to ids by scanning
    // every device.
    const QSet<QString> flipped = (switchingCodes_ - codes) + (codes - switchingCodes_);
    switchingCodes_ = codes;
    QStringList changed;
    for (const Device& device : std::as_const(devices_))
        if (device.code && flipped.contains(*device.code)) changed << device.id.value_or(QString());
    invalidateModels(changed);
}

void PreviewGridView::setMaintenance(const QMap<QString, QString>& endTimes) {
    if (endTimes == maintenance_) return;
    QStringList changed;
    // An id counts as changed when it is new or its end time differs. The next loop adds the
    // removed ids.
    for (auto it = endTimes.cbegin(); it != endTimes.cend(); ++it)
        if (!maintenance_.contains(it.key()) || maintenance_.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = maintenance_.cbegin(); it != maintenance_.cend(); ++it)
        if (!endTimes.contains(it.key())) changed << it.key();
    maintenance_ = endTimes;
    invalidateModels(changed);
}

void PreviewGridView::setTileSettings(double zoom, bool showExpiry) {
    // Every model depends on zoom and expiry, so all models are dropped and the whole viewport is
    // repainted. Tile geometry comes separately, through setGeometryRule.
    if (zoom == zoom_ && showExpiry == showExpiry_) return;
    zoom_ = zoom;
    showExpiry_ = showExpiry;
    invalidateAllModels();
    viewport()->update();
}

void PreviewGridView::invalidateModels(const QStringList& ids) {
    for (const QString& id : ids) {
        tiles_.remove(id);
        // Ids not in the grid map to -1, which repaintIndex ignores.
        repaintIndex(indexById_.value(id, -1));
    }
}

void PreviewGridView::invalidateAllModels() {
    // Clears the models only; callers must repaint or relayout afterwards.
    tiles_.clear();
}

PreviewTileInput PreviewGridView::inputOf(const Device& device) const {
    const QString id = device.id.value_or(QString());
    PreviewTileInput input{.device = device};
    if (const auto entry = streams_.constFind(id); entry != streams_.cend()) input.entry = *entry;
    input.windowOpen = openWindows_.contains(id);
    input.selected = controlSelection_.contains(id);
    // An empty code never counts as switching, even if the set holds the empty string.
    input.switching = device.code && !device.code->isEmpty() && switchingCodes_.contains(*device.code);
    if (const auto maintained = maintenance_.constFind(id); maintained != maintenance_.cend())
        input.maintenance = *maintained;
    input.zoom = zoom_;
    input.showExpiry = showExpiry_;
    return input;
}

// Builds the model on first request and keeps it under the device's id until an invalidation
// removes it. The index must be valid, as at() requires. The returned reference points into
// tiles_, so use it before tiles_ changes again.
PreviewGridView::TileCache& PreviewGridView::tileCache(int index) const {
    const Device& device = devices_.at(index);
    const QString id = device.id.value_or(QString());
    auto it = tiles_.find(id);
    if (it == tiles_.end()) it = tiles_.insert(id, TileCache{.model = PreviewTileModel::of(inputOf(device))});
    return *it;
}

const PreviewTileModel& PreviewGridView::tileModel(int index) const {
    return tileCache(index).model;
}

void PreviewGridView::repaintDevices(const QStringList& ids) {
    for (const QString& id : ids) {
        tiles_.remove(id);
        repaintIndex(indexById_.value(id, -1));
    }
}

double PreviewGridView::scrollOffset() const {
    return verticalScrollBar()->value();
}

void PreviewGridView::setScrollOffset(double offset) {
    // The scroll bar holds whole pixels, so offsets round to the nearest integer.
    verticalScrollBar()->setValue(int(std::lround(offset)));
}

QSize PreviewGridView::gridSize() const {
    return viewport()->size();
}

void PreviewGridView::relayout() {
    layout_ = geometry_.layoutFor(viewport()->width());
    const double content = layout_.contentHeight(int(devices_.size()));
    const int height = viewport()->height();
    // Example: content 1500.4 high in a 600 high viewport gives a range of 0 to 901. Content
    // shorter than the viewport gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content)) - height));
    verticalScrollBar()->setPageStep(std::max(1, height));
    // Tile positions may have moved, so frames are judged against the new layout before the full
    // repaint.
    dropOffscreenFrames();
    viewport()->update();
}

// Frames of tiles more than a row away from the screen are scaled again when they come back.
void PreviewGridView::dropOffscreenFrames() {
    // One row of margin above and below keeps the frames of tiles about to scroll in.
    const double margin = layout_.mainAxisStride();
    const double top = scrollOffset() - margin;
    const double bottom = scrollOffset() + viewport()->height() + margin;
    for (auto it = scaledFrames_.begin(); it != scaledFrames_.end();) {
        // A texture whose device is gone maps to index -1 and is always dropped.
        const int index = indexById_.value(deviceByTexture_.value(it.key()), -1);
        const QRectF box = index >= 0 ? layout_.tileRect(index) : QRectF();
        const bool near = index >= 0 && box.bottom() >= top && box.top() <= bottom;
        it = near ? std::next(it) : scaledFrames_.erase(it);
    }
    // The strips drawn for a tile go with its frame; what it shows stays worked out.
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
        // A width of -1 marks strips that are already dropped. ensureStrips rebuilds them at the
        // next paint.
        if (it->width < 0) continue;
        const int index = indexById_.value(it.key(), -1);
        const QRectF box = index >= 0 ? layout_.tileRect(index) : QRectF();
        if (index >= 0 && box.bottom() >= top && box.top() <= bottom) continue;
        it->width = -1;
        it->header = it->name = it->expiry = QPixmap();
    }
}

QRectF PreviewGridView::viewportRectOf(int index) const {
    return layout_.tileRect(index).translated(0, -scrollOffset());
}

void PreviewGridView::repaintIndex(int index) {
    if (index < 0 || index >= devices_.size()) return;
    const QRectF box = viewportRectOf(index);
    // Off-screen tiles need no update. The 2 pixel pad covers rounding to whole pixels.
    if (box.bottom() < 0 || box.top() > viewport()->height()) return;
    viewport()->update(box.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void PreviewGridView::repaintTexture(qint64 textureId) {
    const auto it = deviceByTexture_.constFind(textureId);
    if (it == deviceByTexture_.cend()) return;
    const int index = indexById_.value(*it, -1);
    if (index < 0 || index >= devices_.size()) return;
    const QRectF box = viewportRectOf(index);
    // A frame that is off screen is not kept, so scrolling far does not hold a composed copy of
    // every texture.
    if (box.bottom() < 0 || box.top() > viewport()->height()) {
        scaledFrames_.remove(textureId);
        return;
    }
    // Only a tile that shows its frame cares; the others keep their picture.
    if (tileModel(index).content != TileContent::texture) return;
    // Composed as it arrives, so painting the tile (perhaps many times while scrolling) is one blit.
    composedFrame(textureId, tileCache(index), pictureRect(box).size(), rightGap(index));
    // With the gaps to its right and below, so that a screenful of new frames merges into a few large
    // rectangles rather than hundreds of small ones to clip against.
    viewport()->update(
        QRectF(box.left(), box.top(), box.width() + layout_.columnSpacing, box.height() + layout_.rowSpacing)
            .toAlignedRect());
}

QRect PreviewGridView::pictureRect(const QRectF& box) {
    // The name row is the bottom 26 of the box. Each edge is rounded on its own, so neighbouring
    // pictures meet without a gap. Example: a box at x 0.4, y 10.6, 193.6 by 368.2 gives left 0,
    // top 11, width 194 and height round(352.8) - 11 = 342.
    const double bottom = box.top() + std::max(0.0, box.height() - PreviewGridGeometry::nameRowHeight);
    const int left = int(std::lround(box.left()));
    const int top = int(std::lround(box.top()));
    return QRect(left, top, int(std::lround(box.right())) - left, int(std::lround(bottom)) - top);
}

// Zones are in viewport coordinates. An invalid index, such as a missed hit's, gives an empty
// rectangle.
QRectF PreviewGridView::zoneRect(int index, TileZone zone) const {
    if (index < 0 || index >= devices_.size()) return {};
    const QRectF box = viewportRectOf(index);
    const QRect picture = pictureRect(box);
    switch (zone) {
        case TileZone::content:
            return picture;
        case TileZone::header:
            return QRect(picture.left(), picture.top(), picture.width(),
                         std::min(kHeaderHeight, picture.height()));
        case TileZone::checkBox:
            // The box is centred vertically in the header, at top + (28 - 17) / 2 = top + 5.5, and
            // sits 6 in from the left.
            return QRectF(picture.left() + kHeaderPadding,
                          picture.top() + (kHeaderHeight - kCheckBoxSide) / 2.0, kCheckBoxSide,
                          kCheckBoxSide);
        case TileZone::expiryStrip:
            if (!tileModel(index).expiryStrip) return {};
            // QRect::bottom is top + height - 1, so this rectangle covers the last 22 rows of the
            // picture.
            return QRect(picture.left(), picture.bottom() + 1 - kExpiryHeight, picture.width(),
                         kExpiryHeight);
        case TileZone::nameBar:
            return QRect(picture.left(), picture.bottom() + 1, picture.width(),
                         int(std::lround(box.bottom())) - picture.bottom() - 1);
        case TileZone::none:
            break;
    }
    return {};
}

PreviewGridView::TileHit PreviewGridView::hitTest(const QPointF& at) const {
    // Without positive strides, the divisions below cannot place a point.
    if (devices_.isEmpty() || layout_.crossAxisStride() <= 0 || layout_.mainAxisStride() <= 0) return {};
    const double y = at.y() + scrollOffset();
    if (at.x() < 0 || y < 0) return {};
    // A point in a gap still maps to a column and a row, but the contains test against the tile's
    // own box rejects it. With stride 201.6 and tiles 193.6 wide, x = 200 hits nothing.
    const int column = int(at.x() / layout_.crossAxisStride());
    const int row = int(y / layout_.mainAxisStride());
    if (column >= layout_.columnCount) return {};
    const int index = row * layout_.columnCount + column;
    if (index >= devices_.size() || !viewportRectOf(index).contains(at)) return {};
    // Nested zones come first. The check box lies in the header, and the header and expiry strip
    // lie in the content, so the most specific zone wins.
    for (TileZone zone : {TileZone::checkBox, TileZone::header, TileZone::expiryStrip, TileZone::content,
                          TileZone::nameBar}) {
        if (zoneRect(index, zone).contains(at)) return {index, zone};
    }
    return {index, TileZone::none};
}

void PreviewGridView::ensureStrips(TileCache& tile, int width) {
    // Strips depend only on the model and the width. A resize or a -1 mark rebuilds them, and a
    // repaint at the same width reuses them.
    if (tile.width == width) return;
    tile.width = width;
    tile.header = headerPixmap(tile.model, width);
    tile.name = namePixmap(tile.model.name, width);
    // The expiry text is a fixed prefix followed by the model's remaining time.
    tile.expiry = tile.model.expiryStrip
                      ? expiryPixmap(QStringLiteral("剩余") + tile.model.remainingText, width)
                      : QPixmap();
}

QPixmap PreviewGridView::composedFrame(qint64 texture, TileCache& tile, QSize size, int gap) {
    if (texture < 0 || size.isEmpty()) return {};
    // A missing frame also forgets the cached composition, so the caller paints the tile the
    // ordinary way.
    const QImage frame = TextureFrameSource::instance().latestFrame(texture);
    if (frame.isNull()) {
        scaledFrames_.remove(texture);
        return {};
    }
    // Strips are brought to this width first, so the cache keys compared below are the current
    // ones.
    ensureStrips(tile, size.width());
    ScaledFrame& cached = scaledFrames_[texture];
    const QColor ground = palette().window().color();
    // Recomposes when the source frame, picture size, right gap, ground colour or any strip pixmap
    // has changed. Otherwise every repaint reuses the same pixmap.
    if (cached.sourceKey != frame.cacheKey() || cached.size != size || cached.gap != gap ||
        cached.ground != ground || cached.headerKey != tile.header.cacheKey() ||
        cached.expiryKey != tile.expiry.cacheKey() || cached.nameKey != tile.name.cacheKey()) {
        cached.sourceKey = frame.cacheKey();
        cached.headerKey = tile.header.cacheKey();
        cached.expiryKey = tile.expiry.cacheKey();
        cached.nameKey = tile.name.cacheKey();
        cached.size = size;
        cached.gap = gap;
        cached.ground = ground;
        // The whole tile: the picture with its strips, the name bar under it and the gap to its right.
        QImage composed(size.width() + gap, size.height() + int(PreviewGridGeometry::nameRowHeight),
                        QImage::Format_RGB32);
        QPainter painter(&composed);
        if (gap > 0) painter.fillRect(QRect(size.width(), 0, gap, composed.height()), ground);
        painter.drawImage(QRect(QPoint(0, 0), size), frame);
        paintStrips(painter, tile, QRect(QPoint(0, 0), size));
        painter.drawPixmap(QPoint(0, size.height()), tile.name);
        painter.end();
        cached.pixmap = QPixmap::fromImage(std::move(composed));
        ++drawnFrames_;
    }
    return cached.pixmap;
}

// The header strip over the picture's top, the expiry strip over its bottom when due, and the
// rounded corners of the preview box (the page's ground outside them).
void PreviewGridView::paintStrips(QPainter& painter, const TileCache& tile, const QRect& picture) {
    painter.drawPixmap(picture.topLeft(), tile.header);
    // The expiry strip is skipped unless the picture is taller than both strips together, 50
    // pixels, so it never overlaps the header.
    if (!tile.expiry.isNull() && picture.height() > kHeaderHeight + kExpiryHeight)
        painter.drawPixmap(QPoint(picture.left(), picture.bottom() + 1 - kExpiryHeight), tile.expiry);
    const QPixmap& corners = cornerPixmap();
    const int r = kCornerRadius;
    // The corner pixmap is a 2r square of ground colour with a transparent disc. Each r by r
    // quarter masks one corner of the picture into a curve. Pictures too small for this keep
    // square corners.
    if (picture.width() > 2 * r && picture.height() > 2 * r) {
        painter.drawPixmap(picture.topLeft(), corners, QRect(0, 0, r, r));
        painter.drawPixmap(QPoint(picture.right() + 1 - r, picture.top()), corners, QRect(r, 0, r, r));
        painter.drawPixmap(QPoint(picture.left(), picture.bottom() + 1 - r), corners, QRect(0, r, r, r));
        painter.drawPixmap(QPoint(picture.right() + 1 - r, picture.bottom() + 1 - r), corners,
                           QRect(r, r, r, r));
    }
}

// The check box, the state chip and the access badge on the dark strip, drawn once for what they show.
const QPixmap& PreviewGridView::headerPixmap(const PreviewTileModel& model, int width) {
    // The key holds the width and every model field that is drawn, so tiles that look alike share
    // one pixmap.
    const QString key = QStringLiteral("h|%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(width)
                            .arg(model.selected)
                            .arg(model.dots)
                            .arg(model.chipText, model.chipColor.name(QColor::HexArgb), model.attributeLabel,
                                 model.attributeColor.name(QColor::HexArgb), model.attributeIcon);
    auto it = pieces_.find(key);
    if (it != pieces_.end()) return *it;
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels, so the strip stays sharp on scaled screens.
    QPixmap pixmap(QSize(std::max(1, width), kHeaderHeight) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(colours::headerShade);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // Matches zoneRect's check box, inset by half a pixel so the outline stays inside it.
    const QRectF box(kHeaderPadding + 0.5, (kHeaderHeight - kCheckBoxSide) / 2.0 + 0.5, kCheckBoxSide - 1,
                     kCheckBoxSide - 1);
    if (model.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours::accent);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(QPen(colours::onTile, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(3.5, 8.5), box.topLeft() + QPointF(6.5, 11.5),
                                       box.topLeft() + QPointF(12.5, 4.5)});
    } else {
        painter.setPen(QPen(colours::onTile, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    }

    // The chip starts after the check box, at 6 + 17 + 6 = 29.
    double x = kHeaderPadding + kCheckBoxSide + kHeaderPadding;
    const QFont chipFont = pixelFont(font(), 10, true);
    // With dots, the chip becomes a dot of the chip colour ringed in the on-tile colour, with no
    // text. The badge below does the same.
    if (!model.dots) {
        const double textWidth = QFontMetricsF(chipFont).horizontalAdvance(model.chipText);
        const QRectF chip(x, (kHeaderHeight - 16) / 2.0, textWidth + 10, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours::onTile);
        painter.drawRoundedRect(chip, 8, 8);
        painter.setPen(model.chipColor);
        painter.setFont(chipFont);
        painter.drawText(chip, Qt::AlignCenter, model.chipText);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours::onTile);
        painter.drawEllipse(QPointF(x + 6, kHeaderHeight / 2.0), 6, 6);
        painter.setBrush(model.chipColor);
        painter.drawEllipse(QPointF(x + 6, kHeaderHeight / 2.0), 4, 4);
    }

    if (!model.attributeLabel.isEmpty()) {
        const double right = width - kHeaderPadding;
        if (!model.dots) {
            const QFont badgeFont = pixelFont(font(), 10);
            const double textWidth = QFontMetricsF(badgeFont).horizontalAdvance(model.attributeLabel);
            painter.setFont(badgeFont);
            painter.setPen(model.attributeColor);
            painter.drawText(QRectF(right - textWidth, 0, textWidth, kHeaderHeight), Qt::AlignCenter,
                             model.attributeLabel);
            if (!model.attributeIcon.isEmpty()) {
                QString path = model.attributeIcon;
                // Maps the asset path into Qt's resource system.
                path.replace(QStringLiteral("assets/"), QStringLiteral(":/"));
                QSvgRenderer icon(path);
                if (icon.isValid()) {
                    const QSizeF size = icon.defaultSize();
                    // The icon is 10 high, its width follows the SVG's own proportions, and it
                    // sits 2 pixels left of the label.
                    const double w = size.height() > 0 ? 10 * size.width() / size.height() : 10;
                    icon.render(&painter,
                                QRectF(right - textWidth - 2 - w, (kHeaderHeight - 10) / 2.0, w, 10));
                }
            }
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours::onTile);
            painter.drawEllipse(QPointF(right - 6, kHeaderHeight / 2.0), 6, 6);
            painter.setBrush(model.attributeColor);
            painter.drawEllipse(QPointF(right - 6, kHeaderHeight / 2.0), 4, 4);
        }
    }
    painter.end();
    // The whole cache is emptied once it passes the limit. The returned reference into pieces_
    // stays valid only until the next piece is cached, so callers must copy it or use it at once.
    if (pieces_.size() > kPieceLimit) pieces_.clear();
    return *pieces_.insert(key, pixmap);
}

bool PreviewGridView::nameElided(const QString& name, int width) const {
    // Uses the same 12 pixel font and room as namePixmap's fallback, so the tooltip shows exactly
    // when the drawn name was cut.
    return QFontMetricsF(pixelFont(font(), 12)).horizontalAdvance(name) > width - 12;
}

// The name at 13, at 12 when that does not fit, cut with an ellipsis when even that does not.
const QPixmap& PreviewGridView::namePixmap(const QString& name, int width) {
    const QString key = QStringLiteral("n|%1|").arg(width) + name;
    auto it = pieces_.find(key);
    if (it != pieces_.end()) return *it;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(std::max(1, width), int(PreviewGridGeometry::nameRowHeight)) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(colours::nameBar);
    QPainter painter(&pixmap);
    // Six pixels of margin on each side, so a 194 wide bar leaves 182 for text.
    const int room = width - 12;
    QFont nameFont = pixelFont(font(), 13);
    QString shown = name;
    if (QFontMetricsF(nameFont).horizontalAdvance(name) > room) {
        nameFont = pixelFont(font(), 12);
        // Eliding at 12 pixels returns the name unchanged when it fits at that size.
        shown = QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, std::max(0, room));
    }
    painter.setFont(nameFont);
    painter.setPen(colours::text);
    painter.drawText(QRect(6, 0, std::max(0, room), int(PreviewGridGeometry::nameRowHeight)), Qt::AlignCenter,
                     shown);
    painter.end();
    if (pieces_.size() > kPieceLimit) pieces_.clear();
    return *pieces_.insert(key, pixmap);
}

const QPixmap& PreviewGridView::expiryPixmap(const QString& text, int width) {
    const QString key = QStringLiteral("e|%1|").arg(width) + text;
    auto it = pieces_.find(key);
    if (it != pieces_.end()) return *it;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(std::max(1, width), kExpiryHeight) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QLinearGradient warning(0, 0, width, 0);
    warning.setColorAt(0, colours::expiryFrom);
    warning.setColorAt(1, colours::expiryTo);
    painter.fillRect(QRect(0, 0, width, kExpiryHeight), warning);
    const QFont stripFont = pixelFont(font(), 12);
    painter.setFont(stripFont);
    painter.setPen(colours::onTile);
    // The text starts 8 in and is cut at width - 12, which leaves a small right margin.
    painter.drawText(QRect(8, 0, std::max(0, width - 12), kExpiryHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(stripFont).elidedText(text, Qt::ElideRight, std::max(0, width - 12)));
    painter.end();
    if (pieces_.size() > kPieceLimit) pieces_.clear();
    return *pieces_.insert(key, pixmap);
}

// The play mark of a phone whose control window is open, and the reload mark of a dropped preview.
const QPixmap& PreviewGridView::iconPixmap(TileContent content, int side) {
    // Sides below 8 are raised to 8. The key includes content and side, so each zoom gets its own
    // mark.
    side = std::max(8, side);
    const QString key = QStringLiteral("i|%1|%2").arg(int(content)).arg(side);
    auto it = pieces_.find(key);
    if (it != pieces_.end()) return *it;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(1.5, side * 0.05);
    const QRectF ring = QRectF(0, 0, side, side).adjusted(stroke, stroke, -stroke, -stroke);
    const QPointF c = ring.center();
    const double r = ring.width() / 2;
    // Anything but streaming gets the reload mark; paintContent asks only for streaming and
    // refresh.
    if (content == TileContent::streaming) {
        painter.setPen(QPen(colours::accent, stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours::accent);
        painter.drawPolygon(QPolygonF{c + QPointF(-r * 0.3, -r * 0.42), c + QPointF(r * 0.48, 0),
                                      c + QPointF(-r * 0.3, r * 0.42)});
    } else {
        const double radius = r * 0.55;
        painter.setPen(QPen(colours::accent, stroke * 1.4, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF arc(c.x() - radius, c.y() - radius, radius * 2, radius * 2);
        // Qt angles are in sixteenths of a degree, counted counterclockwise. The arc starts at 60
        // degrees and sweeps 290, leaving a 70 degree opening.
        painter.drawArc(arc, 60 * 16, 290 * 16);
        // The arrow head at the arc's open end.
        const double end = qDegreesToRadians(60.0);
        // Screen y grows downward, so the sine is subtracted to reach the point at 60 degrees.
        const QPointF tip(c.x() + radius * std::cos(end), c.y() - radius * std::sin(end));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours::accent);
        const double head = radius * 0.45;
        painter.drawPolygon(QPolygonF{tip + QPointF(-head * 0.9, -head * 0.2),
                                      tip + QPointF(head * 0.5, -head * 0.7),
                                      tip + QPointF(head * 0.3, head * 0.8)});
    }
    painter.end();
    if (pieces_.size() > kPieceLimit) pieces_.clear();
    return *pieces_.insert(key, pixmap);
}

void PreviewGridView::paintSpinner(QPainter& painter, const QRectF& area, double diameter, double stroke) {
    const QPointF centre = area.center();
    // The radius leaves room for the stroke inside the diameter: diameter 100 with stroke 14 gives
    // radius 43.
    const double r = std::max(1.0, (diameter - stroke) / 2);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // One turn per second, so 250 milliseconds in gives 90 degrees.
    const int turn = int(spinnerClock_.elapsed() % 1000) * 360 / 1000;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = colours::accent;
    track.setAlphaF(0.2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colours::accent, stroke, Qt::SolidLine, Qt::RoundCap));
    // A negative start angle moves the 100 degree arc clockwise as time passes.
    painter.drawArc(ring, -turn * 16, 100 * 16);
    painter.restore();
}

void PreviewGridView::advanceSpinners() {
    bool any = false;
    const double offset = scrollOffset();
    // Only visible tiles are checked. Each tick repaints just the ring's square, clipped to the
    // picture, not whole tiles.
    for (int index : layout_.indicesInViewport(int(devices_.size()), offset, viewport()->height())) {
        const PreviewTileModel& model = tileModel(index);
        if (!model.showsSpinner()) continue;
        any = true;
        const QRect picture = pictureRect(viewportRectOf(index));
        // Uses the same diameters as paintContent's spinners, so the updated square covers the
        // drawn ring.
        const double diameter = (model.content == TileContent::switching ? 60 : 100) * zoom_;
        const QRectF ring(picture.center().x() - diameter / 2, picture.center().y() - diameter / 2 + 0.5,
                          diameter, diameter);
        viewport()->update(ring.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(picture));
    }
    // With no visible spinner the timer stops, and paintTile starts it again when it paints one.
    if (!any) spinnerTimer_.stop();
}

void PreviewGridView::paintContent(QPainter& painter, const PreviewTileModel& model, const QRect& picture) {
    switch (model.content) {
        case TileContent::maintenance:
        case TileContent::switching: {
            painter.fillRect(picture, colours::drawnPictureGround);
            // Minimal pictures use a smaller design, and fitted keeps its proportions inside the
            // picture.
            const QSizeF design = model.minimalPictures ? QSizeF(112, 200) : QSizeF(194, 330);
            const QRectF box = fitted(design, picture);
            // Pictures too small for a one pixel box keep just the ground. They also draw no
            // spinner, because break skips it.
            if (box.width() < 1 || box.height() < 1) break;
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(box.topLeft());
            painter.scale(box.width() / design.width(), box.height() / design.height());
            paintPhoneOutline(painter, design);
            if (model.content == TileContent::maintenance) {
                paintGear(painter, QPointF(design.width() / 2, design.height() * 0.42), design.width() * 0.1);
                if (!model.minimalPictures && !model.maintenanceText.isEmpty()) {
                    const QFont textFont = pixelFont(font(), 12);
                    painter.setFont(textFont);
                    painter.setPen(colours::maintenance);
                    const QRectF column(8, design.height() - 40 - 38, design.width() - 16, 38);
                    painter.drawText(QRectF(column.left(), column.top(), column.width(), 18), Qt::AlignCenter,
                                     QStringLiteral("维护结束时间"));
                    const QRectF line(column.left(), column.top() + 20, column.width(), 18);
                    const double wide = QFontMetricsF(textFont).horizontalAdvance(model.maintenanceText);
                    painter.save();
                    // An end time wider than its line is scaled about the line's centre. The text
                    // rectangle is widened to the text so nothing is clipped before scaling: text
                    // 200 wide in a 178 wide line shrinks by 0.89.
                    if (wide > line.width()) {
                        const double shrink = line.width() / wide;
                        painter.translate(line.center());
                        painter.scale(shrink, shrink);
                        painter.translate(-line.center());
                    }
                    painter.drawText(QRectF(line.center().x() - std::max(wide, line.width()) / 2, line.top(),
                                            std::max(wide, line.width()), line.height()),
                                     Qt::AlignCenter, model.maintenanceText);
                    painter.restore();
                }
            }
            painter.restore();
            // Drawn after restore, so the spinner is sized in screen pixels by zoom, not in design
            // units.
            if (model.content == TileContent::switching)
                paintSpinner(painter, picture, 60 * zoom_, 8 * zoom_);
            break;
        }
        case TileContent::streaming:
        case TileContent::refresh: {
            painter.fillRect(picture, colours::pictureGround);
            // The mark is 160 at zoom 1. The half pixel corrects QRect's integer centre, which
            // lies left of and above the true centre.
            const QPixmap& icon = iconPixmap(model.content, int(std::lround(160 * zoom_)));
            const QSizeF size = icon.deviceIndependentSize();
            painter.drawPixmap(QPointF(picture.center().x() + 0.5 - size.width() / 2,
                                       picture.center().y() + 0.5 - size.height() / 2),
                               icon);
            break;
        }
        case TileContent::texture:
            // Its frame has not arrived (or was released): the ground until one does.
            painter.fillRect(picture, colours::pictureGround);
            break;
        case TileContent::spinner:
            painter.fillRect(picture, colours::pictureGround);
            paintSpinner(painter, picture, 100 * zoom_, 14 * zoom_);
            break;
    }
}

void PreviewGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const double offset = scrollOffset();
    // Only rows touching the dirty rectangle are considered, found in content coordinates by
    // adding the offset.
    const QList<int> rows =
        layout_.indicesInViewport(int(devices_.size()), offset + dirty.top(), dirty.height());
    // The dirty region may be a few scattered tiles (rings, new frames): only those are painted.
    const QRegion region = event->region();
    // Frames are composed before anything is painted, because paintBackground must know which
    // tiles bring their own right gap.
    QList<QPixmap> frames(rows.size());
    QList<bool> shown(rows.size(), false);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QRectF box = viewportRectOf(rows[i]);
        shown[i] = region.intersects(box.toAlignedRect());
        if (shown[i]) frames[i] = tileFrame(rows[i], box);
    }
    paintBackground(painter, dirty, rows, frames);
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (shown[i]) paintTile(painter, rows[i], viewportRectOf(rows[i]), frames[i]);
    // The band is drawn last, over the tiles it spans.
    if (bandRect_) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colours::accent;
        fill.setAlphaF(0.12);
        painter.setPen(QPen(colours::accent, 1.5));
        painter.setBrush(fill);
        painter.drawRect(*bandRect_);
    }
}

// Only the gaps between and around the tiles: every tile paints all of its own box. The strips reach a
// pixel into the tiles so that rounding never leaves a line unpainted. A tile drawn from its composed
// frame carries the gap to its right already: filling those narrow columns line by line cost more
// than the blits themselves.
void PreviewGridView::paintBackground(QPainter& painter, const QRect& dirty, const QList<int>& indices,
                                      const QList<QPixmap>& frames) {
    const QBrush background = palette().window();
    // With no tiles in the dirty area, all of it is background.
    if (indices.isEmpty()) {
        painter.fillRect(dirty, background);
        return;
    }
    const int width = viewport()->width();
    const double offset = scrollOffset();
    const int columns = std::max(1, layout_.columnCount);
    // Anything above the first row's top, such as a gap the dirty rectangle starts in, is filled
    // first.
    const double firstTop = layout_.tileRect(indices.first()).top() - offset;
    if (firstTop > dirty.top())
        painter.fillRect(QRectF(0, dirty.top(), width, firstTop - dirty.top() + 1).toAlignedRect(),
                         background);
    // Steps from each row's first listed index to the next row's: with 5 columns, i at index 5
    // advances by 5 - 0 = 5.
    for (qsizetype i = 0; i < indices.size(); i += columns - indices[i] % columns) {
        const int row = indices[i] / columns;
        // The last device row may be partial: 12 devices in 5 columns put 2 tiles in row 2.
        const int inRow = std::min<qsizetype>(columns, devices_.size() - qsizetype(row) * columns);
        const double top = row * layout_.mainAxisStride() - offset;
        for (int column = 0; column < inRow; ++column) {
            const qsizetype at = i - indices[i] % columns + column;
            // A tile whose composed frame is blitted already covers its right gap, so that column
            // is skipped.
            if (at >= 0 && at < frames.size() && !frames[at].isNull() &&
                indices[at] == row * columns + column)
                continue;
            const double right = column * layout_.crossAxisStride() + layout_.tileWidth;
            // The last tile in a row fills to the viewport's right edge, which also covers any
            // empty column positions.
            const double next = column + 1 < inRow ? (column + 1) * layout_.crossAxisStride() : width;
            painter.fillRect(QRectF(right - 1, top, next - right + 2, layout_.tileHeight).toAlignedRect(),
                             background);
        }
        // Below the last listed row the fill reaches the dirty bottom; between rows it is the row
        // spacing. Both fills overlap the tiles by a pixel.
        const double below = i + inRow >= indices.size() ? dirty.bottom() + 1 - (top + layout_.tileHeight)
                                                         : layout_.rowSpacing;
        painter.fillRect(QRectF(0, top + layout_.tileHeight - 1, width, below + 2).toAlignedRect(),
                         background);
    }
}

// The picture (frame, ring, mark or maintenance picture), the header strip over its top, the expiry
// strip over its bottom when due, and the name bar under it.
QPixmap PreviewGridView::tileFrame(int index, const QRectF& box) {
    TileCache& tile = tileCache(index);
    // Only texture tiles have a composed frame. A missing texture becomes -1, for which
    // composedFrame returns nothing.
    if (tile.model.content != TileContent::texture) return {};
    return composedFrame(tile.model.texture.value_or(-1), tile, pictureRect(box).size(), rightGap(index));
}

// From the tile's picture to the next tile's picture in its row, or to the grid's right edge.
int PreviewGridView::rightGap(int index) const {
    const int columns = std::max(1, layout_.columnCount);
    const int column = index % columns;
    // The last tile in a row, or the last device, reaches to the viewport's right edge, matching
    // paintBackground.
    const bool last = column + 1 >= columns || index + 1 >= devices_.size();
    // Example: with 5 columns, stride 201.6 and tiles 193.6 wide, column 1 ends at round(395.2) =
    // 395 and column 2 starts at round(403.2) = 403, a gap of 8.
    const int right = int(std::lround(column * layout_.crossAxisStride() + layout_.tileWidth));
    const int next = last ? viewport()->width() : int(std::lround((column + 1) * layout_.crossAxisStride()));
    return std::max(0, next - right);
}

void PreviewGridView::paintTile(QPainter& painter, int index, const QRectF& box, const QPixmap& frame) {
    ++paintedTiles_;
    const Device& device = devices_.at(index);
    ++paintsById_[device.id.value_or(QString())];
    TileCache& tile = tileCache(index);
    const PreviewTileModel& model = tile.model;
    const QRect picture = pictureRect(box);
    // Strips are sized to this picture before either path, so a tile painted without a frame draws
    // current strips.
    ensureStrips(tile, picture.width());
    if (!frame.isNull()) {
        // The composed frame holds the picture, strips, name bar and right gap, so one blit draws
        // the whole tile.
        painter.drawPixmap(picture.topLeft(), frame);
        return;
    }
    paintContent(painter, model, picture);
    // The first spinner painted restarts the timer that advanceSpinners stops.
    if (model.showsSpinner() && !spinnerTimer_.isActive()) spinnerTimer_.start();
    paintStrips(painter, tile, picture);
    painter.drawPixmap(QPoint(picture.left(), picture.bottom() + 1), tile.name);
}

const QPixmap& PreviewGridView::cornerPixmap() {
    const QColor ground = palette().window().color();
    // Rebuilt only when the window colour changes, since the outer corners must match the ground.
    if (!corners_.isNull() && ground == cornersGround_) return corners_;
    const int side = 2 * kCornerRadius;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode writes the transparent disc over the ground instead of blending with it, so only
    // the four outer corners keep the ground colour.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::transparent);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    corners_ = QPixmap::fromImage(image);
    cornersGround_ = ground;
    return corners_;
}

void PreviewGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Only the strip that comes into view is painted; the rest of the picture moves as it is.
void PreviewGridView::scrollContentsBy(int dx, int dy) {
    // Frames are dropped before scrolling, so tiles leaving the one-row margin free their composed
    // pixmaps.
    dropOffscreenFrames();
    viewport()->scroll(dx, dy);
    Q_EMIT scrolled();
}

void PreviewGridView::mousePressEvent(QMouseEvent* event) {
    // Only the primary button of a real mouse, alone, starts a band or a click.
    if (event->pointingDevice()->type() != QInputDevice::DeviceType::Mouse ||
        event->buttons() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press point and time start a possible band. The hit is kept so the release can check it
    // is still on the same zone.
    bandStart_ = bandCurrent_ = event->position();
    tracking_ = true;
    bandActive_ = false;
    bandStartTime_ = clock_();
    bandRect_.reset();
    pressHit_ = hitTest(event->position());
    event->accept();
}

void PreviewGridView::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) return;
    const QPointF at = event->position();
    const double distance = std::hypot(at.x() - bandStart_.x(), at.y() - bandStart_.y());
    const qint64 held = clock_() - bandStartTime_.value_or(0);
    // A band begins only once the pointer has moved bandDistance and the button has been held
    // bandDelayMs. A short or quick drag never draws one.
    if (!bandActive_ && distance >= bandDistance && held >= bandDelayMs) bandActive_ = true;
    if (!bandActive_) return;
    const QRectF before = bandRect_.value_or(QRectF());
    bandCurrent_ = at;
    bandRect_ = QRectF(QPointF(std::min(bandStart_.x(), at.x()), std::min(bandStart_.y(), at.y())),
                       QSizeF(std::abs(at.x() - bandStart_.x()), std::abs(at.y() - bandStart_.y())));
    // Repaints the union of the old and new band rectangles, padded for the 1.5 wide pen.
    viewport()->update(before.united(*bandRect_).toAlignedRect().adjusted(-3, -3, 3, 3));
}

// A release where the press was, without a band, is a click on that part of the tile.
void PreviewGridView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = tracking_ && !bandActive_;
    const std::optional<TileHit> pressed = std::exchange(pressHit_, std::nullopt);
    endTracking();
    // A band, an untracked release or a press that hit no tile emits nothing.
    if (!click || !pressed || pressed->index < 0) return;
    // The release must land on the same tile and zone as the press, so dragging from one tile's
    // header to another's is no click.
    if (hitTest(event->position()) != *pressed) return;
    switch (pressed->zone) {
        case TileZone::content:
            Q_EMIT tileOpenRequested(pressed->index);
            break;
        case TileZone::header:
            Q_EMIT tileHeaderClicked(pressed->index);
            break;
        case TileZone::checkBox:
            Q_EMIT tileCheckBoxClicked(pressed->index);
            break;
        // The name bar, the expiry strip and empty parts of a tile emit nothing.
        default:
            break;
    }
}

void PreviewGridView::contextMenuEvent(QContextMenuEvent* event) {
    const TileHit hit = hitTest(event->pos());
    // Only the picture area requests the tile menu.
    if (hit.zone != TileZone::content) return;
    event->accept();
    Q_EMIT tileMenuRequested(hit.index, event->globalPos());
}

void PreviewGridView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Text metrics change with the font, so every cached piece goes and every tile's strips
        // are marked for rebuilding.
        pieces_.clear();
        for (TileCache& tile : tiles_) tile.width = -1;
    }
    QAbstractScrollArea::changeEvent(event);
}

bool PreviewGridView::viewportEvent(QEvent* event) {
    // A cancelled touch ends tracking the same way a release does, still reporting an active
    // band's rectangle.
    if (event->type() == QEvent::TouchCancel) endTracking();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TileHit hit = hitTest(help->pos());
        const QRectF bar = zoneRect(hit.index, TileZone::nameBar);
        // The tooltip shows the full name only over a name bar whose text was cut. Passing the
        // bar's rectangle hides the tooltip once the pointer leaves it.
        if (hit.zone == TileZone::nameBar && nameElided(tileModel(hit.index).name, int(bar.width())))
            QToolTip::showText(help->globalPos(), tileModel(hit.index).name, viewport(), bar.toAlignedRect());
        else
            QToolTip::hideText();
        // Tooltip events are consumed here in every case.
        return true;
    }
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        // Relayout happens after the base class has handled the resize, and then the new viewport
        // size is reported.
        relayout();
        Q_EMIT gridResized(viewport()->size());
    }
    return handled;
}

void PreviewGridView::endTracking() {
    if (!tracking_) return;
    const QRectF bounds(QPointF(0, 0), QSizeF(viewport()->size()));
    // The band's span is rebuilt from the start and the last move point and clipped to the
    // viewport. It is in viewport coordinates, which indicesOverlappingViewportRect takes together
    // with the scroll offset.
    const QRectF spanned = QRectF(bandStart_, bandCurrent_).normalized().intersected(bounds);
    const bool wasActive = bandActive_;
    const std::optional<QRectF> drawn = bandRect_;
    tracking_ = false;
    bandActive_ = false;
    bandStartTime_.reset();
    bandRect_.reset();
    // The drawn band's area is repainted after the state is cleared, so paintEvent no longer draws
    // it.
    if (wasActive && drawn) viewport()->update(drawn->toAlignedRect().adjusted(-3, -3, 3, 3));
    if (wasActive && spanned.width() > 0 && spanned.height() > 0) Q_EMIT bandReleased(spanned);
}

void PreviewGridView::wheelEvent(QWheelEvent* event) {
    // While a band is active the wheel is swallowed, since the band's start point is in viewport
    // coordinates and would no longer mark the same content after scrolling.
    if (bandActive_) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
