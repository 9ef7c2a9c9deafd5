/*
 * Declares an event filter parented to its target widget; the drag state, the last cursor position
 * and the moved flag persist between mouse events.
 */
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Makes a frameless window movable by its title band.
class HelperMover : public QObject {
    Q_OBJECT

  public:
    HelperMover(QWidget* target, int titleHeight, bool maximiseOnDoubleClick);

  Q_SIGNALS:
    void sig_Clicked(bool vIsMove);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inTitleBand(const QPoint& localPos) const;

    QWidget* target;
    int titleHeight;
    bool maximiseOnDoubleClick;
    bool dragging = false;
    bool moved = false;
    QPoint lastGlobalPos;
};
