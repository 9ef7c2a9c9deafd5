/*
 * Builds the left column of the device page: a tab strip, a search field and a stack holding the
 * tree of all phones and the group tree. Tab taps and typed text are debounced and then handed to
 * DeviceDataNotifier as coroutines spawned on this widget, through sortDeviceList and
 * filterDevices. The starting tab and keyword are read back from that notifier's state.
 * followWidth places the strip and the search side by side or one above the other, following the
 * user's width status.
 */
#include "screen/device/left/devices_left_list.h"

#include "commons/async/hi_defend.h"
#include "commons/state/debouncer.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_data_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/left/devices_tree_all.h"
#include "screen/device/left/devices_tree_group.h"
#include "screen/device/left/tree_header.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct TabEntry {
    QString label;
    QString icon;
};
// The tab order matches the stack order: index 0 is the tree of all phones, 1 the group tree.
const QList<TabEntry>& tabList() {
    static const QList<TabEntry> tabs{{u"全部"_s, u":/images/devices_tab_all.svg"_s},
                                      {u"分组"_s, u":/images/devices_tab_group.svg"_s}};
    return tabs;
}

}  // namespace

DevicesLeftList::DevicesLeftList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(u"devicesLeftList"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    topBlock_ = new QWidget(this);
    top_ = new QGridLayout(topBlock_);
    top_->setContentsMargins(10, 10, 10, 10);

    strip_ = new QWidget(topBlock_);
    strip_->setObjectName(u"deviceTabStrip"_s);
    strip_->setFixedHeight(30);
    strip_->setAttribute(Qt::WA_StyledBackground);
    strip_->setStyleSheet(lumo_sheet::box(u"#deviceTabStrip"_s, device_palette::tabStrip, 4));
    auto* stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    for (int i = 0; i < tabList().size(); ++i) {
        auto* tab = new QPushButton(tabList()[i].label, strip_);
        tab->setObjectName(u"deviceTab%1"_s.arg(i));
        tab->setFixedHeight(30);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setIconSize({13, 13});
        // Each tab captures its own index by value.
        connect(tab, &QPushButton::clicked, this, [this, i] { tapTab(i); });
        stripRow->addWidget(tab, 1);
        tabs_ << tab;
    }

    const QString keyword = container_.get<DeviceDataNotifier>().state().searchKeyword;
    // lastText_ starts at the stored keyword, so the same text does not start another search.
    lastText_ = keyword;
    auto* searchIcon = new QLabel;
    searchIcon->setPixmap(QIcon(u":/svg/ic_search.svg"_s).pixmap(14, 14));
    LumoTextFieldParams params;
    params.height = 30;
    params.hint = u"搜索云手机名称"_s;
    params.prefix = searchIcon;
    params.clearIcon = LumoTextField::clearCross;
    params.padding = {8, 0, 8, 0};
    if (!keyword.isEmpty()) params.initialText = keyword;
    params.onChanged = [this](bool, const QString& text) { onSearchText(text); };
    search_ = new NormalLumoTextField(params, topBlock_);
    search_->setObjectName(u"deviceSearch"_s);
    column->addWidget(topBlock_);

    trees_ = new QStackedWidget(this);
    trees_->setObjectName(u"deviceTrees"_s);
    // The order of adding fixes the stack indexes: 0 all, 1 group, as in tabList.
    treeAll_ = new DevicesTreeAll(container_, trees_);
    trees_->addWidget(treeAll_);
    treeGroup_ = new DevicesTreeGroup(container_, trees_);
    trees_->addWidget(treeGroup_);
    column->addWidget(trees_, 1);

    // The column is built anew when it is shown again; it starts on the tab the state holds.
    showTab(container_.get<DeviceDataNotifier>().state().deviceTabIndex);
    // Lays out once now, then again on every user data change.
    followWidth();
    connect(&container_.get<UserDataNotifier>(), &NotifierBase::changed, this, &DevicesLeftList::followWidth);
}

void DevicesLeftList::tapTab(int index) {
    // Taps within 300 ms collapse into the last one; the change goes through
    // left_list::whenSignedIn, which shows the tab and then sorts the device list for it.
    Debouncer::instance().debounce(tabTag, tabDebounceMs, this, [this, index] {
        left_list::whenSignedIn(container_, [this, index] {
            showTab(index);
            spawn(this, container_.get<DeviceDataNotifier>().sortDeviceList(index));
        });
    });
}

void DevicesLeftList::showTab(int index) {
    // Out-of-range stored indexes are clamped: 5 becomes 1, -1 becomes 0.
    tabIndex_ = std::clamp(index, 0, int(tabs_.size()) - 1);
    for (int i = 0; i < tabs_.size(); ++i) {
        const bool on = i == tabIndex_;
        // Only the active tab shows its icon and the accent fill.
        tabs_[i]->setIcon(on ? QIcon(tabList()[i].icon) : QIcon());
        tabs_[i]->setStyleSheet(
            on ? u"QPushButton { background: %1; color: white; border: none;"
                 u" border-radius: 4px; font-size: 13px; }"_s.arg(device_palette::css(device_palette::accent))
               : u"QPushButton { background: transparent; color: %1; border: none;"
                 u" font-size: 13px; }"_s.arg(device_palette::css(device_palette::greyText)));
    }
    trees_->setCurrentIndex(tabIndex_);
}

void DevicesLeftList::followWidth() {
    const bool wide = container_.get<UserDataNotifier>().state().deviceListWidthStatus > 0;
    // Skips when the mode is unchanged and both widgets are placed; the count check makes the
    // first call lay out even though sideBySide_ already matches a narrow list.
    if (wide == sideBySide_ && top_->count() == 2) return;
    sideBySide_ = wide;
    // Both widgets come out and go back in at their new cells.
    top_->removeWidget(strip_);
    top_->removeWidget(search_);
    if (wide) {
        top_->setHorizontalSpacing(8);
        top_->addWidget(strip_, 0, 0);
        top_->addWidget(search_, 0, 1);
        top_->setColumnStretch(0, 1);
        top_->setColumnStretch(1, 1);
        // One 30-pixel row of controls plus the 10-pixel top and bottom margins.
        topBlock_->setFixedHeight(30 + 20);
    } else {
        top_->setVerticalSpacing(12);
        top_->addWidget(strip_, 0, 0);
        top_->addWidget(search_, 1, 0);
        // Clears the stretch that the wide layout left on column 1.
        top_->setColumnStretch(1, 0);
        topBlock_->setFixedHeight(76 + 20);
    }
}

void DevicesLeftList::onSearchText(const QString& text) {
    // Text equal to the last one starts no search.
    if (text == lastText_) return;
    lastText_ = text;
    // Typing must settle for 500 ms; only the last text is filtered, with the first argument left
    // empty.
    Debouncer::instance().debounce(searchTag, searchDebounceMs, this, [this, text] {
        spawn(this, container_.get<DeviceDataNotifier>().filterDevices(std::nullopt, text));
    });
}
