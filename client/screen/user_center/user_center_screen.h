#pragma once

#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class PageLeftTab;
class StateContainer;
class UserSettingsPage;
class QVBoxLayout;

// The user centre: a column of tabs and the selected tab's page beside it. The settings page is its
// own; the others come through UserCenterPlugs. The tabs follow the user record: the trusted devices
// tab shows only while new-device verification is on.
class UserCenterScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr int tabColumnWidth = 152;

    explicit UserCenterScreen(StateContainer& container, QWidget* parent = nullptr);

    // The tab labels for the signed-in user as they stand now.
    static QStringList tabLabels(StateContainer& container);

    int selectedIndex() const { return selectedIndex_; }
    QList<PageLeftTab*> tabs() const { return tabs_; }
    // The selected tab's page; null when its area has not plugged it in.
    QWidget* currentPage() const { return page_; }
    UserSettingsPage* settingsPage() const;

    // Shows the tab's page, built afresh.
    void selectTab(int index);

    // Refreshes the user record from the service (the page's answer is dropped once it is gone).
    QCoro::Task<> _getUserInfo();

  private:
    void restoreWindowSize();
    void rebuildTabs();
    void rebuildPage();

    StateContainer& container_;
    QVBoxLayout* tabColumn_ = nullptr;
    QVBoxLayout* pageSlot_ = nullptr;
    QList<PageLeftTab*> tabs_;
    QStringList shownLabels_;
    QPointer<QWidget> page_;
    int selectedIndex_ = 0;
};

namespace user_center_page {
// Builds the user centre as the home shell's page 4 for as long as the handle lives. The centre is
// created anew each time the shell switches to it, so the user record is fetched again and the
// window-size choice restored at every visit.
[[nodiscard]] Registration install(StateContainer& container);
}  // namespace user_center_page
