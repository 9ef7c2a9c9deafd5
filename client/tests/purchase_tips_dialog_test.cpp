/*
 * Tests PurchaseTipsDialog::show, a coroutine that opens the stock-shortage dialog in a test host
 * and finishes once one of its buttons closes it. shown() returns the last visible instance or
 * null, so QTRY polling can wait both for the dialog to open and for it to close. The first test
 * checks the message text, the sizes and the button style. The second replaces the URL opener to
 * check that the backdrop does not close the dialog, that both buttons do, and that only the
 * service button opens a URL.
 */
#include "screen/shop_kit/purchase_tips_dialog.h"
#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/user/customer_screen.h"
#include "support/screenshot.h"
#include "support/test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The stock-shortage dialog as a buyer meets it: the service's message, how it closes and where
// "在线客服" leads.
class PurchaseTipsDialogTest : public QObject {
    Q_OBJECT

    test_support::DialogHost host_;

    // A null result once no dialog is visible lets QTRY_VERIFY(!shown()) wait for the close.
    PurchaseTipsDialog* shown() {
        const QList<PurchaseTipsDialog*> all = test_support::visible<PurchaseTipsDialog>(*host_);
        return all.isEmpty() ? nullptr : all.last();
    }

  private Q_SLOTS:
    // Each test gets a fresh 1200×800 host, so no dialog is left over from the previous row.
    void init() { host_ = test_support::dialogHost({1200, 800}); }
    void cleanup() { host_.reset(); }

    void showsTheTrimmedMessageOrTheDefault_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // An empty or whitespace-only message falls back to the default text. Other text is
        // trimmed, and markup is shown as literal characters.
        QTest::newRow("empty") << QString() << u"库存补充中"_s;
        QTest::newRow("blank") << u" \t "_s << u"库存补充中"_s;
        QTest::newRow("padded") << u"  该套餐已售罄 \n"_s << u"该套餐已售罄"_s;
        QTest::newRow("markup stays text") << u"<b>售罄</b>"_s << u"<b>售罄</b>"_s;
    }

    void showsTheTrimmedMessageOrTheDefault() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // spawn starts the task without awaiting it, so the test can inspect the dialog while it
        // is still open.
        HiDefend::spawn(PurchaseTipsDialog::show(message));
        QTRY_VERIFY(shown());
        QCOMPARE(shown()->size(), QSize(300, 302));
        QCOMPARE(shown()->shownMessage(), expected);
        QCOMPARE(shown()->dismissButton()->size(), QSize(100, 36));
        QCOMPARE(shown()->serviceButton()->type(), ButtonType::primary);
        if (message.isEmpty()) {
            QTest::qWait(300);  // the opening animation, for the picture only
            test_support::keepPicture(*host_, u"purchase_tips.png"_s);
        }
    }

    void bothButtonsCloseAndOnlyTheServiceOneOpensTheBrowser_data() {
        QTest::addColumn<bool>("service");
        QTest::newRow("我知道了") << false;
        QTest::newRow("在线客服") << true;
    }

    void bothButtonsCloseAndOnlyTheServiceOneOpensTheBrowser() {
        QFETCH(bool, service);
        QList<QUrl> opened;
        // While opener lives, the lambda records URLs instead of launching a browser and reports
        // success by returning true.
        const Registration opener = methods::substituteUrlOpenerForTesting([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        bool finished = false;
        // The flag is passed by reference and set only after the task returned by show completes,
        // meaning the dialog was closed by a button.
        HiDefend::spawn([](bool& done) -> QCoro::Task<> {
            co_await PurchaseTipsDialog::show(u"售罄"_s);
            done = true;
        }(finished));
        QTRY_VERIFY(shown());

        // The backdrop does not close it.
        test_support::clickAt(*host_, QPoint(20, 20));
        // Processing events gives any close the click might trigger a chance to run before the
        // checks.
        QCoreApplication::processEvents();
        QVERIFY(!finished);
        QVERIFY(shown());

        LumoTextButton* button = service ? shown()->serviceButton() : shown()->dismissButton();
        QVERIFY(test_support::clickWhereShown(button));
        QTRY_VERIFY(finished);
        QTRY_VERIFY(!shown());
        if (service) {
            QTRY_COMPARE(opened, QList<QUrl>{customer_service::onlineServiceUrl()});
        } else {
            // Events are processed once so that a late URL opening would be recorded before the
            // test asserts that none happened.
            QCoreApplication::processEvents();
            QVERIFY(opened.isEmpty());
        }
    }
};

QTEST_MAIN(PurchaseTipsDialogTest)
#include "purchase_tips_dialog_test.moc"
