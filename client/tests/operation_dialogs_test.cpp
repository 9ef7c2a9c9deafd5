/*
 * Drives the phone operation dialogs the way a user would and checks their effects: restart, reset
 * and their batch forms, rename, replace, consent and the view-only hint. It checks what the
 * scripted service receives, what the host is asked, which toasts and loading texts appear, which
 * settings are stored and when each dialog's show task finishes. Each slot starts with setUpLine,
 * which fixes which phones are p1 to p4, previews three, chooses two and then clears every
 * recorder. Show tasks run detached through `started`, which fills a shared Outcome that the tests
 * poll with the QTRY macros while they click the dialog. init and cleanup reset the bench and the
 * two settings the dialogs read, before and after every test function.
 */
#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/service_addresses.h"
#include "commons/settings.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_manager_notifier.h"
#include "screen/device_operation/device_name_dialogs.h"
#include "screen/device_operation/device_power_dialogs.h"
#include "screen/device_operation/device_question_dialogs.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

// SupplierLine needs to be a metatype so QTest data columns can carry it and QFETCH can read it
// back.
Q_DECLARE_METATYPE(SupplierLine)

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_client::kDemoMobile;
using test_client::ToastWatcher;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// The one toast expected when a batch holds no phone the account may operate; batchPhones compares
// the whole toast list against it.
const QString kNoOperable = u"请选择需允许操作的云机"_s;
// Host call name for a phone restart; hostRestarts reads the ids argument of every such call.
const QString kRestartPhone = u"RestartPhone"_s;
// Host call expected exactly once when consent opens a phone; its id argument must name that
// phone.
const QString kOpenForm = u"TLR-Native_OpenOperationForm"_s;

// How the service answers the command of a row.
enum class Answer { accepted, refused, dropped, hostFails };

// Keeps the input order, so {"a","b"} becomes ["a","b"]; comparing against the service body
// therefore checks the order of the ids as well as the set.
Json jsonTexts(const QStringList& texts) {
    Json list = Json::array();
    for (const QString& text : texts) list.push_back(text.toStdString());
    return list;
}

// What `show` of a dialog hands back, once it has.
struct Outcome {
    // Set only after the show task returned, so it stays false while the dialog is open; tests
    // rely on this to tell "still open" from "closed".
    bool done = false;
    // nullopt means the dialog handed back nothing, as on cancel, on the close cross or on a
    // refusal dialog; a bool is wrapped so QCOMPARE can match it against QVariant(true).
    std::optional<QVariant> result;
};

// Returns at once while the dialog's show keeps running, so the test can go on clicking the
// dialog. The coroutine takes the task and the shared pointer by value, so both outlive this call;
// the shared pointer keeps Outcome alive for the test and for the coroutine. A bool result is
// wrapped in QVariant; any other T is assigned to the optional as it is.
template <class T>
std::shared_ptr<Outcome> started(QCoro::Task<T> shown) {
    auto outcome = std::make_shared<Outcome>();
    HiDefend::spawn([](QCoro::Task<T> task, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        // Suspends until the dialog closes; done cannot turn true before then.
        auto result = co_await std::move(task);
        if constexpr (std::is_same_v<T, bool>) {
            out->result = QVariant(result);
        } else {
            out->result = result;
        }
        // Set after the result, so a poll that sees done always finds the result already in place.
        out->done = true;
    }(std::move(shown), outcome));
    return outcome;
}

}  // namespace

// Registered here because Q_DECLARE_METATYPE has to stand at global scope, outside the anonymous
// namespace where Answer is declared.
Q_DECLARE_METATYPE(Answer)

// The confirmations of operations on phones, driven as a user would, against the service stand-in and
// the host stand-in: what is sent, what follows, what the user is told and when a dialog closes.
class OperationDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Three phones of the active line in the list's order (names ascending).
    QList<Device> p_;

    // bench_ exists only between initTestCase and cleanupTestCase; every accessor below
    // dereferences it.
    DeviceState& b() { return *bench_; }
    StateContainer& container() { return *b().container; }
    // Every dialog show gets this same container, so the manager read here is the one the dialogs
    // change.
    DeviceManagerNotifier& manager() { return container().get<DeviceManagerNotifier>(); }

    // Loads the account's phones after `prepare` changed the service's data, makes `line` active, sorts by
    // name, previews p3, p2, p1 in that order and chooses p1 and p3. p1 has a stream entry, not starting.
    void setUpLine(SupplierLine line, const std::function<void(QList<QString> ids)>& prepare = {}) {
        // Reloading first makes service data changed before this call visible to the lists.
        runTask(b().devices().syncDevicesData());
        // The line is switched only when it differs from the active one.
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        // Name-ascending order fixes which phones become p1 to p4 for the whole test.
        runTask(b().devices().sortDeviceList(0, DeviceSortOption::nameAsc));
        // Takes four phones; p4 is used only by batchPhones and consentOpensThePhone, the rest of
        // the tests use p1 to p3.
        p_ = firstPhones(4);
        // prepare gets the ids in p1..p4 order and may change service data, such as names or
        // grants; the second sync and reread carry those changes into p_.
        if (prepare) {
            QList<QString> ids;
            for (const Device& d : p_) ids << *d.id;
            prepare(ids);
            runTask(b().devices().syncDevicesData());
            p_ = reread(p_);
        }
        // Previewing p3 before p1 matters: the batch reset follows preview order, so it sends
        // p3,p1, while list order gives p1,p3.
        runTask(b().devices().selectDevices({p_[2], p_[1], p_[0]}, true));
        QCOMPARE(b().state().selectedDevices.size(), 3);
        // Only p1 and p3 are chosen; p2 stays previewed but unchosen, so batch tests can tell
        // chosen phones from previewed ones.
        manager().updateSelectedDevices({*p_[0].id, *p_[2].id}, {*p_[0].cloudId, *p_[2].cloudId});
        // The host forgets its previews, so that its reports on restarted phones stay out of the entry
        // placed below: what is read here is the client's own marking.
        runTask(BaiduSdkManager::initialize().clearPreviewSection());
        // Gives p1 a stream entry with state 0; after a restart that state reads 1 only if the
        // client itself marked the phone as starting.
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{*p_[0].id, {{u"state"_s, 0}, {u"textureId"_s, 7}}}}));
        // Drops everything setup caused, so later counts of host calls, requests and shown texts
        // cover only the dialog under test.
        b().host->clearCalls();
        b().server.recorder().clear();
        b().shown.clear();
    }

    // Typed when a keyboard can type it, pasted otherwise.
    static void enter(QLineEdit* editor, const QString& text, bool paste = false) {
        // Simulated keys are used only when every character is below 0x80. For example "a.b,c" is
        // typed, while "云机" goes through the clipboard and Ctrl+V, which exercises the field's
        // paste filtering.
        bool ascii = true;
        for (QChar c : text) ascii &= c.unicode() < 0x80;
        if (ascii && !paste) {
            QTest::keyClicks(editor, text);
            return;
        }
        // Overwrites the session clipboard; nothing restores the earlier content.
        QGuiApplication::clipboard()->setText(text);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }

    // Keeps the "all" group's current order and skips phones with freezeStatus 1 or no cloudId,
    // stopping at count. Callers index up to count - 1, so the group must hold that many eligible
    // phones.
    QList<Device> firstPhones(int count) {
        QList<Device> out;
        for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s)))
            if (d.freezeStatus != 1 && d.cloudId && out.size() < count) out << d;
        return out;
    }
    // Replaces each phone by the cache's current copy in the same order; each id must still be
    // cached because the result is dereferenced.
    QList<Device> reread(const QList<Device>& phones) {
        QList<Device> out;
        for (const Device& d : phones) out << *b().cached(*d.id);
        return out;
    }

    // "p1,p3" as the phones' ids.
    QStringList idsOf(const QString& names) const {
        // Drops the leading letter of each name and subtracts one, so "p1,p3" gives the ids of
        // p_[0] and p_[2]; an empty string gives an empty list.
        QStringList ids;
        for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
            ids << *p_.at(name.mid(1).toInt() - 1).id;
        return ids;
    }

    // Events are processed first, so a dialog whose show only just started is already visible;
    // returns the first visible D in the main window, or nullptr when there is none.
    template <class D>
    D* dialog() {
        QCoreApplication::processEvents();
        const auto list = test_support::visible<D>(*b().window);
        return list.isEmpty() ? nullptr : list.first();
    }

    // The single dialogs always act on p1; any kind not matched here falls through to the batch
    // reset.
    std::shared_ptr<Outcome> openPower(const QString& kind) {
        if (kind == u"restart") return started(DeviceRestartConfirmationDialog::show(container(), p_[0]));
        if (kind == u"reset") return started(DeviceResetConfirmationDialog::show(container(), p_[0]));
        if (kind == u"batch restart") return started(DeviceBatchRestartConfirmationDialog::show(container()));
        return started(DeviceBatchResetConfirmationDialog::show(container()));
    }

    // QVERIFY only returns from this helper, so the caller carries on after a failed check; the
    // click is skipped when the button is missing or hidden.
    static void press(LumoTextButton* button) {
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Presses the confirm button and waits until the dialog closed or told a failure.
    void confirm(OperationDialog* shown, const std::shared_ptr<Outcome>& outcome) {
        // Toasts are counted before the press, so a toast shown earlier cannot end the wait below.
        const qsizetype toasts = b().shown.filter(u"toast "_s).size();
        press(shown->confirmButton());
        // A refusal keeps the dialog open and its show never finishes, so a new toast also ends
        // the wait.
        QTRY_VERIFY(outcome->done || b().shown.filter(u"toast "_s).size() > toasts);
        // Then waits for the loading indicator to go, so the checks see the state after the whole
        // send sequence.
        QTRY_VERIFY(!b().loadingShown());
    }

    // One entry per RestartPhone call with its ids joined by commas, such as "id1,id3" for a
    // batch; the list is empty when the host was never asked.
    QStringList hostRestarts() {
        QStringList out;
        for (const auto& call : b().host->callsOf(kRestartPhone))
            out << call.arguments.toMap().value(u"ids"_s).toStringList().join(u',');
        return out;
    }

    // Shown texts carry a kind prefix; "toast " is six characters, so mid(6) leaves only the
    // message.
    QStringList toasts() {
        QStringList out;
        for (const QString& s : b().shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }

    // An id with no stream entry gives an invalid QVariant, which compares unequal to both 0 and
    // 1.
    QVariant streamState(const QString& id) {
        return manager().state().tokensCacheMap.value(id).toMap().value(u"state"_s);
    }

    // Searches the service's devices data; the result is null Json when no phone has the id, and
    // the last match wins if several do.
    Json serviceName(const QString& id) {
        Json name;
        b().server.state().withArea("devices", [&](Json& phones) {
            for (Json& phone : phones)
                if (phone.value("id", Json()) == json_kind::toStd(id)) name = phone.value("name", Json());
        });
        return name;
    }

  private Q_SLOTS:
    // One bench serves the whole class; setUp and tearDown in init and cleanup reset it around
    // each test function.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        // Clears the stored "no more reminders" choice and the accounts with stored consent, which
        // viewOnlyHint and the consent tests change; cancelAndClose expects no consent to be
        // stored.
        settings::set(settings::haveNoAccessDevice, false);
        settings::set(settings::authList, QStringList{});
    }
    void cleanup() { b().tearDown(); }

    // Four kinds times five situations. For example, "batch reset refused" expects one request
    // with p3,p1, no host call, p1 not starting, and the busy message as a toast prefix.
    void restartAndReset_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ids");     // the phones sent
        QTest::addColumn<bool>("restarted");  // "RestartPhone" sent to the host afterwards
        QTest::addColumn<bool>("starting");   // p1's preview shows it starting
        QTest::addColumn<QString>("toast");   // a prefix; empty: no toast

        const QString restartPath = u"/api/phone/restartBatchBody"_s;
        const QString resetPath = u"/api/phone/resetBatchBody"_s;
        // Per operation: its route, the phones it must send and, on the first line, whether the
        // host is asked to restart; starting is true only for the single restart.
        struct Kind {
            const char* name;
            QString path;
            QString ids;
            bool restarts;
            bool starting;
        };
        // The batch restart goes by the list's order, the batch reset by the preview's (p3 was previewed
        // first).
        const QList<Kind> kinds{{"restart", restartPath, u"p1"_s, true, true},
                                {"reset", resetPath, u"p1"_s, false, false},
                                {"batch restart", restartPath, u"p1,p3"_s, true, false},
                                {"batch reset", resetPath, u"p3,p1"_s, false, false}};
        // On the zebyun line an accepted restart also reaches the host. A refused or dropped
        // request asks the host nothing, marks nothing and leaves a toast.
        for (const Kind& k : kinds) {
            QTest::addRow("%s on zebyun", k.name)
                << QString::fromLatin1(k.name) << SupplierLine::zebyun << Answer::accepted << k.path << k.ids
                << k.restarts << k.starting << QString();
            // On the baiduyun line the host is never asked to restart, but p1's starting mark
            // follows the same rule as on zebyun.
            QTest::addRow("%s on baiduyun", k.name)
                << QString::fromLatin1(k.name) << SupplierLine::baiduyun << Answer::accepted << k.path
                << k.ids << false << k.starting << QString();
            QTest::addRow("%s refused", k.name)
                << QString::fromLatin1(k.name) << SupplierLine::zebyun << Answer::refused << k.path << k.ids
                << false << false << u"云机正忙，请稍后再试"_s;
            QTest::addRow("%s without an answer", k.name)
                << QString::fromLatin1(k.name) << SupplierLine::zebyun << Answer::dropped << k.path << k.ids
                << false << false << u"未定义错误"_s;
            // The host call is still recorded as made, and the dialog still closes with true
            // without a toast, so a failing host restart is not told to the user.
            QTest::addRow("%s while the host fails to restart", k.name)
                << QString::fromLatin1(k.name) << SupplierLine::zebyun << Answer::hostFails << k.path << k.ids
                << k.restarts << k.starting << QString();
        }
    }
    void restartAndReset() {
        QFETCH(QString, kind);
        QFETCH(SupplierLine, line);
        QFETCH(Answer, answer);
        QFETCH(QString, path);
        QFETCH(QString, ids);
        QFETCH(bool, restarted);
        QFETCH(bool, starting);
        QFETCH(QString, toast);
        setUpLine(line);
        const std::string route = path.toStdString();
        // One scripted answer with code 500 and a message; that message becomes the toast.
        if (answer == Answer::refused)
            b().server.script(route, ScriptedAnswer::envelope(500, "云机正忙，请稍后再试"));
        // Sticky keeps the connection dropping for every request on the route; the toast is then
        // the generic "undefined error" text.
        if (answer == Answer::dropped)
            b().server.script(route, ScriptedAnswer::drop(), standin::Times::Sticky);
        // Only the next RestartPhone fails; later host calls succeed.
        if (answer == Answer::hostFails) b().host->failNextCall(kRestartPhone);

        auto outcome = openPower(kind);
        auto* shown = dialog<OperationDialog>();
        QVERIFY(shown);
        confirm(shown, outcome);

        // Once, also when the connection closed without an answer: the service may have acted on it.
        // Waited for: a toast of another task may end the wait for the outcome first.
        QTRY_COMPARE(b().server.recorder().requests(route).size(), 1u);
        const auto sent = b().server.recorder().requests(route);
        QVERIFY(sent.front().json);
        // root is sent as null; for example the batch reset body is {"productIds":[id of p3, id of
        // p1],"root":null}.
        QCOMPARE(*sent.front().json, (Json{{"productIds", jsonTexts(idsOf(ids))}, {"root", nullptr}}));
        // Expects a single host call whose ids match the service request, or no call at all.
        QCOMPARE(hostRestarts(), restarted ? QStringList{idsOf(ids).join(u',')} : QStringList{});
        // p1 reads 1 only after an accepted single restart; the batch restart sends p1 too but
        // leaves its entry at 0.
        QCOMPARE(streamState(*p_[0].id), QVariant(starting ? 1 : 0));
        QVERIFY(!b().loadingShown());
        // The loading text appears even when the service refuses or drops the request.
        QVERIFY(b().shown.contains(u"loading 正在发送操作指令..."_s));
        if (toast.isEmpty()) {
            QVERIFY(outcome->done);
            QCOMPARE(outcome->result, std::optional(QVariant(true)));
            QVERIFY(toasts().isEmpty());
        } else {
            // Exactly one toast, matched by prefix because the shown text may carry more after the
            // expected part.
            QCOMPARE(toasts().size(), 1);
            QVERIFY2(toasts().first().startsWith(toast), qPrintable(toasts().first()));
            QVERIFY(!outcome->done);
            // A refusal keeps the very same dialog open, so the user can confirm again without
            // reopening it.
            QCOMPARE(dialog<OperationDialog>(), shown);  // still open, and may be confirmed again
        }
    }

    // Which phones a batch operates on when the selection holds view-only phones, phones the search hides
    // and chosen phones outside the preview.
    void batchPhones_data() {
        QTest::addColumn<QString>("viewOnly");   // phones granted to this account for viewing only
        QTest::addColumn<bool>("keyword");       // the search names p1 alone
        QTest::addColumn<bool>("p4Chosen");      // p4 chosen though not previewed
        QTest::addColumn<QString>("restarted");  // empty: nothing sent
        QTest::addColumn<QString>("reset");

        // With nothing filtered, the restart sends the chosen phones in list order and the reset
        // sends the previewed chosen phones in preview order.
        QTest::newRow("as chosen") << QString() << false << false << u"p1,p3"_s << u"p3,p1"_s;
        QTest::newRow("a view-only phone is skipped") << u"p1"_s << false << false << u"p3"_s << u"p3"_s;
        // When every chosen phone is view-only, neither batch sends anything and both show the
        // no-operable toast.
        QTest::newRow("only view-only phones") << u"p1,p3"_s << false << false << QString() << QString();
        // The search hides p3 from the restart only; the reset still sends both phones, so it
        // ignores the search.
        QTest::newRow("the search hides p3 from the restart")
            << QString() << true << false << u"p1"_s << u"p3,p1"_s;
        // p4 is chosen but not previewed: the restart includes it, the reset leaves it out.
        QTest::newRow("a chosen phone outside the preview is not reset")
            << QString() << false << true << u"p1,p3,p4"_s << u"p3,p1"_s;
    }
    void batchPhones() {
        QFETCH(QString, viewOnly);
        QFETCH(bool, keyword);
        QFETCH(bool, p4Chosen);
        QFETCH(QString, restarted);
        QFETCH(QString, reset);
        // Grants the listed phones for viewing only, then appends the keyword to p1's name, so the
        // later search finds p1 alone.
        setUpLine(SupplierLine::baiduyun, [&](const QList<QString>& ids) {
            for (const QString& name : viewOnly.split(u',', Qt::SkipEmptyParts)) {
                b().grantForViewing(ids.at(name.mid(1).toInt() - 1));
            }
            b().changePhone(ids.at(0),
                            [](Json& phone) { phone["name"] = phone["name"].get<std::string>() + "关键字"; });
        });
        // nullopt keeps the active line and filters by the keyword only.
        if (keyword) runTask(b().devices().filterDevices(std::nullopt, u"关键字"_s));
        if (p4Chosen) {
            // Replaces the choice with p1, p3 and p4, leaving the preview untouched.
            manager().updateSelectedDevices({*p_[0].id, *p_[2].id, *p_[3].id},
                                            {*p_[0].cloudId, *p_[2].cloudId, *p_[3].cloudId});
        }
        // Removes texts left by the setup changes, so the toast checks see only what the dialogs
        // caused.
        b().shown.clear();

        // Both batches run one after the other on the same setup; the reset therefore starts after
        // the restart's dialog has closed.
        const QList<std::tuple<QString, QString, std::string>> runs{
            {u"batch restart"_s, restarted, "/api/phone/restartBatchBody"},
            {u"batch reset"_s, reset, "/api/phone/resetBatchBody"}};
        for (const auto& [kind, expected, route] : runs) {
            auto outcome = openPower(kind);
            auto* shown = dialog<OperationDialog>();
            QVERIFY(shown);
            confirm(shown, outcome);
            const auto sent = b().server.recorder().requests(route);
            // With no operable phone the dialog shows the toast, shows no loading text and stays
            // open; its show finishes only once the dialog is dismissed by its tag.
            if (expected.isEmpty()) {
                QCOMPARE(sent.size(), 0u);
                QCOMPARE(toasts(), QStringList{kNoOperable});
                QVERIFY(b().shown.filter(u"loading"_s).isEmpty());
                QVERIFY(!outcome->done);
                LumoDialog::dismiss(shown->dialogTag());
                QTRY_VERIFY(outcome->done);
                // Cleared so the next run's toast check sees only its own toast.
                b().shown.clear();
                continue;
            }
            QCOMPARE(sent.size(), 1u);
            QStringList got;
            // Collects the ids in sent order, so the comparison checks the order as well as the
            // members.
            for (const Json& id : sent.front().json->at("productIds"))
                got << QString::fromStdString(id.get<std::string>());
            QCOMPARE(got, idsOf(expected));
            QVERIFY(outcome->done);
        }
    }

    // Any failure that is not the service's refusal is told as an internal error, and a failing
    // follow-up keeps the dialog open like a refusal does.
    void sequenceFailureTexts_data() {
        QTest::addColumn<bool>("inFollowUp");
        QTest::addColumn<bool>("appError");
        QTest::addColumn<QString>("toast");
        // A plain exception thrown inside the call is told as an internal error followed by its
        // own message.
        QTest::newRow("the call fails") << false << false << u"内部错误: 磁盘已满"_s;
        QTest::newRow("a follow-up fails") << true << false << u"内部错误: 磁盘已满"_s;
        // An AppException thrown in the follow-up gives the "undefined error" text, as a dropped
        // request does.
        QTest::newRow("a follow-up refuses without a message") << true << true << u"未定义错误"_s;
    }
    void sequenceFailureTexts() {
        QFETCH(bool, inFollowUp);
        QFETCH(bool, appError);
        QFETCH(QString, toast);
        setUpLine(SupplierLine::baiduyun);
        // The dialog is opened only to provide a tag and an open show; the sequence below is run
        // directly instead of through the confirm button.
        auto outcome = openPower(u"restart"_s);
        auto* shown = dialog<OperationDialog>();
        QVERIFY(shown);
        // Always throws; the unreachable co_return is what makes the lambda a coroutine.
        OperationDialog::FollowUps fail = [appError]() -> QCoro::Task<> {
            if (appError) throw AppException();
            throw std::runtime_error("磁盘已满");
            co_return;
        };
        // When the failure belongs to the call it throws through fail before answering; otherwise
        // it answers 200, so the failing follow-up runs after it.
        OperationDialog::Call call = [fail, inFollowUp]() -> QCoro::Task<ApiResponse<BaseResponse>> {
            if (!inFollowUp) {
                auto failing = fail();
                co_await std::move(failing);
            }
            BaseResponse accepted;
            accepted.code = Json(200);
            co_return ApiResponse<BaseResponse>::completed(accepted);
        };
        auto sequence =
            OperationDialog::confirmSequence(shown->dialogTag(), u"正在发送操作指令..."_s, call,
                                             inFollowUp ? fail : OperationDialog::FollowUps(), true);
        // The sequence yields false on failure and closes the loading indicator before returning.
        QVERIFY(!runTask(std::move(sequence)));
        QCOMPARE(toasts(), QStringList{toast});
        QVERIFY(!b().loadingShown());
        QCoreApplication::processEvents();
        // Neither failure finishes the show, so the dialog stays open as it does after a refusal.
        QVERIFY(!outcome->done);
        QCOMPARE(dialog<OperationDialog>(), shown);
    }

    void restartOfAnAPaasPhoneLeavesItsPreviewAlone() {
        // An empty prepare still forces the second sync and reread of p_.
        setUpLine(SupplierLine::baiduyun, [](const QList<QString>&) {});
        Device apaas = p_[0];
        // Only the local copy gets this alias; the service data of p1 stays as loaded.
        apaas.aliasSupplierCode = u"baiduAPaas"_s;
        auto outcome = started(DeviceRestartConfirmationDialog::show(container(), apaas));
        confirm(dialog<OperationDialog>(), outcome);
        // The request is sent once and the dialog answers true, but p1's stream entry keeps state
        // 0 and is not marked starting.
        QCOMPARE(b().server.recorder().count("/api/phone/restartBatchBody"), 1u);
        QCOMPARE(outcome->result, std::optional(QVariant(true)));
        QCOMPARE(streamState(*p_[0].id), QVariant(0));
    }

    // Cancelling sends nothing and hands back nothing, in every dialog that can be cancelled.
    void cancelAndClose_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cross");
        // Seven kinds times two ways out: the cancel button or the close cross.
        for (const char* kind :
             {"restart", "reset", "batch restart", "batch reset", "rename", "replace", "consent"}) {
            QTest::addRow("%s: 取消", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s: close cross", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void cancelAndClose() {
        QFETCH(QString, kind);
        QFETCH(bool, cross);
        setUpLine(SupplierLine::zebyun);
        std::shared_ptr<Outcome> outcome;
        if (kind == u"rename") {
            outcome = started(DeviceRenameConfirmationDialog::show(container(), p_[0]));
        } else if (kind == u"replace") {
            outcome = started(DeviceReplaceConfirmationDialog::show(container(), p_[0]));
        } else if (kind == u"consent") {
            // Consent for a phone granted to another account (authType 1), with mode 2.
            outcome = started(DeviceOperationConfirmationDialog::show(container(), 1, p_[0], 2));
        } else {
            outcome = openPower(kind);
        }
        auto* shown = dialog<OperationDialog>();
        QVERIFY(shown);
        if (cross) {
            shown->closeButton()->click();
        } else {
            press(shown->cancelButton());
        }
        QTRY_VERIFY(outcome->done);
        // Leaving hands back nothing, sends nothing to the service or host, stores no consent and
        // leaves all three phones in the preview.
        QCOMPARE(outcome->result, std::nullopt);
        QCOMPARE(b().server.recorder().count(), 0u);
        QVERIFY(b().host->calls().isEmpty());
        QVERIFY(!settings::isAuthed(kDemoMobile));
        QCOMPARE(b().state().selectedDevices.size(), 3);
    }

    void consentMessage_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<QString>("whose");
        QTest::newRow("granted to another account") << 1 << u"授权给他人"_s;
        QTest::newRow("granted to this account") << 2 << u"他人授权给您"_s;
    }
    void consentMessage() {
        QFETCH(int, authType);
        QFETCH(QString, whose);
        setUpLine(SupplierLine::baiduyun);
        auto outcome = started(DeviceOperationConfirmationDialog::show(container(), authType, p_[0]));
        auto* shown = dialog<DeviceOperationConfirmationDialog>();
        QVERIFY(shown);
        QTextDocument document;
        // The label holds HTML; converting it through QTextDocument compares only the plain text,
        // without markup or link targets.
        document.setHtml(shown->messageLabel()->text());
        QCOMPARE(
            document.toPlainText(),
            u"您正在操作"_s + whose +
                u"的云手机，请您务必审慎阅读、充分理解“Tellura云手机授权协议”条款，包括但不限于为了更好的向您"
                u"提供服务您可阅读"
                u"《Tellura云手机授权协议》了解详细信息。如果您同意，请点击下面按钮开始接受我们的服务。"_s);
        QList<QUrl> opened;
        // Swaps in an opener that records each URL and reports success; the returned Registration
        // is kept in a local for the rest of the test.
        Registration opener = methods::substituteUrlOpenerForTesting([&](const QUrl& url) {
            opened << url;
            return true;
        });
        // Emitted the way the label would emit it for a click on the link named "agreement".
        Q_EMIT shown->messageLabel()->linkActivated(u"agreement"_s);
        QTRY_COMPARE(opened.size(), 1);
        // The page address is the current service's agreementPages base followed by the dialog's
        // agreementPage.
        QCOMPARE(opened.first(), QUrl(ServiceAddresses::current().agreementPages +
                                      DeviceOperationConfirmationDialog::agreementPage));
        QVERIFY(opened.first().scheme().startsWith(u"http"_s));
        QVERIFY(!outcome->done);  // reading the agreement answers nothing
    }

    // Consent is stored for the signed-in account only, then the phone opens: from the row it first joins
    // the preview, from a tile it only opens.
    void consentOpensThePhone_data() {
        QTest::addColumn<int>("mode");  // -1: none
        QTest::addColumn<bool>("joinsPreview");
        QTest::newRow("from the phone row") << 2 << true;
        QTest::newRow("from a tile") << -1 << false;
    }
    void consentOpensThePhone() {
        QFETCH(int, mode);
        QFETCH(bool, joinsPreview);
        setUpLine(SupplierLine::baiduyun);
        // p4 is outside the preview, so the first row can show it joining the preview.
        const Device outside = firstPhones(4).at(3);
        // Sets the stream entries to a single one for p4, for the phone that consent will open.
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{*outside.id, {{u"state"_s, 0}, {u"textureId"_s, 9}}}}));
        // A mode of -1 passes nullopt, which is the tile path.
        auto outcome = started(DeviceOperationConfirmationDialog::show(
            container(), 2, outside, mode < 0 ? std::nullopt : std::optional(mode)));
        press(dialog<DeviceOperationConfirmationDialog>()->confirmButton());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional(QVariant(true)));
        QVERIFY(settings::isAuthed(kDemoMobile));
        // Consent is stored per account number; another number still has no consent.
        QVERIFY(!settings::isAuthed(u"13900139000"_s));  // another account is asked again
        QTRY_COMPARE(b().host->callsOf(kOpenForm).size(), 1);
        QCOMPARE(b().host->callsOf(kOpenForm).first().arguments.toMap().value(u"id"_s).toString(),
                 *outside.id);
        bool inPreview = false;
        for (const Device& d : b().state().selectedDevices) inPreview |= d.id == outside.id;
        QCOMPARE(inPreview, joinsPreview);
        // Consent and opening the phone send nothing to the service.
        QCOMPARE(b().server.recorder().count(), 0u);
    }

    void viewOnlyHint_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("cross");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("stored");
        // Only confirming with the box ticked stores the choice; the close cross answers false and
        // stores nothing, even when the box is ticked.
        QTest::newRow("确定") << false << false << true << false;
        QTest::newRow("不再提示, 确定") << true << false << true << true;
        QTest::newRow("close cross") << false << true << false << false;
        QTest::newRow("不再提示, close cross") << true << true << false << false;
    }
    void viewOnlyHint() {
        QFETCH(bool, tick);
        QFETCH(bool, cross);
        QFETCH(bool, answer);
        QFETCH(bool, stored);
        auto outcome = started(DeviceBatchHintConfirmationDialog::show(container()));
        auto* shown = dialog<DeviceBatchHintConfirmationDialog>();
        QVERIFY(shown);
        // The hint dialog has no cancel button.
        QVERIFY(!shown->cancelButton());
        QCOMPARE(shown->remindBox()->value(), std::optional(false));
        // Counts changes of the global data; exactly one is expected when the choice is stored and
        // none otherwise.
        QSignalSpy republished(&container().get<GlobalDataNotifier>(), &NotifierBase::changed);
        if (tick)
            QTest::mouseClick(shown->remindBox(), Qt::LeftButton, {}, shown->remindBox()->boxRect().center());
        QCOMPARE(shown->noMoreReminders(), tick);
        QVERIFY(!settings::get(settings::haveNoAccessDevice));  // ticking alone stores nothing
        if (cross) {
            shown->closeButton()->click();
        } else {
            press(shown->confirmButton());
        }
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional(QVariant(answer)));
        QCOMPARE(settings::get(settings::haveNoAccessDevice), stored);
        QCOMPARE(republished.size(), stored ? 1 : 0);
    }

    // What typing or pasting leaves in the name field, and whether the name may be sent.
    void renameField_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("valid");

        // Typed full stops and commas are dropped as they arrive.
        QTest::newRow("typed full stop and comma") << u"a.b,c"_s << false << u"abc"_s << true;
        QTest::newRow("pasted full-width comma") << u"云机，一号"_s << true << u"云机一号"_s << true;
        QTest::newRow("every refused character") << u"<a>:\"b/\\|?*c"_s << true << u"abc"_s << true;
        // The full-width full stop passes the filter, unlike the full-width comma.
        QTest::newRow("full-width full stop stays") << u"一号。"_s << true << u"一号。"_s << true;
        QTest::newRow("32 characters") << QString(32, u'名') << true << QString(32, u'名') << true;
        // 32 characters are valid; 33 stay in the field but disable confirm and show the rule
        // message.
        QTest::newRow("33 characters") << QString(33, u'x') << true << QString(33, u'x') << false;
        // An emptied field also disables confirm.
        QTest::newRow("emptied") << QString() << false << QString() << false;
    }
    void renameField() {
        QFETCH(QString, entry);
        QFETCH(bool, pasted);
        QFETCH(QString, kept);
        QFETCH(bool, valid);
        setUpLine(SupplierLine::baiduyun);
        auto outcome = started(DeviceRenameConfirmationDialog::show(container(), p_[0]));
        auto* shown = dialog<DeviceRenameConfirmationDialog>();
        QVERIFY(shown);
        QLineEdit* editor = shown->nameField()->editor();
        // The field starts with the current name, and confirm is already enabled for it.
        QCOMPARE(editor->text(), *p_[0].name);
        QVERIFY(shown->confirmButton()->isEnabled());  // the unchanged name may be sent at once
        QCOMPARE(shown->labelBottomSpacing(), 2);
        // Select-all then Delete empties the field through the keyboard, so the empty state goes
        // through the same checks as typing.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        enter(editor, entry, pasted);
        QCOMPARE(editor->text(), kept);
        QCOMPARE(shown->typedName(), kept);
        QCOMPARE(shown->confirmButton()->isEnabled(), valid);
        QCOMPARE(shown->nameField()->errorText(),
                 valid ? QString() : DeviceRenameConfirmationDialog::ruleMessage);
        // The label stays level with the box whether or not the error line shows.
        QCOMPARE(shown->labelBottomSpacing(), valid ? 2 : 16);
        if (!valid) {
            // Clicking a disabled confirm button neither closes the dialog nor sends anything.
            QTest::mouseClick(shown->confirmButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(!outcome->done);
            QCOMPARE(b().server.recorder().count(), 0u);
            return;
        }
        confirm(shown, outcome);
        QCOMPARE(outcome->result, std::optional(QVariant(true)));
        // The name parameter of the last rename request equals the text the field kept.
        QCOMPARE(b().server.recorder().last("/api/userProduct")->param("name"),
                 std::optional(kept.toStdString()));
    }

    // A name is one query value whatever it holds; the lists are reloaded before the dialog closes.
    void renameSendsTheNameAsOneValue_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"我的 云机"_s;
        // & and = must stay inside the name value; params("name") must yield exactly one value and
        // params("id") only p1's id.
        QTest::newRow("query characters") << u"x&id=2"_s;
        QTest::newRow("percent and plus") << u"50%+1#a"_s;
    }
    void renameSendsTheNameAsOneValue() {
        QFETCH(QString, name);
        setUpLine(SupplierLine::baiduyun);
        // p2's name is read before the rename, to prove later that only p1 changed.
        const Json otherName = serviceName(*p_[1].id);
        auto outcome = started(DeviceRenameConfirmationDialog::show(container(), p_[0]));
        auto* shown = dialog<DeviceRenameConfirmationDialog>();
        QLineEdit* editor = shown->nameField()->editor();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        enter(editor, name);
        confirm(shown, outcome);
        QCOMPARE(outcome->result, std::optional(QVariant(true)));

        const auto sent = b().server.recorder().requests("/api/userProduct");
        QCOMPARE(sent.size(), 1u);
        // A PUT with an empty body: the id and the name travel only as query values.
        QCOMPARE(sent.front().method, "PUT");
        QCOMPARE(sent.front().body, "");
        QCOMPARE(sent.front().params("id"), std::vector<std::string>{p_[0].id->toStdString()});
        QCOMPARE(sent.front().params("name"), std::vector<std::string>{name.toStdString()});
        QCOMPARE(serviceName(*p_[0].id), Json(name.toStdString()));
        QCOMPARE(serviceName(*p_[1].id), otherName);
        // Reloaded into the cache before the dialog closed.
        QCOMPARE(b().cached(*p_[0].id)->name, std::optional(name));
        QVERIFY(b().shown.contains(u"loading 正在重命名云机..."_s));
    }

    void renameRefusedKeepsTheTypedName() {
        setUpLine(SupplierLine::baiduyun);
        b().server.script("/api/userProduct", ScriptedAnswer::envelope(500, "名称不能为空"));
        auto outcome = started(DeviceRenameConfirmationDialog::show(container(), p_[0]));
        auto* shown = dialog<DeviceRenameConfirmationDialog>();
        // The field is not cleared here, so the typed text is appended to the current name.
        enter(shown->nameField()->editor(), u"二"_s);
        confirm(shown, outcome);
        QCOMPARE(toasts(), QStringList{u"名称不能为空"_s});
        QVERIFY(!outcome->done);
        QCOMPARE(dialog<DeviceRenameConfirmationDialog>(), shown);
        // The typed name survives the refusal.
        QCOMPARE(shown->typedName(), *p_[0].name + u"二"_s);
        // No list reload is requested after a refusal.
        QCOMPARE(b().server.recorder().count("/api/userProduct/rewShiftList"), 0u);
    }

    void replaceRefusal_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<QString>("message");
        QTest::newRow("granted to another account")
            << 1 << u"云手机正在授权中，请与被授权者确认，然后将云手机撤销授权再由您进行更换。"_s;
        QTest::newRow("granted to this account") << 2 << u"您无法对被授权的云手机更换，请联系授权者。"_s;
    }
    void replaceRefusal() {
        QFETCH(int, authType);
        QFETCH(QString, message);
        setUpLine(SupplierLine::baiduyun);
        // authType 1 or 2 turns the dialog into a refusal; isBindIp is set to show that a refusal
        // hides the IP box even for a bound phone.
        Device granted = p_[0];
        granted.authType = authType;
        granted.isBindIp = 1;
        auto outcome = started(DeviceReplaceConfirmationDialog::show(container(), granted));
        auto* shown = dialog<DeviceReplaceConfirmationDialog>();
        QVERIFY(shown->isRefusal());
        QCOMPARE(shown->shownTitle(), u"更换云手机提示"_s);
        QCOMPARE(shown->messageLabel()->text(), message);
        QVERIFY(!shown->cancelButton());
        QVERIFY(!shown->ipBox());
        // A refusal has the plain 380 by 220 size, because it has no box.
        QCOMPARE(shown->size(), QSize(380, 220));
        press(shown->confirmButton());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::nullopt);
        QCOMPARE(b().server.recorder().count(), 0u);
    }

    void replaceIpTransfer_data() {
        QTest::addColumn<int>("isBindIp");
        QTest::addColumn<int>("presses");  // on the box's label
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("height");
        // The box appears only when isBindIp is 1 and starts ticked; each press toggles it, so two
        // presses send "1" again. Without a box "1" is sent.
        QTest::newRow("no bound IP, no box") << 0 << 0 << u"1"_s << 220;
        // The box adds 62 pixels of height: 282 against 220.
        QTest::newRow("box ticked") << 1 << 0 << u"1"_s << 282;
        QTest::newRow("box cleared") << 1 << 1 << u"0"_s << 282;
        QTest::newRow("box cleared and ticked again") << 1 << 2 << u"1"_s << 282;
    }
    void replaceIpTransfer() {
        QFETCH(int, isBindIp);
        QFETCH(int, presses);
        QFETCH(QString, sent);
        QFETCH(int, height);
        setUpLine(SupplierLine::baiduyun);
        Device own = p_[0];
        own.isBindIp = isBindIp;
        auto outcome = started(DeviceReplaceConfirmationDialog::show(container(), own));
        auto* shown = dialog<DeviceReplaceConfirmationDialog>();
        QCOMPARE(shown->size(), QSize(380, height));
        QCOMPARE(shown->ipBox() != nullptr, isBindIp == 1);
        for (int i = 0; i < presses; ++i) {
            // Clicks the box's label when it has one, otherwise the box itself; both should toggle
            // it.
            QLabel* label = shown->ipBox()->findChild<QLabel*>();
            QWidget* target = label ? static_cast<QWidget*>(label) : shown->ipBox();
            QTest::mouseClick(target, Qt::LeftButton);
        }
        if (shown->ipBox()) QCOMPARE(shown->ipBox()->value(), sent == u"1");
        confirm(shown, outcome);
        const auto requests = b().server.recorder().requests("/api/phone/newPhone3");
        QCOMPARE(requests.size(), 1u);
        QCOMPARE(requests.front().param("productId"), std::optional(p_[0].id->toStdString()));
        // ipTransfer is sent as the text "1" or "0", next to productId, in the query.
        QCOMPARE(requests.front().param("ipTransfer"), std::optional(sent.toStdString()));
    }

    // After the service took the replacement: the control window's data goes, the phone leaves the
    // preview, the user is told, the lists are reloaded, and only then the dialog closes.
    void replaceFollowUpOrder() {
        setUpLine(SupplierLine::baiduyun);
        QStringList steps;
        // Each step is tagged with the number of list reload requests so far, so "#0" means before
        // the reload and "#1" after it.
        const auto mark = [&](const QString& step) {
            steps << step + u" #"_s +
                         QString::number(b().server.recorder().count("/api/userProduct/rewShiftList"));
        };
        connect(&container().get<ControlDeviceDataModule>(), &NotifierBase::changed, this,
                [&] { mark(u"controls"_s); });
        const QString id = *p_[0].id;
        bool left = false;
        // Records only the first change after which p1 is no longer previewed.
        connect(&b().devices(), &NotifierBase::changed, this, [&] {
            bool present = false;
            for (const Device& d : b().state().selectedDevices) present |= d.id == id;
            if (!present && !left) {
                left = true;
                mark(u"left preview"_s);
            }
        });
        // Toasts are caught through an application event filter, removed again once the dialog
        // closed.
        ToastWatcher watcher;
        watcher.onToast = [&](const QString& text) { mark(u"toast "_s + text); };
        qApp->installEventFilter(&watcher);
        auto outcome = started(DeviceReplaceConfirmationDialog::show(container(), p_[0]));
        auto* shown = dialog<DeviceReplaceConfirmationDialog>();
        press(shown->confirmButton());
        QTRY_VERIFY(outcome->done);
        mark(u"closed"_s);
        qApp->removeEventFilter(&watcher);
        // Expected order: control data changes, p1 leaves the preview, the toast shows, the lists
        // reload, and only then does the show finish.
        QCOMPARE(steps, (QStringList{u"controls #0"_s, u"left preview #0"_s,
                                     u"toast "_s + DeviceReplaceConfirmationDialog::replacedToast + u" #0"_s,
                                     u"closed #1"_s}));
        // A successful replacement still hands back nothing.
        QCOMPARE(outcome->result, std::nullopt);
        QVERIFY(!manager().state().selectedDeviceIds.contains(id));
        QTRY_VERIFY(!b().loadingShown());
    }

    void replaceRefusedKeepsTheBox() {
        setUpLine(SupplierLine::baiduyun);
        b().server.script("/api/phone/newPhone3", ScriptedAnswer::envelope(500, "今日更换次数已用完"));
        Device own = p_[0];
        own.isBindIp = 1;
        auto outcome = started(DeviceReplaceConfirmationDialog::show(container(), own));
        auto* shown = dialog<DeviceReplaceConfirmationDialog>();
        // One click clears the ticked box before confirming.
        QTest::mouseClick(shown->ipBox(), Qt::LeftButton);
        confirm(shown, outcome);
        QCOMPARE(toasts(), QStringList{u"今日更换次数已用完"_s});
        QVERIFY(!outcome->done);
        // After the refusal the box still reads cleared, p1 stays previewed and no reload is
        // requested.
        QCOMPARE(shown->ipTransfer(), false);
        QCOMPARE(b().state().selectedDevices.size(), 3);
        QCOMPARE(b().server.recorder().count("/api/userProduct/rewShiftList"), 0u);
    }

    // Each dialog at its size with its title; with TLR_DIALOG_SHOTS set, a picture of each lands there.
    void looks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::newRow("restart") << u"restart"_s << u"确认重启"_s << QSize(380, 225);
        QTest::newRow("reset") << u"reset"_s << u"确认恢复出厂"_s << QSize(380, 225);
        QTest::newRow("batch restart") << u"batch restart"_s << u"确认批量重启"_s << QSize(380, 225);
        QTest::newRow("batch reset") << u"batch reset"_s << u"确认批量恢复出厂"_s << QSize(380, 225);
        QTest::newRow("consent") << u"consent"_s << u"确认操作云手机"_s << QSize(380, 260);
        QTest::newRow("hint") << u"hint"_s << u"操作提醒"_s << QSize(380, 220);
        QTest::newRow("rename") << u"rename"_s << u"云手机重命名"_s << QSize(380, 220);
        QTest::newRow("rename error") << u"rename error"_s << u"云手机重命名"_s << QSize(380, 220);
        QTest::newRow("replace") << u"replace"_s << u"确认更换云手机"_s << QSize(380, 220);
        // The IP box makes the replace dialog 282 high instead of 220.
        QTest::newRow("replace with IP") << u"replace ip"_s << u"确认更换云手机"_s << QSize(380, 282);
        QTest::newRow("replace refusal") << u"replace refusal"_s << u"更换云手机提示"_s << QSize(380, 220);
    }
    void looks() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        setUpLine(SupplierLine::baiduyun);
        Device phone = p_[0];
        std::shared_ptr<Outcome> outcome;
        if (kind == u"consent") {
            outcome = started(DeviceOperationConfirmationDialog::show(container(), 2, phone));
        } else if (kind == u"hint") {
            outcome = started(DeviceBatchHintConfirmationDialog::show(container()));
        } else if (kind.startsWith(u"rename")) {
            outcome = started(DeviceRenameConfirmationDialog::show(container(), phone));
        } else if (kind.startsWith(u"replace")) {
            phone.isBindIp = kind == u"replace ip" ? 1 : 0;
            // authType 2 makes the replace dialog its refusal form.
            phone.authType = kind == u"replace refusal" ? 2 : 0;
            outcome = started(DeviceReplaceConfirmationDialog::show(container(), phone));
        } else {
            outcome = openPower(kind);
        }
        auto* shown = dialog<OperationDialog>();
        QVERIFY(shown);
        if (kind == u"rename error") {
            auto* rename = qobject_cast<DeviceRenameConfirmationDialog*>(shown);
            rename->nameField()->editor()->clear();
            // 33 characters make the error line show, so the dialog is measured with it.
            QTest::keyClicks(rename->nameField()->editor(), QString(33, u'x'));
        }
        QCoreApplication::processEvents();
        QCOMPARE(shown->size(), size);
        QCOMPARE(shown->shownTitle(), title);
        // Every text fits inside the frame.
        for (QWidget* child : shown->findChildren<QWidget*>()) {
            if (!child->isVisible()) continue;
            const QRect inFrame(child->mapTo(shown, QPoint(0, 0)), child->size());
            QVERIFY2(QRect(QPoint(0, 0), size).contains(inFrame),
                     qPrintable(child->metaObject()->className() + u" outside the frame"_s));
        }
        // Spaces in the kind become underscores, so "batch restart" is saved as batch_restart.png
        // in that folder.
        const QString folder = qEnvironmentVariable("TLR_DIALOG_SHOTS");
        if (!folder.isEmpty()) {
            QString name = kind;
            QVERIFY(shown->grab().save(folder + u"/"_s + name.replace(u' ', u'_') + u".png"_s));
        }
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output for this file is included
// below.
QTEST_MAIN(OperationDialogsTest)
#include "operation_dialogs_test.moc"
