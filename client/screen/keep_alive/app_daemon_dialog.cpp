/*
 * Hosts the keep-alive plan editor and the list of saved plans as two pages of a 1000 by 600
 * dialog box. The tabs on the left and the page on the right both follow the plan notifier's
 * active page: a tab click switches the page in the notifier, and _onState, run on each change,
 * marks the tab and swaps the page. After the first frame _open prepares the device tree and
 * selects the editor, and _close resets both notifiers before dismissing the dialog.
 */
#include "screen/keep_alive/app_daemon_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "provider/daemon_plan_notifier.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/keep_alive/daemon_plan_create.h"
#include "screen/keep_alive/daemon_plan_records.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// Closing through the box's own control runs _close, so the notifiers are reset on that path too.
LumoDialogBox::Options frameOptions(std::function<void()> onClose) {
    LumoDialogBox::Options options;
    options.onClose = std::move(onClose);
    options.title = u"应用守护计划"_s;
    options.width = 1000;
    options.height = 600;
    return options;
}

}  // namespace

AppDaemonDialog::AppDaemonDialog(StateContainer& container, QSet<QString> preselected, QWidget* parent)
    : LumoDialogBox(frameOptions([this] { _close(); }), new QWidget, parent),
      container_(container),
      preselected_(std::move(preselected)) {
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* tabColumn = new QWidget(body());
    tabColumn->setFixedWidth(140);
    auto* tabs = new QVBoxLayout(tabColumn);
    tabs->setContentsMargins(10, 16, 10, 16);
    tabs->setSpacing(16);
    const DaemonPlanState& state = daemon_plan::daemonPlanProvider(container_).state();
    const auto& pages = daemon_plan::daemonPlanPages();
    for (int i = 0; i < pages.size(); ++i) {
        // Tabs follow the order of daemonPlanPages, so a tab's index matches activePageIndex.
        auto* tab = new PageLeftTab(pages[i].title, i == state.activePageIndex(), tabColumn);
        // Copied per tab for the click handler; the switch goes by key, not by index.
        const QString key = pages[i].key;
        connect(tab, &QAbstractButton::clicked, this,
                [this, key] { daemon_plan::daemonPlanProvider(container_).switchActivePage(key, true); });
        tabs_ << tab;
        tabs->addWidget(tab, 0, Qt::AlignHCenter);
    }
    tabs->addStretch(1);
    row->addWidget(tabColumn);
    row->addWidget(new LumoDividerLine({.vertical = true}, body()));
    pageArea_ = new QWidget(body());
    auto* pageLayout = new QVBoxLayout(pageArea_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pageArea_, 1);

    connect(&daemon_plan::daemonPlanProvider(container_), &NotifierBase::changed, this,
            &AppDaemonDialog::_onState);
    // Builds the first page at once, before the phone data arrives.
    _onState();
    // After the first frame, as the picker is then on screen.
    QTimer::singleShot(0, this, [this] { spawn(this, _open()); });
}

QCoro::Task<bool> AppDaemonDialog::show(StateContainer& container, QSet<QString> preselected) {
    StateContainer* scope = &container;
    LumoDialog::Builder builder = [scope, preselected] {
        return static_cast<QWidget*>(new AppDaemonDialog(*scope, preselected));
    };
    auto shown = LumoDialog::show(std::move(builder), tag);
    co_await std::move(shown);
    // Always false, whatever happened in the dialog.
    co_return false;
}

QCoro::Task<> AppDaemonDialog::_open() {
    QPointer<AppDaemonDialog> self(this);
    DeviceTreeNotifier* picks = &container_.get<DeviceTreeNotifier>();
    DaemonPlanNotifier* plans = &daemon_plan::daemonPlanProvider(container_);
    // Copied before the first await, so the steps below read no member after it.
    const QSet<QString> preselected = preselected_;
    // The tree is set to the daemon type and synced before the editor page is chosen, and the
    // preselection is applied last, to the synced phones.
    picks->init(DeviceTreeType::daemon);
    auto sync = picks->syncDevicesData();
    co_await std::move(sync);
    if (!self) co_return;
    plans->switchActivePage(daemon_plan::editorPage);
    if (!preselected.isEmpty()) {
        auto preselect = picks->preselectCheckableDevices(preselected);
        co_await std::move(preselect);
        if (!self) co_return;
    }
    // Reached only when every step ran with the dialog alive; an early return leaves ready_ false
    // and emits nothing.
    ready_ = true;
    Q_EMIT ready();
}

void AppDaemonDialog::_close() {
    // Both notifiers go back to their start, the tree to the unset type, before the dialog is
    // dismissed with false.
    daemon_plan::daemonPlanProvider(container_).init();
    container_.get<DeviceTreeNotifier>().init(DeviceTreeType::unset);
    LumoDialog::dismiss(tag, false);
}

void AppDaemonDialog::_onState() {
    const DaemonPlanState& state = daemon_plan::daemonPlanProvider(container_).state();
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == state.activePageIndex());
    const QString key = state.activePage().key;
    // A change that keeps the same page only moves the tab marks, so the page and what was typed
    // in it stay.
    if (page_ && key == pageKey_) return;
    if (page_) {
        // Hidden now and deleted later, so it leaves the screen at once even while it is still
        // handling an event.
        page_->hide();
        page_->deleteLater();
    }
    pageKey_ = key;
    if (key == daemon_plan::editorPage) {
        page_ = new DaemonPlanCreate(container_, pageArea_);
    } else if (key == daemon_plan::recordsPage) {
        page_ = new DaemonPlanRecords(container_, pageArea_);
    } else {
        // A key with no page of its own shows an empty widget.
        page_ = new QWidget(pageArea_);
    }
    pageArea_->layout()->addWidget(page_);
    page_->show();
}
