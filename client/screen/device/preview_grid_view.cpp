/*
 * Paints a scrolling grid of phone previews in one viewport, taking tile positions from
 * PreviewGridGeometry and frames from TextureFrameSource. setDevices, setStreamEntries and
 * setControlSelection keep the id-to-index and texture-to-device maps current and repaint only the
 * tiles they affect. relayout recomputes the layout and the scroll range whenever the devices'
 * places, the geometry or the size change. Each frame is scaled once per tile size and kept only
 * for tiles near the visible rows, and names and state labels are cached as prepared text. Mouse
 * press, move and release drive a rubber band, which is reported through bandReleased.
 */
#include "screen/device/preview_grid_view.h"

#include "commons/native/texture_frame_source.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor kAccent(0xFF266EFE);

// A missing key, or a value that does not convert to a number, gives -1, which the rest of the
// view treats as no texture.
qint64 textureOf(const QVariantMap& entry) {
    bool ok = false;
    const qint64 id = entry.value(QStringLiteral("textureId")).toLongLong(&ok);
    return ok ? id : -1;
}

// Any code without a case, including a missing "state" (which reads as 0), falls through to the
// last label.
QString stateLabel(const QVariantMap& entry) {
    switch (entry.value(QStringLiteral("state")).toInt()) {
        case -5:
            return QStringLiteral("过期");
        case -4:
            return QStringLiteral("失败");
        case -3:
            return QStringLiteral("被占用");
        case -2:
            return QStringLiteral("已断开");
        case -1:
            return QStringLiteral("已暂停");
        case 1:
            return QStringLiteral("加载中");
        case 2:
            return QStringLiteral("正常");
        case 3:
            return QStringLiteral("推流中");
        default:
            return QStringLiteral("未连接");
    }
}

}  // namespace

PreviewGridView::PreviewGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("previewGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the column count never flips with the bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With an opaque paint event Qt does not clear the viewport first, so every dirty pixel must
    // be covered either by paintBackground or by a tile.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive only while a button is held, which is the only time the band is
    // tracked.
    viewport()->setMouseTracking(false);
    verticalScrollBar()->setSingleStep(40);
    // The timer is held through a shared pointer so it lives as long as the clock function that
    // captures it; setClock may replace that function.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    clock_ = [elapsed] { return elapsed->elapsed(); };
    TextureFrameSource& frames = TextureFrameSource::instance();
    connect(&frames, &TextureFrameSource::frameAvailable, this, &PreviewGridView::repaintTexture);
    // A released texture loses its cached frame; the repaint then either scales a newer frame or
    // leaves the tile to paint its state.
    connect(&frames, &TextureFrameSource::textureReleased, this, [this](qint64 textureId) {
        scaledFrames_.remove(textureId);
        repaintTexture(textureId);
    });
}

PreviewGridView::~PreviewGridView() = default;

void PreviewGridView::setGeometryRule(const PreviewGridGeometry& geometry) {
    if (geometry == geometry_) return;
    geometry_ = geometry;
    relayout();
}

PreviewGridLayout PreviewGridView::currentLayout() const {
    return layout_;
}

void PreviewGridView::setDevices(const QList<Device>& devices) {
    // Places are kept only when the list has the same length and the same id at every index; then
    // only phones whose data changed are repainted. Example: going from [a, b, c] to [a, b', c]
    // repaints index 1, while [a, c, b] lays out the whole grid again.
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
        names_.clear();
        indexById_.clear();
        // Phones without an id all map to the empty string, and for duplicate ids the last index
        // wins.
        for (qsizetype i = 0; i < devices_.size(); ++i)
            indexById_.insert(devices_[i].id.value_or(QString()), int(i));
        relayout();
        return;
    }
    for (int i : changed) repaintIndex(i);
}

void PreviewGridView::setControlSelection(const QSet<QString>& ids) {
    if (ids == controlSelection_) return;
    // Only the ids that entered or left the selection are repainted; ids that are not in the grid
    // give -1, which repaintIndex skips.
    const QSet<QString> before = std::exchange(controlSelection_, ids);
    for (const QString& id : before)
        if (!ids.contains(id)) repaintIndex(indexById_.value(id, -1));
    for (const QString& id : ids)
        if (!before.contains(id)) repaintIndex(indexById_.value(id, -1));
}

void PreviewGridView::setStreamEntries(const QHash<QString, QVariantMap>& entries) {
    if (entries == streams_) return;
    QStringList changed;
    // changed collects the ids whose entry was added or altered, then the ids whose entry was
    // removed.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (streams_.value(it.key()) != it.value()) changed << it.key();
    for (auto it = streams_.cbegin(); it != streams_.cend(); ++it)
        if (!entries.contains(it.key())) changed << it.key();
    streams_ = entries;
    // Both texture maps are rebuilt from scratch, leaving out entries that have no usable texture
    // id.
    deviceByTexture_.clear();
    textureByDevice_.clear();
    for (auto it = streams_.cbegin(); it != streams_.cend(); ++it) {
        const qint64 texture = textureOf(it.value());
        if (texture < 0) continue;
        deviceByTexture_.insert(texture, it.key());
        textureByDevice_.insert(it.key(), texture);
    }
    // Cached frames whose texture is no longer in any entry are dropped.
    for (auto it = scaledFrames_.begin(); it != scaledFrames_.end();)
        it = deviceByTexture_.contains(it.key()) ? std::next(it) : scaledFrames_.erase(it);
    repaintDevices(changed);
}

void PreviewGridView::repaintDevices(const QStringList& ids) {
    for (const QString& id : ids) repaintIndex(indexById_.value(id, -1));
}

double PreviewGridView::scrollOffset() const {
    return verticalScrollBar()->value();
}

void PreviewGridView::setScrollOffset(double offset) {
    verticalScrollBar()->setValue(int(std::lround(offset)));
}

QSize PreviewGridView::gridSize() const {
    return viewport()->size();
}

void PreviewGridView::relayout() {
    layout_ = geometry_.layoutFor(viewport()->width());
    const double content = layout_.contentHeight(int(devices_.size()));
    const int height = viewport()->height();
    // The scroll maximum is the content height minus the viewport height, never below 0: content
    // 1000.4 with height 600 gives 401, and content shorter than the view gives 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content)) - height));
    verticalScrollBar()->setPageStep(std::max(1, height));
    dropOffscreenFrames();
    viewport()->update();
}

// Frames of tiles more than a row away from the screen are scaled again when they come back.
void PreviewGridView::dropOffscreenFrames() {
    // Both bounds are in content coordinates, like tileRect. Frames whose texture maps to no
    // current device index are dropped as well.
    const double margin = layout_.mainAxisStride();
    const double top = scrollOffset() - margin;
    const double bottom = scrollOffset() + viewport()->height() + margin;
    for (auto it = scaledFrames_.begin(); it != scaledFrames_.end();) {
        const int index = indexById_.value(deviceByTexture_.value(it.key()), -1);
        const QRectF box = index >= 0 ? layout_.tileRect(index) : QRectF();
        const bool near = index >= 0 && box.bottom() >= top && box.top() <= bottom;
        it = near ? std::next(it) : scaledFrames_.erase(it);
    }
}

QRectF PreviewGridView::viewportRectOf(int index) const {
    return layout_.tileRect(index).translated(0, -scrollOffset());
}

void PreviewGridView::repaintIndex(int index) {
    // Out-of-range indexes, such as -1 for an unknown id, and tiles wholly off screen cause no
    // repaint.
    if (index < 0 || index >= devices_.size()) return;
    const QRectF box = viewportRectOf(index);
    if (box.bottom() < 0 || box.top() > viewport()->height()) return;
    viewport()->update(box.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void PreviewGridView::repaintTexture(qint64 textureId) {
    const auto it = deviceByTexture_.constFind(textureId);
    if (it == deviceByTexture_.cend()) return;
    const int index = indexById_.value(*it, -1);
    if (index < 0 || index >= devices_.size()) return;
    const QRectF box = viewportRectOf(index);
    // An off-screen tile's frame is dropped rather than scaled, in line with dropOffscreenFrames.
    if (box.bottom() < 0 || box.top() > viewport()->height()) {
        scaledFrames_.remove(textureId);
        return;
    }
    // Scaled as it arrives, so painting the tile (perhaps many times while scrolling) is one blit.
    scaledFrame(textureId, pictureRect(box).size());
    viewport()->update(box.toAlignedRect().adjusted(-2, -2, 2, 2));
}

QRect PreviewGridView::pictureRect(const QRectF& box) {
    // The picture takes the box height minus the name row, never below 0. Each edge is rounded
    // separately so that neighbouring tiles meet: left 10.4 and right 110.6 give x 10 and width
    // 101.
    const double bottom = box.top() + std::max(0.0, box.height() - PreviewGridGeometry::nameRowHeight);
    const int left = int(std::lround(box.left()));
    const int top = int(std::lround(box.top()));
    return QRect(left, top, int(std::lround(box.right())) - left, int(std::lround(bottom)) - top);
}

const QPixmap* PreviewGridView::scaledFrame(qint64 texture, QSize size) {
    // Returns null for no texture, an empty size or no frame yet, and the tile then paints its
    // state instead. The pixmap is rescaled only when the frame's cacheKey or the requested size
    // has changed, and drawnFrames_ counts those rescales. The returned pointer points into
    // scaledFrames_ and stays valid only until that hash next changes.
    if (texture < 0 || size.isEmpty()) return nullptr;
    const QImage frame = TextureFrameSource::instance().latestFrame(texture);
    if (frame.isNull()) {
        scaledFrames_.remove(texture);
        return nullptr;
    }
    ScaledFrame& cached = scaledFrames_[texture];
    if (cached.sourceKey != frame.cacheKey() || cached.pixmap.size() != size) {
        cached.sourceKey = frame.cacheKey();
        cached.pixmap = QPixmap::fromImage(frame.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        ++drawnFrames_;
    }
    return &cached.pixmap;
}

const QStaticText& PreviewGridView::nameText(int index, int width) {
    const Device& device = devices_.at(index);
    // Uses the nickname when it is set and non-empty, otherwise the name, otherwise an empty
    // string.
    const QString name =
        device.nickName.value_or(QString()).isEmpty() ? device.name.value_or(QString()) : *device.nickName;
    NameText& cached = names_[device.id.value_or(QString())];
    // The elided layout is redone only when the width or the name has changed; a font change
    // clears this cache in changeEvent.
    if (cached.width != width || cached.name != name) {
        cached.name = name;
        cached.width = width;
        cached.text.setTextFormat(Qt::PlainText);
        cached.text.setText(fontMetrics().elidedText(name, Qt::ElideRight, width));
        cached.text.prepare(QTransform(), font());
    }
    return cached.text;
}

void PreviewGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const double offset = scrollOffset();
    // The dirty rectangle is shifted into content coordinates to find the tile indices it can
    // touch.
    const QList<int> rows =
        layout_.indicesInViewport(int(devices_.size()), offset + dirty.top(), dirty.height());
    paintBackground(painter, dirty, rows);
    for (int index : rows) {
        const QRectF box = viewportRectOf(index);
        if (!box.intersects(dirty)) continue;
        paintTile(painter, index, box);
    }
    if (bandRect_) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kAccent;
        fill.setAlphaF(0.12);
        painter.setPen(QPen(kAccent, 1.5));
        painter.setBrush(fill);
        painter.drawRect(*bandRect_);
    }
}

// Only the gaps between and around the tiles: every tile paints all of its own box. The strips reach a
// pixel into the tiles so that rounding never leaves a line unpainted.
void PreviewGridView::paintBackground(QPainter& painter, const QRect& dirty, const QList<int>& indices) {
    const QBrush background = palette().window();
    if (indices.isEmpty()) {
        painter.fillRect(dirty, background);
        return;
    }
    const int width = viewport()->width();
    const double offset = scrollOffset();
    const int columns = std::max(1, layout_.columnCount);
    const double firstTop = layout_.tileRect(indices.first()).top() - offset;
    if (firstTop > dirty.top())
        painter.fillRect(QRectF(0, dirty.top(), width, firstTop - dirty.top() + 1).toAlignedRect(),
                         background);
    // Each pass paints one row and then jumps to the first index of the next row. With 4 columns
    // and indices starting [5, 6, 7, 8], index 5 sits in column 1, so i advances by 3 and lands on
    // index 8.
    for (qsizetype i = 0; i < indices.size(); i += columns - indices[i] % columns) {
        const int row = indices[i] / columns;
        // The last row may be short: 10 phones in 4 columns leave 2 in row 2.
        const int inRow = std::min<qsizetype>(columns, devices_.size() - qsizetype(row) * columns);
        const double top = row * layout_.mainAxisStride() - offset;
        for (int column = 0; column < inRow; ++column) {
            const double right = column * layout_.crossAxisStride() + layout_.tileWidth;
            // The gap after a column reaches the next column's left edge, or the right edge of the
            // viewport after the row's last tile.
            const double next = column + 1 < inRow ? (column + 1) * layout_.crossAxisStride() : width;
            painter.fillRect(QRectF(right - 1, top, next - right + 2, layout_.tileHeight).toAlignedRect(),
                             background);
        }
        // Below the last listed row the strip reaches the bottom of the dirty area; below any
        // other row it covers one row gap.
        const double below = i + inRow >= indices.size() ? dirty.bottom() + 1 - (top + layout_.tileHeight)
                                                         : layout_.rowSpacing;
        painter.fillRect(QRectF(0, top + layout_.tileHeight - 1, width, below + 2).toAlignedRect(),
                         background);
    }
}

// A plain tile until the full tile arrives: the newest frame (or the phone's state on grey) above
// its name row, outlined while it is in the control selection.
void PreviewGridView::paintTile(QPainter& painter, int index, const QRectF& box) {
    ++paintedTiles_;
    const Device& device = devices_.at(index);
    const QString id = device.id.value_or(QString());
    const QRect picture = pictureRect(box);
    const qint64 texture = textureByDevice_.value(id, -1);
    if (const QPixmap* frame = scaledFrame(texture, picture.size())) {
        painter.drawPixmap(picture.topLeft(), *frame);
    } else {
        painter.fillRect(picture, QColor(0xFF2B2F36));
        painter.setPen(QColor(0xFF9E9E9E));
        // State labels are cached per code. Codes without a case share the same text but each gets
        // its own cache entry.
        const int state = streams_.value(id).value(QStringLiteral("state")).toInt();
        auto label = stateTexts_.find(state);
        if (label == stateTexts_.end()) {
            QStaticText text(stateLabel(streams_.value(id)));
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), font());
            label = stateTexts_.insert(state, text);
        }
        const QSizeF size = label->size();
        painter.drawStaticText(QPointF(picture.left() + (picture.width() - size.width()) / 2,
                                       picture.top() + (picture.height() - size.height()) / 2),
                               *label);
    }
    // QRect::bottom is top + height - 1, so the name row starts directly under the picture.
    const QRectF nameRow(box.left(), picture.bottom() + 1, box.width(), PreviewGridGeometry::nameRowHeight);
    painter.fillRect(nameRow, QColor(0xFFF2F4F7));
    painter.setPen(QColor(0xFF333333));
    // There are 6 pixels of padding on each side, hence 12 pixels taken off the name width.
    const QStaticText& name = nameText(index, int(nameRow.width()) - 12);
    painter.drawStaticText(
        QPointF(nameRow.left() + 6, nameRow.top() + (nameRow.height() - name.size().height()) / 2), name);
    if (controlSelection_.contains(id)) {
        painter.setPen(QPen(kAccent, 2));
        painter.setBrush(Qt::NoBrush);
        // The box is inset by 1 so the 2-pixel pen stays inside the tile.
        painter.drawRect(box.adjusted(1, 1, -1, -1));
    }
}

void PreviewGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Tiles are positioned from scrollOffset at paint time, so a scroll repaints the whole viewport
// rather than shifting pixels, after dropping the frames of tiles that moved away.
void PreviewGridView::scrollContentsBy(int, int) {
    dropOffscreenFrames();
    viewport()->update();
    emit scrolled();
}

void PreviewGridView::mousePressEvent(QMouseEvent* event) {
    // Only the primary button of a real mouse, alone, starts a band.
    if (event->pointingDevice()->type() != QInputDevice::DeviceType::Mouse ||
        event->buttons() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press only arms tracking; the band appears later, in mouseMoveEvent.
    bandStart_ = bandCurrent_ = event->position();
    tracking_ = true;
    bandActive_ = false;
    bandStartTime_ = clock_();
    bandRect_.reset();
    event->accept();
}

void PreviewGridView::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) return;
    const QPointF at = event->position();
    const double distance = std::hypot(at.x() - bandStart_.x(), at.y() - bandStart_.y());
    const qint64 held = clock_() - bandStartTime_.value_or(0);
    // Both conditions must hold on the same move. Moving 20 pixels within 100 ms does not show the
    // band, but a later move that is still 18 or more pixels away after 280 ms does. Once active,
    // the band stays until tracking ends.
    if (!bandActive_ && distance >= bandDistance && held >= bandDelayMs) bandActive_ = true;
    if (!bandActive_) return;
    const QRectF before = bandRect_.value_or(QRectF());
    bandCurrent_ = at;
    bandRect_ = QRectF(QPointF(std::min(bandStart_.x(), at.x()), std::min(bandStart_.y(), at.y())),
                       QSizeF(std::abs(at.x() - bandStart_.x()), std::abs(at.y() - bandStart_.y())));
    // The union of the old and new rectangles is repainted so the old band is erased.
    viewport()->update(before.united(*bandRect_).toAlignedRect().adjusted(-3, -3, 3, 3));
}

void PreviewGridView::mouseReleaseEvent(QMouseEvent*) {
    // Releasing any button ends tracking.
    endTracking();
}

void PreviewGridView::changeEvent(QEvent* event) {
    // Prepared static texts keep the old font's layout, so both text caches are emptied.
    if (event->type() == QEvent::FontChange) {
        names_.clear();
        stateTexts_.clear();
    }
    QAbstractScrollArea::changeEvent(event);
}

bool PreviewGridView::viewportEvent(QEvent* event) {
    // A cancelled touch ends tracking just as a release would.
    if (event->type() == QEvent::TouchCancel) endTracking();
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        relayout();
        emit gridResized(viewport()->size());
    }
    return handled;
}

void PreviewGridView::endTracking() {
    if (!tracking_) return;
    const QRectF bounds(QPointF(0, 0), QSizeF(viewport()->size()));
    // The rectangle is clipped to the viewport. bandReleased is emitted only for a band that was
    // shown and has non-zero width and height, and only after the band state has been cleared.
    const QRectF spanned = QRectF(bandStart_, bandCurrent_).normalized().intersected(bounds);
    const bool wasActive = bandActive_;
    const std::optional<QRectF> drawn = bandRect_;
    tracking_ = false;
    bandActive_ = false;
    bandStartTime_.reset();
    bandRect_.reset();
    if (wasActive && drawn) viewport()->update(drawn->toAlignedRect().adjusted(-3, -3, 3, 3));
    if (wasActive && spanned.width() > 0 && spanned.height() > 0) emit bandReleased(spanned);
}

void PreviewGridView::wheelEvent(QWheelEvent* event) {
    // While the band is shown, wheel events are consumed so the grid does not scroll.
    if (bandActive_) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
