#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_agent_info_notifier.h"
#include "screen/proxy_lines/agent_detail_dialog.h"
#include "screen/proxy_lines/agent_info_rows.h"
#include "screen/proxy_lines/agent_palette.h"
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"
#include "support/proxy_table_harness.h"
#include "support/screen_pointer.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using proxy_table_harness::Outcome;
using proxy_table_harness::started;
using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// Every scripted list answer and every count of list requests is keyed on this path, so all of
// them must use the same string.
const std::string kListPath = "/api/proxyServices/ipList";

Json line(const std::string& id, Json extra = Json::object()) {
    Json row{{"id", id},
             {"protocol", "socks5"},
             {"proxyAddress", "10.9.0." + id},
             {"proxyPort", 1080},
             {"region", "华东"},
             {"countryName", "中国"},
             {"proxyStatus", 0},
             {"cloudNum", 0},
             {"lists", Json::array()},
             {"expiresAt", "2025-01-01 00:00:00"},
             {"remark", nullptr}};
    // Erasing the key gives a row with no id field at all, which differs from a row whose id is
    // null or empty.
    if (id.empty()) row.erase("id");
    // Extra entries are applied last and overwrite the defaults, nulls included. Keys that are not
    // among the defaults are added.
    for (auto& [key, value] : extra.items()) row[key] = value;
    return row;
}

// Wraps the rows in a success envelope. total is the count of array entries, non-row entries such
// as a bare string included.
Json page(const Json& rows) {
    return Json{{"code", 200}, {"msg", "ok"}, {"data", rows}, {"total", rows.size()}};
}

}  // namespace

// The proxy-line table of the app-wide source, its links and the three small dialogs, against the
// service stand-in.
class ProxyLinesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Owns the opened table; close() in cleanup ends it before the bench is torn down.
    proxy_table_harness::ProxyTable table_;
    // Points into table_; it is set only by openTable and cleared in cleanup, so helpers that use
    // it are valid only after openTable.
    RecordTableView* view_ = nullptr;
    // Each id the plugged bind opener received, in call order; it is cleared in init.
    QStringList bindCalls_;
    // Holding these registrations keeps the recorder plugs in place; cleanup resets them so the
    // next test plugs fresh ones.
    Registration bindPlug_;
    Registration unbindPlug_;
    int unbindCalls_ = 0;

    // bench_ is created in initTestCase and reset only in cleanupTestCase, so this dereference is
    // valid in every test.
    DeviceState& b() { return *bench_; }
    // The provider's single app-wide source, the same object the table shows;
    // oneSourceServesEveryOpening checks that it stays one instance.
    AgentInfoSource* source() { return proxy_table_harness::lines(b()); }

    // The table of the app-wide source as the manager shows it, loaded.
    void openTable() {
        // Opening loads the first page at once, which takes whatever list answer is scripted at
        // that moment.
        table_.open(b(), 10, {10, 20});
        view_ = table_.view;
    }
    RecordTableModel* model() { return view_->model(); }
    // Looking the column up by key keeps the tests independent of column order.
    QModelIndex indexOf(int row, const QString& key) { return model()->index(row, model()->columnOf(key)); }
    QString cell(int row, const QString& key) { return indexOf(row, key).data().toString(); }
    QStringList keys() {
        QStringList out;
        // Row keys in the source's own order. Rows without a usable id get place keys of the form
        // "__row_N", as repeatedIdsAndRowsWithoutId shows.
        for (int i = 0; i < source()->data().size(); ++i) out << source()->rowKeyAt(i);
        return out;
    }
    void clickLink(int row, int link) {
        // The link number picks a button inside the options cell: 0 remark, 1 bind, 2 unbind, 3
        // delete, as rowLinksOpenTheirDialogs exercises them.
        QVERIFY(test_support::clickCellButton(*view_, indexOf(row, u"options"_s), link));
    }
    void clickHeader(const QString& key) {
        QHeaderView* header = view_->table()->horizontalHeader();
        const int section = model()->columnOf(key);
        // Clicks the middle of the section, at its left edge plus half its width, halfway down the
        // header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }
    // Counts only list requests, so a test can show that an action such as sorting caused no
    // reload.
    size_t listRequests() { return b().server.recorder().requests(kListPath).size(); }
    template <class W>
    W* shown() {
        // value(0) returns nullptr when no such widget is visible, so the result also works as an
        // "is it open" check.
        return test_support::visible<W>(*b().window).value(0);
    }
    static void press(LumoTextButton* button) {
        // An invisible or null button fails here rather than receiving a click that no user could
        // make.
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    Json lastBody(const std::string& path) {
        const auto requests = b().server.recorder().requests(path);
        // Gives a null Json when nothing was sent or the last body did not parse as JSON. A lookup
        // on the result then compares equal to Json() when no filter was sent.
        return requests.empty() ? Json() : requests.back().json.value_or(Json());
    }

  private slots:
    // One bench for the whole run; the per-test state lives in setUp and tearDown.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    // The fixed window size gives the table and dialogs a stable layout for clicks and
    // screenshots.
    void init() {
        b().setUp();
        b().window->resize(1400, 800);
        auto& holder = device_agent_info::deviceAgentInfoProvider(*b().container);
        bindCalls_.clear();
        unbindCalls_ = 0;
        // Records the line id and answers with nullopt, without showing any dialog.
        bindPlug_ = holder.openBindDialog.plug([this](QString id) -> QCoro::Task<std::optional<bool>> {
            bindCalls_ << id;
            co_return std::nullopt;
        });
        // Counts calls only; the unbind opener gets no arguments here.
        unbindPlug_ = holder.openUnbindDialog.plug([this]() -> QCoro::Task<std::optional<bool>> {
            ++unbindCalls_;
            co_return std::nullopt;
        });
    }
    // The plugs are dropped and the table closed before the bench is torn down. view_ is cleared
    // so no test can reach a widget from an earlier test.
    void cleanup() {
        bindPlug_.reset();
        unbindPlug_.reset();
        table_.close();
        view_ = nullptr;
        b().tearDown();
    }
    void cleanupTestCase() { bench_.reset(); }

    // A refresh changes the source in place: after it, the provider still hands out the same
    // pointer, and that pointer reports the new host.
    void oneSourceServesEveryOpening() {
        auto& holder = device_agent_info::deviceAgentInfoProvider(*b().container);
        AgentInfoSource* first = holder.state().source;
        first->refresh(Json(1), u"10.8"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        QCOMPARE(device_agent_info::deviceAgentInfoProvider(*b().container).state().source, first);
        QCOMPARE(first->host(), std::optional<QString>(u"10.8"_s));
    }

    // Rows: "1", a row with no id, "2", "1" again, a bare string, a row with an empty id, and "2"
    // again. Five keys remain. "1" keeps the remark of its first occurrence, and each row without
    // a usable id is keyed by its place.
    void repeatedIdsAndRowsWithoutId() {
        b().server.script(
            kListPath,
            ScriptedAnswer::json(page(Json::array({line("1", {{"remark", "first"}}), line(""), line("2"),
                                                   line("1", {{"remark", "again"}}), "not a row",
                                                   line("3", {{"id", ""}}), line("2")}))));
        openTable();
        // The place keys start at 2 because the two real ids fill places 0 and 1.
        QCOMPARE(keys(), (QStringList{u"1"_s, u"2"_s, u"__row_2"_s, u"__row_3"_s, u"__row_4"_s}));
        QCOMPARE(cell(0, u"remark"_s), u"first"_s);
        // Ticking a row without id ticks it by its place.
        QTableView* table = view_->table();
        // Clicking column 0 of model row 2 ticks the row whose key is "__row_2".
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model()->index(2, 0)).center());
        QVERIFY(source()->isSelected(u"__row_2"_s));
        // Clearing first means the next check sees only the two clicks that follow.
        source()->deselectAll();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model()->index(1, 0)).center());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model()->index(0, 0)).center());
        // The ids come back in the order they were ticked, not in row order, and place keys never
        // appear in the list.
        QCOMPARE(source()->selectedProxyIds(), (QStringList{u"2"_s, u"1"_s}));
    }

    // Each case merges a JSON fragment into one row and names the column to read, the text it must
    // show and its foreground colour.
    void statusAndRegionCells_data() {
        QTest::addColumn<QString>("extra");  // JSON merged into the row
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // Region cells are drawn in the ordinary label colour. Status and bound-phone cells take
        // colours from the agent palette or the accent.
        const QColor plain = lumo_palette::normalLabel;
        QTest::newRow("working") << R"({"proxyStatus":0})"
                                 << "proxyStatus"
                                 << "正常" << agent_palette::statusWorking;
        QTest::newRow("not known") << R"({"proxyStatus":null})"
                                   << "proxyStatus"
                                   << "未知" << agent_palette::statusUnknown;
        QTest::newRow("faulty") << R"({"proxyStatus":2})"
                                << "proxyStatus"
                                << "异常" << agent_palette::statusFaulty;
        QTest::newRow("region") << R"({"region":"东京","countryName":"日本"})"
                                << "region"
                                << "东京" << plain;
        // A region that is only spaces counts as absent, so the cell falls back to the country
        // name.
        QTest::newRow("blank region") << R"({"region":"  ","countryName":"日本"})"
                                      << "region"
                                      << "日本" << plain;
        QTest::newRow("no region") << R"({"region":null,"countryName":"美国"})"
                                   << "region"
                                   << "美国" << plain;
        // A count above zero is drawn as an accent link; zero uses the inert link colour.
        QTest::newRow("bound phones") << R"({"cloudNum":2})"
                                      << "cloudNum"
                                      << "2台 >" << lumo_palette::accent;
        QTest::newRow("none bound") << R"({"cloudNum":0})"
                                    << "cloudNum"
                                    << "0台 >" << agent_palette::inertLink;
    }
    // Scripts a one-row page built from the case's fragment, then reads back that row's text and
    // ForegroundRole colour.
    void statusAndRegionCells() {
        QFETCH(QString, extra);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        b().server.script(kListPath, ScriptedAnswer::json(
                                         page(Json::array({line("7", Json::parse(extra.toStdString()))}))));
        openTable();
        QCOMPARE(cell(0, key), text);
        QCOMPARE(indexOf(0, key).data(Qt::ForegroundRole).value<QColor>(), colour);
    }

    // Counts are 5, the string "9" with two entries in lists, null with null lists, and 1.7.
    // Ascending order is c, d, b, a. So b sorts as 2, the size of its lists, and its cell shows
    // "2台 >" rather than 9.
    void sortingByBoundPhones() {
        b().server.script(
            kListPath,
            ScriptedAnswer::json(page(Json::array(
                {line("a", {{"cloudNum", 5}}),
                 line("b", {{"cloudNum", "9"}, {"lists", Json::array({"p1", "p2"})}}),
                 line("c", {{"cloudNum", nullptr}, {"lists", nullptr}}), line("d", {{"cloudNum", 1.7}})}))));
        openTable();
        const size_t asked = listRequests();
        clickHeader(u"cloudNum"_s);
        // QTRY_COMPARE waits, because the sort reaches the keys after the click has been handled.
        QTRY_COMPARE(keys(), (QStringList{u"c"_s, u"d"_s, u"b"_s, u"a"_s}));
        clickHeader(u"cloudNum"_s);
        QTRY_COMPARE(keys(), (QStringList{u"a"_s, u"b"_s, u"d"_s, u"c"_s}));
        QCOMPARE(cell(1, u"cloudNum"_s), u"2台 >"_s);
        // Sorting reorders the loaded rows in place without asking the service again.
        QCOMPARE(listRequests(), asked);
    }

    // Whitespace-only or padded filters must count as equal to what is already stored.
    void sameFiltersNeitherChangeNorReload_data() {
        QTest::addColumn<QString>("stored");  // the host filter stored first; empty: none
        QTest::addColumn<QString>("given");
        QTest::newRow("blank where none is stored") << ""
                                                    << "   ";
        QTest::newRow("the stored text with blanks") << "10.8"
                                                     << " 10.8 ";
    }
    // Sends a filter that only differs in blanks and checks that it starts no reload and leaves
    // the stored values untouched.
    void sameFiltersNeitherChangeNorReload() {
        QFETCH(QString, stored);
        QFETCH(QString, given);
        openTable();
        // When a host is stored, the test waits for ready so that reload's answer is consumed
        // before the spy starts counting.
        if (!stored.isEmpty()) {
            source()->refresh(std::nullopt, stored, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              true);
            QTRY_COMPARE(view_->controller()->phase(), RecordTableController::Phase::ready);
        }
        // The last list body carries the stored host, or no host at all when none was stored.
        QCOMPARE(lastBody(kListPath)["host"], stored.isEmpty() ? Json() : Json(stored.toStdString()));
        QSignalSpy reloads(source(), &RecordTableSource::reloadRequested);
        // Every text argument here is blank or padded: the host is the given text, and the other
        // three are a space, an empty string and a tab. All of them trim to what is already
        // stored, so nothing changes.
        source()->refresh(std::nullopt, given, u" "_s, u""_s, u"\t"_s, std::nullopt, true);
        QCOMPARE(reloads.count(), 0);
        // After trimming, the padded host equals the stored one, so the stored value stays as it
        // was.
        QCOMPARE(source()->host(), stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(source()->name(), QString());
        QCOMPARE(source()->cloudPhoneId(), std::nullopt);
        // A new value is a change.
        source()->refresh(std::nullopt, given + u"1"_s, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, true);
        QCOMPARE(reloads.count(), 1);
        // Its answer must not reach the next test, whose scripted list it would take.
        QTRY_COMPARE(view_->controller()->phase(), RecordTableController::Phase::ready);
    }

    // Three ways for lists to hold no usable phone id: empty, absent, or only blank and null
    // entries.
    void unbindWithoutPhonesOnlyTells_data() {
        QTest::addColumn<QString>("lists");
        QTest::newRow("empty") << "[]";
        QTest::newRow("missing") << "";
        QTest::newRow("blank entries") << R"(["", null])";
    }
    // The row claims three bound phones, but the unbind link reads lists. With no usable entry it
    // only shows a toast and never calls the unbind opener.
    void unbindWithoutPhonesOnlyTells() {
        QFETCH(QString, lists);
        // cloudNum 3 shows that the displayed count alone does not decide whether unbinding
        // proceeds.
        Json row = line("5", {{"cloudNum", 3}});
        if (lists.isEmpty()) {
            row.erase("lists");
        } else {
            row["lists"] = Json::parse(lists.toStdString());
        }
        b().server.script(kListPath, ScriptedAnswer::json(page(Json::array({row}))));
        openTable();
        clickLink(0, 2);
        QTRY_VERIFY(b().shown.contains(u"toast 当前代理暂无可解绑云机"_s));
        QCOMPARE(unbindCalls_, 0);
    }

    // One row with id 8001, a remark and one bound phone, with each of the four links clicked in
    // turn.
    void rowLinksOpenTheirDialogs() {
        b().server.script(
            kListPath, ScriptedAnswer::json(page(Json::array(
                           {line("8001", {{"remark", "华东线路"}, {"lists", Json::array({"100003"})}})}))));
        openTable();
        clickLink(0, 0);
        // The remark field is filled in after the dialog appears, so the text check retries.
        QTRY_VERIFY(shown<AgentServiceRemarkDialog>());
        QTRY_COMPARE(shown<AgentServiceRemarkDialog>()->remarkField()->text(), u"华东线路"_s);
        press(shown<AgentServiceRemarkDialog>()->cancelButton());
        QTRY_VERIFY(!shown<AgentServiceRemarkDialog>());
        clickLink(0, 1);
        // The bind link hands the row id to the plugged opener.
        QTRY_COMPARE(bindCalls_, QStringList{u"8001"_s});
        clickLink(0, 2);
        QTRY_COMPARE(unbindCalls_, 1);
        clickLink(0, 3);
        QTRY_VERIFY(shown<AgentServicesRemoveConfirmationDialog>());
        press(shown<AgentServicesRemoveConfirmationDialog>()->cancelButton());
        QTRY_VERIFY(!shown<AgentServicesRemoveConfirmationDialog>());
        // Cancelling the delete confirmation must send no delete request.
        QVERIFY(b().server.recorder().requests("/api/proxyServices/deleteBatchProxy").empty());
    }

    // Rows are named after the link labels; unbinding without phones is covered by
    // unbindWithoutPhonesOnlyTells.
    void rowWithoutIdDoesNothing_data() {
        QTest::addColumn<int>("link");
        QTest::newRow("备注") << 0;
        QTest::newRow("绑定") << 1;
        QTest::newRow("删除") << 3;
    }
    // With no id in the row, none of these links may open a dialog, call the bind opener or show
    // anything through the bench.
    void rowWithoutIdDoesNothing() {
        QFETCH(int, link);
        b().server.script(kListPath, ScriptedAnswer::json(page(Json::array({line("", {{"remark", "x"}})}))));
        openTable();
        clickLink(0, link);
        QVERIFY(!shown<AgentServiceRemarkDialog>());
        QVERIFY(!shown<AgentServicesRemoveConfirmationDialog>());
        QVERIFY(bindCalls_.isEmpty());
        QVERIFY(b().shown.isEmpty());
    }

    // With no list scripted, the table takes the bench's default list, whose first two rows are
    // 8001 and 8002, as the checks assert.
    void removingALineReloadsWithoutIt() {
        openTable();
        const int total = source()->total();
        QCOMPARE(source()->rowKeyAt(0), u"8001"_s);
        clickLink(0, 0);
        QTRY_VERIFY(shown<AgentServiceRemarkDialog>());
        QTRY_COMPARE(shown<AgentServiceRemarkDialog>()->remarkField()->text(), u"华东线路"_s);
        // The screenshots are written only so the dialogs can be looked at; nothing in the test
        // compares them.
        b().window->grab().save(test_support::screenshotPath(u"proxy_remark_dialog.png"_s));
        press(shown<AgentServiceRemarkDialog>()->cancelButton());
        QTRY_VERIFY(!shown<AgentServiceRemarkDialog>());
        QTableView* table = view_->table();
        // Ticks row 0 first, so the test can show that deleting it also clears the selection.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(model()->index(0, 0)).center());
        clickLink(0, 3);
        QTRY_VERIFY(shown<AgentServicesRemoveConfirmationDialog>());
        b().window->grab().save(test_support::screenshotPath(u"proxy_delete_dialog.png"_s));
        press(shown<AgentServicesRemoveConfirmationDialog>()->confirmButton());
        // The confirmed delete triggers a reload whose list no longer has 8001, so total drops by
        // one and 8002 moves to the top.
        QTRY_COMPARE(source()->total(), total - 1);
        QCOMPARE(source()->rowKeyAt(0), u"8002"_s);
        QCOMPARE(source()->selectedCount(), 0);
    }

    // Each case names a dialog, its two id lists or texts, and the exact request body that
    // confirming must send.
    void dialogBodies_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("first");   // proxy ids, or the line id
        QTest::addColumn<QStringList>("second");  // phone ids, or the typed remark
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // A remark of spaces is sent trimmed to an empty string, not left out.
        QTest::newRow("remark of spaces")
            << "remark" << QStringList{u"8001"_s} << QStringList{u"   "_s} << "/api/proxyServices/editRemark"
            << R"({"proxyId":"8001","remark":""})";
        QTest::newRow("remark trimmed") << "remark" << QStringList{u"8002"_s} << QStringList{u" 新线路 "_s}
                                        << "/api/proxyServices/editRemark"
                                        << R"({"proxyId":"8002","remark":"新线路"})";
        // An empty id list is sent as null, not as [], on either side of the unbind body.
        QTest::newRow("unbind from the details")
            << "unbind" << QStringList{} << QStringList{u"100003"_s, u"100004"_s}
            << "/api/proxyServices/delBindIp"
            << R"({"proxyIds":null,"list":["100003","100004"]})";
        QTest::newRow("unbind from the manager") << "unbind" << QStringList{u"8001"_s, u"8003"_s}
                                                 << QStringList{} << "/api/proxyServices/delBindIp"
                                                 << R"({"proxyIds":["8001","8003"],"list":null})";
        QTest::newRow("delete of three") << "delete" << QStringList{u"8001"_s, u"8002"_s, u"8003"_s}
                                         << QStringList{} << "/api/proxyServices/deleteBatchProxy"
                                         << R"({"proxyIds":["8001","8002","8003"]})";
    }
    // Opens the dialog straight through its static show, confirms it, and expects exactly one
    // request with a byte-exact body. The outcome is true and no toast is shown.
    void dialogBodies() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, path);
        QFETCH(QString, body);
        // started() runs the show task and exposes done and result, so the test can wait for the
        // dialog to finish.
        std::shared_ptr<Outcome> outcome;
        LumoTextButton* confirm = nullptr;
        if (dialog == u"remark") {
            outcome = started(AgentServiceRemarkDialog::show(first.value(0), u"old"_s));
            QTRY_VERIFY(shown<AgentServiceRemarkDialog>());
            auto* remark = shown<AgentServiceRemarkDialog>();
            QTRY_COMPARE(remark->remarkField()->text(), u"old"_s);
            remark->remarkField()->setText(second.value(0));
            confirm = remark->confirmButton();
        } else if (dialog == u"unbind") {
            outcome = started(AgentServicesUnbindConfirmationDialog::show(first, second));
            QTRY_VERIFY(shown<AgentServicesUnbindConfirmationDialog>());
            confirm = shown<AgentServicesUnbindConfirmationDialog>()->confirmButton();
        } else {
            outcome = started(AgentServicesRemoveConfirmationDialog::show(first));
            QTRY_VERIFY(shown<AgentServicesRemoveConfirmationDialog>());
            auto* remove = shown<AgentServicesRemoveConfirmationDialog>();
            confirm = remove->confirmButton();
        }
        press(confirm);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(true));
        const auto requests = b().server.recorder().requests(path.toStdString());
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(QString::fromStdString(requests.front().body), body);
        QVERIFY(b().shown.filter(u"toast"_s).isEmpty());
    }

    // With both lists empty, confirming shows a toast and sends nothing. The loading overlay goes
    // away, the dialog stays open and its outcome stays unfinished.
    void unbindOfNothingTellsTheReason() {
        auto outcome = started(AgentServicesUnbindConfirmationDialog::show({}, {}));
        QTRY_VERIFY(shown<AgentServicesUnbindConfirmationDialog>());
        press(shown<AgentServicesUnbindConfirmationDialog>()->confirmButton());
        QTRY_VERIFY(b().shown.contains(u"toast 解绑代理和解绑设备不能为空"_s));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(shown<AgentServicesUnbindConfirmationDialog>());
        QVERIFY(!outcome->done);
        QVERIFY(b().server.recorder().requests("/api/proxyServices/delBindIp").empty());
    }

    void refusalKeepsTheDialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("remark") << "remark";
        QTest::newRow("delete") << "delete";
        QTest::newRow("unbind") << "unbind";
    }
    // The service refuses every call with 500; each dialog must show the service message, stay
    // open and leave its outcome unfinished.
    void refusalKeepsTheDialog() {
        QFETCH(QString, dialog);
        // All three paths are scripted, so whichever dialog the case opens meets the refusal.
        for (const char* path : {"/api/proxyServices/editRemark", "/api/proxyServices/deleteBatchProxy",
                                 "/api/proxyServices/delBindIp"})
            b().server.script(path, ScriptedAnswer::envelope(500, "代理不存在"));
        std::shared_ptr<Outcome> outcome;
        QWidget* open = nullptr;
        if (dialog == u"remark") {
            outcome = started(AgentServiceRemarkDialog::show(u"8001"_s, u"旧备注"_s));
            // The assignment inside QTRY_VERIFY keeps the dialog pointer for the visibility check
            // after the refusal.
            QTRY_VERIFY(open = shown<AgentServiceRemarkDialog>());
            auto* remark = shown<AgentServiceRemarkDialog>();
            QTRY_COMPARE(remark->remarkField()->text(), u"旧备注"_s);
            remark->remarkField()->setText(u"新备注"_s);
            // Return in the field confirms the remark, just as the button does.
            QTest::keyClick(remark->remarkField()->editor(), Qt::Key_Return);
        } else if (dialog == u"delete") {
            outcome = started(AgentServicesRemoveConfirmationDialog::show({u"8001"_s}));
            QTRY_VERIFY(open = shown<AgentServicesRemoveConfirmationDialog>());
            press(shown<AgentServicesRemoveConfirmationDialog>()->confirmButton());
        } else {
            outcome = started(AgentServicesUnbindConfirmationDialog::show({u"8001"_s}, {}));
            QTRY_VERIFY(open = shown<AgentServicesUnbindConfirmationDialog>());
            press(shown<AgentServicesUnbindConfirmationDialog>()->confirmButton());
        }
        QTRY_VERIFY(b().shown.contains(u"toast 代理不存在"_s));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(open->isVisible());
        QVERIFY(!outcome->done);
        // A refused remark keeps the text the user typed rather than going back to the old remark.
        if (auto* remark = shown<AgentServiceRemarkDialog>())
            QCOMPARE(remark->remarkField()->text(), u"新备注"_s);
    }

    // While the first confirm waits for the service, a second Enter or click starts nothing: the loading
    // overlay takes the pointer, the keyboard still reaches the field.
    void confirmingAgainWhileWaitingSendsOnce_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("first");  // "enter" or "click"
        QTest::addColumn<QString>("second");
        const QString remark = u"/api/proxyServices/editRemark"_s;
        QTest::newRow("remark, Enter twice") << "remark" << remark << "enter"
                                             << "enter";
        QTest::newRow("remark, Enter then 确认") << "remark" << remark << "enter"
                                                 << "click";
        QTest::newRow("remark, 确认 then Enter") << "remark" << remark << "click"
                                                 << "enter";
        QTest::newRow("remark, 确认 twice") << "remark" << remark << "click"
                                            << "click";
        QTest::newRow("delete, 确认 twice") << "delete" << u"/api/proxyServices/deleteBatchProxy"_s << "click"
                                            << "click";
        QTest::newRow("unbind, 确认 twice") << "unbind" << u"/api/proxyServices/delBindIp"_s << "click"
                                            << "click";
    }
    // With the answer held back, the second confirm must arrive while the first request is still
    // pending.
    void confirmingAgainWhileWaitingSendsOnce() {
        QFETCH(QString, dialog);
        QFETCH(QString, path);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The service holds every answer back long enough for the second try to come while it waits.
        b().server.script(path.toStdString(), ScriptedAnswer::delayed(std::chrono::milliseconds(700)),
                          standin::Times::Sticky);
        std::shared_ptr<Outcome> outcome;
        LumoTextField* field = nullptr;
        LumoTextButton* confirm = nullptr;
        if (dialog == u"remark") {
            outcome = started(AgentServiceRemarkDialog::show(u"8001"_s, u"旧备注"_s));
            QTRY_VERIFY(shown<AgentServiceRemarkDialog>());
            auto* remark = shown<AgentServiceRemarkDialog>();
            QTRY_COMPARE(remark->remarkField()->text(), u"旧备注"_s);
            field = remark->remarkField();
            confirm = remark->confirmButton();
        } else if (dialog == u"delete") {
            outcome = started(AgentServicesRemoveConfirmationDialog::show({u"8001"_s}));
            QTRY_VERIFY(shown<AgentServicesRemoveConfirmationDialog>());
            confirm = shown<AgentServicesRemoveConfirmationDialog>()->confirmButton();
        } else {
            outcome = started(AgentServicesUnbindConfirmationDialog::show({u"8001"_s}, {}));
            QTRY_VERIFY(shown<AgentServicesUnbindConfirmationDialog>());
            confirm = shown<AgentServicesUnbindConfirmationDialog>()->confirmButton();
        }
        // Enter goes to the remark field's editor; field is only set for the remark dialog, and
        // only those cases use "enter".
        const auto confirmOnce = [&](const QString& how) {
            if (how == u"enter") {
                QTest::keyClick(field->editor(), Qt::Key_Return);
            } else {
                // Where the user sees the button: the overlay, once up, takes this click.
                screen_pointer::click(confirm);
            }
        };
        // Waiting for one recorded request makes sure the first confirm is already pending before
        // the second try.
        confirmOnce(first);
        QTRY_COMPARE(b().server.recorder().requests(path.toStdString()).size(), size_t(1));
        confirmOnce(second);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(true));
        QTRY_VERIFY(!b().loadingShown());
        // Even after the delayed answer lands, the count is still one, so the second try started
        // nothing.
        QCOMPARE(b().server.recorder().requests(path.toStdString()).size(), size_t(1));
    }

    // The remark dialog is 450 by 255 and has a close button, and closing it ends with false. The
    // delete confirmation is 450 by 240 with no close button and no window title. It shows its
    // heading in a label, and cancelling it ends with false.
    void dialogFrames() {
        auto remark = started(AgentServiceRemarkDialog::show(u"8001"_s, u"华东线路"_s));
        QTRY_VERIFY(shown<AgentServiceRemarkDialog>());
        QCOMPARE(shown<AgentServiceRemarkDialog>()->size(), QSize(450, 255));
        QVERIFY(shown<AgentServiceRemarkDialog>()->closeButton());
        QTest::mouseClick(shown<AgentServiceRemarkDialog>()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(remark->done);
        QCOMPARE(remark->result, std::optional<QVariant>(false));

        auto remove = started(AgentServicesRemoveConfirmationDialog::show({u"8001"_s}));
        QTRY_VERIFY(shown<AgentServicesRemoveConfirmationDialog>());
        auto* dialog = shown<AgentServicesRemoveConfirmationDialog>();
        QCOMPARE(dialog->size(), QSize(450, 240));
        QVERIFY(!dialog->closeButton());
        QCOMPARE(dialog->shownTitle(), QString());
        QCOMPARE(dialog->headingLabel()->text(), u"删除确认"_s);
        press(dialog->cancelButton());
        QTRY_VERIFY(remove->done);
        QCOMPARE(remove->result, std::optional<QVariant>(false));
    }
};

// QTEST_MAIN supplies main() for this test object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ProxyLinesTest)
#include "proxy_lines_test.moc"
