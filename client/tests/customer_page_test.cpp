/*
 * Tests the customer-service page that the home shell's page builder makes. Each test resets the
 * dialog harness, installs the page, and swaps the URL opener for one that records into opened_,
 * so links are collected instead of launched. openPage builds and shows the page, then waits for
 * helpSettled before any check reads categories, error text or links. Per-test server scripts on
 * the help-content path drive the shown, empty and failed states.
 */
#include "screen/user/customer_screen.h"
#include "screen/user/real_name_auth_dialog.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include "commons/methods.h"
#include "commons/widgets/lumo_text_button.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using standin::ScriptedAnswer;
using standin::Times;
using namespace Qt::StringLiterals;

namespace {

// Both the scripted answers and the recorded-request counts use this path, so every test below
// scripts and counts the same request.
const std::string kHelp = "/api/help/get/helpContent";

}  // namespace

// The customer-service page of the home shell.
class CustomerPageTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;
    // Kept for each test's duration and cleared in cleanup before the harness is torn down.
    Registration page_;
    // Every URL handed to the substitute opener, in call order; emptied in init so counts start at
    // zero.
    std::vector<QUrl> opened_;
    Registration opener_;

    // The home shell's page 3, once its help answer arrived.
    CustomerScreen* openPage() {
        // The builder for the customer-service page makes a widget parented to the host.
        QWidget* built =
            h_.container->get<FramePlugs>().pageBuilder(HomePage::customerService)(h_.host.get());
        auto* page = qobject_cast<CustomerScreen*>(built);
        // A builder that returns some other widget type yields null, which each caller checks with
        // QVERIFY.
        if (!page) return nullptr;
        // The spy exists before show() because showing starts the help request; a spy made
        // afterwards could miss its helpSettled.
        QSignalSpy settled(page, &CustomerScreen::helpSettled);
        page->setGeometry(h_.host->rect());
        page->show();
        // QVERIFY returns from its function on failure and needs a void one, so it sits in a
        // lambda; a failed wait is logged and the page is still returned.
        [&] { QVERIFY(settled.wait()); }();
        return page;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        page_ = customer_page::install(*h_.container);
        opened_.clear();
        // The comma operator records the URL and then yields true as the opener's result.
        opener_ = methods::substituteUrlOpenerForTesting(
            [this](const QUrl& url) { return opened_.push_back(url), true; });
    }
    void cleanup() {
        opener_ = {};
        page_ = {};
        h_.tearDown();
    }

    void helpCategories() {
        CustomerScreen* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->helpState(), CustomerScreen::HelpState::shown);
        // There are always two slots, however many categories arrive; a slot is null when no
        // category fills it.
        const auto views = page->categoryViews();
        // Three categories: only the first two are shown.
        QVERIFY(views[0] && views[1]);
        QCOMPARE(views[0]->title(), u"常见问题"_s);
        QCOMPARE(views[1]->title(), u"优惠活动"_s);
        QVERIFY(page->dividerShown());
        QCOMPARE(views[1]->moreTarget(), customer_service::newsPage().toString());
        QVERIFY(customer_service::newsPage().toString().endsWith(u"/news/zixun.html"_s));
        // An article without a title shows its address.
        const auto articles = views[0]->articles();
        // Each article is a pair of shown text and address, so equal halves mean the address
        // stands in for a missing title.
        QCOMPARE(articles.last().first, articles.last().second);
        QCOMPARE(articles.first().first, u"云手机无法连接怎么办？"_s);

        page->grab().save(test_support::screenshotPath(u"customer_page.png"_s));

        // Its links open in the browser: "了解更多" and the web site.
        auto* more = views[1]->findChild<QLabel*>(u"moreLink"_s);
        // The signals are emitted directly with their targets rather than by clicking inside the
        // label text.
        Q_EMIT more->linkActivated(views[1]->moreTarget());
        Q_EMIT page->webSiteLink()->linkActivated(ServiceAddresses::current().productWebSite);
        // QTRY because opening runs through the page's handler and may land after the emit
        // returns.
        QTRY_COMPARE(opened_.size(), std::size_t(2));
        QCOMPARE(opened_[0], customer_service::newsPage());
        QCOMPARE(opened_[1], QUrl(ServiceAddresses::current().productWebSite));
    }

    void oneCategory() {
        // A single category with no child helps fills only the first slot and hides the divider.
        h_.server.script(
            kHelp,
            ScriptedAnswer::envelope(
                200, "ok",
                standin::Json::array({{{"title", "常见问题"}, {"childHelps", standin::Json::array()}}})));
        CustomerScreen* page = openPage();
        const auto views = page->categoryViews();
        QVERIFY(views[0]);
        QVERIFY(!views[1]);
        QVERIFY(!page->dividerShown());
    }

    void answersWithoutCategories_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("no connection") << true;
        QTest::newRow("no data") << false;
    }
    void answersWithoutCategories() {
        QFETCH(bool, drop);
        // The transport tries a dropped connection again, so the drop stays.
        h_.server.script(kHelp, drop ? ScriptedAnswer::drop() : ScriptedAnswer::envelope(200, "ok"),
                         Times::Sticky);
        CustomerScreen* page = openPage();
        QCOMPARE(page->helpState(), CustomerScreen::HelpState::shown);
        // A dropped connection and an envelope without data both end as shown with no categories
        // and no error text.
        QCOMPARE(page->categoryViews(), (QList<HelpCategoryView*>{nullptr, nullptr}));
        QCOMPARE(page->helpErrorText(), QString());
    }

    void unreadableAnswerShowsTheError() {
        // Valid JSON that is not an envelope puts the page in the failed state, with the cause
        // wrapped in the fixed prefix and suffix.
        h_.server.script(kHelp, ScriptedAnswer::raw("[1,2]", "application/json"));
        CustomerScreen* page = openPage();
        QCOMPARE(page->helpState(), CustomerScreen::HelpState::failed);
        QVERIFY(page->helpErrorText().startsWith(u"请求数据出错: 【"_s));
        QVERIFY(page->helpErrorText().endsWith(u"】，请稍后再来..."_s));
    }

    // Every time the page comes up it asks again.
    void askedAgainWhenShownAgain() {
        CustomerScreen* page = openPage();
        QCOMPARE(h_.requests(kHelp.c_str()).size(), std::size_t(1));
        page->hide();
        // The spy is made again before the second show, for the same reason as in openPage.
        QSignalSpy settled(page, &CustomerScreen::helpSettled);
        page->show();
        QVERIFY(settled.wait());
        QCOMPARE(h_.requests(kHelp.c_str()).size(), std::size_t(2));
    }

    void onlineServiceAddress() {
        CustomerScreen* page = openPage();
        QTest::mouseClick(page->contactButton(), Qt::LeftButton);
        QTRY_COMPARE(opened_.size(), std::size_t(1));
        const QUrl url = opened_.front();
        QCOMPARE(url.path(), u"/client"_s);
        QStringList keys;
        // Key order is compared, and queryItems keeps the order the address has.
        for (const auto& item : QUrlQuery(url).queryItems()) keys << item.first;
        QCOMPARE(keys, (QStringList{u"k"_s, u"wp"_s, u"robotShuntSwitch"_s, u"gid"_s, u"language"_s,
                                    u"templateId"_s, u"platformId"_s}));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(u"wp"_s), u"1"_s);
        QCOMPARE(query.queryItemValue(u"robotShuntSwitch"_s), u"0"_s);
        QCOMPARE(query.queryItemValue(u"language"_s), u"zh-cn"_s);
        // k must be exactly 32 lowercase hex digits.
        QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(query.queryItemValue(u"k"_s)).hasMatch());
    }

    void linksOpenOnlyWebAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << u"https://www.tellura.example/help/1.html"_s << true;
        QTest::newRow("http") << u"http://www.tellura.example/help/1.html"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    }
    void linksOpenOnlyWebAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // Only http and https addresses reach the opener; the other schemes fail with a message
        // and nothing is recorded.
        const auto failure = test_support::failureOf(customer_service::openLink(address));
        QCOMPARE(opened_.size(), std::size_t(opens ? 1 : 0));
        QCOMPARE(failure.has_value(), !opens);
        if (failure) QVERIFY(QString::fromStdString(*failure).startsWith(u"无法打开网址： "_s));
    }

    void dialogScreenshot() {
        h_.signIn();
        // The gate task stays pending while the dialog is open; dismissing it with false makes the
        // gate resolve false.
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        auto* dialog = h_.settled<RealNameAuthDialog>();
        QVERIFY(dialog);
        h_.host->grab().save(test_support::screenshotPath(u"real_name_dialog.png"_s));
        LumoDialog::dismiss(RealNameAuthDialog::tag, false);
        QVERIFY(!test_support::runTask(std::move(gate)));
    }
};

QTEST_MAIN(CustomerPageTest)
#include "customer_page_test.moc"
