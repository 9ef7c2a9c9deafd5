#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class PageLeftTab;
class StateContainer;

// The keep-alive plans of the account: the editor of a new or loaded plan and the list of saved plans, on
// two tabs. Opened with the phones to preselect in the editor's picker; closes itself with false.
class AppDaemonDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    // Only to close itself; the opener does not address it.
    static inline const QString tag = QStringLiteral("appDaemonDialog");

    AppDaemonDialog(StateContainer& container, QSet<QString> preselected, QWidget* parent = nullptr);
    // Completes when the dialog has closed, with false.
    static QCoro::Task<bool> show(StateContainer& container, QSet<QString> preselected = {});

    QList<PageLeftTab*> tabs() const { return tabs_; }
    // The page shown now; null before the first page.
    QWidget* page() const { return page_; }
    QString pageKey() const { return pageKey_; }
    // The opening sequence has run to its end.
    bool isReady() const { return ready_; }

  Q_SIGNALS:
    void ready();

  private:
    QCoro::Task<> _open();
    void _close();
    void _onState();

    StateContainer& container_;
    QSet<QString> preselected_;
    QList<PageLeftTab*> tabs_;
    QWidget* pageArea_ = nullptr;
    QPointer<QWidget> page_;
    QString pageKey_;
    bool ready_ = false;
};
