/*
 * Shows a 1200 × 700 dialog with a column of left tabs and one page area, where buildPage makes
 * the page for the chosen tab and each switch replaces it. Page 0 relies on the shared
 * DeviceTreeNotifier: on open and on each return to it the tree is initialised in the dialog's
 * mode and synced, and closing resets it to unset. start must follow construction; it shows the
 * first page and defers the open sequence, which ends by setting ready_ and emitting ready.
 */
#include "screen/commons/picker_tabs_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/state/debouncer.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/tab_buttons.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTabColumnWidth = 120;

}  // namespace

PickerTabsDialog::PickerTabsDialog(StateContainer& container, Params params, QWidget* parent)
    : LumoDialogBox(
          [&] {
              Options options;
              options.title = params.title;
              options.width = 1200;
              options.height = 700;
              options.onClose = [this] { _close(); };
              return options;
          }(),
          new QWidget, parent),
      container_(container),
      holder_(container.get<DeviceTreeNotifier>()),
      params_(std::move(params)),
      activePage_(params_.initialPage) {
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 16, 24, 0);
    row->setSpacing(0);
    auto* tabColumn = new QVBoxLayout;
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->setSpacing(16);
    for (int i = 0; i < params_.tabs.size(); ++i) {
        // Only the initial page's tab starts selected.
        auto* tab = new PageLeftTab(params_.tabs[i], i == activePage_, body());
        connect(tab, &QAbstractButton::clicked, this, [this, i] { _changePage(i); });
        tabs_ << tab;
        tabColumn->addWidget(tab, 0, Qt::AlignHCenter);
    }
    tabColumn->addStretch(1);
    auto* tabs = new QWidget(body());
    tabs->setFixedWidth(kTabColumnWidth);
    tabs->setLayout(tabColumn);
    row->addWidget(tabs);
    LumoDividerLine::Options divider;
    divider.vertical = true;
    row->addWidget(new LumoDividerLine(divider, body()));
    row->addSpacing(24);
    pageArea_ = new QVBoxLayout;
    pageArea_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(pageArea_, 1);
}

void PickerTabsDialog::start() {
    _showPage(activePage_, true);
    // After the first frame, so that the picker is on screen.
    QTimer::singleShot(0, this, [this] { spawn(this, _open()); });
}

QCoro::Task<> PickerTabsDialog::_open() {
    // Lets the coroutine stop if the dialog is deleted during an await.
    QPointer<PickerTabsDialog> self(this);
    if (activePage_ == 0) {
        DeviceTreeNotifier* holder = &holder_;
        const QSet<QString> preselected = params_.preselected;
        holder->init(params_.mode);
        auto sync = holder->syncDevicesData();
        co_await std::move(sync);
        if (!self) co_return;
        // Preselection runs only when there are ids to preselect and the dialog is still visible
        // after the sync.
        if (!preselected.isEmpty() && isVisible()) {
            auto preselect = holder->preselectCheckableDevices(preselected);
            co_await std::move(preselect);
            if (!self) co_return;
        }
    }
    // Reached at once when the dialog opens on any page other than 0, with no sync.
    ready_ = true;
    Q_EMIT ready();
}

void PickerTabsDialog::_changePage(int index) {
    // The switch runs later through the debouncer under the params' debounce tag.
    Debouncer::instance().debounce(params_.debounceTag, tabDebounceMs, this, [this, index] {
        // Checked inside the callback, since activePage_ may have changed before it runs.
        if (index == activePage_) return;
        activePage_ = index;
        for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == index);
        _showPage(index, false);
        if (index == 0) {
            // Opened on the records, the picker may still be in another dialog's mode; its picks stay
            // when it is in ours already.
            if (holder_.state().deviceTreeType != params_.mode) holder_.init(params_.mode);
            // Each return to page 0 syncs again in the background.
            spawn(this, holder_.syncDevicesData());
        }
        Q_EMIT pageChanged(index);
    });
}

void PickerTabsDialog::_showPage(int index, bool opening) {
    // The page left behind goes first, so that nothing of it answers what the new page starts.
    delete page_;
    page_ = buildPage(index, opening);
    pageArea_->addWidget(page_);
}

void PickerTabsDialog::_close() {
    // The pending tab switch is cancelled first so it cannot rebuild a page after closing.
    Debouncer::instance().cancel(params_.debounceTag);
    // Taken as a local pointer so the reset after dismissing does not read the member.
    DeviceTreeNotifier* holder = &holder_;
    LumoDialog::dismiss(params_.tag, false);
    // Reset to unset, so the next picker starts from a fresh init in its own mode.
    holder->init(DeviceTreeType::unset);
}
