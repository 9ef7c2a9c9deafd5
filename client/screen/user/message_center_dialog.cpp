/*
 * Shows the user's notices in a dialog with a left column of tabs and a scrolling list of
 * NoticeCard widgets on the right. The dialog keeps the active tab, the notice list and one
 * expanded flag per notice. take replaces all three, and rebuild throws away every card and makes
 * new ones from that state. Tapping another tab fetches that tab's list from the service before
 * switching, and tapping a card's link flips its flag and rebuilds. message_center::plug opens the
 * dialog from a frame plug point on tab 1, which is the announcements tab.
 */
#include "screen/user/message_center_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "provider/frame_plugs.h"
#include "screen/commons/tab_buttons.h"
#include "screen/user/user_pages_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace style = user_pages_style;

namespace {

// A tab's index here is its activeTab_ value, and that index plus one is the list type sent to
// noticeList; index 1 is the tab whose cards are built as announcements.
const QStringList kTabs = {QStringLiteral("优惠券"), QStringLiteral("公告")};
// Fixed width of every card's panel; fitSubtitle elides against this width less the 16-pixel left
// and right margins set in the constructor, so changing those margins means changing that
// subtraction too.
constexpr int kCardWidth = 816;

LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("消息中心");
    options.headerHeight = 40;
    options.headerColor = lumo_palette::white;
    options.width = 1000;
    options.height = 600;
    // The header's close button dismisses by this dialog's tag with no result value.
    options.onClose = [] { LumoDialog::dismiss(MessageCenterDialog::tag); };
    return options;
}

}  // namespace

// Lays out the time centred above a rounded card; missing fields show as empty text. Only an
// announcement that is not expanded is folded: its subtitle does not wrap and is elided to one
// line, while coupon notices and expanded announcements wrap in full.
NoticeCard::NoticeCard(const NoticeData& notice, bool announcement, bool expanded, QWidget* parent)
    : QWidget(parent), fullSubtitle_(notice.subtitle.value_or(QString())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* time = style::label(notice.createTime.value_or(QString()), 12, false, style::greyText);
    time->setAlignment(Qt::AlignHCenter);
    column->addWidget(time);
    auto* card = new LumoRoundedPanel(style::card, 6);
    card->setFixedWidth(kCardWidth);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 12, 16, 12);
    inside->setSpacing(6);
    title_ = style::label(notice.title.value_or(QString()), 15, true);
    inside->addWidget(title_);
    subtitle_ = style::label(fullSubtitle_, 13, false, style::bodyText);
    const bool folded = announcement && !expanded;
    subtitle_->setWordWrap(!folded);
    inside->addWidget(subtitle_);
    if (announcement) {
        // The link text follows the state the card was built with, because a tap rebuilds the card
        // rather than changing it in place.
        linkText_ = expanded ? QStringLiteral("收起详情>") : QStringLiteral("查看详情>");
        link_ = style::linkLabel(linkText_, QStringLiteral("detail"), 13);
        // The link's target is ignored; any activation emits linkTapped, which the dialog maps
        // back to this card's index.
        connect(link_, &QLabel::linkActivated, this, &NoticeCard::linkTapped);
        inside->addWidget(link_, 0, Qt::AlignLeft);
    }
    // Set after the subtitle label exists, because fitSubtitle reads it at the end of the
    // constructor and on every resize.
    elided_ = folded;
    column->addWidget(card, 0, Qt::AlignHCenter);
    // Elides at once from the fixed card width, so a folded card never shows its full subtitle
    // before the first resize.
    fitSubtitle();
}

QString NoticeCard::title() const {
    return title_->text();
}

// Returns the shown text, which for a folded card is the elided line rather than fullSubtitle_.
QString NoticeCard::subtitle() const {
    return subtitle_->text();
}

void NoticeCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSubtitle();
}

// Always elides from fullSubtitle_, never from the current label text, so repeated resizes do not
// shorten it further; with kCardWidth 816 the line gets 816 - 32 = 784 pixels.
void NoticeCard::fitSubtitle() {
    if (!elided_) return;
    // One line of the card's inner width, cut with an ellipsis.
    subtitle_->setText(subtitle_->fontMetrics().elidedText(fullSubtitle_, Qt::ElideRight, kCardWidth - 32));
}

// Builds a 144-pixel tab column with one PageLeftTab per kTabs entry, a vertical divider, and the
// scroll area, which takes all the remaining width.
MessageCenterDialog::MessageCenterDialog(int initialTab, QList<NoticeData> notices, QWidget* parent)
    : LumoDialogBox(frame(), new QWidget, parent), activeTab_(initialTab) {
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* tabColumn = new QVBoxLayout;
    tabColumn->setContentsMargins(12, 16, 12, 16);
    tabColumn->setSpacing(16);
    for (int i = 0; i < kTabs.size(); ++i) {
        auto* tab = new PageLeftTab(kTabs[i], i == activeTab_);
        // Each click starts tapTab without the handler waiting for its network answer.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { spawn(this, tapTab(i)); });
        tabs_ << tab;
        tabColumn->addWidget(tab);
    }
    tabColumn->addStretch();
    auto* tabHolder = new QWidget;
    tabHolder->setFixedWidth(144);
    tabHolder->setLayout(tabColumn);
    row->addWidget(tabHolder);
    row->addWidget(style::line(true));
    auto* holder = new QWidget;
    list_ = new QVBoxLayout(holder);
    list_->setContentsMargins(0, 16, 0, 16);
    list_->setSpacing(16);
    // holder becomes the scroll area's content, so cards added to list_ scroll together.
    scroll_ = style::scrollArea(holder);
    row->addWidget(scroll_, 1);
    // Must come last, since take updates tabs_ and rebuild fills list_ and toggles scroll_.
    take(initialTab, std::move(notices));
}

// Keeps only NoticeCard widgets, skipping the trailing stretch item; cards taken out by rebuild
// are no longer in the layout, so they are never listed.
QList<NoticeCard*> MessageCenterDialog::cards() const {
    QList<NoticeCard*> shown;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* card = qobject_cast<NoticeCard*>(list_->itemAt(i)->widget())) shown << card;
    return shown;
}

void MessageCenterDialog::take(int tab, QList<NoticeData> notices) {
    notices_.clear();
    notices_ = std::move(notices);
    // Every notice starts folded after a tab change, and expanded_ always has exactly one entry
    // per notice, so rebuild and tapLink can index both lists with the same i.
    expanded_ = QList<bool>(notices_.size(), false);
    activeTab_ = tab;
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == activeTab_);
    rebuild();
}

void MessageCenterDialog::rebuild() {
    // Empties the layout, including the stretch from the previous rebuild.
    while (QLayoutItem* item = list_->takeAt(0)) {
        // A card is rebuilt from its own link's handler: it goes once that is done.
        if (QWidget* card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    // An empty list hides the scroll area, leaving only the tab column visible.
    scroll_->setVisible(!notices_.isEmpty());
    for (int i = 0; i < notices_.size(); ++i) {
        auto* card = new NoticeCard(notices_[i], activeTab_ == 1, expanded_[i]);
        // Each rebuild connects the new cards with fresh indices; tapLink still checks the range.
        connect(card, &NoticeCard::linkTapped, this, [this, i] { tapLink(i); });
        list_->addWidget(card);
    }
    // The stretch after the cards keeps them packed at the top of the scroll area.
    list_->addStretch();
}

// Does nothing for the tab already shown; otherwise it requests that tab's list, so tab 0 asks for
// type 1 and tab 1 for type 2.
QCoro::Task<> MessageCenterDialog::tapTab(int index) {
    if (index == activeTab_) co_return;
    // The dialog can be closed while the request runs; self becomes null and the answer is then
    // dropped.
    QPointer<MessageCenterDialog> self(this);
    auto request = device_module::noticeList(index + 1);
    const auto answer = co_await std::move(request);
    // The tab changes only with a good answer that carries a list; anything else leaves it as it is.
    if (!self || !answer.succeeded() || !answer.data->data) co_return;
    self->take(index, *answer.data->data);
}

// Only a change from folded to expanded sends the detail request, and it is not awaited;
// collapsing sends nothing. The following rebuild deletes the very card whose link signal led
// here, which is why rebuild defers the deletion.
void MessageCenterDialog::tapLink(int index) {
    if (index < 0 || index >= notices_.size()) return;
    // Reading the detail marks the notice read at the service; what it answers is not shown.
    if (!expanded_[index])
        HiDefend::spawn(device_module::getAnnouncementDetail(notices_[index].id.value_or(QString())));
    expanded_[index] = !expanded_[index];
    rebuild();
}

namespace message_center {

// Each call to openMessageCenter shows a new dialog under its tag on tab 1 with the given notices,
// and completes once LumoDialog::show's task does; the factory holds its own copy of the list.
Registration plug(StateContainer& container) {
    return container.get<FramePlugs>().openMessageCenter.plug([](QList<NoticeData> notices) -> QCoro::Task<> {
        auto shown = LumoDialog::show([notices]() -> QWidget* { return new MessageCenterDialog(1, notices); },
                                      MessageCenterDialog::tag);
        co_await std::move(shown);
    });
}

}  // namespace message_center
