#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

class QPainter;

// Draws one straight line along the top edge (horizontal) or the left edge (vertical) of an area,
// the stroke as wide as the area is thick.
struct LinePainter {
    bool vertical = false;
    QColor color;

    void paint(QPainter& painter, const QRect& area) const;
    bool shouldRepaint(const LinePainter& old) const {
        return old.vertical != vertical || old.color != color;
    }
};

class LumoDividerLine : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        qreal thickness = 1;
        std::optional<int> length{};  // absent: as long as the surroundings allow
        QMargins margin{};
        bool vertical = false;
        QColor color = lumo_palette::divider;
    };

    explicit LumoDividerLine(QWidget* parent = nullptr) : LumoDividerLine(Options{}, parent) {}
    explicit LumoDividerLine(Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    void setColor(const QColor& color);
    void setVertical(bool vertical);
    // The painted area inside the margin.
    QRect lineRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyPolicy();
    Options options_;
};
