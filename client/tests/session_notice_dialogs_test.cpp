/*
 * Tests the ban and offline notice dialogs that session_notices::show opens over a test dialog
 * host, reading what the user would see. Labels are parsed back from their HTML into plain text,
 * or into the text drawn in one colour, so the checks cover wording, markup shown as text and
 * which part is highlighted. The tests also cover dialog sizes, the appeal link opening the
 * product website through a substituted URL opener, a huge reason being cut down and still
 * fitting, and both ways of closing each dialog. Dialogs may appear after show() returns, so each
 * lookup is polled with QTRY.
 */
#include "screen/account/session_notice_dialogs.h"
#include "commons/methods.h"
#include "commons/network/service_addresses.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The text of the label drawn in that colour, in reading order.
QString textIn(const QLabel* label, QColor colour) {
    // The label text is parsed as HTML and every fragment is walked; only fragments whose
    // foreground equals the colour exactly are concatenated, so default-coloured text never
    // matches.
    QTextDocument document;
    document.setHtml(label->text());
    QString found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().foreground().color() == colour) found += fragment.text();
        }
    }
    return found;
}

// Markup that must appear literally only survives this round trip if the label escaped it, which
// is what the markup rows rely on.
QString plainOf(const QLabel* label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

}  // namespace

// The two notices as the user sees them over the login dialog: their frames, the device that ended the
// session set apart, what the service sent shown as text, the appeal link and how they close.
class SessionNoticeDialogsTest : public QObject {
    Q_OBJECT

    test_support::DialogHost host_;

    template <class W>
    W* shown() {
        // The newest visible dialog of that type is returned, or null when there is none, so
        // QTRY_VERIFY can poll until one opens.
        const QList<W*> all = test_support::visible<W>(*host_);
        return all.isEmpty() ? nullptr : all.last();
    }

  private Q_SLOTS:
    // A fresh 1200 by 800 host for each test keeps dialogs from earlier tests out of the lookups.
    void init() { host_ = test_support::dialogHost({1200, 800}); }
    void cleanup() { host_.reset(); }

    void theDeviceStandsOut_data() {
        QTest::addColumn<qint64>("outType");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("blue");

        // For outTypes 1 and 2 the device name and its client in brackets are drawn in the link
        // colour; for outType 3 nothing is, even when a name is given.
        QTest::newRow("1, a named phone") << qint64(1) << u"Mi 11"_s << u"Mi 11(Android客户端)"_s;
        QTest::newRow("2, markup in the name stays text")
            << qint64(2) << u"<b>Tab</b>"_s << u"<b>Tab</b>(Android客户端)"_s;
        QTest::newRow("3 names no device") << qint64(3) << u"Mi 11"_s << QString();
    }

    void theDeviceStandsOut() {
        QFETCH(qint64, outType);
        QFETCH(QString, deviceName);
        QFETCH(QString, blue);
        const OfflineNotice notice{outType, deviceName, u"Android客户端"_s};
        session_notices::show(notice);
        QTRY_VERIFY(shown<OfflineConfirmationDialog>());
        auto* dialog = shown<OfflineConfirmationDialog>();
        QCOMPARE(QSize(dialog->options().width, dialog->options().height), QSize(380, 220));
        auto* message = dialog->findChild<QLabel*>(u"offlineMessage"_s);
        QVERIFY(message);
        // The whole plain text must equal the notice's own message, so highlighting neither drops
        // nor adds text.
        QCOMPARE(plainOf(message), notice.message());
        QCOMPARE(textIn(message, lumo_palette::noticeLink), blue);
    }

    void theBanNoticeAppealsOnTheWebSite() {
        QList<QUrl> opened;
        // The substitute opener records each URL and reports success; it stays in place while the
        // registration is held.
        const Registration opener = methods::substituteUrlOpenerForTesting([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        // A reason with markup and no time: the reason must show its tags as text, and the time
        // line must end right after its label.
        session_notices::show(BanNotice{u"<i>刷量</i>"_s, std::nullopt});
        QTRY_VERIFY(shown<BanConfirmationDialog>());
        auto* dialog = shown<BanConfirmationDialog>();
        QCOMPARE(QSize(dialog->options().width, dialog->options().height), QSize(320, 320));
        QStringList lines;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) lines << plainOf(label);
        QVERIFY(lines.contains(u"封禁原因:  <i>刷量</i>"_s));
        QVERIFY(lines.contains(u"封禁时间:  "_s));

        auto* appeal = dialog->findChild<QLabel*>(u"banAppeal"_s);
        QVERIFY(appeal);
        // The link is fired directly, and the opener must receive the current product website.
        Q_EMIT appeal->linkActivated(u"site"_s);
        QTRY_COMPARE(opened, QList<QUrl>{QUrl(ServiceAddresses::current().productWebSite)});
        QVERIFY(shown<BanConfirmationDialog>());  // the notice stays until closed
    }

    // A reason of megabytes: its first lines and "…" inside the box, the time still below it, and the
    // dialog on top where the user clicks.
    void aHugeBanReasonShowsItsStart() {
        // Nine characters repeated 300000 times gives a reason of 2,700,000 characters.
        const QString reason = u"账号存在异常行为，"_s.repeated(300000);
        session_notices::show(BanNotice{reason, u"2026-12-17 08:00:00"_s});
        QTRY_VERIFY(shown<BanConfirmationDialog>());
        auto* dialog = shown<BanConfirmationDialog>();
        QLabel* reasonLine = nullptr;
        QLabel* timeLine = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (plainOf(label).startsWith(u"封禁原因"_s)) reasonLine = label;
            if (plainOf(label).startsWith(u"封禁时间"_s)) timeLine = label;
        }
        QVERIFY(reasonLine && timeLine);
        const QString shownReason = textIn(reasonLine, lumo_palette::noticeText);
        // The start must include the beginning of the second repetition, so more than one copy is
        // kept, while the whole shown text stays under 200 characters and ends with an ellipsis.
        QVERIFY2(shownReason.startsWith(u"账号存在异常行为，账号"_s), qPrintable(shownReason.left(40)));
        QVERIFY(shownReason.endsWith(QChar(0x2026)));
        QVERIFY(shownReason.size() < 200);
        QCOMPARE(textIn(timeLine, lumo_palette::noticeText), u"2026-12-17 08:00:00"_s);
        // Whole inside the dialog once it has opened.
        for (const QLabel* line : {reasonLine, timeLine}) {
            // Layout settles after opening, so QTRY waits until each label is tall enough for its
            // text at its width before checking that it lies inside the dialog.
            QTRY_VERIFY(line->heightForWidth(line->width()) <= line->height());
            const QRect inDialog(line->mapTo(dialog, QPoint(0, 0)), line->size());
            QVERIFY(dialog->rect().contains(inDialog));
        }
        const QPoint centre = dialog->mapToGlobal(dialog->rect().center());
        // The widget under the dialog's centre must be the dialog or one of its children, so
        // nothing else covers it where the user clicks.
        QWidget* under = QApplication::widgetAt(centre);
        QVERIFY(under && (under == dialog || dialog->isAncestorOf(under)));
    }

    void bothCloseByOkAndByTheCross_data() {
        QTest::addColumn<bool>("ban");
        QTest::addColumn<bool>("byCross");
        QTest::newRow("ban, 确定") << true << false;
        QTest::newRow("ban, cross") << true << true;
        QTest::newRow("sign-out, 确定") << false << false;
        QTest::newRow("sign-out, cross") << false << true;
    }

    void bothCloseByOkAndByTheCross() {
        QFETCH(bool, ban);
        QFETCH(bool, byCross);
        if (ban) {
            // Default notices are enough here, since only closing is checked.
            session_notices::show(BanNotice{});
        } else {
            session_notices::show(OfflineNotice{});
        }
        QTRY_VERIFY(shown<LumoDialogBox>());
        LumoDialogBox* dialog = shown<LumoDialogBox>();
        if (byCross) {
            dialog->closeButton()->click();
        } else {
            LumoTextButton* ok = dialog->findChild<LumoTextButton*>();
            QVERIFY(ok);
            QCOMPARE(ok->text(), u"确定"_s);
            QCOMPARE(ok->size(), QSize(120, 32));
            // The click lands at (4, 4), near a corner, so the whole 120 by 32 button reacts, not
            // only its centre.
            QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(4, 4));
        }
        // Closing may finish after the click, so QTRY polls until no dialog box is visible.
        QTRY_VERIFY(!shown<LumoDialogBox>());
    }
};

QTEST_MAIN(SessionNoticeDialogsTest)
#include "session_notice_dialogs_test.moc"
