#pragma once

#include "commons/state/plug_point.h"
#include "commons/state/state_container.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

class AppDatabase;
class HomeStartup;
class MainWindow;

// The running client: the state container of the whole client and the main window. Built only once
// the start-up sequence has succeeded; tearing it down removes the tray icon.
class AppRoot {
  public:
    // With the phone cache at its usual place, or with one the start-up sequence opened already.
    AppRoot();
    explicit AppRoot(std::unique_ptr<AppDatabase> database);
    ~AppRoot();

    StateContainer& container() { return container_; }
    MainWindow& window() { return *window_; }

    // Title, centring, size and showing; then the screen-scale question and the tray, not awaited.
    void onMainWindowReady();

    // The client's look and its Chinese locale (calendar month and day names follow it, whatever the
    // system's language); run before any screen is built.
    static void setUpApplication();

  private:
    // Handed to the holders through the container, so it outlives them.
    std::unique_ptr<AppDatabase> database_;
    StateContainer container_;
    std::unique_ptr<HomeStartup> startup_;
    std::unique_ptr<MainWindow> window_;
    // What each area plugged in, in the order the areas were installed; released in reverse.
    std::vector<std::vector<Registration>> areas_;
};

// Runs the start-up sequence; on success builds the root and shows the window. On failure logs the
// reason and answers null: no window is ever shown.
QCoro::Task<std::unique_ptr<AppRoot>> startClient();
