#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct TondoMenuTimings {
    int openDelayMs = 30;    // pointer on an entry with children → its pop-up
    int closeCheckMs = 200;  // pointer gone from the pop-ups → they close
};

class TondoMenuItem;
using TondoMenuItemPtr = std::shared_ptr<TondoMenuItem>;

// One entry at any level of a TondoMenuBar. Built once per toolbar build; children are owned by their parent.
class TondoMenuItem {
  public:
    TondoMenuItem(QString title, QIcon icon = {}, QList<TondoMenuItemPtr> children = {},
                  std::function<void()> onTap = {});
    static TondoMenuItemPtr create(QString title, QIcon icon = {}, QList<TondoMenuItemPtr> children = {},
                                   std::function<void()> onTap = {});

    const QString& title() const { return title_; }
    const QIcon& icon() const { return icon_; }
    const std::function<void()>& onTap() const { return onTap_; }
    const QList<TondoMenuItemPtr>& children() const { return children_; }
    bool hasChildren() const { return !children_.isEmpty(); }
    const QString& key() const { return key_; }
    TondoMenuItem* parent() const { return parent_; }
    bool enabled() const { return true; }
    bool isBack() const { return false; }

    // Top-left corner and size of the entry's box in its window; zero when it is not on screen.
    QPointF _position() const;
    QSizeF _size() const;
    void attachBox(QWidget* box) { box_ = box; }

  private:
    void _setParent(TondoMenuItem* parent) { parent_ = parent; }

    QString title_;
    QIcon icon_;
    QList<TondoMenuItemPtr> children_;
    std::function<void()> onTap_;
    QString key_;
    TondoMenuItem* parent_ = nullptr;
    QPointer<QWidget> box_;
};

enum class TondoMenuBarMode { hover };

struct TondoMenuItemStyle {
    QFont font;
    QColor color = lumo_palette::black;
};

// Where a pop-up goes in the window's layer; an unset side is free.
struct TondoPopupPlacement {
    std::optional<qreal> left, top, right, bottom;
    bool operator==(const TondoPopupPlacement&) const = default;
};

namespace tondo_menu {
TondoPopupPlacement placePopup(bool isTopEntry, QPointF entryPosition, QSizeF entrySize, QSizeF layerSize,
                               int childCount);
QRect popupGeometry(const TondoPopupPlacement& placement, QSize wanted, QSize layerSize);
}  // namespace tondo_menu

class QScrollBar;
class TondoPopup;

// The top entry of a bar with the bookkeeping of its cascade of pop-ups.
class TondoMenuWidget : public QWidget {
    Q_OBJECT
  public:
    TondoMenuWidget(TondoMenuItemPtr item, const TondoMenuItemStyle& style, QWidget* parent = nullptr);
    ~TondoMenuWidget() override;

    const TondoMenuItemPtr& item() const { return item_; }
    bool disposed() const { return disposed_; }
    const QSet<QString>& hoveredKeys() const { return hoveredKeys_; }
    QStringList openPopupKeys() const;
    TondoPopup* popupOf(const TondoMenuItem* entry) const;

    void openMenu();
    void showSubMenu(TondoMenuItem* entry);
    void _showHoveredPopupMenu(TondoMenuItem* entry);
    void _showSubMenuDelay(TondoMenuItem* entry);
    void _addHoveredPopupKey(const TondoMenuItem* entry, bool addSelf = true);
    void _removeHoveredPopupKey(const TondoMenuItem* entry);

    void onPointerMove();

  Q_SIGNALS:
    void popupsChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void closePopup(const QString& key);
    void closeAll();

    TondoMenuItemPtr item_;
    TondoMenuItemStyle style_;
    bool disposed_ = false;
    bool hovered_ = false;
    std::map<QString, QPointer<TondoPopup>> openPopups_;
    QSet<QString> hoveredKeys_;
};

// A pop-up of one entry's children, in the window's layer.
class TondoPopup : public QWidget {
    Q_OBJECT
  public:
    TondoPopup(TondoMenuWidget* owner, TondoMenuItem* entry, const TondoMenuItemStyle& style, QWidget* layer);
    TondoMenuItem* entry() const { return entry_; }
    QWidget* entryBox(int index) const;
    static constexpr int kShadowMargin = 4;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QPointer<TondoMenuWidget> owner_;
    TondoMenuItem* entry_;
    QList<QWidget*> boxes_;
};

class TondoMenuBar : public QWidget {
    Q_OBJECT
  public:
    TondoMenuBar(QList<TondoMenuItemPtr> items, int width, TondoMenuBarMode mode = TondoMenuBarMode::hover,
                 QWidget* parent = nullptr);
    QList<TondoMenuWidget*> menuWidgets() const { return widgets_; }
    static TondoMenuItemStyle defaultStyle();

  protected:
    // Dragging with the mouse scrolls the entries sideways.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<TondoMenuItemPtr> items_;
    QList<TondoMenuWidget*> widgets_;
    QScrollBar* scrollBar_ = nullptr;
    std::optional<qreal> dragOrigin_;
    int dragStartValue_ = 0;
    bool dragging_ = false;
};
