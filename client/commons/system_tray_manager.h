/*
 * Declares the tray abstraction and its manager: menu entries, an asynchronous interface to the
 * desktop tray that tests can replace, and a singleton manager that drives it for one main window.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

struct TrayMenuEntry {
    QString label;  // empty: a separator
    bool enabled = true;
    std::function<void()> onPress;
    // A default entry has an empty label, which the facility turns into a separator.
    static TrayMenuEntry separator() { return {}; }
};

// The desktop's tray facility; each call answers whether it worked.
class TrayFacility {
  public:
    virtual ~TrayFacility() = default;
    virtual QCoro::Task<bool> setIcon(QString iconPath, QString toolTip) = 0;
    virtual QCoro::Task<bool> setToolTip(QString toolTip) = 0;
    virtual QCoro::Task<bool> setContextMenu(QList<TrayMenuEntry> entries) = 0;
    virtual QCoro::Task<> attachMenu() = 0;
    virtual QCoro::Task<> popUpContextMenu() = 0;
    virtual QCoro::Task<> destroy() = 0;
    // Events by name: "click", "double-click", "right-click", ...
    virtual void setEventHandler(std::function<void(const QString&)> handler) = 0;
};

std::unique_ptr<TrayFacility> makeQtTrayFacility();

class SystemTrayManager {
  public:
    static SystemTrayManager& instance();
    // Tests give their own facility; replaces the manager's state.
    static void resetForTesting(std::unique_ptr<TrayFacility> facility);

    void setMainWindow(QWidget* window) { window_ = window; }
    QCoro::Task<bool> initialize();
    QCoro::Task<> minimizeToTray();
    QCoro::Task<> destroy();
    bool installed() const { return installed_; }

    static QString iconPath();

  private:
    explicit SystemTrayManager(std::unique_ptr<TrayFacility> facility);
    QCoro::Task<bool> _initialize();
    QCoro::Task<> _restoreMainWindow();
    void _runGuarded(std::function<QCoro::Task<>()> action);
    void reportError(const QString& error);
    void hideWindow();
    void minimiseWindow();
    void closeWindow();

    std::unique_ptr<TrayFacility> tray_;
    // Becomes null when the window is deleted, so window operations are skipped.
    QPointer<QWidget> window_;
    struct Pending;
    // Set while an installation runs; concurrent initialize calls await its future.
    std::shared_ptr<Pending> pending_;
    // True only after a complete installation; destroy clears it.
    bool installed_ = false;
};
