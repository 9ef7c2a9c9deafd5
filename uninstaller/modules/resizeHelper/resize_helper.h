#pragma once

#include <QHash>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QLayout;
class QWidget;

// Design values stored on a control and applied at the present screen ratios.
void setWidgetProperty(QWidget* control, const QRect& designRect, int designFontPx,
                       const QSize& designIconSize);
// Fonts of the control and its descendants from their design pixel sizes.
void applyFontRatio(QWidget* control);
// Takes the control tree's present state as its design values.
void recordDesignProperties(QWidget* control);
void setRoundLabelStyle(QWidget* control);

// Rescales its window's tree and layouts from their design values whenever the screen ratios change.
class ResizeHelper : public QObject {
    Q_OBJECT

  public:
    explicit ResizeHelper(QWidget* window);

    void resizeWidgets(qreal wRatio, qreal hRatio);
    void recordLayouts();
    void resizeRememberedWidgets(qreal wRatio, qreal hRatio);
    qreal getWRatio() const { return wRatio; }
    qreal getHRatio() const { return hRatio; }

  Q_SIGNALS:
    void signal_widgetSizeChanged();

  public slots:
    void slot_desktopRatioChanged(qreal wRatio, qreal hRatio);

  private:
    void setFontPixelSize(QWidget* control, int pixelSize);
    // Layouts scale from the margins and spacing they had when first met.
    void scaleLayouts(QWidget* window);
    void placeWindow(QWidget* window, const QRect& designRect);

    double wRatio = 1.0;
    double hRatio = 1.0;
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    QHash<QWidget*, QRect> controlRects;
    QHash<QWidget*, int> controlFontSizes;
    QHash<QLayout*, QMargins> layoutMargins;
    QHash<QLayout*, int> layoutSpacings;
};
