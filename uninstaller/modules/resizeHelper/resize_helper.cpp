/*
 * Scales widgets from design values kept either as dynamic properties on each control or in a
 * ResizeHelper's own hash tables, truncating scaled values to int. The free functions store or
 * capture those properties and apply the DesktopResize singleton's current ratios at once. A
 * ResizeHelper, a QObject child of its window, rescales all descendants on each ratio change, then
 * the layouts' margins and spacing, then the window, and emits signal_widgetSizeChanged. At the
 * design size its constructor only records layout values, so later scaling starts from the
 * unscaled ones.
 */
#include "modules/resizeHelper/resize_helper.h"

#include <QAbstractButton>
#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QVariant>
#include <QWidget>

#include "modules/resizeHelper/desktop_resize.h"
#include "uninstaller_palette.h"

namespace {

// Property names shared by the writers, setWidgetProperty and recordDesignProperties, and by the
// readers, applyFontRatio and resizeWidgets.
const char kPropRect[] = "propRect";
const char kPropFont[] = "propFont";
const char kPropIcon[] = "propIcon";

int scaled(int value, double ratio) {
    // Truncates toward zero: 15 at ratio 0.711 gives 10, not 11.
    return static_cast<int>(value * ratio);
}

QRect scaledRect(const QRect& design, double wRatio, double hRatio) {
    return QRect(scaled(design.x(), wRatio), scaled(design.y(), hRatio), scaled(design.width(), wRatio),
                 scaled(design.height(), hRatio));
}

void setIconRatio(QWidget* control, const QSize& designIcon, double wRatio, double hRatio) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    // Only buttons with a positive design icon size change; an invalid QSize, as toSize gives for
    // a missing property, is ignored.
    if (!button || designIcon.width() <= 0 || designIcon.height() <= 0) return;
    const QSize size(scaled(designIcon.width(), wRatio), scaled(designIcon.height(), hRatio));
    button->setIconSize(size);
    qDebug("set button icon size: %d, %d", size.width(), size.height());
}

// Changing window flags hides a window, so a translucent frameless window gets its visibility back.
void moveTranslucentWindow(QWidget* control, const QRect& rect) {
    const bool visible = control->isVisible();
    control->setWindowFlag(Qt::FramelessWindowHint, false);
    control->move(rect.topLeft());
    control->setFixedSize(rect.size());
    control->setWindowFlag(Qt::FramelessWindowHint, true);
    control->setVisible(visible);
}

bool fitsSizeLimits(const QWidget* control, const QRect& rect) {
    // Bounds are inclusive; a rect inside them can go through setGeometry unclamped.
    return rect.width() >= control->minimumWidth() && rect.height() >= control->minimumHeight() &&
           rect.width() <= control->maximumWidth() && rect.height() <= control->maximumHeight();
}

void placeControl(QWidget* control, const QRect& rect, bool translucentWindows = true) {
    // Outside the limits setGeometry would be clamped, so the other branches use setFixedSize to
    // replace the limits with the target size.
    if (fitsSizeLimits(control, rect)) {
        control->setGeometry(rect);
    } else if (translucentWindows && control->testAttribute(Qt::WA_TranslucentBackground)) {
        // Translucent windows take the frameless round trip unless the caller passes false.
        moveTranslucentWindow(control, rect);
    } else {
        control->move(rect.topLeft());
        control->setFixedSize(rect.size());
    }
}

void setPixelSize(QWidget* control, int pixelSize) {
    QFont font = control->font();
    font.setPixelSize(pixelSize);
    control->setFont(font);
}

void reportMissingProperties(const QWidget* control) {
    qDebug() << "Object Name :" << control->objectName() << "Not Set Geometry Or Font Property!!!";
}

int fontPixelSizeOf(const QWidget* control) {
    const QFont font = control->font();
    // Point sizes convert at 96 per 72: 9 pt gives 12 px.
    return font.pixelSize() >= 1 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 4 / 3);
}

}  // namespace

void setWidgetProperty(QWidget* control, const QRect& designRect, int designFontPx,
                       const QSize& designIconSize) {
    if (!control) return;
    // Design values are stored before scaling, so later rescales start from them rather than from
    // already scaled geometry.
    control->setProperty(kPropRect, designRect);
    control->setProperty(kPropFont, designFontPx);
    control->setProperty(kPropIcon, designIconSize);
    const DesktopResize* desktop = DesktopResize::instance();
    if (!desktop) return;
    const double wRatio = desktop->getWRatio();
    const double hRatio = desktop->getHRatio();
    setIconRatio(control, designIconSize, wRatio, hRatio);
    placeControl(control, scaledRect(designRect, wRatio, hRatio));
    setPixelSize(control, scaled(designFontPx, wRatio));
}

void applyFontRatio(QWidget* control) {
    if (!control) return;
    const DesktopResize* desktop = DesktopResize::instance();
    if (!desktop) return;
    const double wRatio = desktop->getWRatio();
    // The control's own font changes only when it carries a design size; descendants without one
    // are logged and left as they are.
    const QVariant own = control->property(kPropFont);
    if (own.isValid()) setPixelSize(control, scaled(own.toInt(), wRatio));
    const QList<QWidget*> descendants = control->findChildren<QWidget*>();
    for (QWidget* descendant : descendants) {
        const QVariant design = descendant->property(kPropFont);
        if (!design.isValid()) {
            reportMissingProperties(descendant);
            continue;
        }
        setPixelSize(descendant, scaled(design.toInt(), wRatio));
    }
}

void recordDesignProperties(QWidget* control) {
    if (!control) return;
    QList<QWidget*> controls = control->findChildren<QWidget*>();
    // The root joins the list so resizeWidgets can place the window from its own propRect.
    controls.prepend(control);
    for (QWidget* c : controls) {
        c->setProperty(kPropRect, c->geometry());
        c->setProperty(kPropFont, fontPixelSizeOf(c));
        auto* button = qobject_cast<QAbstractButton*>(c);
        // A button without a positive icon size keeps whatever propIcon it had, if any.
        if (button && button->iconSize().width() > 0 && button->iconSize().height() > 0)
            c->setProperty(kPropIcon, button->iconSize());
    }
}

void setRoundLabelStyle(QWidget* control) {
    if (!control) return;
    const double wRatio = DesktopResize::instance()->getWRatio();
    // The corner radius scales with width: 28 at ratio 1.5 gives 42 px.
    control->setStyleSheet(
        QStringLiteral("QLabel{background-color: %1;color: %2;border: 1px solid transparent;"
                       "border-radius:%3px;}")
            .arg(uninstaller_palette::roundLabel.name(), uninstaller_palette::white.name())
            .arg(28 * wRatio));
}

ResizeHelper::ResizeHelper(QWidget* window) : QObject(window) {
    DesktopResize* desktop = DesktopResize::instance();
    if (!desktop) return;
    connect(desktop, &DesktopResize::signal_desktopRatioChanged, this,
            &ResizeHelper::slot_desktopRatioChanged);
    // The window geometry at construction becomes the base that resizeRememberedWidgets scales the
    // window from.
    if (window) {
        windowX = window->x();
        windowY = window->y();
        windowWidth = window->width();
        windowHeight = window->height();
    }
    // Off the design size, controls are scaled at once, which needs their design properties set
    // before the helper is built.
    if (desktop->isDesignSize()) {
        recordLayouts();
    } else {
        resizeWidgets(desktop->getWRatio(), desktop->getHRatio());
    }
}

void ResizeHelper::slot_desktopRatioChanged(qreal wRatio_, qreal hRatio_) {
    qDebug() << "ResizeHelper: ratios" << wRatio_ << hRatio_;
    resizeWidgets(wRatio_, hRatio_);
}

void ResizeHelper::setFontPixelSize(QWidget* control, int pixelSize) {
    if (pixelSize > 0) setPixelSize(control, pixelSize);
}

void ResizeHelper::recordLayouts() {
    auto* window = qobject_cast<QWidget*>(parent());
    if (!window) return;
    const QList<QLayout*> layouts = window->findChildren<QLayout*>();
    for (QLayout* layout : layouts) {
        // A layout keeps the values it had when first recorded; repeat calls add only new layouts.
        if (layoutMargins.contains(layout)) continue;
        layoutMargins.insert(layout, layout->contentsMargins());
        layoutSpacings.insert(layout, layout->spacing());
    }
}

void ResizeHelper::scaleLayouts(QWidget* window) {
    const QList<QLayout*> layouts = window->findChildren<QLayout*>();
    for (QLayout* layout : layouts) {
        if (!layoutMargins.contains(layout)) {
            layoutMargins.insert(layout, layout->contentsMargins());
            layoutSpacings.insert(layout, layout->spacing());
        }
        const QMargins margins = layoutMargins.value(layout);
        const int spacing = layoutSpacings.value(layout);
        // Margins that are all zero or less, and spacing of zero or less, are left alone.
        if (margins.left() > 0 || margins.top() > 0 || margins.right() > 0 || margins.bottom() > 0) {
            layout->setContentsMargins(scaled(margins.left(), wRatio), scaled(margins.top(), hRatio),
                                       scaled(margins.right(), wRatio), scaled(margins.bottom(), hRatio));
        }
        if (spacing > 0) layout->setSpacing(scaled(spacing, wRatio));
    }
}

void ResizeHelper::placeWindow(QWidget* window, const QRect& designRect) {
    const QRect rect = scaledRect(designRect, wRatio, hRatio);
    // A translucent window is also moved to the scaled position; any other window keeps its
    // position and only gets a fixed size.
    if (window->testAttribute(Qt::WA_TranslucentBackground)) {
        moveTranslucentWindow(window, rect);
    } else {
        window->setFixedSize(rect.size());
    }
}

void ResizeHelper::resizeWidgets(qreal wRatio_, qreal hRatio_) {
    wRatio = wRatio_;
    hRatio = hRatio_;
    auto* window = qobject_cast<QWidget*>(parent());
    if (!window) return;
    // The last values are kept only for the debug line after the loop.
    int lastFont = 0;
    QSize lastIcon;
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QVariant rectValue = control->property(kPropRect);
        const QVariant fontValue = control->property(kPropFont);
        // A control missing either design property is logged and skipped; the icon property is
        // optional.
        if (!rectValue.isValid() || !fontValue.isValid()) {
            reportMissingProperties(control);
            continue;
        }
        const QRect design = rectValue.toRect();
        lastIcon = control->property(kPropIcon).toSize();
        setIconRatio(control, lastIcon, wRatio, hRatio);
        lastFont = scaled(fontValue.toInt(), wRatio);
        // setFontPixelSize ignores 0, so a 1 px design at ratio 0.711 leaves the font unchanged.
        setFontPixelSize(control, lastFont);
        const QRect rect = scaledRect(design, wRatio, hRatio);
        // Translucent controls that don't fit their limits are logged before taking the frameless
        // path.
        if (!fitsSizeLimits(control, rect) && control->testAttribute(Qt::WA_TranslucentBackground)) {
            qDebug() << "透明无边框窗口：" << control->objectName() << control->windowTitle();
        }
        placeControl(control, rect);
    }
    scaleLayouts(window);
    // Without design values of its own the window is left as it is rather than shrunk to nothing.
    const QVariant windowRect = window->property(kPropRect);
    if (windowRect.isValid()) {
        qDebug() << window->objectName() << windowRect.toRect() << lastFont << lastIcon;
        placeWindow(window, windowRect.toRect());
    }
    Q_EMIT signal_widgetSizeChanged();
}

void ResizeHelper::resizeRememberedWidgets(qreal wRatio_, qreal hRatio_) {
    qDebug() << "ResizeHelper: remembered ratios" << wRatio_ << hRatio_;
    wRatio = wRatio_;
    hRatio = hRatio_;
    auto* window = qobject_cast<QWidget*>(parent());
    if (!window) return;
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QVariant resize = control->property("resize");
        // Setting resize to false opts a control out; without the property it is included.
        if (resize.isValid() && !resize.toBool()) continue;
        // The first encounter records the current geometry and font as this control's base; if
        // that happens after scaling, the scaled values become the base.
        if (!controlRects.contains(control)) {
            controlRects.insert(control, control->geometry());
            controlFontSizes.insert(control, fontPixelSizeOf(control));
        }
        setFontPixelSize(control, scaled(controlFontSizes.value(control), wRatio));
        // Passing false keeps translucent controls off the frameless round trip; they get a fixed
        // size instead.
        placeControl(control, scaledRect(controlRects.value(control), wRatio, hRatio), false);
    }
    scaleLayouts(window);
    // Any resize property on the window, true or false, skips placing it; otherwise it scales from
    // the constructor's geometry.
    if (!window->property("resize").isValid())
        placeWindow(window, QRect(windowX, windowY, windowWidth, windowHeight));
    Q_EMIT signal_widgetSizeChanged();
}
