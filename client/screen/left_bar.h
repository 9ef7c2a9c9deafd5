/*
 * Declares the left bar's tab description and the bar itself, with the fixed width and tab sizes
 * its painting relies on.
 */
#pragma once

#include "provider/home_page_notifier.h"

#include <QList>
#include <QString>
#include <QWidget>

class StateContainer;

struct LeftBarTab {
    // Only the file name of this path is used; the bar loads it from ":/svg/".
    QString icon;
    QString label;
    HomePage page;
};

// The dark column of page tabs at the left of the home shell.
class HomeLeftBar : public QWidget {
    Q_OBJECT
  public:
    HomeLeftBar(StateContainer& container, QList<LeftBarTab> tabs, QWidget* parent = nullptr);

    HomePage pageOf(int index) const;
    void pressTab(int index);
    const QList<LeftBarTab>& tabs() const { return tabs_; }

    static constexpr int kWidth = 60;
    static constexpr int kTabHeight = 52;
    static constexpr int kTabSpacing = 30;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StateContainer& container_;
    QList<LeftBarTab> tabs_;
};
