#pragma once

#include <QPoint>
#include <QWidget>

namespace Ui {
class Widget;
}
class UninstallWidget;

// The 700x460 panel in the main view's scene that carries the screens; dragging it moves the view.
class Widget : public QWidget {
    Q_OBJECT

  public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    UninstallWidget* firstScreen() const { return uninstallWidget; }

  Q_SIGNALS:
    void signal_Point(QPoint point);

  public slots:
    void slot_desktopRatioChanged(qreal wRatio, qreal hRatio);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Ui::Widget* ui;
    UninstallWidget* uninstallWidget = nullptr;
    int centreX = 0;
    int centreY = 0;
    bool pressed = false;
    QPoint lastGlobalPos;
};
