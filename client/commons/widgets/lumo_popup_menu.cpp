/*
 * Runs a hover-driven drop-down: the anchor widget sits inside the menu, and entering or leaving
 * the anchor or the list schedules a show or hide through the shared Debouncer under tags built
 * from the key. Each of these then waits a further delay. openIntent_ holds the latest wish, and a
 * delayed check acts only if the wish still holds, so moving from the anchor onto the list keeps
 * the menu open. The list is built on first opening and placed by LumoPopupLayer in the dialog's
 * or window's layer, and its entries emit triggered and run their item's action.
 */
#include "commons/widgets/lumo_popup_menu.h"

#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_popup_layer.h"

#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The space around the list box taken by its painted shadow; listRect and the placement in
// openPopup take it back off.
constexpr int kShadowMargin = 8;
constexpr int kListInsetX = 2;
constexpr int kListInsetY = 8;

// The dropped list; reports pointer enter and exit to its menu.
class PopupList : public QWidget {
  public:
    // menu_ is a guarded pointer, so a list that outlives its menu makes no calls into it.
    PopupList(LumoPopupMenu* menu, const LumoPopupMenuLook& look, QWidget* parent)
        : QWidget(parent), menu_(menu), look_(look) {}

  protected:
    void enterEvent(QEnterEvent*) override {
        if (menu_) menu_->onListEnter();
    }
    void leaveEvent(QEvent*) override {
        if (menu_) menu_->onListExit();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box =
            QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
        // A soft shadow (black 20 %, offset 2,3, blur 4) drawn as a few fading rounded rectangles.
        for (int i = 4; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            // The shadow's alpha of 0x33 = 51 is divided by i + 1, giving 10 for the outer ring
            // and 25 for the inner one. Each ring grows by i * 0.5 around the box moved by (2, 3).
            QColor ring = lumo_palette::shadow;
            ring.setAlpha(lumo_palette::shadow.alpha() / (i + 1));
            p.setBrush(ring);
            p.drawRoundedRect(box.translated(2, 3).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5),
                              look_.cornerRadius + i * 0.5, look_.cornerRadius + i * 0.5);
        }
        p.setBrush(look_.background);
        p.drawRoundedRect(box, look_.cornerRadius, look_.cornerRadius);
    }

  private:
    QPointer<LumoPopupMenu> menu_;
    LumoPopupMenuLook look_;
};

}  // namespace

LumoPopupMenuEntry::LumoPopupMenuEntry(QWidget* contentRow, int height, QWidget* parent)
    : QAbstractButton(parent) {
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    if (contentRow) {
        contentRow->setParent(this);
        // The row ignores the mouse, so presses on it reach the entry button.
        contentRow->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(contentRow);
    }
}

void LumoPopupMenuEntry::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    update();
}

void LumoPopupMenuEntry::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void LumoPopupMenuEntry::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void LumoPopupMenuEntry::paintEvent(QPaintEvent*) {
    // Unless the entry is highlighted, hovered or pressed, nothing is painted and the list
    // background shows.
    if (!highlighted_ && !hovered_ && !isDown()) return;
    QPainter p(this);
    p.fillRect(rect(), lumo_palette::highlight);
}

LumoPopupMenu::LumoPopupMenu(QWidget* anchor, QList<LumoMenuItem> entries, int highlightedIndex,
                             std::optional<QString> key, LumoPopupMenuLook look, QWidget* parent)
    : QWidget(parent),
      anchor_(anchor),
      _items(std::move(entries)),
      _tag(key.value_or(QStringLiteral("null"))),
      look_(look),
      highlighted_(highlightedIndex),
      layer_(new LumoPopupLayer(this, [this] {
          // Esc or a press outside clears the intent, so a show that is still waiting does not
          // reopen the list.
          openIntent_ = false;
          closePopup();
      })) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (anchor_) {
        anchor_->setParent(this);
        layout->addWidget(anchor_);
    }
    // Held hidden until the list is built on first opening.
    for (const LumoMenuItem& item : _items) {
        // Rows are owned by the menu and kept hidden until ensurePopup moves them into entries.
        if (!item.contentRow) continue;
        item.contentRow->setParent(this);
        item.contentRow->hide();
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LumoPopupMenu::~LumoPopupMenu() {
    // The list lives in the layer of the dialog or window, not under the menu.
    delete popup_.data();
}

QString LumoPopupMenu::showTag() const {
    return QStringLiteral("popup-menu-") + _tag + QStringLiteral("-show");
}
QString LumoPopupMenu::hideTag() const {
    return QStringLiteral("popup-menu-") + _tag + QStringLiteral("-hide");
}

void LumoPopupMenu::setHighlightedIndex(int index) {
    highlighted_ = index;
    // Before the first opening there are no buttons; highlighted_ is applied when they are built.
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setHighlighted(i == index);
}

QRect LumoPopupMenu::listRect() const {
    if (!popup_) return {};
    return popup_->rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

bool LumoPopupMenu::isShowing() const {
    return popup_ && popup_->isVisible();
}

void LumoPopupMenu::enterEvent(QEnterEvent*) {
    onAnchorEnter();
}
void LumoPopupMenu::leaveEvent(QEvent*) {
    onAnchorExit();
}

void LumoPopupMenu::onAnchorEnter() {
    // Entering the anchor shows the list with no delay beyond the debounce, while the exits wait
    // hold times so the pointer can cross between anchor and list.
    Debouncer::instance().debounce(showTag(), timings<PopupMenuTimings>().debounceMs, this,
                                   [this] { _showMenu(0); });
}

void LumoPopupMenu::onAnchorExit() {
    Debouncer::instance().debounce(hideTag(), timings<PopupMenuTimings>().debounceMs, this,
                                   [this] { _hideMenu(timings<PopupMenuTimings>().anchorExitHoldMs); });
}

void LumoPopupMenu::onListEnter() {
    Debouncer::instance().debounce(showTag(), timings<PopupMenuTimings>().debounceMs, this,
                                   [this] { _showMenu(timings<PopupMenuTimings>().listEnterHoldMs); });
}

void LumoPopupMenu::onListExit() {
    Debouncer::instance().debounce(hideTag(), timings<PopupMenuTimings>().debounceMs, this,
                                   [this] { _hideMenu(timings<PopupMenuTimings>().listExitHoldMs); });
}

void LumoPopupMenu::afterDelay(int delayMs, std::function<void()> check) {
    // pendingChecks_ counts timers that have not fired yet.
    ++pendingChecks_;
    // With the menu as context, a pending check is dropped if the menu is destroyed.
    QTimer::singleShot(delayMs, this, [this, check = std::move(check)] {
        --pendingChecks_;
        check();
    });
}

void LumoPopupMenu::_showMenu(int delayMs) {
    openIntent_ = true;
    afterDelay(delayMs, [this] {
        if (openIntent_ && !isShowing()) openPopup();
    });
}

void LumoPopupMenu::_hideMenu(int delayMs) {
    openIntent_ = false;
    afterDelay(delayMs, [this] {
        if (!openIntent_ && isShowing()) closePopup();
    });
}

void LumoPopupMenu::ensurePopup() {
    if (popup_) return;
    // The list starts in the layer found at first opening; LumoPopupLayer::show moves it if the
    // layer has changed.
    auto* list = new PopupList(this, look_, LumoPopupLayer::layerFor(this));
    list->setObjectName(QStringLiteral("lumoPopupMenuList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(kShadowMargin + kListInsetX, kShadowMargin + kListInsetY,
                               kShadowMargin + kListInsetX, kShadowMargin + kListInsetY);
    column->setSpacing(0);
    for (int i = 0; i < _items.size(); ++i) {
        auto* button = new LumoPopupMenuEntry(_items[i].contentRow, int(look_.rowHeight), list);
        if (_items[i].contentRow) _items[i].contentRow->show();
        button->setHighlighted(i == highlighted_);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            QPointer<LumoPopupMenu> self(this);
            Q_EMIT triggered(i);
            if (_items[i].action) _items[i].action();
            // The action may have rebuilt the screen that held the menu.
            if (self) _hideMenu(0);
        });
        column->addWidget(button);
        buttons_ << button;
    }
    // For example, a row height of 40 with three items gives 120 + 16 = 136, so the list is the
    // width plus 16 by 152.
    const int height = int(look_.rowHeight * _items.size()) + 2 * kListInsetY;
    list->setFixedSize(int(look_.width) + 2 * kShadowMargin, height + 2 * kShadowMargin);
    list->hide();
    // The layer may go first (its dialog closes while the menu waits to be deleted).
    connect(list, &QObject::destroyed, this, [this] { buttons_.clear(); });
    popup_ = list;
}

void LumoPopupMenu::openPopup() {
    ensurePopup();
    // The list is moved up and left by the shadow margin, so its visible box starts at the menu's
    // left edge and its top meets the menu's bottom.
    layer_->show(popup_, QRect(QPoint(-kShadowMargin, height() - kShadowMargin), popup_->size()));
    Q_EMIT shownChanged(true);
}

void LumoPopupMenu::closePopup() {
    // The release comes before the visibility check, so the event filter is removed even when the
    // list is already hidden.
    layer_->release();
    if (!isShowing()) return;
    popup_->hide();
    Q_EMIT shownChanged(false);
}
