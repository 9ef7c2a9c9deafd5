/*
 * Drives the message centre dialog against the test client's fake server. Each test opens the
 * dialog through LumoDialog with a given notice list and waits for it to settle. It then taps
 * links and tabs and checks the cards, link texts and recorded requests. The helpers build unread
 * announcements, one with a subtitle long enough to fold, and reduce the cards to their link
 * texts. The harness is reset and signed in before each test and torn down after it, so recorded
 * requests and scripted answers do not carry over between tests.
 */
#include "screen/user/message_center_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"
#include "screen/commons/tab_buttons.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

using standin::ScriptedAnswer;
using standin::Times;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// Builds an unread announcement of type 2 whose title ends in its id, so cards can be told apart
// by title.
NoticeData announcement(const QString& id, const QString& subtitle) {
    NoticeData notice;
    notice.id = id;
    notice.title = u"公告 "_s + id;
    notice.subtitle = subtitle;
    notice.type = 2;
    notice.isRead = 0;
    notice.createTime = u"2024-06-25 10:00:00"_s;
    return notice;
}

// Six repeats of one sentence, far longer than one card line, so a folded card has to elide it.
const QString kLong =
    QString(u"系统将于6月30日凌晨进行维护，届时云手机的预览与控制会短暂中断。"_s).repeated(6);

// Cards 0 and 2 get the long subtitle and card 1 a short one.
QList<NoticeData> threeAnnouncements() {
    return {announcement(u"6001"_s, kLong), announcement(u"6002"_s, u"云盘支持批量推送。"_s),
            announcement(u"6009"_s, kLong)};
}

// Gives "-" for a card with no detail link, so coupon cards, which have none, still yield one
// entry per card.
QStringList linkTexts(const MessageCenterDialog& dialog) {
    QStringList texts;
    for (NoticeCard* card : dialog.cards()) texts << (card->detailLink() ? card->linkText() : u"-"_s);
    return texts;
}

}  // namespace

// The user's notices: coupon notices and announcements in two tabs.
class MessageCentreTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // The dialog is built with 1 and the given notices, and every test then finds activeTab() at
    // 1. HiDefend::spawn runs the show task without waiting on it, and settled() returns the
    // dialog once it is up.
    MessageCenterDialog* open(QList<NoticeData> notices) {
        HiDefend::spawn(
            LumoDialog::show([notices]() -> QWidget* { return new MessageCenterDialog(1, notices); },
                             MessageCenterDialog::tag));
        return h_.settled<MessageCenterDialog>();
    }
    // Counts detail fetches only; list requests go to another path.
    std::size_t detailRequests() { return h_.requests("/api/userNotice/getNotice").size(); }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.signIn();
    }
    void cleanup() { h_.tearDown(); }

    void opensOnTheAnnouncements() {
        MessageCenterDialog* dialog = open(threeAnnouncements());
        QVERIFY(dialog);
        QCOMPARE(dialog->shownTitle(), u"消息中心"_s);
        QCOMPARE(dialog->size(), QSize(1000, 600));
        QCOMPARE(dialog->activeTab(), 1);
        QVERIFY(!dialog->tabs()[0]->isSelected());
        QVERIFY(dialog->tabs()[1]->isSelected());
        QCOMPARE(dialog->cards().size(), 3);
        QCOMPARE(linkTexts(*dialog), QStringList(3, u"查看详情>"_s));
        // Folded: the long subtitle is cut to one line.
        QVERIFY(dialog->cards()[0]->subtitleElided());
        // A folded subtitle ends in the ellipsis character U+2026 and is shorter than the full
        // text.
        QVERIFY(dialog->cards()[0]->subtitle().endsWith(QChar(0x2026)));
        QVERIFY(dialog->cards()[0]->subtitle().size() < kLong.size());
        h_.host->grab().save(test_support::screenshotPath(u"message_centre.png"_s));
    }

    void expandingAsksForTheDetailEachTime() {
        MessageCenterDialog* dialog = open(threeAnnouncements());
        // Expanding the first card fetches its detail with the notice id in the query, turns its
        // link into the fold text and shows the whole subtitle.
        dialog->tapLink(0);
        QTRY_COMPARE(detailRequests(), std::size_t(1));
        QCOMPARE(h_.server.recorder().last("/api/userNotice/getNotice")->rawQuery, "id=6001");
        QCOMPARE(linkTexts(*dialog), (QStringList{u"收起详情>"_s, u"查看详情>"_s, u"查看详情>"_s}));
        QCOMPARE(dialog->cards()[0]->subtitle(), kLong);
        dialog->tapLink(0);
        QCOMPARE(linkTexts(*dialog), QStringList(3, u"查看详情>"_s));
        // Emitting linkActivated, as a click on the label would, re-expands the card and must send
        // a second detail request, so details are fetched on every expansion; the plain comparison
        // after the wait confirms no further request follows.
        Q_EMIT dialog->cards()[0]->detailLink()->linkActivated(u"detail"_s);
        QTRY_COMPARE(detailRequests(), std::size_t(2));
        QCOMPARE(detailRequests(), std::size_t(2));
        QVERIFY(dialog->isExpanded(0));
    }

    void couponTab() {
        MessageCenterDialog* dialog = open(threeAnnouncements());
        // The second card is expanded first, so the later return to the announcements shows that
        // it comes back folded.
        dialog->tapLink(1);
        QTest::mouseClick(dialog->tabs()[0], Qt::LeftButton);
        QTRY_COMPARE(dialog->activeTab(), 0);
        // The coupon list is fetched with type 1 in a JSON body.
        QCOMPARE(h_.server.recorder().last("/api/userNotice/list")->body, "{\"type\":1}");
        QVERIFY(dialog->tabs()[0]->isSelected());
        QVERIFY(!dialog->tabs()[1]->isSelected());
        QCOMPARE(dialog->cards().size(), 1);
        QCOMPARE(dialog->cards()[0]->title(), u"优惠券到账"_s);
        QCOMPARE(dialog->cards()[0]->subtitle(), u"您获得一张满100减10优惠券。"_s);
        QCOMPARE(linkTexts(*dialog), QStringList{u"-"_s});
        // Tapping the tab that is already active sends no new list request.
        const auto asked = h_.requests("/api/userNotice/list").size();
        runTask(dialog->tapTab(0));
        QCOMPARE(h_.requests("/api/userNotice/list").size(), asked);

        // Back on the announcements every notice starts folded again.
        runTask(dialog->tapTab(1));
        QCOMPARE(dialog->activeTab(), 1);
        // Two cards now, not three: the announcements come back from the server's list rather than
        // from the notices passed to open().
        QCOMPARE(dialog->cards().size(), 2);
        QCOMPARE(linkTexts(*dialog), QStringList(2, u"查看详情>"_s));
    }

    // Runs once with a server error envelope and once with a dropped connection.
    void refusedOrFailedTabKeepsWhatIsShown_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("code 500") << true;
        QTest::newRow("no connection") << false;
    }
    void refusedOrFailedTabKeepsWhatIsShown() {
        QFETCH(bool, refused);
        MessageCenterDialog* dialog = open(threeAnnouncements());
        dialog->tapLink(2);
        // Sticky makes every list request fail, including any retry.
        h_.server.script("/api/userNotice/list",
                         refused ? ScriptedAnswer::envelope(500, "服务繁忙") : ScriptedAnswer::drop(),
                         Times::Sticky);
        runTask(dialog->tapTab(0));
        // On failure the dialog stays on the announcements with the expanded card untouched and
        // shows no toast.
        QCOMPARE(dialog->activeTab(), 1);
        QCOMPARE(dialog->cards().size(), 3);
        QVERIFY(dialog->isExpanded(2));
        QVERIFY(h_.toasts().isEmpty());
    }

    void emptyListShowsOnlyTheFrame() {
        MessageCenterDialog* dialog = open({});
        QVERIFY(dialog->cards().isEmpty());
        // With no notices the scroll area is hidden while both tab buttons remain.
        QVERIFY(dialog->findChild<QScrollArea*>()->isHidden());
        QCOMPARE(dialog->tabs().size(), 2);
    }

    // The title bar's entry opens the dialog on the announcements and waits until it is closed.
    void openedThroughTheFrame() {
        // Held for the whole test so the frame plug that opens the dialog stays registered.
        const Registration plugged = message_center::plug(*h_.container);
        bool closed = false;
        // The coroutine is called at once and runs until it awaits the shown dialog, so settled()
        // finds the dialog while closed is still false.
        auto opening = [](StateContainer& container, bool& done) -> QCoro::Task<> {
            auto shown = container.get<FramePlugs>().openMessageCenter(threeAnnouncements());
            co_await std::move(shown);
            done = true;
        }(*h_.container, closed);
        MessageCenterDialog* dialog = h_.settled<MessageCenterDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->activeTab(), 1);
        QVERIFY(!closed);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // Clicking close lets the awaited show finish; runTask drives the rest of the coroutine so
        // done is set.
        runTask(std::move(opening));
        QVERIFY(closed);
    }
};

QTEST_MAIN(MessageCentreTest)
#include "message_centre_test.moc"
