#pragma once

#include <QColor>
#include <QWidget>

// A plain panel painted as one filled rounded rectangle, for cards and drop-down lists.
class LumoRoundedPanel : public QWidget {
  public:
    LumoRoundedPanel(QColor color, qreal radius, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    qreal radius() const { return radius_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    qreal radius_;
};
