#pragma once

#include <QGraphicsView>

class QGraphicsScene;
class Widget;

// The uninstaller's only window: a frameless, transparent view as large as the primary screen, scaling its
// panel from the 1920x1080 design screen.
class MyGraphicsView : public QGraphicsView {
    Q_OBJECT

  public:
    explicit MyGraphicsView(QWidget* parent = nullptr);

    Widget* panelWidget() const { return panel; }

  public slots:
    void slot_desktopSizeChanged(int value);
    void slot_Point(QPoint point);

  private:
    Widget* panel = nullptr;
    QGraphicsScene* scene = nullptr;
    double appliedWidth = 0;
    double appliedHeight = 0;
};
