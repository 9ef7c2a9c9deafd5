#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

struct PopupMenuTimings {
    int debounceMs = 200;        // quiet time per show/hide tag
    int anchorExitHoldMs = 300;  // the pointer may reach the list within this
    int listEnterHoldMs = 300;
    int listExitHoldMs = 100;
};

// One row of a LumoPopupMenu. The menu takes ownership of the content row.
struct LumoMenuItem {
    QWidget* contentRow = nullptr;
    bool enabled = true;
    std::function<void()> action;
};

struct LumoPopupMenuLook {
    qreal width = 120;
    qreal rowHeight = 32;
    qreal cornerRadius = 3;
    QColor background = lumo_palette::white;
};

class LumoPopupLayer;

class LumoPopupMenuEntry : public QAbstractButton {
    Q_OBJECT
  public:
    LumoPopupMenuEntry(QWidget* contentRow, int height, QWidget* parent);
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    bool highlighted_ = false;
    bool hovered_ = false;
};

// A list that drops below its anchor while the pointer rests on the anchor or the list. Opening and
// closing are debounced under "popup-menu-<tag>-show" and "popup-menu-<tag>-hide"; menus built without a
// key share the tag "null". The list lies in the layer of the dialog or window that holds the anchor
// (LumoPopupLayer); Esc and a press outside close it too.
class LumoPopupMenu : public QWidget {
    Q_OBJECT
  public:
    LumoPopupMenu(QWidget* anchor, QList<LumoMenuItem> entries, int highlightedIndex = -1,
                  std::optional<QString> key = std::nullopt, LumoPopupMenuLook look = {},
                  QWidget* parent = nullptr);
    ~LumoPopupMenu() override;

    // Rebuilds by the owner change only the highlighted entry.
    void setHighlightedIndex(int index);
    int highlightedIndex() const { return highlighted_; }
    const QString& tag() const { return _tag; }
    QString showTag() const;
    QString hideTag() const;

    QWidget* anchor() const { return anchor_; }
    bool isShowing() const;
    int pendingChecks() const { return pendingChecks_; }
    QWidget* popup() const { return popup_; }
    // The painted list box inside the popup (the rest is shadow).
    QRect listRect() const;
    QList<LumoPopupMenuEntry*> entryButtons() const { return buttons_; }

    void _showMenu(int delayMs = 0);
    void _hideMenu(int delayMs = 0);

    void onAnchorEnter();
    void onAnchorExit();
    void onListEnter();
    void onListExit();

  Q_SIGNALS:
    void shownChanged(bool showing);
    // An entry was pressed; its action runs next.
    void triggered(int index);

  protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void ensurePopup();
    void openPopup();
    void closePopup();
    void afterDelay(int delayMs, std::function<void()> check);

    QWidget* anchor_;
    QList<LumoMenuItem> _items;
    QString _tag;
    LumoPopupMenuLook look_;
    int highlighted_ = -1;
    bool openIntent_ = false;
    int pendingChecks_ = 0;
    LumoPopupLayer* layer_;
    QPointer<QWidget> popup_;
    QList<LumoPopupMenuEntry*> buttons_;
};
