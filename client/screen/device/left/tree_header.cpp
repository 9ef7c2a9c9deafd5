/*
 * Builds the header row shared by the device trees, the frame those trees are laid out in, and two
 * helpers for them. The TreeHeader constructor lays out a tick box, a count label, a hidden save
 * button, an optional new-group button, a refresh button and a sort popup; each popup item asks
 * DeviceDataNotifier to sort this tab's list. follow() later copies the device state onto the save
 * button and the menu highlight. treeFrame puts the header at the top of a content widget inside
 * the tree's column, and followNoMatch swaps that content for a message in the same column.
 */
#include "screen/device/left/tree_header.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_sheet.h"
#include "provider/device_data_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/user_data_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/device/left/list_tick_box.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Turns an "assets/" path into a Qt resource path and leaves any other path as it is:
// "assets/a.svg" loses its 7-character prefix and becomes ":/a.svg".
QString resourceOf(const QString& asset) {
    return asset.startsWith(u"assets/"_s) ? u":/"_s + asset.mid(7) : asset;
}

// A flat 28×28 button with a 16-pixel icon, tinted with the palette's hover colour while under the
// pointer.
QPushButton* iconButton(const QString& name, const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(28, 28);
    button->setIcon(QIcon(icon));
    button->setIconSize({16, 16});
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QPushButton { border: none; background: transparent; border-radius: 4px; }"
        u"QPushButton:hover { background: %1; }"_s.arg(device_palette::css(device_palette::hover)));
    return button;
}

}  // namespace

// container_ is kept by reference, so the StateContainer must outlive the header.
TreeHeader::TreeHeader(StateContainer& container, int tabIndex, QList<DeviceSortOption> options,
                       bool withNewGroup, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(u"treeHeader"_s);
    setFixedHeight(28);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(0);
    box_ = new ListTickBox(this);
    box_->setObjectName(u"headerTickBox"_s);
    row->addWidget(box_);
    row->addSpacing(8);
    count_ = new QLabel(this);
    count_->setObjectName(u"headerCount"_s);
    count_->setStyleSheet(lumo_sheet::text(device_palette::text, 13));
    row->addWidget(count_);
    row->addSpacing(8);
    save_ = new QPushButton(u"保存排序"_s, this);
    save_->setObjectName(u"saveOrderButton"_s);
    save_->setFixedHeight(24);
    save_->setCursor(Qt::PointingHandCursor);
    save_->setStyleSheet(
        u"QPushButton { color: %1; border: 1px solid %1; border-radius: 4px;"
        u" padding: 0 8px; font-size: 12px; background: white; }"_s.arg(
            device_palette::css(device_palette::accent)));
    // Stays hidden until follow() reports an unsaved dragged order.
    save_->hide();
    connect(save_, &QPushButton::clicked, this,
            [this] { spawn(this, container_.get<DeviceDataNotifier>().saveServerDeviceListOrder()); });
    row->addWidget(save_);
    row->addStretch(1);
    // Without withNewGroup, newGroup_ stays null and newGroupButton() returns nullptr; its click
    // is not connected here.
    if (withNewGroup) {
        newGroup_ = iconButton(u"newGroupButton"_s, u":/svg/devices_add_group.svg"_s, this);
        row->addWidget(newGroup_);
        row->addSpacing(4);
    }
    refresh_ = iconButton(u"refreshButton"_s, u":/svg/devices_refresh.svg"_s, this);
    // Refreshing needs a signed-in user; otherwise the login dialog opens and nothing is synced.
    connect(refresh_, &QPushButton::clicked, this, [this] {
        left_list::whenSignedIn(
            container_, [this] { spawn(this, container_.get<DeviceDataNotifier>().syncDevicesData()); });
    });
    row->addWidget(refresh_);
    row->addSpacing(4);

    // One menu item per option, in the order of options_, so an item's index equals the option's
    // index that follow() looks up.
    QList<LumoMenuItem> items;
    for (const DeviceSortOption option : options_) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(6);
        if (!option.icon().isEmpty()) {
            auto* icon = new QLabel(content);
            icon->setPixmap(QIcon(resourceOf(option.icon())).pixmap(14, 14));
            line->addWidget(icon);
        }
        auto* title = new QLabel(option.title(), content);
        title->setStyleSheet(lumo_sheet::text(device_palette::text, 14));
        line->addWidget(title, 1);
        // Each item captures its own option and the tab index by value, so a click sorts that tab
        // by that option.
        items << LumoMenuItem{
            content, true, [this, tabIndex, option] {
                spawn(this, container_.get<DeviceDataNotifier>().sortDeviceList(tabIndex, option));
            }};
    }
    auto* anchor = new QLabel;
    anchor->setObjectName(u"sortIcon"_s);
    anchor->setFixedSize(28, 28);
    anchor->setAlignment(Qt::AlignCenter);
    anchor->setPixmap(QIcon(u":/svg/devices_sort.svg"_s).pixmap(16, 16));
    sortMenu_ = new LumoPopupMenu(anchor, items, -1, u"devicesSort%1"_s.arg(tabIndex), {}, this);
    sortMenu_->setObjectName(u"sortMenu"_s);
    row->addWidget(sortMenu_);
}

// A sort that is not in options_ makes indexOf return -1, which is passed on unchanged; with
// options [a, b, c] and sort b the menu highlights item 1.
void TreeHeader::follow(bool reordered, DeviceSortOption sort) {
    save_->setVisible(reordered);
    sortMenu_->setHighlightedIndex(int(options_.indexOf(sort)));
}

namespace left_list {

// The tree gets a new column layout; content fills it with stretch 1 and holds the header followed
// by 8 pixels of spacing, so anything the caller adds to body lands below that gap.
TreeFrame treeFrame(QWidget* tree, StateContainer& container, int tabIndex, QList<DeviceSortOption> options,
                    bool withNewGroup) {
    TreeFrame frame;
    frame.column = new QVBoxLayout(tree);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    frame.content = new QWidget(tree);
    frame.column->addWidget(frame.content, 1);
    frame.body = new QVBoxLayout(frame.content);
    frame.body->setContentsMargins(0, 0, 0, 0);
    frame.body->setSpacing(0);
    frame.header = new TreeHeader(container, tabIndex, std::move(options), withNewGroup, frame.content);
    frame.body->addWidget(frame.header);
    frame.body->addSpacing(8);
    return frame;
}

// The action runs at once when the user is signed in; when the login dialog opens instead, this
// call never runs the action.
void whenSignedIn(StateContainer& container, const std::function<void()>& action) {
    if (container.get<UserDataNotifier>().state().isLoggedIn())
        action();
    else
        container.get<FramePlugs>().openLoginDialog();
}

namespace {

// The keyword is HTML-escaped before it goes into the rich text, while the hint is inserted as it
// is; the stretches above and below centre the text vertically.
QWidget* noMatchMessage(const QString& keyword, const QString& hint, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"noMatchMessage"_s);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* text = new QLabel(box);
    text->setObjectName(u"noMatchText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    // The arguments fill %1 to %5 in order: the three palette colours, then the keyword, then the
    // hint.
    text->setText(
        u"<div style='color:%1; font-size:14px'>未找到名称为“<span "
        u"style='color:%2'>%4</span>”的云手机"
        u"</div><div style='color:%3; font-size:12px'>%5</div>"_s.arg(
            device_palette::css(device_palette::text), device_palette::css(device_palette::accent),
            device_palette::css(device_palette::greyText), keyword.toHtmlEscaped(), hint));
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

}  // namespace

// A shown message is deleted when the search matches again or when the keyword differs from the
// one stored in its "keyword" property. The QPointer then reads null, so the next step builds a
// fresh message. Example: a message for "ab" is replaced once the keyword becomes "abc", while a
// new hint with the same keyword keeps the old message.
void followNoMatch(QPointer<QWidget>& message, bool noMatch, const QString& keyword, const QString& hint,
                   QVBoxLayout* column, QWidget* content) {
    if (message && (!noMatch || message->property("keyword").toString() != keyword)) delete message.data();
    if (noMatch && !message) {
        message = noMatchMessage(keyword, hint, column->parentWidget());
        message->setProperty("keyword", keyword);
        column->addWidget(message, 1);
    }
    content->setVisible(!noMatch);
}

}  // namespace left_list
