/*
 * A dialog for managing timed restarts. A left column of tabs switches between a configuration
 * page and a list page, shown in a single page area to the right; only one page exists at a time.
 * The constructor builds the layout and the first page. On the next event-loop turn it starts
 * _open, which sets the shared DeviceTreeNotifier to the schedule tree, syncs its devices and
 * emits ready. Closing resets DeviceRestartValues, dismisses the dialog by its tag and returns the
 * tree to the unset type.
 */
#include "screen/timed_restarts/device_restart_clocking.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/timed_restarts/device_restart_clocking_config.h"
#include "screen/timed_restarts/device_restart_clocking_list.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTabColumnWidth = 144;

}  // namespace

DeviceRestart::DeviceRestart(StateContainer& container, int initialPage, QWidget* parent)
    : LumoDialogBox(
          [&] {
              Options options;
              options.title = u"定时重启管理"_s;
              options.width = 1000;
              options.height = 600;
              // The lambda captures this before construction finishes, but it is only stored, so
              // _close runs once the dialog exists.
              options.onClose = [this] { _close(); };
              return options;
          }(),
          new QWidget, parent),
      container_(container),
      _activePage(initialPage) {
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 24, 0);
    row->setSpacing(0);
    auto* tabColumn = new QWidget(body());
    tabColumn->setFixedWidth(kTabColumnWidth);
    auto* tabs = new QVBoxLayout(tabColumn);
    tabs->setContentsMargins(0, 16, 0, 16);
    tabs->setSpacing(16);
    for (int i = 0; i < tabLabels.size(); ++i) {
        auto* tab = new PageLeftTab(tabLabels[i], i == _activePage, tabColumn);
        // The index is captured by value, so each tab passes its own page number.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { _changePage(i); });
        tabs_ << tab;
        tabs->addWidget(tab, 0, Qt::AlignHCenter);
    }
    tabs->addStretch(1);
    row->addWidget(tabColumn);
    row->addWidget(new LumoDividerLine({.vertical = true}, body()));
    row->addSpacing(24);
    pageArea_ = new QVBoxLayout;
    pageArea_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(pageArea_, 1);
    // initialPage is used as given; the tab marked selected is the one whose index equals it.
    _showPage();
    // After the first frame, so that the picker is on screen.
    QTimer::singleShot(0, this, [this] { spawn(this, _open()); });
}

QCoro::Task<> DeviceRestart::show(StateContainer& container, int initialPage) {
    StateContainer* scope = &container;
    LumoDialog::Builder builder = [scope, initialPage] {
        return static_cast<QWidget*>(new DeviceRestart(*scope, initialPage));
    };
    auto shown = LumoDialog::show(std::move(builder), tag);
    co_await std::move(shown);
}

QCoro::Task<> DeviceRestart::_open() {
    // The QPointer shows whether the dialog was destroyed during the sync. If it was, the
    // coroutine returns without touching freed members.
    QPointer<DeviceRestart> self(this);
    DeviceTreeNotifier* picks = &container_.get<DeviceTreeNotifier>();
    // The tree must be set to the schedule type before syncing. _close sets it back to unset.
    picks->init(DeviceTreeType::schedule);
    auto sync = picks->syncDevicesData();
    co_await std::move(sync);
    if (!self) co_return;
    // ready_ records the finished sync for code that checks after the signal has already fired.
    ready_ = true;
    Q_EMIT ready();
}

void DeviceRestart::_changePage(int index) {
    // Clicking the selected tab does nothing, so the current page and its state are kept.
    if (index == _activePage) return;
    _activePage = index;
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == index);
    _showPage();
}

void DeviceRestart::_showPage() {
    // The page left behind goes first, so that nothing of it answers what the new page starts.
    delete page_;
    // There are only two pages: index 0 is the configuration page, and any other index is the list
    // page.
    if (_activePage == 0) {
        page_ = new DeviceRestartClockingConfig(container_, body());
    } else {
        page_ = new DeviceRestartClockingList(container_, body());
    }
    pageArea_->addWidget(page_);
}

void DeviceRestart::_close() {
    container_.get<DeviceRestartValues>().reset();
    // The notifier is fetched before dismiss because dismissing may destroy the dialog and
    // container_ with it. The last line uses only this local pointer.
    DeviceTreeNotifier* picks = &container_.get<DeviceTreeNotifier>();
    LumoDialog::dismiss(tag);
    picks->init(DeviceTreeType::unset);
}
