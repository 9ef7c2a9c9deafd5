/*
 * Drives the batch and single proxy-add dialogs with real key and mouse events. It checks both
 * what the dialogs show and which requests reach the test server's recorder. Each test opens a
 * dialog through a helper that waits until the dialog is visible (for the single dialog, also
 * until its type list has loaded). It then fills the dialog, presses its buttons and waits with
 * QTRY_* on the toasts, the loading indicator or the dialog's own result. The bench is built once
 * per run and gets setUp before and tearDown after every test. Request counts and last bodies are
 * read from the recorder by path.
 */
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/proxy_lines/agent_add_dialogs.h"
#include "support/picker_dialog_harness.h"
#include "support/proxy_table_harness.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using picker_dialog_harness::click;
using picker_dialog_harness::typeInto;
using proxy_table_harness::Outcome;
using proxy_table_harness::started;
using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// Endpoints the dialogs call. The check path receives every batch or form before saving. The save
// path receives the confirmed entries. The types path is read by the single dialog for its
// protocol list.
const std::string kCheckPath = "/api/proxyServices/batchCheckAddress";
const std::string kSavePath = "/api/proxyServices/batchAddProxyServices";
const std::string kTypesPath = "/api/proxyServices/proxyTypeAgreementDictionaries";
// The stand-in answers code 0 for this address.
const QString kUnreachable = u"10.255.255.1"_s;

}  // namespace

// The batch and single add of proxy lines against the service stand-in.
class ProxyAddingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Dereferences without a check, so it is valid only between initTestCase and cleanupTestCase.
    DeviceState& b() { return *bench_; }

    // Returns the first visible widget of type W under the window. When none is shown, value(0)
    // returns a null pointer, which is what the QTRY waits in the openers poll for.
    template <class W>
    W* shown() {
        return test_support::visible<W>(*b().window).value(0);
    }
    // Lists the toast texts shown so far, in order. Several tests compare the whole list, so one
    // extra toast fails them.
    QStringList toasts() { return picker_dialog_harness::shownOf(b(), u"toast"_s); }
    // Counts every request recorded for the path since the last setUp or recorder clear.
    size_t requests(const std::string& path) { return b().server.recorder().requests(path).size(); }
    // Parses the newest request to the path. A null Json comes back both when nothing was sent and
    // when the body had no JSON, so a comparison against Json() cannot tell these apart.
    Json lastBody(const std::string& path) {
        const auto sent = b().server.recorder().requests(path);
        return sent.empty() ? Json() : sent.back().json.value_or(Json());
    }

    // Starts the show task through started(), which returns the Outcome the tests poll for done
    // and result. The QTRY_VERIFY sits in a void lambda because the macro returns on failure; on a
    // timeout the failure is recorded and null is returned.
    BatchAddAgentServicesDialog* openBatch(std::shared_ptr<Outcome>& outcome) {
        outcome = started(BatchAddAgentServicesDialog::show());
        BatchAddAgentServicesDialog* dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = shown<BatchAddAgentServicesDialog>())); }();
        return dialog;
    }
    // Clears the editor with select-all and Delete, then types the text as key events so the
    // dialog reacts as it would to a user.
    static void paste(BatchAddAgentServicesDialog* dialog, const QString& text) {
        dialog->input()->setFocus();
        dialog->input()->selectAll();
        QTest::keyClick(dialog->input(), Qt::Key_Delete);
        // Typed line by line: the Enter key is what a user presses between them.
        const QStringList lines = text.split(u'\n');
        // For "a\nb" this types "a", presses Return, then types "b". A trailing newline leaves an
        // empty last line, so only a final Return is sent for it.
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(dialog->input(), Qt::Key_Return);
            QTest::keyClicks(dialog->input(), lines[i]);
        }
    }
    // Waits for at least one toast more than before the click, then for the loading indicator to
    // go away. An input that never produces a toast times out here.
    void checkAndWait(BatchAddAgentServicesDialog* dialog) {
        const size_t before = toasts().size();
        click(dialog->checkButton());
        QTRY_VERIFY(size_t(toasts().size()) > before);
        QTRY_VERIFY(!b().loadingShown());
    }

    // Runs show() in a coroutine spawned through HiDefend and sets the shared flag when it
    // returns, so tests can wait for the dialog to close.
    SingleAddAgentServicesDialog* openSingle(std::shared_ptr<bool>& closed) {
        closed = std::make_shared<bool>(false);
        // The flag is a coroutine parameter rather than a capture. Parameters are copied into the
        // coroutine frame, while a lambda's captures die with the temporary lambda object.
        HiDefend::spawn([](std::shared_ptr<bool> done) -> QCoro::Task<> {
            auto shown = SingleAddAgentServicesDialog::show();
            co_await std::move(shown);
            *done = true;
        }(closed));
        SingleAddAgentServicesDialog* dialog = nullptr;
        [&] {
            QTRY_VERIFY((dialog = shown<SingleAddAgentServicesDialog>()));
            // The confirm and type checks need the protocol list, so the wait also covers
            // typesLoaded().
            QTRY_VERIFY(dialog->typesLoaded());
        }();
        return dialog;
    }
    // Types into all four fields through key events. Account and password default to fixed values
    // when a test cares only about address and port.
    static void fill(SingleAddAgentServicesDialog* dialog, const QString& address, const QString& port,
                     const QString& account = u"alice"_s, const QString& password = u"s3cret"_s) {
        typeInto(dialog->addressField(), address);
        typeInto(dialog->portField(), port);
        typeInto(dialog->accountField(), account);
        typeInto(dialog->passwordField(), password);
    }

  private slots:
    // One bench serves the whole run; init and cleanup prepare and reset it around every test.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void init() {
        b().setUp();
        // A fixed window size keeps the pictures saved by keepPicture at one size.
        b().window->resize(1400, 860);
    }
    void cleanup() { b().tearDown(); }
    void cleanupTestCase() { bench_.reset(); }

    // Whitespace-only input enables the check button, but the dialog rejects it on its own. It
    // shows one toast, sends no check request and leaves save disabled.
    void blankLinesAskNothing() {
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatch(outcome);
        QVERIFY(!dialog->checkButton()->isEnabled());
        // One line of three spaces and one of two, so both lines are blank once trimmed.
        paste(dialog, u"   \n  "_s);
        QVERIFY(dialog->checkButton()->isEnabled());
        click(dialog->checkButton());
        QTRY_COMPARE(toasts(), QStringList{u"未包含有效的代理信息"_s});
        QCOMPARE(requests(kCheckPath), size_t(0));
        QVERIFY(!dialog->saveButton()->isEnabled());
    }

    // The two lines use "|" and "/" as field separators, and both are accepted. Checking the same
    // text twice sends two check requests and shows the success toast twice, yet the usable list
    // stays at two.
    void sameTextTwiceAddsNothingMore() {
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatch(outcome);
        const QString text = u"socks5|10.1.1.1|1080|u1|secret1\nhttp/10.1.1.2/8080/u2/secret2"_s;
        paste(dialog, text);
        checkAndWait(dialog);
        // QTRY because the list fills after the check answer is handled, which may come after the
        // toast.
        QTRY_COMPARE(dialog->usable().size(), 2);
        checkAndWait(dialog);
        QCOMPARE(dialog->usable().size(), 2);
        QCOMPARE(toasts(), (QStringList{u"可用代理已添加到右侧列表"_s, u"可用代理已添加到右侧列表"_s}));
        QCOMPARE(requests(kCheckPath), size_t(2));
        // The input keeps the pasted text after checking, so a second check reads the same lines.
        QCOMPARE(dialog->input()->toPlainText(), text);
        // The password never shows in the list.
        QTableView* table = dialog->listView()->table();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        // Scans every cell of both rows, so a secret in any column fails the test.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < table->model()->columnCount(); ++column)
                QVERIFY(!table->model()->index(row, column).data().toString().contains(u"secret"_s));
        }
        // Row 1 starts with "http", the protocol of the second pasted line, so rows keep the
        // pasted order.
        QCOMPARE(table->model()->index(1, 0).data().toString(), u"http"_s);
        test_support::keepPicture(*b().window, u"proxy_batch_add.png"_s);
    }

    void aProxyPastedTwiceIsSavedOnce() {
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatch(outcome);
        paste(dialog, u"10.2.2.2|1080|u|p\n10.2.2.3|1080|u|p\nsocks5/10.2.2.2/1080/u/p\n"_s + kUnreachable +
                          u"|1080|u|p"_s);
        checkAndWait(dialog);
        // The duplicate is dropped and the unreachable address never becomes usable, leaving 2 of
        // the 4 lines.
        QTRY_COMPARE(dialog->usable().size(), 2);
        click(dialog->saveButton());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(true));
        QVERIFY(toasts().contains(u"保存成功"_s));
        // The body of the single save request is the array of entries to store.
        const Json saved = lastBody(kSavePath);
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(saved[0]["proxyAddress"], Json("10.2.2.2"));
        QCOMPARE(saved[1]["proxyAddress"], Json("10.2.2.3"));
        // Entries go back as the check returned them.
        QCOMPARE(saved[0]["code"], Json(1));
    }

    // When the only line is unreachable, there is a single toast, an empty usable list and save
    // stays disabled.
    void nothingUsable() {
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatch(outcome);
        paste(dialog, kUnreachable + u"|1080|u|p"_s);
        checkAndWait(dialog);
        QCOMPARE(toasts(), QStringList{u"所有代理均不可用"_s});
        QVERIFY(dialog->usable().isEmpty());
        QVERIFY(!dialog->saveButton()->isEnabled());
    }

    // When the save answer is a 500 envelope, its message is toasted and the dialog stays open.
    // The entry stays listed and save stays enabled for another try.
    void refusedSaveKeepsTheList() {
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatch(outcome);
        paste(dialog, u"10.3.3.3|1080|u|p"_s);
        checkAndWait(dialog);
        b().server.script(kSavePath, ScriptedAnswer::envelope(500, "代理数量已达上限"));
        click(dialog->saveButton());
        QTRY_VERIFY(toasts().contains(u"代理数量已达上限"_s));
        QTRY_VERIFY(!b().loadingShown());
        // The batch dialog finishes only on a successful save or cancel; a refused save leaves its
        // task running.
        QVERIFY(!outcome->done);
        QCOMPARE(dialog->usable().size(), 1);
        QVERIFY(dialog->saveButton()->isEnabled());
    }

    // Removes the only entry through the link in the last column and checks that save turns off
    // and the empty view appears.
    void removingTheLastEntryDisablesSave() {
        std::shared_ptr<Outcome> outcome;
        auto* dialog = openBatch(outcome);
        paste(dialog, u"10.4.4.4|1080|u|p"_s);
        checkAndWait(dialog);
        QTableView* table = dialog->listView()->table();
        QTRY_COMPARE(table->model()->rowCount(), 1);
        QVERIFY(dialog->saveButton()->isEnabled());
        // Takes the last column's index, where buttonRects reports exactly one clickable link.
        const QModelIndex remove = table->model()->index(0, table->model()->columnCount() - 1);
        const QList<QRect> links = dialog->listView()->buttonRects(remove);
        QCOMPARE(links.size(), 1);
        // The link rectangle is clicked in viewport coordinates at its centre.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, links.first().center());
        QTRY_VERIFY(dialog->usable().isEmpty());
        QVERIFY(!dialog->saveButton()->isEnabled());
        QTRY_VERIFY(dialog->listView()->emptyView()->isVisible());
        // Cancel ends the dialog with false and sends nothing to the save path.
        click(dialog->cancelButton());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional<QVariant>(false));
        QCOMPARE(requests(kSavePath), size_t(0));
    }

    // With the default dictionary, the type box offers three protocols with socks5 chosen. Confirm
    // turns on only when all four fields hold text, and off again when one is emptied. The address
    // is not validated for this.
    void confirmWaitsForAllFourFields() {
        std::shared_ptr<bool> closed;
        auto* dialog = openSingle(closed);
        QCOMPARE(dialog->typeOptions(), (QStringList{u"socks5"_s, u"http"_s, u"https"_s}));
        QCOMPARE(dialog->chosenType(), u"socks5"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        typeInto(dialog->addressField(), u"anything"_s);
        typeInto(dialog->portField(), u"8000"_s);
        typeInto(dialog->accountField(), u"alice"_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        typeInto(dialog->passwordField(), u"s3cret"_s);
        QVERIFY(dialog->confirmButton()->isEnabled());
        // Typing an empty string clears the port field, which alone disables confirm again.
        typeInto(dialog->portField(), u""_s);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        test_support::keepPicture(*b().window, u"proxy_single_add.png"_s);
    }

    // Port values typed into the form and the number expected to be shown and sent.
    void portSent_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        // 70000 is beyond the 16-bit port range, so the field holds and sends 65535.
        QTest::newRow("above the maximum") << "70000" << 65535;
        QTest::newRow("zero goes to the service") << "0" << 0;
    }
    // One confirm sends two check requests, then a save, then closes the dialog with a single
    // success toast. The first check carries the form alone as a one-element array.
    void portSent() {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        std::shared_ptr<bool> closed;
        auto* dialog = openSingle(closed);
        fill(dialog, u"gateway.example.net"_s, typed);
        QCOMPARE(dialog->portField()->text(), QString::number(sent));
        click(dialog->confirmButton());
        QTRY_VERIFY(*closed);
        const auto checks = b().server.recorder().requests(kCheckPath);
        // The body is compared as raw text, so key order and number formatting matter.
        QCOMPARE(checks.size(), size_t(2));
        QCOMPARE(
            QString::fromStdString(checks.front().body),
            uR"([{"proxyAddress":"gateway.example.net","proxyPort":%1,"proxyAccount":"alice","proxyPassword":"s3cret","protocol":"socks5"}])"_s
                .arg(sent));
        // The save carries the same port as the check.
        QCOMPARE(lastBody(kSavePath)[0]["proxyPort"], Json(sent));
        QCOMPARE(toasts(), QStringList{u"保存成功"_s});
    }

    // A dictionary whose first type is missing: the box shows "socks5", which is what goes out; entries
    // without a type offer nothing.
    void typelessFirstEntryShowsSocks5() {
        // Scripted before openSingle so the dictionary request made while the dialog opens meets
        // this answer.
        b().server.script("GET", kTypesPath,
                          ScriptedAnswer::envelope(
                              200, "success",
                              Json::array({Json{{"dictValue", nullptr}}, Json{{"dictValue", "http"}},
                                           Json{{"dictLabel", "no type"}}, Json{{"dictValue", "https"}}})));
        std::shared_ptr<bool> closed;
        auto* dialog = openSingle(closed);
        QCOMPARE(dialog->typeBox()->currentText(), u"socks5"_s);
        QCOMPARE(dialog->chosenType(), u"socks5"_s);
        QCOMPARE(dialog->typeOptions(), (QStringList{u"socks5"_s, u"http"_s, u"https"_s}));
        fill(dialog, u"10.6.6.6"_s, u"1080"_s);
        click(dialog->confirmButton());
        QTRY_VERIFY(*closed);
        QCOMPARE(lastBody(kSavePath)[0]["protocol"], Json("socks5"));
    }

    // When the dictionary answer is a 500, only socks5 is offered and chosen. The toast is a fixed
    // prefix plus the service message with its surrounding spaces trimmed.
    void failedDictionaryOffersSocks5() {
        b().server.script("GET", kTypesPath, ScriptedAnswer::envelope(500, " 字典维护中 "));
        std::shared_ptr<bool> closed;
        auto* dialog = openSingle(closed);
        QCOMPARE(dialog->typeOptions(), QStringList{u"socks5"_s});
        QCOMPARE(dialog->chosenType(), u"socks5"_s);
        QTRY_COMPARE(toasts(), QStringList{u"查询代理类型字典失败，：字典维护中"_s});
    }

    // A failed save keeps the form's proxy in the pending list and leaves the dialog open. The
    // next confirm adds the new form and saves both together.
    void failedSaveKeepsThePendingProxy() {
        std::shared_ptr<bool> closed;
        auto* dialog = openSingle(closed);
        fill(dialog, u"10.5.5.5"_s, u"1080"_s);
        b().server.script(kSavePath, ScriptedAnswer::envelope(500, "保存失败"));
        click(dialog->confirmButton());
        QTRY_VERIFY(toasts().contains(u"保存失败"_s));
        QTRY_VERIFY(!b().loadingShown());
        // The first entry waits in pending, so it is not lost after the failure.
        QCOMPARE(dialog->pending().size(), 1);
        QVERIFY(!*closed);
        // Only the address changes; port and credentials stay from the first fill.
        typeInto(dialog->addressField(), u"10.5.5.6"_s);
        click(dialog->confirmButton());
        QTRY_VERIFY(*closed);
        const Json saved = lastBody(kSavePath);
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(saved[0]["proxyAddress"], Json("10.5.5.5"));
        QCOMPARE(saved[1]["proxyAddress"], Json("10.5.5.6"));
        // The second confirm checked the form, then the whole pending list once more.
        QCOMPARE(lastBody(kCheckPath).size(), size_t(2));
    }
};

QTEST_MAIN(ProxyAddingTest)
#include "proxy_adding_test.moc"
