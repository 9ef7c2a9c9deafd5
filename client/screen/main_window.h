#pragma once

#include "commons/state/plug_point.h"
#include "routes/route_manager.h"

#include <QWidget>

class HomeScreen;
class QStackedWidget;
class StateContainer;

// The frameless main window: a blue border around the white home shell, with the dialog overlay
// layer above it.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(StateContainer& container, QWidget* parent = nullptr);
    HomeScreen* home() const { return home_; }
    // Resolves route names to pages; the window shows the page of the default route.
    const RouteManager& router() const { return router_; }

    // Full-window pages pushed over the home shell, which keeps its state underneath; a page leaves
    // through popPage and is deleted. The newest page is shown.
    void pushPage(QWidget* page);
    void popPage(QWidget* page);
    QWidget* topPage() const;

    static constexpr int kMinimumWidth = 1600;
    static constexpr int kMinimumHeight = 900;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RouteManager router_;
    HomeScreen* home_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    Registration payCode_;
};
