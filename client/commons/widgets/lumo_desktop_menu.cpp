/*
 * Draws the client's desktop context menus and builds them from LumoContextMenuEntry lists.
 * LumoDesktopMenuStyle, a proxy over Fusion shared by the built menus, sizes and paints each menu:
 * a translucent window whose panel is a painted shadow, a hairline frame and a white body. Its
 * entries are rounded rows with a check slot, icon, label and sub-menu chevron.
 * LumoDesktopMenuWidgetBuilder turns entries into QActions and nested QMenus; a deferred entry
 * shows a spinning placeholder while a coroutine loads its entries, then puts them where the
 * placeholder stood. A SeparatorFocus filter on each menu closes open sub-menus when the pointer
 * reaches a separator.
 */
#include "commons/widgets/lumo_desktop_menu.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWidgetAction>

namespace {

constexpr int kShadowMargin = 8;  // room for the outer shadow inside the translucent menu window
constexpr int kFrame = 1;
// Space between the panel and an entry's rounded box on each side; kEntryInset pads inside that
// box and kLabelPadding pads the label within the row.
constexpr int kEntrySpaceX = 4;
constexpr int kEntryInset = 5;
constexpr int kLabelPadding = 2;
constexpr int kIconSize = 16;
constexpr int kCheckSlot = 16;
constexpr int kCheckGap = 6;
constexpr int kChevronGap = 6;
constexpr int kChevronSize = 18;

// True when any action of the menu is checkable, not only when one is checked. This alone decides
// whether every entry and separator of the menu reserves the check slot. A widget that is not a
// QMenu, including null, gives false.
bool menuHasCheckedItems(const QWidget* widget) {
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (const QAction* a : menu->actions())
            if (a->isCheckable()) return true;
    }
    return false;
}

// Takes the icon at 16 pixels for the device pixel ratio. SourceIn keeps the icon's alpha but
// replaces every colour with the given one, so icons follow the entry's text colour.
QPixmap tinted(const QIcon& icon, const QColor& color, qreal dpr) {
    QPixmap pixmap = icon.pixmap(QSize(kIconSize, kIconSize), dpr);
    QPainter p(&pixmap);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), color);
    return pixmap;
}

// A right-pointing arrow 5 wide and 10 tall, centred in box.
void drawChevron(QPainter* p, const QRectF& box, const QColor& color) {
    p->save();
    p->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    QPainterPath path;
    path.moveTo(c + QPointF(-2.5, -5));
    path.lineTo(c + QPointF(2.5, 0));
    path.lineTo(c + QPointF(-2.5, 5));
    p->drawPath(path);
    p->restore();
}

class LumoDesktopMenuStyle : public QProxyStyle {
  public:
    LumoDesktopMenuStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    // The panel width covers the shadow margin and the frame, so Qt lays entries out inside the
    // painted body. There is no horizontal margin because entries add their own kEntrySpaceX. A
    // negative sub-menu overlap leaves a 2 pixel gap from the parent menu.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuPanelWidth:
                return kShadowMargin + kFrame;
            case PM_MenuHMargin:
                return 0;
            case PM_MenuVMargin:
                return LumoDesktopMenuWidgetBuilder::containerLook(1).verticalPadding;
            case PM_SubMenuOverlap:
                return -2;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Long menus scroll, and disabled entries cannot become the active one.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_Menu_Scrollable) return 1;
        if (hint == SH_Menu_AllowActiveAndDisabled) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    // A label 40 pixels wide with no icon, check slot or chevron gives 8 + 10 + 4 + 40 = 62 pixels
    // of width, and a height of 10 plus the larger of the font height and 18. A separator is a
    // one-pixel line plus its margins, 5 + 1 + 6 = 12 tall. Widths use the light theme font, as
    // drawControl does.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item) return QProxyStyle::sizeFromContents(type, option, size, widget);
        const bool checked = menuHasCheckedItems(widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const QMargins m = LumoDesktopMenuWidgetBuilder::separatorMargins(checked);
            return QSize(m.left() + m.right() + 2 * kEntrySpaceX, m.top() + 1 + m.bottom());
        }
        const QFontMetrics fm(LumoDesktopMenuTheme::themeForBrightness(LumoBrightness::light).entryFont);
        int width = 2 * kEntrySpaceX + 2 * kEntryInset + 2 * kLabelPadding + fm.horizontalAdvance(item->text);
        if (!item->icon.isNull()) width += kIconSize + 6;
        if (checked) width += kCheckSlot + kCheckGap;
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) width += kChevronGap + kChevronSize;
        return QSize(width, 2 * kEntryInset + std::max(fm.height(), kChevronSize));
    }

    // The menu frame is not drawn separately because the panel paints it. The whole window is
    // first cleared to transparent, so only the shadow and the body inside the 8 pixel margin
    // show.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        if (element == PE_FrameMenu) return;
        if (element != PE_PanelMenu) return QProxyStyle::drawPrimitive(element, option, p, widget);
        const auto& theme = LumoDesktopMenuTheme::themeForBrightness(LumoBrightness::light);
        const auto look =
            LumoDesktopMenuWidgetBuilder::containerLook(widget ? widget->devicePixelRatioF() : 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(option->rect, Qt::transparent);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRectF outer =
            QRectF(option->rect).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
        p->setPen(Qt::NoPen);
        // Blur 12 approximated by rings fading outwards.
        const int rings = kShadowMargin;
        // Rings run from the outermost (i = 8) inwards, each 2 pixels lower. Their alpha is
        // shadowColor's alpha * (1 - i / 9) / 3, which is 1/27 of it at i = 8, rising to 8/27 at i
        // = 1.
        for (int i = rings; i >= 1; --i) {
            QColor c = theme.shadowColor;
            c.setAlphaF(theme.shadowColor.alphaF() * (1.0 - qreal(i) / (rings + 1)) / 3);
            p->setBrush(c);
            p->drawRoundedRect(outer.adjusted(-i, -i + 2, i, i + 2), look.outerRadius + i,
                               look.outerRadius + i);
        }
        // Source composition makes the outer fill replace the rings beneath the body instead of
        // blending with them.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->setBrush(theme.outerFill);
        p->drawRoundedRect(outer, look.outerRadius, look.outerRadius);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The inner fill is inset by one physical pixel, so the outer fill shows only as the frame
        // line.
        p->setBrush(theme.innerFill);
        const qreal f = look.frameWidth;
        p->drawRoundedRect(outer.adjusted(f, f, -f, -f), look.innerRadius, look.innerRadius);
        p->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        // The empty area is left unpainted so the panel shows through.
        if (element == CE_MenuEmptyArea) return;
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) return QProxyStyle::drawControl(element, option, p, widget);
        const auto& theme = LumoDesktopMenuTheme::themeForBrightness(LumoBrightness::light);
        const bool checked = menuHasCheckedItems(widget);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const QMargins m = LumoDesktopMenuWidgetBuilder::separatorMargins(checked);
            const QRect r = item->rect;
            // The line spans the entry minus kEntrySpaceX and the separator margins on each side;
            // with a check slot, its left margin is 32.
            p->fillRect(QRect(r.left() + kEntrySpaceX + m.left(), r.top() + m.top(),
                              r.width() - 2 * kEntrySpaceX - m.left() - m.right(), 1),
                        theme.separatorColor);
            p->restore();
            return;
        }
        LumoMenuEntryState state;
        state.disabled = !(item->state & State_Enabled);
        // Disabled entries are never drawn as selected.
        state.selected = (item->state & State_Selected) && !state.disabled;
        // Focus means this menu is the topmost popup, so a selected entry in a menu behind an open
        // sub-menu gets the unfocused selection fill.
        state.menuFocused = widget && QApplication::activePopupWidget() == widget;
        const QColor text = LumoDesktopMenuWidgetBuilder::entryTextColor(state);
        const QRectF box = QRectF(item->rect).adjusted(kEntrySpaceX, 0, -kEntrySpaceX, 0);
        p->setPen(Qt::NoPen);
        p->setBrush(LumoDesktopMenuWidgetBuilder::entryFill(state));
        p->drawRoundedRect(box, theme.entryRadius, theme.entryRadius);

        QRectF row = box.adjusted(kEntryInset, kEntryInset, -kEntryInset, -kEntryInset);
        // The check slot is only reserved here, so labels line up in menus that have checkable
        // entries.
        if (checked) row.setLeft(row.left() + kCheckSlot + kCheckGap);
        // The chevron takes the right end of the row, and the label area shrinks by its width plus
        // the gap.
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            drawChevron(p,
                        QRectF(row.right() - kChevronSize, row.center().y() - kChevronSize / 2.0,
                               kChevronSize, kChevronSize),
                        text);
            row.setRight(row.right() - kChevronSize - kChevronGap);
        }
        row.adjust(kLabelPadding, 0, -kLabelPadding, 0);
        if (!item->icon.isNull()) {
            const qreal dpr = widget ? widget->devicePixelRatioF() : 1;
            p->drawPixmap(QPointF(row.left(), row.center().y() - kIconSize / 2.0),
                          tinted(item->icon, text, dpr));
            row.setLeft(row.left() + kIconSize + 6);
        }
        p->setFont(theme.entryFont);
        p->setPen(text);
        // The label is cut with an ellipsis to the width left after padding, icon and chevron, so
        // it stays within the menu's maximum width.
        const QString label =
            QFontMetrics(theme.entryFont).elidedText(item->text, Qt::ElideRight, int(row.width()));
        p->drawText(row, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
        p->restore();
    }
};

// One style instance serves all menus. Once qApp deletes it, the QPointer turns null and the next
// call creates a new one.
QStyle* desktopMenuStyle() {
    static QPointer<LumoDesktopMenuStyle> style;
    if (!style) {
        style = new LumoDesktopMenuStyle;
        style->setParent(qApp);  // gone with the application, not at static destruction
    }
    return style;
}

// The grey ring of a deferred entry while its entries load.
class DeferredSpinner : public QWidget {
  public:
    // Turns 30 degrees every 50 ms, a full turn in 600 ms, and the timer runs only while the
    // widget is shown. The height matches an entry whose content is 20 pixels tall.
    explicit DeferredSpinner(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("lumoMenuDeferredSpinner"));
        setFixedHeight(2 * kEntryInset + 20);
        setMinimumWidth(80);
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

  protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(lumo_palette::mutedGrey, 2, Qt::SolidLine, Qt::RoundCap));
        // The ring starts at x = 4 + 5 + 2 + 1 = 12, near where an entry's label begins. Qt arcs
        // use sixteenths of a degree, and the 270 degree span leaves a gap that moves with angle_.
        const QRectF ring(kEntrySpaceX + kEntryInset + kLabelPadding + 1, (height() - 16) / 2.0 + 1, 14, 14);
        p.drawArc(ring, -angle_ * 16, 270 * 16);
    }

  private:
    QTimer timer_;
    int angle_ = 0;
};

// The pointer entering or moving over a separator gives its menu the focus back from an open sub-menu.
class SeparatorFocus : public QObject {
  public:
    // Parented to the menu, so the filter is deleted with it.
    explicit SeparatorFocus(QMenu* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }

  protected:
    // Never consumes an event; it acts only when the pointer is over a separator.
    bool eventFilter(QObject*, QEvent* event) override {
        QPoint at;
        if (event->type() == QEvent::MouseMove)
            at = static_cast<QMouseEvent*>(event)->position().toPoint();
        else if (event->type() == QEvent::Enter)
            at = static_cast<QEnterEvent*>(event)->position().toPoint();
        else
            return false;
        const QAction* over = menu_->actionAt(at);
        if (!over || !over->isSeparator()) return false;
        menu_->setActiveAction(nullptr);
        // Close the sub-menus opened from this menu, so that it is the active one again.
        while (QWidget* top = QApplication::activePopupWidget()) {
            // Stops at this menu or at the first popup that does not descend from it, so popups
            // unrelated to this menu stay open. Sub-menus built by newMenu are children of their
            // parent menu, which opensFromHere relies on.
            if (top == menu_ || !opensFromHere(top)) break;
            top->hide();
        }
        return false;
    }

  private:
    bool opensFromHere(const QObject* popup) const {
        for (const QObject* o = popup->parent(); o; o = o->parent())
            if (o == menu_) return true;
        return false;
    }

    QMenu* menu_;
};

}  // namespace

// Every brightness gets the single light theme, built once on first use.
const LumoDesktopMenuTheme& LumoDesktopMenuTheme::themeForBrightness(LumoBrightness) {
    static const LumoDesktopMenuTheme light = [] {
        LumoDesktopMenuTheme t;
        t.outerFill = lumo_palette::menuOuterFill;
        t.shadowColor = lumo_palette::menuShadow;
        t.shadowBlurRadius = 12;
        t.innerFill = lumo_palette::white;
        t.innerRadius = 6;
        t.separatorColor = lumo_palette::menuSeparator;
        t.entryFont = lumo_theme::font(14);
        t.entryRadius = 4;
        return t;
    }();
    return light;
}

LumoContextMenuEntry LumoContextMenuEntry::action(QString title, std::function<void()> onTriggered,
                                                  bool disabled) {
    LumoContextMenuEntry e;
    e.title = std::move(title);
    e.onTriggered = std::move(onTriggered);
    e.disabled = disabled;
    return e;
}

LumoContextMenuEntry LumoContextMenuEntry::submenu(QString title, QList<LumoContextMenuEntry> children) {
    LumoContextMenuEntry e;
    e.kind = Kind::submenu;
    e.title = std::move(title);
    e.children = std::move(children);
    return e;
}

// A deferred entry has no title; its entries come from load when the menu is built.
LumoContextMenuEntry LumoContextMenuEntry::deferred(Loader load) {
    LumoContextMenuEntry e;
    e.kind = Kind::deferred;
    e.load = std::move(load);
    return e;
}

LumoContextMenuEntry LumoContextMenuEntry::separator() {
    LumoContextMenuEntry e;
    e.kind = Kind::separator;
    return e;
}

LumoDesktopMenuWidgetBuilder::LumoDesktopMenuWidgetBuilder(int maxWidth, LumoBrightness brightness)
    : maxWidth_(maxWidth), brightness_(brightness) {}

const LumoDesktopMenuTheme& LumoDesktopMenuWidgetBuilder::theme() const {
    return LumoDesktopMenuTheme::themeForBrightness(brightness_);
}

// The order settles ties: a selected entry in the focused menu is black even if destructive or
// disabled, and the destructive colour wins over the disabled one.
QColor LumoDesktopMenuWidgetBuilder::entryTextColor(const LumoMenuEntryState& s) {
    if (s.selected && s.menuFocused) return lumo_palette::black;
    if (s.destructive) return lumo_palette::menuDestructive;
    if (s.disabled) return lumo_palette::menuDisabled;
    return lumo_palette::normalLabel;
}

// A selection in a menu without focus keeps a separate fill, so the path into an open sub-menu
// stays visible.
QColor LumoDesktopMenuWidgetBuilder::entryFill(const LumoMenuEntryState& s) {
    if (s.selected && s.menuFocused) return lumo_palette::highlight;
    if (s.selected) return lumo_palette::menuUnfocusedSelection;
    return Qt::transparent;
}

// The frame and the extra radius are one physical pixel each: at device pixel ratio 2 the frame is
// 0.5 and the outer radius 6.5. A ratio of zero or less counts as 1.
LumoDesktopMenuWidgetBuilder::ContainerLook LumoDesktopMenuWidgetBuilder::containerLook(
    qreal devicePixelRatio) {
    const qreal physicalPixel = 1.0 / (devicePixelRatio > 0 ? devicePixelRatio : 1.0);
    ContainerLook look;
    look.outerRadius = 6 + physicalPixel;
    look.frameWidth = physicalPixel;
    return look;
}

// With a check slot, the left margin of 32 is 10 plus the 16 pixel slot and the 6 pixel gap.
QMargins LumoDesktopMenuWidgetBuilder::separatorMargins(bool hasAnyCheckedItems) {
    return QMargins(hasAnyCheckedItems ? 32 : 10, 5, 10, 6);
}

// Deferred entries get the spinner instead of a label, and sub-menus get the chevron.
LumoDesktopMenuWidgetBuilder::EntryParts LumoDesktopMenuWidgetBuilder::entryParts(
    const LumoContextMenuEntry& entry, bool hasAnyCheckedItems) {
    EntryParts parts;
    parts.checkSlot = hasAnyCheckedItems;
    parts.spinner = entry.kind == LumoContextMenuEntry::Kind::deferred;
    parts.chevron = entry.kind == LumoContextMenuEntry::Kind::submenu;
    if (!parts.spinner) parts.label = entry.title;
    return parts;
}

// Translucent, frameless and without the native shadow, so only the style's painted shadow and
// rounded panel show. maxWidth_ counts entry content: 200 gives a window at most 200 + 2 * 13 =
// 226 wide.
QMenu* LumoDesktopMenuWidgetBuilder::newMenu(const QString& title, QWidget* parent) const {
    auto* menu = new QMenu(title, parent);
    menu->setStyle(desktopMenuStyle());
    menu->setFont(theme().entryFont);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setMaximumWidth(maxWidth_ + 2 * (kShadowMargin + kFrame + kEntrySpaceX));
    new SeparatorFocus(menu);
    return menu;
}

// Entries are inserted before `before`, or appended when it is null, so deferred results land
// where their placeholder stood.
void LumoDesktopMenuWidgetBuilder::fill(QMenu* menu, const QList<LumoContextMenuEntry>& entries,
                                        QAction* before) const {
    for (const LumoContextMenuEntry& entry : entries) {
        switch (entry.kind) {
            case LumoContextMenuEntry::Kind::separator: {
                auto* a = new QAction(menu);
                a->setSeparator(true);
                menu->insertAction(before, a);
                break;
            }
            case LumoContextMenuEntry::Kind::action: {
                auto* a = new QAction(entry.icon, entry.title, menu);
                a->setEnabled(!entry.disabled);
                // The menu is the connection context, so the callback is dropped when the menu is
                // deleted.
                if (entry.onTriggered) QObject::connect(a, &QAction::triggered, menu, entry.onTriggered);
                menu->insertAction(before, a);
                break;
            }
            case LumoContextMenuEntry::Kind::submenu: {
                QMenu* sub = newMenu(entry.title, menu);
                sub->setIcon(entry.icon);
                // A sub-menu is new, so its children are simply appended.
                fill(sub, entry.children);
                menu->insertMenu(before, sub);
                break;
            }
            case LumoContextMenuEntry::Kind::deferred: {
                auto* placeholder = new QWidgetAction(menu);
                // The QWidgetAction takes ownership of the spinner.
                placeholder->setDefaultWidget(new DeferredSpinner);
                placeholder->setObjectName(QStringLiteral("lumoMenuDeferred"));
                menu->insertAction(before, placeholder);
                // Without a loader, the spinner stays in place.
                if (!entry.load) break;
                // The coroutine gets a copy of the builder and guarded pointers by value, because
                // the menu can be deleted before loading ends, as popup() menus are on close. The
                // QPointers let it check for that.
                const LumoDesktopMenuWidgetBuilder builder = *this;
                auto resolve = [](LumoDesktopMenuWidgetBuilder builder, QPointer<QMenu> menu,
                                  QPointer<QWidgetAction> placeholder,
                                  LumoContextMenuEntry::Loader load) -> QCoro::Task<> {
                    QList<LumoContextMenuEntry> loaded;
                    try {
                        loaded = co_await load();
                    } catch (...) {
                        // On failure the placeholder is removed if it is still there, and the
                        // exception goes on to the spawned task.
                        if (menu && placeholder) {
                            menu->removeAction(placeholder);
                            placeholder->deleteLater();
                        }
                        throw;
                    }
                    if (!menu || !placeholder) co_return;
                    // The loaded entries go before the placeholder, which is then removed, so they
                    // take the deferred entry's place.
                    builder.fill(menu, loaded, placeholder);
                    menu->removeAction(placeholder);
                    placeholder->deleteLater();
                };
                HiDefend::spawn(resolve(builder, menu, placeholder, entry.load));
                break;
            }
        }
    }
}

QMenu* LumoDesktopMenuWidgetBuilder::buildMenu(const QList<LumoContextMenuEntry>& entries,
                                               QWidget* parent) const {
    QMenu* menu = newMenu(QString(), parent);
    fill(menu, entries);
    return menu;
}

QMenu* LumoDesktopMenuWidgetBuilder::popup(const QList<LumoContextMenuEntry>& entries,
                                           const QPoint& globalPos, QWidget* parent) const {
    QMenu* menu = buildMenu(entries, parent);
    // The menu deletes itself when closed, so the returned pointer is valid only while the menu is
    // open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}
