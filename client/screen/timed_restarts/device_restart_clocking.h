#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

class PageLeftTab;
class QVBoxLayout;
class StateContainer;

// "定时重启管理": the settings of a new schedule beside the phone picker (page 0) and the list of the
// account's schedules (page 1). The picker is in its timed-restart mode from the first frame until the
// close icon, which also puts the kept values back to their starting values.
class DeviceRestart : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceRestart");
    static inline const QStringList tabLabels{QStringLiteral("定时重启"), QStringLiteral("定时重启列表")};

    DeviceRestart(StateContainer& container, int initialPage, QWidget* parent = nullptr);
    // Opens it over the device page; completes when it closes.
    static QCoro::Task<> show(StateContainer& container, int initialPage);

    int activePage() const { return _activePage; }
    PageLeftTab* tab(int index) const { return tabs_.value(index); }
    // The page shown now, built afresh at every showing.
    QWidget* page() const { return page_; }
    // The picker's mode is set and its phones reloaded.
    bool isReady() const { return ready_; }

    // A tap on a tab.
    void _changePage(int index);
    void _close();

  Q_SIGNALS:
    void ready();

  private:
    QCoro::Task<> _open();
    void _showPage();

    StateContainer& container_;
    int _activePage = 0;
    bool ready_ = false;
    QList<PageLeftTab*> tabs_;
    QVBoxLayout* pageArea_ = nullptr;
    QPointer<QWidget> page_;
};
