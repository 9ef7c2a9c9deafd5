#pragma once

#include "provider/home_page_notifier.h"

#include <QWidget>

#include <array>

class AppTitleBar;
class HomeLeftBar;
class QStackedWidget;
class StateContainer;

// The client's one screen: left bar, title bar and the six pages, switched only through
// HomePageNotifier. Pages are built when first shown.
class HomeScreen : public QWidget {
    Q_OBJECT
  public:
    explicit HomeScreen(StateContainer& container, QWidget* parent = nullptr);

    int currentPage() const;
    QWidget* page(int index) const { return pages_.at(std::size_t(index)); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showPage(HomePage page);
    void buildPage(std::size_t index);

    StateContainer& container_;
    HomeLeftBar* leftBar_ = nullptr;
    AppTitleBar* titleBar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QWidget*, kHomePageCount> pages_{};
    std::array<bool, kHomePageCount> built_{};
    // The first page waits for the window's first frame.
    bool firstFrameAwaited_ = false;
    bool firstFrameShown_ = false;
};
