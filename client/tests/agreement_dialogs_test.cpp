/*
 * Exercises the agreement dialog that fetches an HTML page from the harness's test server, and the
 * success confirmation dialog. h_ is started once for the case and reset and torn down around
 * every test function and data row. openAgreement spawns the dialog's show task, takes the settled
 * dialog from the harness and, while it still shows the spinner, waits for its settled signal, so
 * checks see either the page or the fallback. The page test swaps in a recording URL opener and
 * reads the server's request log to show that only the page itself was fetched.
 */
#include "screen/user/agreement_dialogs.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/widgets/lumo_text_button.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using standin::ScriptedAnswer;
using standin::Times;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// Appended to the server's base URL; the 404 row scripts nothing for it and relies on the server's
// answer for an unscripted path.
const std::string kPage = "/web/agreement/auth.html";
const QString kTitle = u"Tellura云手机授权协议"_s;

// The page links a style sheet and an image and holds one https link and one file link; the test
// checks that neither resource is requested and only the https link reaches the opener.
std::string agreementHtml() {
    return "<html><head><link rel=\"stylesheet\" href=\"/web/agreement/site.css\"></head><body>"
           "<p>授权协议正文：被授权人仅可在授权期内使用云手机。</p>"
           "<p><span>第二条</span> <img src=\"/web/agreement/seal.png\"></p>"
           "<p><a href=\"https://www.tellura.example/rules\">平台规则</a> "
           "<a href=\"file:///etc/passwd\">本地文件</a></p></body></html>";
}

// Fallback factory handed to the dialog; the object name lets the test prove the visible fallback
// is this very widget.
QWidget* consentParagraph() {
    auto* paragraph = new QLabel(u"我已阅读并同意《Tellura云手机授权协议》"_s);
    paragraph->setObjectName(u"fallbackParagraph"_s);
    return paragraph;
}

}  // namespace

// The agreement page fetched from the web, and the saved-setting confirmation.
class AgreementDialogsTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // Returns null if the harness never settles a dialog, which callers catch with QVERIFY.
    LicenseAgreementFromUrlDialog* openAgreement() {
        const QString url = QString::fromStdString(h_.server.baseUrl() + kPage);
        HiDefend::spawn(LicenseAgreementFromUrlDialog::show(url, kTitle, &consentParagraph));
        auto* dialog = h_.settled<LicenseAgreementFromUrlDialog>();
        // The spy is made only while the spinner shows: if settled had already fired, waiting on a
        // fresh spy would block until its timeout.
        if (dialog && dialog->showing() == LicenseAgreementFromUrlDialog::Showing::spinner) {
            QSignalSpy settled(dialog, &LicenseAgreementFromUrlDialog::settled);
            settled.wait();
        }
        return dialog;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() { h_.reset(); }
    void cleanup() { h_.tearDown(); }

    // Three ways the page can be unavailable, all expected to end in the fallback.
    void unavailablePageShowsTheFallback_data() {
        QTest::addColumn<int>("status");  // 0: no connection
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
        QTest::newRow("no connection") << 0;
    }
    void unavailablePageShowsTheFallback() {
        QFETCH(int, status);
        if (status == 500) h_.server.script(kPage, ScriptedAnswer::httpStatus(500, "<p>oops</p>"));
        // Times::Sticky keeps dropping the connection beyond a single answer, so no request for
        // the page gets through.
        if (status == 0) h_.server.script(kPage, ScriptedAnswer::drop(), Times::Sticky);
        LicenseAgreementFromUrlDialog* dialog = openAgreement();
        QVERIFY(dialog);
        QCOMPARE(dialog->showing(), LicenseAgreementFromUrlDialog::Showing::fallback);
        QVERIFY(dialog->fallback()->isVisible());
        QCOMPARE(dialog->fallback()->objectName(), u"fallbackParagraph"_s);
        // An unavailable page shows no toast and the dialog stays open with the fallback.
        QVERIFY(h_.toasts().isEmpty());
        QVERIFY(h_.shown<LicenseAgreementFromUrlDialog>());
    }

    void pageShowsAsTextAndLoadsNothingElse() {
        h_.server.script(kPage, ScriptedAnswer::raw(agreementHtml(), "text/html; charset=utf-8"));
        std::vector<QUrl> opened;
        // The recorder stores each URL and reports success through the comma expression; `opener`
        // is kept alive for the rest of the test.
        const Registration opener = methods::substituteUrlOpenerForTesting(
            [&](const QUrl& url) { return opened.push_back(url), true; });
        LicenseAgreementFromUrlDialog* dialog = openAgreement();
        QCOMPARE(dialog->shownTitle(), kTitle);
        QCOMPARE(dialog->size(), QSize(640, 640));
        QCOMPARE(dialog->showing(), LicenseAgreementFromUrlDialog::Showing::page);
        AgreementTextBrowser* browser = dialog->browser();
        QVERIFY(browser->toPlainText().contains(u"被授权人仅可在授权期内使用云手机"_s));
        const QTextBlock first = browser->document()->firstBlock();
        // The first fragment uses the palette's font family, so the text is styled by the client
        // rather than by the linked style sheet.
        QVERIFY(first.begin().fragment().charFormat().fontFamilies().toStringList().contains(
            lumo_palette::fontFamily));
        // Neither the style sheet nor the picture was asked for.
        QCoreApplication::processEvents();
        QCOMPARE(h_.requests("/web/agreement/site.css").size(), std::size_t(0));
        QCOMPARE(h_.requests("/web/agreement/seal.png").size(), std::size_t(0));
        QCOMPARE(h_.requests(kPage.c_str()).size(), std::size_t(1));

        h_.host->grab().save(test_support::screenshotPath(u"agreement_dialog.png"_s));
        Q_EMIT browser->anchorClicked(QUrl(u"https://www.tellura.example/rules"_s));
        Q_EMIT browser->anchorClicked(QUrl(u"file:///etc/passwd"_s));
        // QTRY waits for the queued opener call; only one URL arrives because the file link is not
        // handed on.
        QTRY_COMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened.front(), QUrl(u"https://www.tellura.example/rules"_s));

        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!h_.shown<LicenseAgreementFromUrlDialog>());
    }

    void successDialogAnswers_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("我知道了") << true;
        QTest::newRow("close icon") << false;
    }
    void successDialogAnswers() {
        QFETCH(bool, confirm);
        // The returned task is held unrun until after the click; running it at the end yields true
        // for the confirm button and false for the close icon.
        auto shown = SuccessConfirmationDialog::show(u"设置成功"_s);
        auto* dialog = h_.settled<SuccessConfirmationDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->shownTitle(), u"提示"_s);
        QCOMPARE(dialog->size(), QSize(380, 240));
        QCOMPARE(dialog->findChild<QLabel*>(u"message"_s)->text(), u"设置成功"_s);
        // The cast gives both branches of the conditional the same QWidget* type.
        QTest::mouseClick(confirm ? static_cast<QWidget*>(dialog->confirmButton()) : dialog->closeButton(),
                          Qt::LeftButton);
        QCOMPARE(runTask(std::move(shown)), confirm);
    }
};

QTEST_MAIN(AgreementDialogsTest)
#include "agreement_dialogs_test.moc"
