/*
 * Declares the screen-ratio singleton. Its getters expose the last measurement, the fit and fix
 * helpers scale widgets by their base sizes, and signal_desktopRatioChanged carries new ratios to
 * listeners. setScreenGeometrySource replaces the real screen as the measurement's input.
 */
#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <functional>

class QWidget;

// Measures the primary screen against the 1920x1080 design screen and tells the windows when that changes.
class DesktopResize : public QObject {
    Q_OBJECT

  public:
    static constexpr int kDesignWidth = 1920;
    static constexpr int kDesignHeight = 1080;
    // Milliseconds between a desktop resize and signal_desktopRatioChanged.
    static constexpr int kNotifyDelayMs = 200;

    static DesktopResize* instance();
    explicit DesktopResize(QObject* parent = nullptr);

    // Where the primary screen's geometry comes from; tests put a fixed size here.
    using ScreenGeometrySource = std::function<QRect()>;
    static void setScreenGeometrySource(ScreenGeometrySource source);
    static QRect primaryScreenGeometry();

    bool isDesignSize() const { return designSize; }
    qreal getWRatio() const { return wRatio; }
    qreal getHRatio() const { return hRatio; }
    int getScreenWidth() const { return screenWidth; }
    int getScreenHeight() const { return screenHeight; }
    int getAppFontPixelSize() const { return appFontPixelSize; }

    QFont scaledFont(int pixelSize, const QString& family) const;
    void fitToBaseSize(QWidget* control) const;
    void fixToBaseSize(QWidget* control) const;
    void fitTreeToBaseSize(QWidget* control) const;
    void fitChildrenToBaseSize(QObject* object) const;
    void fixChildrenToBaseSize(QObject* object) const;

  Q_SIGNALS:
    void signal_desktopRatioChanged(qreal wRatio, qreal hRatio);

  public slots:
    void slot_desktopSizeChanged(int value);

  private:
    void measure();
    void setAppFontPixelSize(int pixelSize);

    // These defaults describe the design screen, which is what callers see when no QApplication
    // let measure run.
    bool designSize = true;
    int screenWidth = 0;
    int screenHeight = 0;
    double wRatio = 1.0;
    double hRatio = 1.0;
    // The application font pixel size from construction, the base that every rescale multiplies.
    int appFontPixelSize = -1;
};
