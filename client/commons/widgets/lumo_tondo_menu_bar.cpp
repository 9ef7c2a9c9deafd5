/*
 * Provides a menu bar as a horizontally scrollable row of top entries that open pop-up panels of
 * child entries as they are hovered or clicked. Items form a tree of shared TondoMenuItem nodes:
 * each keeps a pointer to its parent and to the widget that shows it, and pop-up placement is
 * measured from that widget. Hovering an entry or pop-up puts the keys of its ancestors into
 * hoveredKeys_; leaving clears the set and starts a delayed check that closes pop-ups whose keys
 * were not added again. placePopup and popupGeometry turn an entry's position into a rectangle in
 * window coordinates. The bar also filters mouse events so the row can be scrolled by dragging.
 */
#include "commons/widgets/lumo_tondo_menu_bar.h"

#include "commons/timings.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kBarHeight = 32;
constexpr int kPopupMinWidth = 150;
constexpr int kPopupInset = 4;
constexpr int kEntryHeight = 36;
constexpr int kIconSize = 16;

// Each call returns the next integer, starting at 1, so item keys are not repeated within a run.
int nextKeyNumber() {
    static int counter = 0;
    return ++counter;
}

// The pop-ups and the bar share this setup; the bar also turns off the vertical scroll bar.
QScrollArea* transparentScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(lumo_sheet::clearScrollArea());
    return scroll;
}

// A chevron 4 px wide and 8 px tall, centred in box: from (-2,-4) through (2,0) to (-2,4),
// measured from the centre.
void drawRightArrow(QPainter& p, const QRectF& box, const QColor& color) {
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    QPainterPath path;
    path.moveTo(c + QPointF(-2, -4));
    path.lineTo(c + QPointF(2, 0));
    path.lineTo(c + QPointF(-2, 4));
    p.drawPath(path);
}

// An entry of a pop-up: icon, title, and an arrow when it has children.
class TondoPopupEntry : public QAbstractButton {
  public:
    TondoPopupEntry(TondoMenuWidget* owner, TondoMenuItem* entry, const TondoMenuItemStyle& style,
                    QWidget* parent)
        : QAbstractButton(parent), owner_(owner), entry_(entry), style_(style) {
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kEntryHeight);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // The local guard remains readable even if onTap destroys the owner, whose destructor
            // deletes its pop-ups and this entry with them. After the call, only the guard is read
            // before returning.
            QPointer<TondoMenuWidget> owner = owner_;
            if (entry_->onTap()) entry_->onTap()();
            if (!owner) return;
            // A click on an entry with children opens them, as resting on it does; only a leaf ends the menu.
            if (entry_->hasChildren()) {
                owner->_addHoveredPopupKey(entry_);
                owner->showSubMenu(entry_);
                return;
            }
            // A leaf clears the hovered set and schedules the close check. Unless hover adds keys
            // again before the check runs, the whole menu closes.
            owner->_removeHoveredPopupKey(entry_);
        });
    }

    // Example: a title 60 px wide, an icon and children give 16 + 8 + 60 + 16 + 4 + 20 = 124.
    // popupGeometry later widens this to at least 150 when the window allows it.
    QSize sizeHint() const override {
        const QFontMetrics fm(style_.font);
        int w = 2 * 8 + 2 * kPopupInset + fm.horizontalAdvance(entry_->title());
        if (!entry_->icon().isNull()) w += kIconSize + (entry_->title().isEmpty() ? 0 : 4);
        if (entry_->hasChildren()) w += 8 + 12;
        return QSize(w, kEntryHeight);
    }

  protected:
    bool event(QEvent* e) override {
        // Only entries with children track hover. Enter and move keep the ancestor chain marked
        // and start a delayed opening; leave starts the close check.
        if (entry_->hasChildren() && owner_) {
            if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverMove) {
                owner_->_addHoveredPopupKey(entry_);
                owner_->_showSubMenuDelay(entry_);
            } else if (e->type() == QEvent::HoverLeave) {
                owner_->_removeHoveredPopupKey(entry_);
            }
        }
        // Every entry repaints on enter and leave because paintEvent draws the highlight from
        // underMouse().
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
        return QAbstractButton::event(e);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(lumo_palette::highlight);
            p.drawRoundedRect(QRectF(rect()), 3, 3);
        }
        // Content area: 12 px in from each side (8 plus the inset) and 4 px from top and bottom.
        QRectF row = QRectF(rect()).adjusted(8 + kPopupInset, kPopupInset, -8 - kPopupInset, -kPopupInset);
        if (!entry_->icon().isNull()) {
            entry_->icon().paint(
                &p, QRect(int(row.left()), int(row.center().y() - kIconSize / 2.0), kIconSize, kIconSize));
            row.setLeft(row.left() + kIconSize + (entry_->title().isEmpty() ? 0 : 4));
        }
        // Back entries get no arrow even when they have children, and the 20 px (12 for the arrow,
        // 8 of gap) is taken from the row only when the arrow is drawn.
        if (entry_->hasChildren() && !entry_->isBack()) {
            drawRightArrow(p, QRectF(row.right() - 12, row.top(), 12, row.height()),
                           lumo_palette::secondaryText);
            row.setRight(row.right() - 20);
        }
        p.setFont(style_.font);
        p.setPen(style_.color);
        p.drawText(row, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(style_.font).elidedText(entry_->title(), Qt::ElideRight, int(row.width())));
    }

  private:
    // A guarded pointer: once the owner is gone, event() stops touching it.
    QPointer<TondoMenuWidget> owner_;
    TondoMenuItem* entry_;
    TondoMenuItemStyle style_;
};

}  // namespace

// Children are owned through shared pointers, and each non-null child gets a raw back-pointer to
// this item. The key has the form "[TondoMenuItem#n]" with n from nextKeyNumber.
TondoMenuItem::TondoMenuItem(QString title, QIcon icon, QList<TondoMenuItemPtr> children,
                             std::function<void()> onTap)
    : title_(std::move(title)),
      icon_(std::move(icon)),
      children_(std::move(children)),
      onTap_(std::move(onTap)),
      key_(QStringLiteral("[TondoMenuItem#%1]").arg(nextKeyNumber())) {
    for (const TondoMenuItemPtr& child : children_)
        if (child) child->_setParent(this);
}

TondoMenuItemPtr TondoMenuItem::create(QString title, QIcon icon, QList<TondoMenuItemPtr> children,
                                       std::function<void()> onTap) {
    return std::make_shared<TondoMenuItem>(std::move(title), std::move(icon), std::move(children),
                                           std::move(onTap));
}

// Returns the box's top-left in the coordinates of its window, which is the layer pop-ups are
// placed on. Returns a null point when there is no box or it is hidden.
QPointF TondoMenuItem::_position() const {
    if (!box_ || !box_->isVisible()) return {};
    return QPointF(box_->mapTo(box_->window(), QPoint(0, 0)));
}

// An empty size here stops _showHoveredPopupMenu from opening a pop-up.
QSizeF TondoMenuItem::_size() const {
    if (!box_ || !box_->isVisible()) return {};
    return QSizeF(box_->size());
}

namespace tondo_menu {

// Example, nested entry with x=600, w=150, W=800: left 765 + 150 > 800, so right = 200 and
// popupGeometry puts the pop-up's right edge at x=600, beside the entry's left side. When w ≥ x
// there is no room on that side either, so the pop-up drops to y+30. Only top entries flip to
// bottom anchoring: with top 31, 20 children and H=600, 31 + 860 > 600 gives bottom = 0.
TondoPopupPlacement placePopup(bool isTopEntry, QPointF entryPosition, QSizeF entrySize, QSizeF layerSize,
                               int childCount) {
    const qreal W = layerSize.width(), H = layerSize.height();
    const qreal x = entryPosition.x(), y = entryPosition.y() - 1;
    const qreal w = entrySize.width();
    TondoPopupPlacement at;
    if (isTopEntry) {
        at.left = x;
        at.top = y + kBarHeight;
    } else {
        at.left = x + w + 15;
        at.top = y - 10;
    }
    const qreal firstTop = *at.top;
    if (*at.left + kPopupMinWidth > W) {
        at.left.reset();
        if (isTopEntry) {
            at.right = 0;
        } else {
            at.right = W - x;
            if (W - x + w >= W) {
                at.right.reset();
                at.top = y + 30;
                at.left = x > 15 ? 0 : x + 10;
            }
        }
    }
    if (firstTop + 43.0 * childCount > H && isTopEntry) {
        at.top.reset();
        at.bottom = 0;
    }
    return at;
}

// Width stays between min(W,150) and max(W,1), and the lower bound never exceeds the upper for any
// non-negative W. Height is capped by the space below a top anchor. Example: W=800, right=0,
// wanted width 124 gives width 150 and x = 800 - 0 - 150 = 650.
QRect popupGeometry(const TondoPopupPlacement& at, QSize wanted, QSize layer) {
    const int W = layer.width(), H = layer.height();
    const int width = std::clamp(wanted.width(), std::min(W, kPopupMinWidth), std::max(W, 1));
    const int maxHeight = at.top ? H - int(*at.top) : H;
    const int height = std::max(0, std::min(wanted.height(), maxHeight));
    const int x = at.left ? int(*at.left) : W - int(at.right.value_or(0)) - width;
    const int y = at.top ? int(*at.top) : H - int(at.bottom.value_or(0)) - height;
    return QRect(x, y, width, height);
}

}  // namespace tondo_menu

TondoPopup::TondoPopup(TondoMenuWidget* owner, TondoMenuItem* entry, const TondoMenuItemStyle& style,
                       QWidget* layer)
    : QWidget(layer), owner_(owner), entry_(entry) {
    setObjectName(QStringLiteral("tondoPopup"));
    setAttribute(Qt::WA_Hover);
    auto* outer = new QVBoxLayout(this);
    // The outer margin leaves room around the white box for the shadow rings drawn in paintEvent.
    outer->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    auto* scroll = transparentScrollArea(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPopupInset, kPopupInset, kPopupInset, kPopupInset);
    layout->setSpacing(0);
    for (const TondoMenuItemPtr& child : entry->children()) {
        auto* box = new TondoPopupEntry(owner, child.get(), style, column);
        // Each child's widget is attached so that its own pop-up can later be placed next to it.
        child->attachBox(box);
        layout->addWidget(box);
        boxes_ << box;
    }
    scroll->setWidget(column);
    outer->addWidget(scroll);
}

QWidget* TondoPopup::entryBox(int index) const {
    // QList::value gives nullptr for an index out of range.
    return boxes_.value(index);
}

bool TondoPopup::event(QEvent* e) {
    // Hovering anywhere on the pop-up marks its entry and all of that entry's ancestors, which
    // keeps the whole chain open. Leaving starts the close check for this pop-up's entry.
    if (owner_) {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverMove)
            owner_->_addHoveredPopupKey(entry_, true);
        else if (e->type() == QEvent::HoverLeave)
            owner_->_removeHoveredPopupKey(entry_);
    }
    return QWidget::event(e);
}

void TondoPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    p.setPen(Qt::NoPen);
    // Rings are drawn from the outermost inwards, and the alpha grows towards the box. For
    // example, with a margin of 4 and a shadow alpha of 80, ring 4 gets 80·1/5/2 = 8 and ring 1
    // gets 80·4/5/2 = 32. The integer division truncates.
    for (int i = kShadowMargin; i >= 1; --i) {
        QColor ring = lumo_palette::shadow;
        ring.setAlpha(lumo_palette::shadow.alpha() * (kShadowMargin + 1 - i) / (kShadowMargin + 1) / 2);
        p.setBrush(ring);
        p.drawRoundedRect(box.adjusted(-i, -i, i, i), 4 + i, 4 + i);
    }
    p.setBrush(lumo_palette::white);
    p.drawRoundedRect(box, 4, 4);
}

TondoMenuWidget::TondoMenuWidget(TondoMenuItemPtr item, const TondoMenuItemStyle& style, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), style_(style) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kBarHeight);
    // The top item's position and size are measured from this widget.
    item_->attachBox(this);
    const QFontMetrics fm(style_.font);
    const QString title = item_->title().trimmed();
    // Computed the same way as the content width paintEvent centres: 12 plus icon, gap and trimmed
    // title.
    int width = 12;
    if (!item_->icon().isNull()) width += kIconSize;
    if (!item_->icon().isNull() && !title.isEmpty()) width += 4;
    if (!title.isEmpty()) width += fm.horizontalAdvance(title);
    setMinimumWidth(width);
}

TondoMenuWidget::~TondoMenuWidget() {
    disposed_ = true;
    hoveredKeys_.clear();
    // Pop-ups are children of the window, not of this widget, so they are deleted here explicitly;
    // deleting a null pointer does nothing.
    for (auto& [key, popup] : openPopups_) delete popup.data();
    openPopups_.clear();
}

QStringList TondoMenuWidget::openPopupKeys() const {
    QStringList keys;
    for (const auto& [key, popup] : openPopups_)
        if (popup) keys << key;
    return keys;
}

TondoPopup* TondoMenuWidget::popupOf(const TondoMenuItem* entry) const {
    const auto it = openPopups_.find(entry->key());
    // Null both for an entry that was never opened and for one whose pop-up has been destroyed.
    return it == openPopups_.end() ? nullptr : it->second.data();
}

void TondoMenuWidget::onPointerMove() {
    // When item_ has no parent, adding its ancestors adds nothing, so hovering the bar entry
    // leaves the set empty; hover on the pop-ups fills it again.
    hoveredKeys_.clear();
    if (item_->hasChildren()) {
        _addHoveredPopupKey(item_.get(), false);
        _showSubMenuDelay(item_.get());
    }
}

bool TondoMenuWidget::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::HoverEnter:
            hovered_ = true;
            update();
            onPointerMove();
            break;
        case QEvent::HoverMove:
            onPointerMove();
            break;
        case QEvent::HoverLeave:
            hovered_ = false;
            update();
            _removeHoveredPopupKey(item_.get());
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

void TondoMenuWidget::mouseReleaseEvent(QMouseEvent* e) {
    // The menu opens only if the release lands inside the widget. The bar's filter swallows the
    // release that ends a drag, so a drag never reaches this.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) openMenu();
}

void TondoMenuWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(lumo_palette::highlight);
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const QString title = item_->title().trimmed();
    const bool icon = !item_->icon().isNull();
    const QFontMetrics fm(style_.font);
    const int content = (icon ? kIconSize : 0) + (icon && !title.isEmpty() ? 4 : 0) +
                        (title.isEmpty() ? 0 : fm.horizontalAdvance(title));
    // Centres icon and title. Example: width 80, icon 16, gap 4 and title 40 give x = (80 - 60) /
    // 2 = 10.
    int x = (width() - content) / 2;
    if (icon) {
        item_->icon().paint(&p, QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize));
        x += kIconSize + (title.isEmpty() ? 0 : 4);
    }
    if (!title.isEmpty()) {
        p.setFont(style_.font);
        p.setPen(style_.color);
        p.drawText(QRect(x, 2, width() - x, height() - 4), Qt::AlignVCenter | Qt::AlignLeft, title);
    }
}

void TondoMenuWidget::openMenu() {
    if (item_->onTap()) {
        // onTap may destroy this widget, so nothing is touched after the call once the guard is
        // null.
        QPointer<TondoMenuWidget> self(this);
        item_->onTap()();
        if (!self) return;
    }
    if (item_->hasChildren()) showSubMenu(item_.get());
}

void TondoMenuWidget::showSubMenu(TondoMenuItem* entry) {
    // Delayed openings can arrive after destruction has begun, and this check turns them into
    // no-ops.
    if (disposed_) return;
    _showHoveredPopupMenu(entry);
}

void TondoMenuWidget::_showSubMenuDelay(TondoMenuItem* entry) {
    // Every hover move queues another timer; the popupOf check in _showHoveredPopupMenu keeps
    // repeats from opening duplicates.
    QTimer::singleShot(timings<TondoMenuTimings>().openDelayMs, this, [this, entry] { showSubMenu(entry); });
}

void TondoMenuWidget::_showHoveredPopupMenu(TondoMenuItem* entry) {
    // Nothing opens for a leaf, for an entry already open, or when the entry's widget is absent or
    // hidden.
    if (disposed_ || !entry->hasChildren() || popupOf(entry)) return;
    const QSizeF size = entry->_size();
    if (size.isEmpty()) return;
    QWidget* layer = window();
    const TondoPopupPlacement at =
        tondo_menu::placePopup(entry->parent() == nullptr, entry->_position(), size, QSizeF(layer->size()),
                               int(entry->children().size()));
    // The pop-up is parented to the window so it draws above the bar and uses the same coordinates
    // as _position().
    auto* popup = new TondoPopup(this, entry, style_, layer);
    // sizeHint includes the shadow margin on every side; it is removed before fitting and added
    // back for the final geometry.
    const QSize wanted =
        popup->sizeHint() - QSize(2 * TondoPopup::kShadowMargin, 2 * TondoPopup::kShadowMargin);
    const QRect box = tondo_menu::popupGeometry(at, wanted, layer->size());
    const int m = TondoPopup::kShadowMargin;
    popup->setGeometry(box.adjusted(-m, -m, m, m));
    openPopups_[entry->key()] = popup;
    popup->show();
    popup->raise();
    Q_EMIT popupsChanged();
}

void TondoMenuWidget::_addHoveredPopupKey(const TondoMenuItem* entry, bool addSelf) {
    if (addSelf) hoveredKeys_.insert(entry->key());
    // Walks from the parent up to the root; addSelf also marks the entry itself.
    for (const TondoMenuItem* p = entry->parent(); p; p = p->parent()) hoveredKeys_.insert(p->key());
}

void TondoMenuWidget::_removeHoveredPopupKey(const TondoMenuItem* entry) {
    // Example: moving from a pop-up into its child pop-up clears the set here, then hovering the
    // child marks the parent entry again, so when the check runs the parent pop-up stays open.
    hoveredKeys_.clear();
    const QString key = entry->key();
    QTimer::singleShot(timings<TondoMenuTimings>().closeCheckMs, this, [this, key] {
        if (!hoveredKeys_.contains(key)) closePopup(key);
        if (hoveredKeys_.isEmpty()) closeAll();
    });
}

void TondoMenuWidget::closePopup(const QString& key) {
    const auto it = openPopups_.find(key);
    if (it == openPopups_.end()) return;
    // deleteLater is used because the QPointer may already be null, and the entry is erased either
    // way. A missing key emits nothing.
    if (it->second) it->second->deleteLater();
    openPopups_.erase(it);
    Q_EMIT popupsChanged();
}

void TondoMenuWidget::closeAll() {
    // No signal when nothing is open.
    if (openPopups_.empty()) return;
    for (auto& [key, popup] : openPopups_)
        if (popup) popup->deleteLater();
    openPopups_.clear();
    Q_EMIT popupsChanged();
}

TondoMenuItemStyle TondoMenuBar::defaultStyle() {
    return TondoMenuItemStyle{lumo_theme::font(14), lumo_palette::black};
}

TondoMenuBar::TondoMenuBar(QList<TondoMenuItemPtr> items, int width, TondoMenuBarMode, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    setFixedSize(width, kBarHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = transparentScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBar_ = scroll->horizontalScrollBar();
    auto* row = new QWidget;
    row->installEventFilter(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretches on both sides centre the entries when they fit; wider content scrolls.
    layout->addStretch(1);
    const TondoMenuItemStyle style = defaultStyle();
    for (const TondoMenuItemPtr& item : items_) {
        auto* widget = new TondoMenuWidget(item, style, row);
        // The bar filters both the row and each entry widget so a drag can start anywhere on the
        // row.
        widget->installEventFilter(this);
        layout->addWidget(widget);
        widgets_ << widget;
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    outer->addWidget(scroll);
}

bool TondoMenuBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) break;
            dragOrigin_ = e->globalPosition().x();
            // The press itself is not consumed, so the entry still receives it.
            dragStartValue_ = scrollBar_->value();
            dragging_ = false;
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!(e->buttons() & Qt::LeftButton) || !dragOrigin_) break;
            const qreal dx = e->globalPosition().x() - *dragOrigin_;
            if (!dragging_ && std::abs(dx) >= QApplication::startDragDistance()) dragging_ = true;
            if (!dragging_) break;
            // Example: start value 40 and a pointer moved 25 px left gives dx = -25 and value 65,
            // so the content follows the pointer. Moves are consumed once a drag is under way.
            scrollBar_->setValue(dragStartValue_ - int(std::lround(dx)));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            dragOrigin_.reset();
            // A drag is not a press on the entry it started on.
            if (std::exchange(dragging_, false)) return true;
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
