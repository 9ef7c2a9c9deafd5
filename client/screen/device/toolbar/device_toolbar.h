#pragma once

#include "commons/state/plug_point.h"
#include "database/device.h"
#include "database/device_group.h"
#include "database/watched_query.h"
#include "screen/device/toolbar/device_toolbar_menus.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class DeviceToolbarActions;
class LumoPopupMenu;
class LumoSwitch;
class QHBoxLayout;
class QLabel;
class QPushButton;
class StateContainer;

// The select-all control: a tri-state box and its label in one button. Only a press on the box counts;
// the box moves false → true → mixed → false and the owner decides what it then shows.
class SelectAllButton : public QWidget {
    Q_OBJECT
  public:
    explicit SelectAllButton(QWidget* parent = nullptr);
    void setValue(std::optional<bool> value);
    std::optional<bool> value() const { return value_; }
    QRect boxRect() const;
    static std::optional<bool> nextValue(std::optional<bool> value);
    QSize sizeHint() const override;

  Q_SIGNALS:
    void pressed(std::optional<bool> next);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<bool> value_ = false;
};

// The toolbar row of the device page: the selection controls, synchronous operation and window
// tiling on the left, the five menu bars, and the zoom menu on the right. Every control of its own
// opens the login dialog instead when nobody is signed in; the menus do not check.
class DeviceToolbar : public QWidget {
    Q_OBJECT
  public:
    DeviceToolbar(StateContainer& container, QWidget* parent = nullptr);

    DeviceToolbarActions& actions() const { return *actions_; }
    QPushButton* clearButton() const { return clear_; }
    SelectAllButton* selectAllButton() const { return selectAll_; }
    QPushButton* invertButton() const { return invert_; }
    QPushButton* selectNoneButton() const { return selectNone_; }
    LumoSwitch* syncSwitch() const { return sync_; }
    LumoPopupMenu* zoomMenu() const { return zoomMenu_; }
    QLabel* zoomFace() const { return zoomFace_; }
    // The bars in their order; rebuilt when the line, the compact mode, the orientation or the groups change.
    QList<TondoMenuBar*> menuBars() const { return bars_; }

    // Select all, from the box's new value: true chooses every previewed phone, otherwise none.
    void onSelectAll(std::optional<bool> next);
    void onPick(int n);
    void onWindows(int value);
    void onZoom(const QString& label);

    // The box's value for the selections as they are.
    static std::optional<bool> selectAllValue(const QList<Device>& previewed, const QSet<QString>& chosen);

  Q_SIGNALS:
    // The menu bars were made anew.
    void menusRebuilt();

  private:
    void rebuild();
    void rebuildMenus();
    void watchGroups();
    bool signedIn();

    StateContainer& container_;
    DeviceToolbarActions* actions_ = nullptr;
    QPushButton* clear_ = nullptr;
    SelectAllButton* selectAll_ = nullptr;
    QPushButton* invert_ = nullptr;
    QPushButton* selectNone_ = nullptr;
    QLabel* pickFace_ = nullptr;
    LumoPopupMenu* pickMenu_ = nullptr;
    LumoSwitch* sync_ = nullptr;
    QLabel* windowFace_ = nullptr;
    LumoPopupMenu* windowMenu_ = nullptr;
    QLabel* zoomFace_ = nullptr;
    LumoPopupMenu* zoomMenu_ = nullptr;
    QHBoxLayout* barsRow_ = nullptr;
    QList<TondoMenuBar*> bars_;
    std::optional<QString> menuSignature_;
    QList<DeviceGroupInfo> groups_;
    // The line's groups for the move entry, delivered again whenever the cached groups change.
    std::shared_ptr<WatchedQuery<QList<DeviceGroupInfo>>> groupsQuery_;
    std::optional<QString> groupsKey_;
    // The tile menu's entries that open what the toolbar opens.
    std::vector<Registration> tileMenuPlugs_;
};
