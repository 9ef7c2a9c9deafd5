/*
 * Tests real_name_auth_dialog::ensureRealNameAuthed, the gate before buying or renewing phones. It
 * resolves to true at once when the session record shows status 1, and otherwise opens
 * RealNameAuthDialog and resolves when that dialog closes. The harness h_ supplies the container,
 * the session, a scripted server, the recorded requests and the toasts. It is started once per
 * test case, then reset and signed in before each test. The tests cover input filtering and
 * validation, single submission, the handling of server answers, a failed record reload, the ways
 * of closing the dialog, and a signed-out start.
 */
#include "screen/user/real_name_auth_dialog.h"
#include "support/test_client_dialogs.h"

#include "commons/widgets/lumo_text_button.h"

#include <QTest>

using standin::ScriptedAnswer;
using standin::Times;
using test_client::type;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// A valid name and ID pair reused across tests. The ID has 17 digits and a final X, which passes
// validation.
const QString kName = u"张三"_s;
const QString kIdCard = u"11010519491231002X"_s;

}  // namespace

// The gate before buying or renewing phones, and the registration dialog behind it.
class RealNameCheckTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;

    RealNameAuthDialog* dialog() { return h_.settled<RealNameAuthDialog>(); }
    void fill(RealNameAuthDialog* d, const QString& name, const QString& idCard) {
        type(d->nameField(), name);
        type(d->idCardField(), idCard);
    }
    // Returns -1 both when there is no record and when the status field is absent, so tests can
    // distinguish status 1 from everything else.
    qint64 recordedStatus() {
        const auto& record = h_.session().state().data;
        return record ? record->realNameAuthStatus.value_or(-1) : -1;
    }

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.signIn();
    }
    void cleanup() { h_.tearDown(); }

    // Status 1 in the session short-circuits the gate, with no dialog and no request sent.
    void registeredUserPassesWithoutDialog() {
        h_.session().updateUserData(Json{{"realNameAuthStatus", 1}});
        QVERIFY(runTask(real_name_auth_dialog::ensureRealNameAuthed(*h_.container)));
        QVERIFY(!h_.shown<RealNameAuthDialog>());
        QCOMPARE(h_.requestCount(), 0u);
    }

    void idCardNumbers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("valid");
        // The field keeps digits and X or x, drops other letters and cuts input at 18 characters.
        // The text is valid with 15 digits, with 18 digits, or with 17 digits followed by X or x.
        // An X elsewhere is kept but makes the text invalid.
        QTest::newRow("15 digits") << u"110105491231002"_s << u"110105491231002"_s << true;
        QTest::newRow("17 digits and X") << u"11010519491231002X"_s << u"11010519491231002X"_s << true;
        QTest::newRow("17 digits and x") << u"11010519491231002x"_s << u"11010519491231002x"_s << true;
        QTest::newRow("18 digits") << u"110105194912310021"_s << u"110105194912310021"_s << true;
        QTest::newRow("16 digits") << u"1101051949123100"_s << u"1101051949123100"_s << false;
        QTest::newRow("17 digits") << u"11010519491231002"_s << u"11010519491231002"_s << false;
        QTest::newRow("X inside") << u"110105194912X1002"_s << u"110105194912X1002"_s << false;
        QTest::newRow("other letters are not taken")
            << u"11010519491231002A"_s << u"11010519491231002"_s << false;
        QTest::newRow("cut at 18") << u"1101051949123100211"_s << u"110105194912310021"_s << true;
    }
    void idCardNumbers() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, valid);
        // The gate task is held without being awaited while the dialog is used. Closing with the
        // text button then makes it resolve to false.
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        RealNameAuthDialog* d = dialog();
        QVERIFY(d);
        QVERIFY(!d->submitButton()->isEnabled());
        fill(d, kName, typed);
        QCOMPARE(d->idCardField()->text(), kept);
        QCOMPARE(d->idCardField()->isValid(), valid);
        QCOMPARE(d->idCardField()->errorText(), valid ? QString() : u"请输入正确的身份证号码"_s);
        QCOMPARE(d->submitButton()->isEnabled(), valid);
        QCOMPARE(real_name_auth_dialog::isIdCardNumber(kept), valid);
        QTest::mouseClick(d->closeTextButton(), Qt::LeftButton);
        QVERIFY(!runTask(std::move(gate)));
    }

    void names() {
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        RealNameAuthDialog* d = dialog();
        // A name of spaces only counts as missing.
        fill(d, u"   "_s, kIdCard);
        QCOMPARE(d->nameField()->errorText(), u"请输入真实姓名"_s);
        QVERIFY(!d->submitButton()->isEnabled());
        // 25 characters are cut to 20, and the name is then accepted, enabling submit together
        // with the valid ID.
        type(d->nameField(), QString(25, QChar(u'名')));
        QCOMPARE(d->nameField()->text().size(), 20);
        QVERIFY(d->submitButton()->isEnabled());
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);
        QVERIFY(!runTask(std::move(gate)));
    }

    // Two presses while the first registration runs send one request; success closes with true.
    void registrationIsSentOnce() {
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        RealNameAuthDialog* d = dialog();
        QCOMPARE(d->shownTitle(), u"实名认证"_s);
        QCOMPARE(d->size(), QSize(420, 320));
        fill(d, u"  张三 "_s, u"11010519491231002X"_s);
        // The 200 ms delay keeps the first request in flight, so the direct submit call below
        // arrives while the first one is still running.
        h_.server.script("/api/user/realName", ScriptedAnswer::delayed(std::chrono::milliseconds(200)));
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        QVERIFY(d->isSubmitting());
        QVERIFY(!d->submitButton()->isEnabled());
        runTask(d->submit());  // the second press while the first runs
        QVERIFY(runTask(std::move(gate)));
        const auto sent = h_.requests("/api/user/realName");
        QCOMPARE(sent.size(), std::size_t(1));
        // The name's surrounding spaces are trimmed before it is sent.
        QCOMPARE(sent.front().body, "{\"realName\":\"张三\",\"idCard\":\"11010519491231002X\"}");
        QCOMPARE(recordedStatus(), 1);
        QVERIFY(h_.toasts().contains(u"实名认证成功"_s));
        QTRY_VERIFY(!h_.shown<RealNameAuthDialog>());
        QTRY_VERIFY(!h_.shown<LumoLoadingWidget>());
        // Registered once, never asked again.
        h_.server.recorder().clear();
        QVERIFY(runTask(real_name_auth_dialog::ensureRealNameAuthed(*h_.container)));
        QCOMPARE(h_.requestCount(), 0u);
    }

    void answers_data() {
        QTest::addColumn<QString>("answer");  // JSON of the registration's answer
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("toast");
        // A code of "200" given as text counts as success. For a refusal, the server's message is
        // shown, or the default failure text when that message is blank. A non-numeric code counts
        // as failure, and an empty answer makes the server drop the connection.
        QTest::newRow("code as text")
            << u"{\"code\":\"200\",\"msg\":\"操作成功\"}"_s << true << u"实名认证成功"_s;
        QTest::newRow("refused with a message")
            << u"{\"code\":500,\"msg\":\"实名信息有误\"}"_s << false << u"实名信息有误"_s;
        QTest::newRow("refused, blank message")
            << u"{\"code\":500,\"msg\":\"  \"}"_s << false << u"实名认证失败"_s;
        QTest::newRow("code not a number") << u"{\"code\":\"ok\"}"_s << false << u"实名认证失败"_s;
        QTest::newRow("connection closed once the request was read") << QString() << false << u"连接异常"_s;
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, toast);
        h_.server.script("/api/user/realName",
                         answer.isEmpty() ? ScriptedAnswer::drop()
                                          : ScriptedAnswer::json(standin::Json::parse(answer.toStdString())));
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        RealNameAuthDialog* d = dialog();
        fill(d, kName, kIdCard);
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(h_.toasts(), QStringList{toast});
        QCOMPARE(h_.requests("/api/user/realName").size(), std::size_t(1));
        if (accepted) {
            QVERIFY(runTask(std::move(gate)));
            return;
        }
        // The dialog stays, ready for another try.
        QTRY_VERIFY(!d->isSubmitting());
        QVERIFY(h_.shown<RealNameAuthDialog>());
        QVERIFY(d->submitButton()->isEnabled());
        QCOMPARE(d->idCardField()->text(), kIdCard);
        QTest::mouseClick(d->closeTextButton(), Qt::LeftButton);
        QVERIFY(!runTask(std::move(gate)));
    }

    // A registration that went through counts even when the record cannot be read again.
    void recordReloadFails() {
        // Sticky makes every reload of the user record fail. The gate still resolves to true and
        // the status reads 1, so a successful registration is recorded without that reload.
        h_.server.script("/api/user/info", ScriptedAnswer::drop(), Times::Sticky);
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        RealNameAuthDialog* d = dialog();
        fill(d, kName, kIdCard);
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        QVERIFY(runTask(std::move(gate)));
        QCOMPARE(recordedStatus(), 1);
    }

    void closingAnswersWhatTheRecordSays_data() {
        QTest::addColumn<bool>("headerCross");
        QTest::addColumn<bool>("registeredMeanwhile");
        QTest::newRow("关闭") << false << false;
        QTest::newRow("cross") << true << false;
        QTest::newRow("关闭, registered meanwhile") << false << true;
    }
    void closingAnswersWhatTheRecordSays() {
        QFETCH(bool, headerCross);
        QFETCH(bool, registeredMeanwhile);
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        RealNameAuthDialog* d = dialog();
        // The status changes while the dialog is open, and closing it reports whatever the record
        // says at that moment.
        if (registeredMeanwhile) h_.session().updateUserData(Json{{"realNameAuthStatus", 1}});
        QTest::mouseClick(headerCross ? static_cast<QWidget*>(d->closeButton()) : d->closeTextButton(),
                          Qt::LeftButton);
        QCOMPARE(runTask(std::move(gate)), registeredMeanwhile);
        QTRY_VERIFY(!h_.shown<RealNameAuthDialog>());
    }

    void noUserRecordOpensTheDialog() {
        // Resetting without signing in leaves no user record, and the gate still opens the dialog.
        // Dismissing it by tag with false resolves the gate to false.
        h_.reset();  // signed out
        auto gate = real_name_auth_dialog::ensureRealNameAuthed(*h_.container);
        QVERIFY(dialog());
        LumoDialog::dismiss(RealNameAuthDialog::tag, false);
        QVERIFY(!runTask(std::move(gate)));
    }
};

QTEST_MAIN(RealNameCheckTest)
#include "real_name_check_test.moc"
