/*
 * Tests for LogEventsPage, the account's login and logout event list, against the test server's
 * answers at kPath. Filters are typed or picked on the page, and only a search, a pager move or a
 * reset sends a request; the tests compare the raw query of the last recorded request with exact
 * strings. openPage builds and shows a page and waits for its first answer, and answeredAfter runs
 * a step and waits for the answer that step asked for. init resets the harness and signs in before
 * each test, so every page starts from the same account.
 */
#include "screen/app_root.h"
#include "screen/user/log_events_page.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_text_button.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>

using standin::ScriptedAnswer;
using standin::Times;
using test_support::runTask;
using namespace Qt::StringLiterals;

using PageStep = std::function<void(LogEventsPage&)>;
// Registered so a std::function can be a QTest data column.
Q_DECLARE_METATYPE(PageStep)

namespace {

const std::string kPath = "/api/user/login/info/page";
// The query with no filter: page 1, size 10, and every filter key present but without a value.
const QString kUnfiltered = u"pageNum=1&pageSize=10&loginType&ipAddr&os&mac&startTime&endTime"_s;

void typeInto(LumoTextField* field, const QString& text) {
    test_client::type(field, text);
}

// The display text of every row in one column of the page's model.
QStringList column(const LogEventsPage& page, int index) {
    QStringList cells;
    for (int row = 0; row < page.model()->rowCount(); ++row)
        cells << page.model()->data(page.model()->index(row, index), Qt::DisplayRole).toString();
    return cells;
}

}  // namespace

// The account's login and logout events: the filters and the page that reach the service, and the table.
class LoginEventLogTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    // The page once its first answer arrived.
    LogEventsPage* openPage(QWidget* window = nullptr) {
        // Without a window, the harness's host is the parent.
        auto* page = new LogEventsPage(window ? window : h_.host.get());
        // The spy is made before show so the first answer cannot arrive unseen.
        QSignalSpy answered(&page->dataSource(), &LogEventsDataSource::answered);
        page->resize(1100, 700);
        page->show();
        // QVERIFY returns from a void function, so it is wrapped in a lambda inside this function,
        // which returns a pointer.
        [&] { QVERIFY(answered.wait()); }();
        return page;
    }
    QString lastQuery() {
        const auto last = h_.server.recorder().last(kPath);
        // An empty string if no request has been recorded yet.
        return last ? QString::fromStdString(last->rawQuery) : QString();
    }
    // Runs `step`, then waits for the answer it asked for.
    void answeredAfter(LogEventsPage& page, const std::function<void()>& step) {
        // The spy is attached before the step, so an answer that arrives quickly is still counted.
        QSignalSpy answered(&page.dataSource(), &LogEventsDataSource::answered);
        step();
        // QSignalSpy::wait gives up after five seconds by default.
        QVERIFY(answered.wait());
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.signIn();
    }
    void cleanup() { h_.tearDown(); }

    // Each row has a step done on the page, the query the next search must send, and what the
    // range field shows. An empty range shows as " 至 ", with both dates blank.
    void filtersReachTheQuery_data() {
        QTest::addColumn<PageStep>("step");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("rangeText");
        QTest::newRow("nothing chosen") << PageStep([](LogEventsPage&) {}) << kUnfiltered << u" 至 "_s;
        QTest::newRow("IP typed") << PageStep([](LogEventsPage& p) {
            typeInto(p.ipField(), u"192.168"_s);
        }) << u"pageNum=1&pageSize=10&loginType&ipAddr=192.168&os&mac&startTime&endTime"_s
                                  << u" 至 "_s;
        // Emptying the field by hand sends the bare key again.
        QTest::newRow("IP typed, then cleared by hand") << PageStep([](LogEventsPage& p) {
            typeInto(p.ipField(), u"192.168"_s);
            typeInto(p.ipField(), QString());
        }) << kUnfiltered << u" 至 "_s;
        QTest::newRow("IP cleared by its cross") << PageStep([](LogEventsPage& p) {
            typeInto(p.ipField(), u"192.168"_s);
            QTest::mouseClick(p.ipField()->clearButton(), Qt::LeftButton);
        }) << kUnfiltered << u" 至 "_s;
        QTest::newRow("MAC and system") << PageStep([](LogEventsPage& p) {
            typeInto(p.macField(), u"00-1A"_s);
            typeInto(p.osField(), u"Windows 10"_s);
        }) << u"pageNum=1&pageSize=10&loginType&ipAddr&os=Windows+10&mac=00-1A&startTime&endTime"_s
                                        << u" 至 "_s;
        // Index 2 sends loginType=2; going back to index 0 sends no type.
        QTest::newRow("登出") << PageStep([](LogEventsPage& p) { p.typeBox()->setCurrentIndex(2); })
                              << u"pageNum=1&pageSize=10&loginType=2&ipAddr&os&mac&startTime&endTime"_s
                              << u" 至 "_s;
        QTest::newRow("登出, then 全部") << PageStep([](LogEventsPage& p) {
            p.typeBox()->setCurrentIndex(2);
            p.typeBox()->setCurrentIndex(0);
        }) << kUnfiltered << u" 至 "_s;
        QTest::newRow("range of days") << PageStep([](LogEventsPage& p) {
            // Dates are written without zero padding, for example 2025-1-1.
            p.applyPickedRange({QDate(2025, 1, 1), QDate(2025, 1, 15)});
        }) << u"pageNum=1&pageSize=10&loginType&ipAddr&os&mac&startTime=2025-1-1&endTime=2025-1-15"_s
                                       << u"2025-1-1 至 2025-1-15"_s;
        QTest::newRow("one day") << PageStep([](LogEventsPage& p) {
            // A single day fills startTime only.
            p.applyPickedRange({QDate(2025, 1, 1)});
        }) << u"pageNum=1&pageSize=10&loginType&ipAddr&os&mac&startTime=2025-1-1&endTime"_s
                                 << u"2025-1-1 至 "_s;
        QTest::newRow("range cleared by its cross") << PageStep([](LogEventsPage& p) {
            p.applyPickedRange({QDate(2025, 1, 1), QDate(2025, 1, 15)});
            QTest::mouseClick(p.rangeField()->clearButton(), Qt::LeftButton);
        }) << kUnfiltered << u" 至 "_s;
    }
    void filtersReachTheQuery() {
        QFETCH(PageStep, step);
        QFETCH(QString, query);
        QFETCH(QString, rangeText);
        LogEventsPage* page = openPage();
        QCOMPARE(lastQuery(), kUnfiltered);
        // Requests counted before the step, so the next check shows the step sent none.
        const auto sent = h_.requests(kPath.c_str()).size();
        step(*page);
        // Choosing asks nothing; "搜索" does.
        QCOMPARE(h_.requests(kPath.c_str()).size(), sent);
        QCOMPARE(page->rangeField()->text(), rangeText);
        // Clicking search sends the chosen filters.
        answeredAfter(*page, [&] { QTest::mouseClick(page->searchButton(), Qt::LeftButton); });
        QCOMPARE(lastQuery(), query);
    }

    void filteredRowsComeBackFiltered() {
        LogEventsPage* page = openPage();
        // Type index 2 should bring back only rows whose first column reads "登出".
        page->typeBox()->setCurrentIndex(2);
        answeredAfter(*page, [&] { page->search(); });
        QVERIFY(page->model()->rowCount() > 0);
        for (const QString& type : column(*page, 0)) QCOMPARE(type, u"登出"_s);
        // With the type back at index 0, only rows from 27 and 28 May 2024 come back; the test
        // expects 4 of them.
        page->applyPickedRange({QDate(2024, 5, 27), QDate(2024, 5, 28)});
        page->typeBox()->setCurrentIndex(0);
        answeredAfter(*page, [&] { page->search(); });
        // Column 4 holds the time.
        for (const QString& at : column(*page, 4)) QVERIFY2(at.startsWith(u"2024-05-2"_s), qPrintable(at));
        QCOMPARE(page->dataSource().total(), 4);
    }

    // The service pages the events; the pager asks for the page it moves to.
    void pages() {
        LogEventsPage* page = openPage();
        const int total = page->dataSource().total();
        // 21 to 30 events means the last page holds total - 20 rows.
        QVERIFY2(total > 20 && total <= 30, "the demo account has three pages of events");
        QCOMPARE(page->model()->rowCount(), 10);
        // The pager counts pages from 0, so page index 2 sends pageNum=3.
        answeredAfter(*page, [&] { page->pager()->paginator()->navigateToPage(2); });
        QCOMPARE(lastQuery(), u"pageNum=3&pageSize=10&loginType&ipAddr&os&mac&startTime&endTime"_s);
        QCOMPARE(page->model()->rowCount(), total - 20);
        answeredAfter(*page, [&] { QTest::mouseClick(page->firstPageButton(), Qt::LeftButton); });
        QVERIFY(lastQuery().startsWith(u"pageNum=1&"_s));
        answeredAfter(*page, [&] { QTest::mouseClick(page->lastPageButton(), Qt::LeftButton); });
        QVERIFY(lastQuery().startsWith(u"pageNum=3&"_s));
        // The last-page button lands on index 2, the third page.
        QCOMPARE(page->pager()->currentPage(), 2);
        QCOMPARE(page->model()->rowCount(), total - 20);
        // A search starts again at page 1, keeping the filters.
        typeInto(page->osField(), u"Android"_s);
        answeredAfter(*page, [&] { page->search(); });
        QCOMPARE(lastQuery(), u"pageNum=1&pageSize=10&loginType&ipAddr&os=Android&mac&startTime&endTime"_s);
        // Back at index 0.
        QCOMPARE(page->pager()->currentPage(), 0);
    }

    void resetClearsEveryFilter() {
        LogEventsPage* page = openPage();
        // Every filter is set and searched before reset is pressed.
        page->typeBox()->setCurrentIndex(1);
        typeInto(page->ipField(), u"113"_s);
        typeInto(page->macField(), u"00"_s);
        typeInto(page->osField(), u"Windows"_s);
        page->applyPickedRange({QDate(2024, 3, 5), QDate(2024, 3, 20)});
        answeredAfter(*page, [&] { page->search(); });
        answeredAfter(*page, [&] { QTest::mouseClick(page->resetButton(), Qt::LeftButton); });
        QCOMPARE(lastQuery(), kUnfiltered);
        // The page's filters equal a default LogEventsFilters, and every widget shows its empty
        // state.
        QCOMPARE(page->filters(), LogEventsFilters{});
        QCOMPARE(page->typeBox()->currentText(), u"全部"_s);
        QCOMPARE(page->ipField()->text(), QString());
        QCOMPARE(page->macField()->text(), QString());
        QCOMPARE(page->osField()->text(), QString());
        QCOMPARE(page->rangeField()->text(), u" 至 "_s);
    }

    // The picker opens on the range chosen before; dismissing it changes nothing.
    void pickerShowsTheChosenRange() {
        LogEventsPage* page = openPage();
        page->applyPickedRange({QDate(2024, 3, 5), QDate(2024, 3, 20)});
        // Opens the picker as a task tied to the page.
        spawn(page, page->openRangePicker());
        DateRangePickerDialog* picker = nullptr;
        QTRY_VERIFY((picker = h_.shown<DateRangePickerDialog>()));
        QCOMPARE(picker->size(), QSize(400, 400));
        QCOMPARE(picker->start(), std::optional(QDate(2024, 3, 5)));
        QCOMPARE(picker->end(), std::optional(QDate(2024, 3, 20)));
        // Dismissing the picker must leave the chosen range as it was.
        LumoDialog::dismiss(DateRangePickerDialog::tag);
        QTRY_VERIFY(!h_.shown<DateRangePickerDialog>());
        QCOMPARE(page->rangeField()->text(), u"2024-3-5 至 2024-3-20"_s);

        // Two taps, the later one earlier in time, give a range in order.
        spawn(page, page->openRangePicker());
        QTRY_VERIFY((picker = h_.shown<DateRangePickerDialog>()));
        // The taps go 15 January then 1 January; the range still comes out as 1 to 15.
        picker->tapDay(QDate(2025, 1, 15));
        picker->tapDay(QDate(2025, 1, 1));
        picker->confirm();
        QTRY_COMPARE(page->rangeField()->text(), u"2025-1-1 至 2025-1-15"_s);
    }

    void cells_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");
        // loginType 1 shows "登录"; 2 and 0 both show "登出".
        QTest::newRow("login") << u"loginType"_s << u"{\"loginType\":1}"_s << u"登录"_s;
        QTest::newRow("logout") << u"loginType"_s << u"{\"loginType\":2}"_s << u"登出"_s;
        QTest::newRow("type 0") << u"loginType"_s << u"{\"loginType\":0}"_s << u"登出"_s;
        // A time without a zone is shown as it stands.
        QTest::newRow("local time") << u"createTime"_s << u"{\"createTime\":\"2024-05-28 18:02:11\"}"_s
                                    << u"2024-05-28 18:02:11"_s;
        // A UTC time is shown converted to local time in the same format, so the expected text
        // depends on the machine's time zone.
        QTest::newRow("time with a zone") << u"createTime"_s << u"{\"createTime\":\"2024-05-28T10:02:11Z\"}"_s
                                          << QDateTime(QDate(2024, 5, 28), QTime(10, 2, 11), Qt::UTC)
                                                 .toLocalTime()
                                                 .toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QTest::newRow("text") << u"ipAddr"_s << u"{\"ipAddr\":\"113.88.12.34\"}"_s << u"113.88.12.34"_s;
        // A missing key gives an empty cell.
        QTest::newRow("missing") << u"mac"_s << u"{}"_s << QString();
    }
    void cells() {
        QFETCH(QString, key);
        QFETCH(QString, row);
        QFETCH(QString, shown);
        // cellText is static, so no page is needed.
        QCOMPARE(LogEventsTableModel::cellText(key, Json::parse(row.toStdString())), shown);
    }

    void tableLooks() {
        LogEventsPage* page = openPage();
        QStringList headers;
        for (int i = 0; i < page->model()->columnCount(); ++i)
            headers << page->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers,
                 (QStringList{u"事件类型"_s, u"IP地址"_s, u"Mac地址"_s, u"操作系统"_s, u"操作时间"_s}));
        // Rows can't be selected or sorted.
        QCOMPARE(page->table()->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(!page->table()->isSortingEnabled());
        // The time column is about 1.2 times as wide as the type column, within 0.05.
        const double ratio = double(page->table()->columnWidth(4)) / page->table()->columnWidth(0);
        QVERIFY2(qAbs(ratio - 1.2) < 0.05, qPrintable(QString::number(ratio)));
        QVERIFY(!page->emptyState()->isVisible());
        // The page-size box is hidden, and a screenshot of the page is saved.
        QVERIFY(page->pager()->pageSizeBox()->isHidden());
        page->grab().save(test_support::screenshotPath(u"login_events.png"_s));
    }

    void failures_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("code 500") << true;
        QTest::newRow("no answer") << false;
    }
    // A refusal shows what it carried (nothing, so the empty state); without any answer the table stays.
    void failures() {
        QFETCH(bool, refused);
        LogEventsPage* page = openPage();
        // Sticky makes the scripted answer apply to every later request, not just the next one.
        h_.server.script(kPath, refused ? ScriptedAnswer::envelope(500, "服务繁忙") : ScriptedAnswer::drop(),
                         Times::Sticky);
        answeredAfter(*page, [&] { page->search(); });
        // Both cases show the same failure toast and icon.
        QCOMPARE(h_.toasts(), QStringList{u"获取登录数据失败"_s});
        QCOMPARE(h_.toastIcon(), u":/icons/toast_failure.svg"_s);
        // A refusal empties the table and shows the empty state; a dropped reply keeps the 10 rows
        // from the first page.
        QCOMPARE(page->model()->rowCount(), refused ? 0 : 10);
        QCOMPARE(page->emptyState()->isVisible(), refused);
    }

    // On a system in English the client still names months and days in Chinese.
    void pickerSpeaksChineseOnAnEnglishSystem() {
        // English is set as the default locale before set-up, as it would be on such a system.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppRoot::setUpApplication();
        // As in the client, the window comes after the set-up.
        const test_support::DialogHost window = test_support::dialogHost(QSize(1200, 800));
        LogEventsPage* page = openPage(window.get());
        page->applyPickedRange({QDate(2024, 3, 5)});
        // Clicking the range field opens the picker.
        QTest::mouseClick(page->rangeField()->editor(), Qt::LeftButton);
        DateRangePickerDialog* picker = nullptr;
        QTRY_VERIFY((picker = test_support::visible<DateRangePickerDialog>(*window).value(0)));
        // These are Qt's own object names for the calendar's month button and day grid.
        auto* month = picker->calendar()->findChild<QToolButton*>(u"qt_calendar_monthbutton"_s);
        QVERIFY(month && month->isVisible());
        QCOMPARE(month->text(), u"三月"_s);
        auto* days = picker->calendar()->findChild<QTableView*>(u"qt_calendar_calendarview"_s);
        QVERIFY(days);
        QStringList header;
        for (int column = 0; column < days->model()->columnCount(); ++column)
            header << days->model()->index(0, column).data().toString();
        QCOMPARE(header,
                 (QStringList{u"周日"_s, u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s}));
    }
};

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(LoginEventLogTest)
#include "login_event_log_test.moc"
