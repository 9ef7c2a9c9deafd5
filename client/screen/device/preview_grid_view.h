#pragma once

#include "database/device.h"
#include "screen/device/preview_grid_geometry.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
#include <QVariantMap>

#include <functional>
#include <optional>

// The preview grid: every tile painted by this one view, laid out by PreviewGridGeometry, scrolled
// vertically. It repaints only the tiles whose phone, stream entry or frame changed. A primary-button
// mouse drag draws the rubber band instead of scrolling; while the band is shown the grid does not
// scroll at all.
class PreviewGridView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // The band appears only after the pointer went this far from the press, this long after it.
    static constexpr double bandDistance = 18;
    static constexpr qint64 bandDelayMs = 280;

    explicit PreviewGridView(QWidget* parent = nullptr);
    ~PreviewGridView() override;

    void setGeometryRule(const PreviewGridGeometry& geometry);
    const PreviewGridGeometry& geometryRule() const { return geometry_; }
    PreviewGridLayout currentLayout() const;

    // The phones in display order. Tiles whose phone kept its place repaint only when it changed.
    void setDevices(const QList<Device>& devices);
    const QList<Device>& devices() const { return devices_; }
    // The control selection (outlined tiles) and the stream entries (frames, states).
    void setControlSelection(const QSet<QString>& ids);
    void setStreamEntries(const QHash<QString, QVariantMap>& entries);
    // Repaints the tiles of these phones when they are shown.
    void repaintDevices(const QStringList& ids);

    double scrollOffset() const;
    void setScrollOffset(double offset);
    QSize gridSize() const;

    std::optional<QRectF> bandRect() const { return bandRect_; }
    bool isBandActive() const { return bandActive_; }
    // Tiles painted, and frames that reached the screen, since the view was made, for the benchmarks.
    quint64 paintedTiles() const { return paintedTiles_; }
    quint64 drawnFrames() const { return drawnFrames_; }

    // The band's clock (milliseconds, monotonic); tests drive it by hand.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

  Q_SIGNALS:
    void scrolled();
    // The grid was laid out with a new size.
    void gridResized(QSize size);
    // The band was released (or cancelled) while shown: its rectangle in viewport coordinates, cut to
    // the grid, with a width and a height.
    void bandReleased(const QRectF& rect);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void relayout();
    void repaintIndex(int index);
    void repaintTexture(qint64 textureId);
    void paintBackground(QPainter& painter, const QRect& dirty, const QList<int>& indices);
    void paintTile(QPainter& painter, int index, const QRectF& box);
    static QRect pictureRect(const QRectF& box);
    const QPixmap* scaledFrame(qint64 texture, QSize size);
    const QStaticText& nameText(int index, int width);
    void dropOffscreenFrames();
    void endTracking();
    QRectF viewportRectOf(int index) const;

    PreviewGridGeometry geometry_;
    PreviewGridLayout layout_;
    QList<Device> devices_;
    QHash<QString, int> indexById_;
    QSet<QString> controlSelection_;
    QHash<QString, QVariantMap> streams_;
    QHash<qint64, QString> deviceByTexture_;
    QHash<QString, qint64> textureByDevice_;

    // Each frame is scaled to its tile once, when it is first painted, and drawn unscaled after that;
    // only the frames of tiles on screen are kept.
    struct ScaledFrame {
        qint64 sourceKey = 0;
        QPixmap pixmap;
    };
    QHash<qint64, ScaledFrame> scaledFrames_;
    // Elided names laid out once per tile width.
    struct NameText {
        QString name;
        int width = -1;
        QStaticText text;
    };
    QHash<QString, NameText> names_;
    QHash<int, QStaticText> stateTexts_;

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
