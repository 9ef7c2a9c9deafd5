#pragma once

#include "commons/state/plug_point.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "database/device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class PreviewGridView;
class StateContainer;

// What the preview tiles do: the grid gets the state its tiles show, and clicks on a tile open the
// phone's control window (or reconnect its preview), toggle the phone in the control selection, or
// open the phone's context menu.
class PreviewTileActions : public QObject {
    Q_OBJECT
  public:
    static inline const QString openThrottlePrefix = QStringLiteral("StartControl-");
    static constexpr int openThrottleMs = 300;

    PreviewTileActions(StateContainer& container, PreviewGridView* grid, QObject* parent = nullptr);

    // A left click on the picture of tile `index`.
    void open(int index);
    // A click on the header strip (or its check box): the phone joins or leaves the control selection.
    void toggleSelection(int index);
    // The right-clicked phone joins the control selection; the menu acts on the selected previewed
    // phones and on it, last when it was not selected yet.
    QList<LumoContextMenuEntry> menuFor(const Device& clicked);
    const QList<Device>& menuList() const { return menuList_; }

    // The entries of the group submenu, loaded when it opens.
    QCoro::Task<QList<LumoContextMenuEntry>> groupEntries();
    QCoro::Task<> moveToGroup(QString groupId);
    // Puts the codes of the menu's phones on the clipboard; phones without one are left out.
    void copyCodes();

  Q_SIGNALS:
    void menuOpened(const QList<LumoContextMenuEntry>& entries);

  private:
    void feedGrid();
    void runOpen(const Device& device);
    bool consented() const;

    StateContainer& container_;
    QPointer<PreviewGridView> grid_;
    QList<Device> menuList_;
    Registration restartPlug_;
};
