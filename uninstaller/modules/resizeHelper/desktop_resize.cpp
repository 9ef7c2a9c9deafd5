/*
 * Provides a lazily created shared instance that measures the primary screen against the design
 * screen and scales the application font to match. The constructor and the desktop resize slot
 * both call measure, which sets the width and height ratios. The slot then rescales the font from
 * the size read at construction and, after kNotifyDelayMs, emits the new ratios. The fit and fix
 * helpers apply the current ratios to widgets' base sizes, and scaledFont applies wRatio to a
 * given pixel size.
 */
#include "modules/resizeHelper/desktop_resize.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <atomic>

namespace {

std::atomic<DesktopResize*> g_instance{nullptr};
QMutex g_instanceMutex;
DesktopResize::ScreenGeometrySource g_screenSource;

}  // namespace

DesktopResize* DesktopResize::instance() {
    // Double-checked: the acquire load skips the lock once an instance is published, and the
    // second load under the lock stops two threads from both creating one.
    DesktopResize* existing = g_instance.load(std::memory_order_acquire);
    if (existing) return existing;
    QMutexLocker lock(&g_instanceMutex);
    existing = g_instance.load(std::memory_order_relaxed);
    if (!existing) {
        existing = new DesktopResize(nullptr);
        g_instance.store(existing, std::memory_order_release);
    }
    return existing;
}

void DesktopResize::setScreenGeometrySource(ScreenGeometrySource source) {
    g_screenSource = std::move(source);
}

QRect DesktopResize::primaryScreenGeometry() {
    // An installed source takes precedence over the real screen; with no screen, the empty rect
    // yields zero sizes and zero ratios.
    if (g_screenSource) return g_screenSource();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

DesktopResize::DesktopResize(QObject* parent) : QObject(parent) {
    // Read before any scaling and never changed afterwards, so each rescale starts from this size
    // and repeated changes don't compound.
    appFontPixelSize = QApplication::font().pixelSize();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a QApplication nothing is measured or connected, and the ratios stay 1.
    if (!app) return;
    measure();
    // A 2560-wide screen gives wRatio 1.333, so a 12 px font becomes 16 px.
    if (screenWidth != kDesignWidth) setAppFontPixelSize(static_cast<int>(appFontPixelSize * wRatio));
    // Connected by signature: the typed signal is marked obsolete, yet it is the one that reports resolution
    // changes.
    connect(QApplication::desktop(), SIGNAL(resized(int)), this, SLOT(slot_desktopSizeChanged(int)));
}

void DesktopResize::measure() {
    const QRect geometry = primaryScreenGeometry();
    screenWidth = geometry.width();
    screenHeight = geometry.height();
    designSize = screenWidth == kDesignWidth;
    // The two ratios are independent: 1280x1024 gives 0.667 wide and 0.948 high.
    wRatio = screenWidth / double(kDesignWidth);
    hRatio = screenHeight / double(kDesignHeight);
}

void DesktopResize::setAppFontPixelSize(int pixelSize) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    QApplication::setFont(font);
}

void DesktopResize::slot_desktopSizeChanged(int value) {
    qDebug() << "DesktopResize: screen" << value << "changed";
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    measure();
    qDebug() << "DesktopResize: primary screen" << screenWidth << "x" << screenHeight;
    const int pixelSize = static_cast<int>(appFontPixelSize * wRatio);
    setAppFontPixelSize(pixelSize);
    qDebug() << "DesktopResize: application font" << appFontPixelSize << "->" << pixelSize;
    // The lambda reads wRatio and hRatio when the timer fires, not when it is armed.
    QTimer::singleShot(kNotifyDelayMs, Qt::PreciseTimer, this,
                       [this] { Q_EMIT signal_desktopRatioChanged(wRatio, hRatio); });
}

QFont DesktopResize::scaledFont(int pixelSize, const QString& family) const {
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setPixelSize(static_cast<int>(pixelSize * wRatio));
    return font;
}

void DesktopResize::fitToBaseSize(QWidget* control) const {
    if (!control) return;
    const QSize base = control->baseSize();
    // A zero in either base dimension skips the control.
    if (base.width() == 0 || base.height() == 0) return;
    const double width = base.width() * wRatio;
    // A base of 200x100 at ratios 1.5 and 1.2 gives 300x120.
    const double height = base.height() * hRatio;
    // A control without size yet keeps its position rather than dividing by zero.
    const int x = control->width() ? static_cast<int>(control->x() * width / control->width()) : control->x();
    const int y =
        control->height() ? static_cast<int>(control->y() * height / control->height()) : control->y();
    control->setGeometry(x, y, static_cast<int>(width), static_cast<int>(height));
}

void DesktopResize::fixToBaseSize(QWidget* control) const {
    if (!control) return;
    const QSize base = control->baseSize();
    if (base.width() == 0 || base.height() == 0) return;
    // setFixedSize sets both minimum and maximum, so layouts can't stretch the control away from
    // its scaled base.
    control->setFixedSize(static_cast<int>(base.width() * wRatio), static_cast<int>(base.height() * hRatio));
}

void DesktopResize::fitTreeToBaseSize(QWidget* control) const {
    if (!control) return;
    fitChildrenToBaseSize(control);
    fitToBaseSize(control);
}

void DesktopResize::fitChildrenToBaseSize(QObject* object) const {
    if (!object) return;
    // findChildren searches recursively, so every descendant widget is fitted, each by its own
    // base size.
    const QList<QWidget*> controls = object->findChildren<QWidget*>();
    for (QWidget* control : controls) fitToBaseSize(control);
}

void DesktopResize::fixChildrenToBaseSize(QObject* object) const {
    if (!object) return;
    const QList<QWidget*> controls = object->findChildren<QWidget*>();
    for (QWidget* control : controls) fixToBaseSize(control);
}
