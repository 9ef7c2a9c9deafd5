#pragma once

#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "provider/device_item_status.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStringList>

class DeviceTreeNotifier;
class PageLeftTab;
class QVBoxLayout;
class StateContainer;

// A management dialog with its tabs down the left: a form beside the phone picker on tab 0, records on
// the others. Opened on the form, it puts the picker into its mode, reloads the phones and picks the
// ones handed over that the mode allows; closed, it leaves the picker unset for the next dialog.
class PickerTabsDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static constexpr int tabDebounceMs = 300;

    struct Params {
        QString tag;
        QString title;
        QStringList tabs;
        // Taps on the tabs within the debounce time count once, as the last of them.
        QString debounceTag;
        DeviceTreeType mode = DeviceTreeType::unset;
        int initialPage = 0;
        QSet<QString> preselected;
    };

    PickerTabsDialog(StateContainer& container, Params params, QWidget* parent = nullptr);

    int activePage() const { return activePage_; }
    PageLeftTab* tab(int index) const { return tabs_.value(index); }
    QWidget* page() const { return page_; }
    // The opening sequence has run to its end.
    bool isReady() const { return ready_; }

    // A tap on a tab.
    void _changePage(int index);
    void _close();

  Q_SIGNALS:
    void ready();
    void pageChanged(int index);

  protected:
    // Opens a dialog of this kind under its tag over the device page; completes when it closes.
    template <class D>
    static QCoro::Task<> showOf(StateContainer& container, int initialPage, QSet<QString> preselected) {
        StateContainer* scope = &container;
        LumoDialog::Builder builder = [scope, initialPage, preselected] {
            return static_cast<QWidget*>(new D(*scope, initialPage, preselected));
        };
        auto shown = LumoDialog::show(std::move(builder), D::tag);
        co_await std::move(shown);
    }

    // The page of a tab; `opening` while the dialog opens on it.
    virtual QWidget* buildPage(int index, bool opening) = 0;
    // Builds the initial page and starts the opening sequence; the subclass calls it once built.
    void start();

    StateContainer& container_;
    DeviceTreeNotifier& holder_;

  private:
    QCoro::Task<> _open();
    void _showPage(int index, bool opening);

    Params params_;
    int activePage_ = 0;
    bool ready_ = false;
    QList<PageLeftTab*> tabs_;
    QVBoxLayout* pageArea_ = nullptr;
    QPointer<QWidget> page_;
};
