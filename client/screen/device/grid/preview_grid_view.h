#pragma once

#include "database/device.h"
#include "screen/device/grid/preview_grid_geometry.h"
#include "screen/device/grid/preview_tile_model.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
#include <QTimer>

#include <functional>
#include <optional>

// The preview grid: every tile painted by this one view, laid out by PreviewGridGeometry, scrolled
// vertically. It repaints only the tiles whose phone, stream entry, state or frame changed, and while
// scrolling only the strip that comes into view. A primary-button mouse drag draws the rubber band
// instead of scrolling; while the band is shown the grid does not scroll at all. Clicks on a tile are
// reported by the part of the tile they hit; the view itself changes nothing.
class PreviewGridView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // The band appears only after the pointer went this far from the press, this long after it.
    static constexpr double bandDistance = 18;
    static constexpr qint64 bandDelayMs = 280;

    explicit PreviewGridView(QWidget* parent = nullptr);
    ~PreviewGridView() override;

    void setGeometryRule(const PreviewGridGeometry& geometry);
    PreviewGridLayout currentLayout() const;

    // The phones in display order. Tiles whose phone kept its place repaint only when it changed.
    void setDevices(const QList<Device>& devices);
    const QList<Device>& devices() const { return devices_; }
    // The control selection (outlined tiles) and the stream entries (frames, states).
    void setControlSelection(const QSet<QString>& ids);
    void setStreamEntries(const QHash<QString, StreamEntry>& entries);
    // Repaints the tiles of these phones when they are shown.
    void repaintDevices(const QStringList& ids);
    // The phones whose control window is shown, the codes of phones being replaced, and the phones
    // under maintenance with the end of it.
    void setOpenWindows(const QSet<QString>& ids);
    void setSwitchingCodes(const QSet<QString>& codes);
    void setMaintenance(const QMap<QString, QString>& endTimes);
    // The zoom factor the tiles draw their chips, rings and strips for, and whether the expiry strip
    // may show.
    void setTileSettings(double zoom, bool showExpiry);

    // What tile `index` shows now (worked out once per change of its inputs).
    const PreviewTileModel& tileModel(int index) const;

    // The parts of a tile a pointer can hit.
    enum class TileZone { none, content, header, checkBox, expiryStrip, nameBar };
    struct TileHit {
        int index = -1;
        TileZone zone = TileZone::none;
        bool operator==(const TileHit&) const = default;
    };
    TileHit hitTest(const QPointF& viewportPos) const;
    // Tile `index`'s box, and the rectangles of its parts, in viewport coordinates.
    QRectF tileViewportRect(int index) const { return viewportRectOf(index); }
    QRectF zoneRect(int index, TileZone zone) const;

    double scrollOffset() const;
    void setScrollOffset(double offset);
    QSize gridSize() const;

    // Tiles painted, and frames that reached the screen, since the view was made, for the benchmarks.
    quint64 paintedTiles() const { return paintedTiles_; }
    quint64 drawnFrames() const { return drawnFrames_; }

    // One clock turns every ring; it runs only while a tile on screen shows one.
    static constexpr int spinnerTickMs = 50;

    // The band's clock (milliseconds, monotonic); tests drive it by hand.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

  Q_SIGNALS:
    void scrolled();
    // The grid was laid out with a new size.
    void gridResized(QSize size);
    // The band was released (or cancelled) while shown: its rectangle in viewport coordinates, cut to
    // the grid, with a width and a height.
    void bandReleased(const QRectF& rect);
    // A left click on a tile's picture, on its header strip (outside the box) or on its check box.
    void tileOpenRequested(int index);
    void tileHeaderClicked(int index);
    void tileCheckBoxClicked(int index);
    // A right click on a tile's picture.
    void tileMenuRequested(int index, const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    friend class DeviceGridPageTest;
    friend class PreviewGridViewTest;

    // One turn of the spinner clock, as its timer does; tests call it directly.
    void advanceSpinners();
    void relayout();
    void repaintIndex(int index);
    void repaintTexture(qint64 textureId);
    void paintBackground(QPainter& painter, const QRect& dirty, const QList<int>& indices,
                         const QList<QPixmap>& frames);
    QPixmap tileFrame(int index, const QRectF& box);
    int rightGap(int index) const;
    void paintTile(QPainter& painter, int index, const QRectF& box, const QPixmap& frame);
    void paintContent(QPainter& painter, const PreviewTileModel& model, const QRect& picture);
    void paintSpinner(QPainter& painter, const QRectF& area, double diameter, double stroke);
    static QRect pictureRect(const QRectF& box);
    struct TileCache;
    // The newest frame of the tile's texture scaled to its picture, with the tile's strips and corners
    // already drawn over it, its name bar under it and `gap` columns of the page's ground to its right;
    // null while the texture has no frame. Returned by value: composing another tile's frame may move the
    // cached ones.
    QPixmap composedFrame(qint64 texture, TileCache& tile, QSize size, int gap);
    void ensureStrips(TileCache& tile, int width);
    void paintStrips(QPainter& painter, const TileCache& tile, const QRect& picture);
    const QPixmap& headerPixmap(const PreviewTileModel& model, int width);
    const QPixmap& namePixmap(const QString& name, int width);
    const QPixmap& expiryPixmap(const QString& text, int width);
    const QPixmap& iconPixmap(TileContent content, int side);
    const QPixmap& cornerPixmap();
    bool nameElided(const QString& name, int width) const;
    void dropOffscreenFrames();
    void endTracking();
    QRectF viewportRectOf(int index) const;
    void invalidateModels(const QStringList& ids);
    void invalidateAllModels();
    PreviewTileInput inputOf(const Device& device) const;

    PreviewGridGeometry geometry_;
    PreviewGridLayout layout_;
    QList<Device> devices_;
    QHash<QString, int> indexById_;
    QSet<QString> controlSelection_;
    QHash<QString, StreamEntry> streams_;
    QHash<qint64, QString> deviceByTexture_;
    QHash<QString, qint64> textureByDevice_;

    // Each frame is scaled to its tile and composed with the tile's strips and name bar once, when it
    // arrives (or the strips change), and drawn as one opaque blit after that; only the frames of tiles
    // on screen are kept.
    struct ScaledFrame {
        qint64 sourceKey = 0;
        qint64 headerKey = 0;
        qint64 expiryKey = 0;
        qint64 nameKey = 0;
        QSize size;  // of the picture; the pixmap holds the name bar under it and the gap as well
        int gap = 0;
        QColor ground;
        QPixmap pixmap;
    };
    QHash<qint64, ScaledFrame> scaledFrames_;
    // Header strips, name bars, expiry strips and icons drawn once for what they show.
    QHash<QString, QPixmap> pieces_;

    QSet<QString> openWindows_;
    QSet<QString> switchingCodes_;
    QMap<QString, QString> maintenance_;
    double zoom_ = 1.0;
    bool showExpiry_ = false;
    // Per phone: what its tile shows, and the strips drawn for it at the width they were drawn for.
    struct TileCache {
        PreviewTileModel model;
        int width = -1;
        QPixmap header{};
        QPixmap name{};
        QPixmap expiry{};
    };
    mutable QHash<QString, TileCache> tiles_;
    TileCache& tileCache(int index) const;
    QPixmap corners_;
    QColor cornersGround_;

    QTimer spinnerTimer_;
    QElapsedTimer spinnerClock_;
    std::optional<TileHit> pressHit_;
    // Tiles painted per phone since the view was made.
    QHash<QString, quint64> paintsById_;

    std::function<qint64()> clock_;
    QPointF bandStart_;
    QPointF bandCurrent_;
    bool tracking_ = false;
    bool bandActive_ = false;
    std::optional<qint64> bandStartTime_;
    std::optional<QRectF> bandRect_;
    quint64 paintedTiles_ = 0;
    quint64 drawnFrames_ = 0;
};
