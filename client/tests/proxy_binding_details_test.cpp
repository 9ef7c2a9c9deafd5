/*
 * Opens the binding details of one proxy line by clicking its bound-phone count in the proxy-line
 * table. It then exercises the dialog's search, unbind, selection, sorting and paging against the
 * test server. The table is opened through the ProxyTable harness in manager_, and the details
 * dialog is reached through its rows object, so details() turns null once the dialog is gone.
 * Unbinding goes through a confirmation dialog and is judged by the unbind body, the toast in the
 * shown log, fresh requests to both list and details paths, and the remaining rows. cleanup closes
 * the harness table before tearing the bench down.
 */
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_agent_info_notifier.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/agent_info_rows.h"
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"
#include "support/proxy_table_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// The details path loads one line's phones. The list path loads the proxy-line table. The unbind
// path removes bindings.
const std::string kDetailsPath = "/api/proxyServices/bindingDetails";
const std::string kListPath = "/api/proxyServices/ipList";
const std::string kUnbindPath = "/api/proxyServices/delBindIp";
// The demo line with three bound phones.
const QString kLine = QStringLiteral("8003");

// Builds one details row for phone n: the id is 100100 + n and the code is "BDY" plus that number.
// For example, n = 1 gives "100101" and "BDY100101". The bound argument is stored as
// bindCreateTime unchanged.
Json phoneRow(int n, const std::string& bound) {
    return Json{{"userProductId", std::to_string(100100 + n)},
                {"productCode", "BDY" + std::to_string(100100 + n)},
                {"productName", "云机-" + std::to_string(n)},
                {"goodsName", "ARM-8核"},
                {"proxyAddress", "10.16.0.13"},
                {"bindCreateTime", bound}};
}

}  // namespace

// The binding details of one proxy line, opened from the proxy-line table, against the service stand-in.
class ProxyBindingDetailsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Holds the proxy-line table and its rows for the current test; closed in cleanup.
    proxy_table_harness::ProxyTable manager_;

    DeviceState& b() { return *bench_; }
    // The proxy-line source behind the harness table, searched by row key in openDetails.
    AgentInfoSource* lines() { return proxy_table_harness::lines(b()); }

    // The proxy-line table over the demo lines, then the details of `line` opened from its count.
    AgentDetailDialog* openDetails(const QString& line = kLine) {
        manager_.open(b(), 50);
        RecordTableModel* model = manager_.view->model();
        int row = 0;
        while (row < lines()->data().size() && lines()->rowKeyAt(row) != line) ++row;
        const QModelIndex count = model->index(row, model->columnOf(u"cloudNum"_s));
        QTableView* table = manager_.view->table();
        // Scrolls first because the click goes to the cell's visual rectangle, which must be on
        // screen.
        table->scrollTo(count);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(count).center());
        // A void lambda is needed because QTRY_* returns on failure. The wait covers both the
        // dialog appearing and its first page finishing loading.
        [&] {
            QTRY_VERIFY(details() && details()->isVisible());
            QTRY_COMPARE(details()->tableView()->controller()->phase(), RecordTableController::Phase::ready);
        }();
        return details();
    }
    // Null when the table has no rows object or the dialog has closed, which opensOnTheLinesPhones
    // waits for.
    AgentDetailDialog* details() { return manager_.rows ? manager_.rows->detailDialog() : nullptr; }
    RecordTableModel* model() { return details()->tableView()->model(); }
    QModelIndex indexOf(int row, const QString& key) { return model()->index(row, model()->columnOf(key)); }
    // Returns the texts of one column in the model's current row order, which a header sort
    // changes.
    QStringList column(const QString& key) {
        QStringList out;
        for (int row = 0; row < model()->rowCount(); ++row) out << indexOf(row, key).data().toString();
        return out;
    }
    // Clicks the centre of column 0, the row's tick box.
    void tick(int row) {
        QTableView* table = details()->tableView()->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model()->index(row, 0)).center());
    }
    // Clicks the centre of the "option" cell, where the row's unbind link sits.
    void clickUnbindLink(int row) {
        QTableView* table = details()->tableView()->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(indexOf(row, u"option"_s)).center());
    }
    // Clicks the middle of the section in header viewport coordinates. sectionViewportPosition
    // already accounts for horizontal scrolling.
    void clickHeader(const QString& key) {
        QHeaderView* header = details()->tableView()->table()->horizontalHeader();
        const int section = model()->columnOf(key);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }
    AgentServicesUnbindConfirmationDialog* confirmation() {
        return test_support::visible<AgentServicesUnbindConfirmationDialog>(*b().window).value(0);
    }
    // QVERIFY in a static void helper fails the running test when the button is missing or hidden.
    static void press(LumoTextButton* button) {
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    size_t requests(const std::string& path) { return b().server.recorder().requests(path).size(); }
    // Returns null both when nothing was sent and when the last body was not JSON.
    Json lastBody(const std::string& path) {
        const auto list = b().server.recorder().requests(path);
        return list.empty() ? Json() : list.back().json.value_or(Json());
    }

  private slots:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        b().window->resize(1400, 800);
    }
    void cleanup() {
        manager_.close();
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // The dialog is asked for kLine's phones and shows the three demo phones, 100005 to 100007.
    void opensOnTheLinesPhones() {
        AgentDetailDialog* dialog = openDetails();
        QCOMPARE(dialog->shownTitle(), u"绑定明细"_s);
        // The dialog has a fixed size of 1000 by 600.
        QCOMPARE(dialog->size(), QSize(1000, 600));
        QCOMPARE(lastBody(kDetailsPath)["proxyId"], Json(kLine.toStdString()));
        QCOMPARE(column(u"productCode"_s), (QStringList{u"BDY100005"_s, u"BDY100006"_s, u"BDY100007"_s}));
        // Saves a picture of the whole window with the dialog open.
        b().window->grab().save(test_support::screenshotPath(u"proxy_binding_details.png"_s));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!details());
    }

    // Blank filters go out as JSON null rather than empty strings, and every search sends a
    // request even when nothing changed. A real filter is trimmed, and reset empties the fields
    // and reloads all rows.
    void blankSearchSendsNullsAndAlwaysReloads() {
        AgentDetailDialog* dialog = openDetails();
        QTest::keyClicks(dialog->nameField()->editor(), u"  "_s);
        QTest::keyClicks(dialog->idField()->editor(), u"  "_s);
        const size_t before = requests(kDetailsPath);
        press(dialog->searchButton());
        QTRY_COMPARE(requests(kDetailsPath), before + 1);
        QCOMPARE(lastBody(kDetailsPath)["cloudPhoneId"], Json());
        QCOMPARE(lastBody(kDetailsPath)["name"], Json());
        // Return in the id field searches just like the button.
        QTest::keyClick(dialog->idField()->editor(), Qt::Key_Return);
        QTRY_COMPARE(requests(kDetailsPath), before + 2);
        // A real filter goes out trimmed.
        dialog->nameField()->setText(u" 百度云-006 "_s);
        press(dialog->searchButton());
        QTRY_COMPARE(requests(kDetailsPath), before + 3);
        QCOMPARE(lastBody(kDetailsPath)["name"], Json("百度云-006"));
        QTRY_COMPARE(column(u"productCode"_s), QStringList{u"BDY100006"_s});
        // Reset is a reload of its own, the fourth request since the snapshot.
        press(dialog->resetButton());
        QTRY_COMPARE(requests(kDetailsPath), before + 4);
        QCOMPARE(dialog->nameField()->text(), QString());
        QTRY_COMPARE(model()->rowCount(), 3);
    }

    void unbindReportsAndReloadsBothTables_data() {
        QTest::addColumn<int>("phones");  // 1: the row's link; more: ticked and the batch button
        QTest::addColumn<QString>("toast");
        QTest::newRow("one") << 1 << "解绑成功";
        QTest::newRow("three") << 3 << "批量解绑成功";
    }
    // Unbinds one phone through a row link or three through ticks and the batch button. In each
    // case it expects a toast, a body listing that many phones, reloads of both tables and cleared
    // ticks.
    void unbindReportsAndReloadsBothTables() {
        QFETCH(int, phones);
        QFETCH(QString, toast);
        AgentDetailDialog* dialog = openDetails();
        if (phones == 1) {
            // Row 1 is ticked, yet the body after clicking row 0's link holds one phone, so a link
            // unbinds only its own row.
            tick(1);
            clickUnbindLink(0);
        } else {
            for (int row = 0; row < phones; ++row) tick(row);
            press(dialog->batchUnbindButton());
        }
        QTRY_VERIFY(confirmation());
        // Request counts are taken before confirming, so the waits below detect new reloads.
        const size_t listed = requests(kListPath), detailed = requests(kDetailsPath);
        press(confirmation()->confirmButton());
        QTRY_VERIFY(b().shown.contains(u"toast "_s + toast));
        QCOMPARE(lastBody(kUnbindPath)["list"].size(), size_t(phones));
        // The details dialog sends phones only; proxyIds goes out as null.
        QCOMPARE(lastBody(kUnbindPath)["proxyIds"], Json());
        QTRY_VERIFY(requests(kListPath) > listed);
        QTRY_VERIFY(requests(kDetailsPath) > detailed);
        // After unbinding one phone, 2 of 3 rows remain; after unbinding three, none remain.
        QTRY_COMPARE(model()->rowCount(), 3 - phones);
        QCOMPARE(dialog->source()->selectedCount(), 0);
    }

    // The second row has no userProductId. Its link opens no confirmation, yet it can be ticked,
    // since selection is keyed by productCode. The batch body lists only the first row's id.
    void rowKeyedByCodeIsInert() {
        b().server.script(kDetailsPath,
                          ScriptedAnswer::json(Json{{"code", 200},
                                                    {"msg", "ok"},
                                                    {"data", Json::array({phoneRow(1, "2024-06-01 10:00:00"),
                                                                          [] {
                                                                              Json row =
                                                                                  phoneRow(2, "2024-06-02");
                                                                              // Drops the id from row 2 while keeping its code
                                                                              // BDY100102.
                                                                              row.erase("userProductId");
                                                                              return row;
                                                                          }()})},
                                                    {"total", 2}}),
                          standin::Times::Sticky);
        AgentDetailDialog* dialog = openDetails();
        QCOMPARE(column(u"productCode"_s), (QStringList{u"BDY100101"_s, u"BDY100102"_s}));
        // Without an id, the link click opens nothing, so the check can run immediately without
        // waiting.
        clickUnbindLink(1);
        QVERIFY(!confirmation());
        tick(0);
        tick(1);
        // The tick is recorded under the product code, because the row has no id.
        QVERIFY(dialog->source()->isSelected(u"BDY100102"_s));
        press(dialog->batchUnbindButton());
        QTRY_VERIFY(confirmation());
        press(confirmation()->confirmButton());
        QTRY_VERIFY(b().shown.contains(u"toast 解绑成功"_s));
        // Only 100101 is sent; the ticked row without an id is left out of the body.
        QCOMPARE(lastBody(kUnbindPath)["list"], Json::array({"100101"}));
    }

    void nothingTickedAsksForTicks() {
        AgentDetailDialog* dialog = openDetails();
        press(dialog->batchUnbindButton());
        QTRY_VERIFY(b().shown.contains(u"toast 请先勾选要解绑的云机"_s));
        QVERIFY(!confirmation());
    }

    // Ten rows on one page of 25. Header clicks sort only the loaded page, ascending then
    // descending. Moving to another page asks the server again and shows its order unsorted.
    void headerSortsTheLoadedPageUntilThePageChanges() {
        Json rows = Json::array();
        for (int n = 0; n < 10; ++n) {
            // Day is 1 + 7n mod 10, so n = 0, 1, 2, 3 give 1, 8, 5, 2. Over ten rows this yields
            // each day 1 to 10 once, in mixed order.
            const int day = 1 + (n * 7) % 10;
            rows.push_back(
                phoneRow(n, (day < 10 ? "2024-06-0" : "2024-06-") + std::to_string(day) + " 10:00:00"));
        }
        // Sticky, so the page request after the pager click gets the same rows as the first load.
        b().server.script(
            kDetailsPath,
            ScriptedAnswer::json(Json{{"code", 200}, {"msg", "ok"}, {"data", rows}, {"total", 25}}),
            standin::Times::Sticky);
        // Days below 10 are zero-padded, so sorting the texts matches date order; the expected
        // lists come from that text sort.
        AgentDetailDialog* dialog = openDetails();
        const QStringList service = column(u"bindCreateTime"_s);
        QStringList ascending = service;
        ascending.sort();
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        // The first click sorts ascending and the second sorts descending.
        clickHeader(u"bindCreateTime"_s);
        QTRY_COMPARE(column(u"bindCreateTime"_s), ascending);
        clickHeader(u"bindCreateTime"_s);
        QTRY_COMPARE(column(u"bindCreateTime"_s), descending);
        const size_t asked = requests(kDetailsPath);
        LumoNumberPaginator* pages = dialog->tableView()->pager()->paginator();
        // Place 0 is the arrow back; the page numbers follow it.
        const int place = int(pages->visiblePages().indexOf(1)) + 1;
        QVERIFY(place > 0);
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->placeRect(place).center());
        QTRY_COMPARE(requests(kDetailsPath), asked + 1);
        // Clicking that place asks for page 2 of the details.
        QCOMPARE(lastBody(kDetailsPath)["pageNum"], Json(2));
        QTRY_COMPARE(column(u"bindCreateTime"_s), service);
    }

    // Ticks rows 0 and 2, then cancels the confirmation. The ticks stay, no unbind is sent, all
    // rows remain and no toast appears.
    void cancellingKeepsTheTicks() {
        AgentDetailDialog* dialog = openDetails();
        tick(0);
        tick(2);
        press(dialog->batchUnbindButton());
        QTRY_VERIFY(confirmation());
        press(confirmation()->cancelButton());
        QTRY_VERIFY(!confirmation());
        // The ticked rows map to phones 100005 and 100007, in row order.
        QCOMPARE(dialog->source()->selectedDeviceIds(), (QStringList{u"100005"_s, u"100007"_s}));
        QCOMPARE(requests(kUnbindPath), size_t(0));
        QCOMPARE(model()->rowCount(), 3);
        // filter keeps every shown entry containing "toast", so an empty result means none was
        // shown at all.
        QVERIFY(b().shown.filter(u"toast"_s).isEmpty());
    }
};

QTEST_MAIN(ProxyBindingDetailsTest)
#include "proxy_binding_details_test.moc"
