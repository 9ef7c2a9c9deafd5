#pragma once

#include "commons/state/plug_point.h"

#include <QWidget>

class QStackedWidget;
class StateContainer;
class TextTabList;

// The shop tab of the home shell: the column of sub-page tabs and the selected sub-page. The sub-page
// view belongs to the purchase holder's page controller, so the shop reopens on the last sub-page and
// other pages can switch it without the shop being shown.
class PurchaseScreen : public QWidget {
    Q_OBJECT
  public:
    explicit PurchaseScreen(StateContainer& container, QWidget* parent = nullptr);

    TextTabList* tabs() const { return tabs_; }
    QStackedWidget* subPages() const { return subPages_; }
    // Sub-page `index` in the shop's order; empty until its page is built into it.
    QWidget* subPage(int index) const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void loadShownCatalogue();

    StateContainer& container_;
    TextTabList* tabs_;
    QStackedWidget* subPages_;
    bool firstFrameSeen_ = false;
};

namespace purchase_screen {

// Builds the shop into home page 2 while the handle is kept.
Registration install(StateContainer& container);

}  // namespace purchase_screen
