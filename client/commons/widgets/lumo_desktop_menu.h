#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QMargins>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

enum class LumoBrightness { light, dark };

struct LumoDesktopMenuTheme {
    QColor outerFill;
    QColor shadowColor;
    qreal shadowBlurRadius = 0;
    QColor innerFill;
    qreal innerRadius = 0;
    QColor separatorColor;
    QFont entryFont;
    qreal entryRadius = 0;

    // There is only the light look; every brightness gets it.
    static const LumoDesktopMenuTheme& themeForBrightness(LumoBrightness brightness);
};

// One entry of a right-click menu.
struct LumoContextMenuEntry {
    enum class Kind { action, submenu, deferred, separator };
    using Loader = std::function<QCoro::Task<QList<LumoContextMenuEntry>>()>;

    Kind kind = Kind::action;
    QString title;
    QIcon icon;
    bool disabled = false;
    std::function<void()> onTriggered;
    QList<LumoContextMenuEntry> children;  // submenu
    Loader load;                           // deferred: replaced by what it loads

    static LumoContextMenuEntry action(QString title, std::function<void()> onTriggered,
                                       bool disabled = false);
    static LumoContextMenuEntry submenu(QString title, QList<LumoContextMenuEntry> children);
    static LumoContextMenuEntry deferred(Loader load);
    static LumoContextMenuEntry separator();
};

struct LumoMenuEntryState {
    bool disabled = false;
    bool destructive = false;
    bool selected = false;
    bool menuFocused = false;
};

// The look of the client's right-click menus. Menus are plain QMenus drawn by a shared style, built only
// when a menu is asked for, so a list of hundreds of rows or tiles carries no menu objects.
class LumoDesktopMenuWidgetBuilder {
  public:
    explicit LumoDesktopMenuWidgetBuilder(int maxWidth = 450,
                                          LumoBrightness brightness = LumoBrightness::light);

    int maxWidth() const { return maxWidth_; }
    const LumoDesktopMenuTheme& theme() const;

    static QColor entryTextColor(const LumoMenuEntryState& state);
    static QColor entryFill(const LumoMenuEntryState& state);

    struct ContainerLook {
        qreal outerRadius = 0;  // 6 + one physical pixel
        qreal frameWidth = 0;   // one physical pixel
        qreal innerRadius = 6;
        int verticalPadding = 6;
    };
    static ContainerLook containerLook(qreal devicePixelRatio);
    static QMargins separatorMargins(bool hasAnyCheckedItems);

    // What the row of one entry shows.
    struct EntryParts {
        bool checkSlot = false;
        bool spinner = false;
        bool chevron = false;
        QString label;
    };
    static EntryParts entryParts(const LumoContextMenuEntry& entry, bool hasAnyCheckedItems);

    QMenu* buildMenu(const QList<LumoContextMenuEntry>& entries, QWidget* parent = nullptr) const;
    // Builds a menu that deletes itself when closed and opens it at a global position.
    QMenu* popup(const QList<LumoContextMenuEntry>& entries, const QPoint& globalPos,
                 QWidget* parent = nullptr) const;

  private:
    void fill(QMenu* menu, const QList<LumoContextMenuEntry>& entries, QAction* before = nullptr) const;
    QMenu* newMenu(const QString& title, QWidget* parent) const;
    int maxWidth_;
    LumoBrightness brightness_;
};
