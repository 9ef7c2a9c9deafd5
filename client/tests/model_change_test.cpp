/*
 * Exercises the random and custom model-change dialogs end to end against a scripted server, then
 * checks what was sent, to which phones, and which toasts appeared. Each test first calls
 * setUpLine. It syncs devices, filters to one supplier line, keeps three unfrozen phones with a
 * cloud id, previews them and chooses two of them. It then clears the request recorder and the
 * shown list, so later checks see only what the dialog itself caused. The random dialog's task
 * runs through started(), which records its result in a shared Outcome that tests poll with QTRY
 * macros. The custom dialog is opened through model_change::launch, the same path the menus use.
 */
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_manager_notifier.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device_operation/model_change/model_change_dialogs.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

// QFETCH and the data columns can only carry types known to the meta-type system, so this
// declaration is needed before SupplierLine can serve as a column.
Q_DECLARE_METATYPE(SupplierLine)

using standin::ScriptedAnswer;
using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// Picks the dialog a row drives: random confirms straight away, while custom needs a model row
// picked in a card before its confirm button enables.
enum class Kind { random, custom };

// Shared between the test and the spawned coroutine; done is set only after result is stored, so a
// test that waits on done can read result.
struct Outcome {
    bool done = false;
    std::optional<QVariant> result;
};

// The inner coroutine takes the task and the Outcome as parameters rather than captures, so both
// live in its coroutine frame; captures would live in the temporary lambda object, which is
// destroyed as soon as this call returns.
std::shared_ptr<Outcome> started(QCoro::Task<std::optional<QVariant>> shown) {
    auto outcome = std::make_shared<Outcome>();
    HiDefend::spawn(
        [](QCoro::Task<std::optional<QVariant>> task, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
            out->result = co_await std::move(task);
            out->done = true;
        }(std::move(shown), outcome));
    return outcome;
}

// Builds a JSON array of strings in list order, so comparing it with a request body also checks
// the order; an empty list gives an empty array.
Json texts(const QStringList& list) {
    Json out = Json::array();
    for (const QString& t : list) out.push_back(t.toStdString());
    return out;
}

}  // namespace

// Declared after the anonymous namespace that defines Kind, so that QFETCH(Kind, …) and
// addColumn<Kind> compile.
Q_DECLARE_METATYPE(Kind)

// Random and chosen model changes from the operable phones of the control selection, line by line, against
// the service stand-in: what is sent, to which phones, and what the user is told.
class ModelChangeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // p1, p2, p3 of the active line; p1 and p3 are chosen, all three previewed in the order p3, p2, p1.
    QList<Device> p_;

    // Valid only between initTestCase and cleanupTestCase, which create and drop bench_.
    DeviceState& b() { return *bench_; }
    StateContainer& container() { return *b().container; }
    DeviceManagerNotifier& manager() { return container().get<DeviceManagerNotifier>(); }

    // `viewOnly`: the other demo account owns every phone and lets this one only view them.
    void setUpLine(SupplierLine line, bool viewOnly = false) {
        // Syncing first makes the group read below reflect the data that init's setUp left on the
        // server.
        runTask(b().devices().syncDevicesData());
        // Filtering is skipped when the line is already active, which avoids a request that the
        // recorder would otherwise see.
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        // Keeps, in group order, the first three phones whose freezeStatus is not 1 and whose
        // cloud id is non-empty; it is run a second time after grants to re-read the same phones.
        const auto pick = [&] {
            p_.clear();
            for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s)))
                if (d.freezeStatus != 1 && d.cloudId && !d.cloudId->isEmpty() && p_.size() < 3) p_ << d;
        };
        pick();
        // A failed check here fails the test but returns only from this helper.
        QCOMPARE(p_.size(), 3);
        if (viewOnly) {
            // The grants made by the other account turn the three phones view-only, and the sync
            // that follows brings that state into the client.
            for (const Device& d : p_) b().grantForViewing(*d.id);
            runTask(b().devices().syncDevicesData());
            const QStringList ids{*p_[0].id, *p_[1].id, *p_[2].id};
            // The re-read must give back the same three ids, each now not operable, so the
            // view-only tests really act on view-only phones.
            pick();
            for (const Device& d : p_) {
                QVERIFY(ids.contains(*d.id));
                QVERIFY(!isOperable(d));
            }
        }
        // Previews all three phones in the order p3, p2, p1; this preview order is the one that
        // chosen() reproduces.
        runTask(b().devices().selectDevices({p_[2], p_[1], p_[0]}, true));
        // Chooses p1 and p3 only; p2 is previewed but not chosen, so a request that listed it
        // would fail the phone checks.
        manager().updateSelectedDevices({*p_[0].id, *p_[2].id}, {*p_[0].cloudId, *p_[2].cloudId});
        // Clearing after setup keeps the sync, filter and selection traffic and overlays out of
        // every later count.
        b().server.recorder().clear();
        b().shown.clear();
    }

    // The chosen phones in the preview order (p3, then p1), as ids or cloud ids.
    QStringList chosen(bool cloud) const {
        // The tests expect requests to list the chosen phones in preview order (p3 first), not in
        // the order they were chosen.
        return cloud ? QStringList{*p_[2].cloudId, *p_[0].cloudId} : QStringList{*p_[2].id, *p_[0].id};
    }

    template <class D>
    D* dialog() {
        // Pending events are processed first, so a widget shown just before this call counts as
        // visible; the first visible match is returned, or null.
        QCoreApplication::processEvents();
        const auto list = test_support::visible<D>(*b().window);
        return list.isEmpty() ? nullptr : list.first();
    }

    // Keeps only the "toast " entries and strips that six-character prefix; loading entries are
    // dropped.
    QStringList toasts() {
        QStringList out;
        for (const QString& s : b().shown)
            if (s.startsWith(u"toast "_s)) out << s.mid(6);
        return out;
    }

    // Fails the current test when the button is null or hidden, before any click is attempted.
    static void press(QWidget* button) {
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Opens the custom dialog the way the menus do; null when it did not open.
    DeviceBatchCustomConfirmationDialog* launchCustom() {
        runTask(model_change::launch(container()));
        DeviceBatchCustomConfirmationDialog* shown = nullptr;
        // QTRY_VERIFY leaves through a bare return on failure, which does not compile in a
        // function returning a pointer; inside the lambda it ends only the lambda, and shown stays
        // null.
        [&] { QTRY_VERIFY((shown = dialog<DeviceBatchCustomConfirmationDialog>())); }();
        return shown;
    }

    // Opens the dialog of `kind` with a model chosen, ready to confirm; null when it did not open. Only the
    // random dialog is awaited through `outcome`; the custom one is launched the way the menus do.
    OperationDialog* openReady(Kind kind, std::shared_ptr<Outcome>& outcome) {
        // Only the random dialog is started through started(), so outcome stays empty for the
        // custom kind.
        if (kind == Kind::random) {
            outcome = started(DeviceBatchRandomConfirmationDialog::show(container()));
            OperationDialog* shown = nullptr;
            [&] { QTRY_VERIFY((shown = dialog<DeviceBatchRandomConfirmationDialog>())); }();
            return shown;
        }
        auto* custom = launchCustom();
        // A model is chosen only when the dialog opened; otherwise null goes back and the caller's
        // QVERIFY fails.
        if (custom) chooseFirstModel(custom);
        return custom;
    }

    // Unfolds the first card by its arrow, waits for its first row to show, picks that row, then
    // waits for confirm to enable; pressing a row before it is visible would fail press().
    void chooseFirstModel(DeviceBatchCustomConfirmationDialog* shown) {
        press(shown->cards().first().arrow);
        QTRY_VERIFY(shown->cards().first().rows.first()->isVisible());
        press(shown->cards().first().rows.first());
        QTRY_VERIFY(shown->confirmButton()->isEnabled());
    }

  private Q_SLOTS:
    // One bench serves the whole test case, and init/cleanup reset it around each test function.
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    // One row per line and kind. The method, path and key columns say where the phones must
    // appear, and the extra column gives one more field to check.
    void requestPerLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");    // the body key or query parameter holding the phones
        QTest::addColumn<bool>("cloud");     // phones named by cloud id
        QTest::addColumn<QString>("extra");  // one more field: "name=value", in the body or the query
        QTest::addColumn<QString>("toast");  // empty: no toast, the dialog closes silently

        // The expected toast for the zijieyun and aliyun custom rows is the dialog's own
        // successText, so this table never repeats that text.
        const QString restarting = DeviceBatchCustomConfirmationDialog::successText;
        // Random rows expect no toast: a random change closes its dialog without any message.
        QTest::newRow("zijieyun random") << SupplierLine::zijieyun << Kind::random << u"POST"_s
                                         << u"/api/userProduct/updatePodPropertyRandom"_s << u"userpIds"_s
                                         << false << QString() << QString();
        QTest::newRow("aliyun random")
            << SupplierLine::aliyun << Kind::random << u"POST"_s << u"/api/userProduct/ali/replaceMobile"_s
            << u"userProductIds"_s << false << u"type=1"_s << QString();
        // The zebyun rows name phones by cloud id in a GET query, unlike every other line.
        QTest::newRow("zebyun random")
            << SupplierLine::zebyun << Kind::random << u"GET"_s
            << u"/api/userProduct/cloud/zeb/randomMobile"_s << u"podIds"_s << true << QString() << QString();
        QTest::newRow("baiduyun random")
            << SupplierLine::baiduyun << Kind::random << u"POST"_s << u"/api/phone/renewPhoneBatchBody"_s
            << u"productIds"_s << false << QString() << QString();
        QTest::newRow("huaweiyun random")
            << SupplierLine::huaweiyun << Kind::random << u"GET"_s << u"/api/userProduct/randomMobile"_s
            << u"upIds"_s << false << QString() << QString();
        QTest::newRow("zijieyun custom")
            << SupplierLine::zijieyun << Kind::custom << u"POST"_s << u"/api/userProduct/updatePodProperty"_s
            << u"userpIds"_s << false << u"propertyName=honor_magic6"_s << restarting;
        QTest::newRow("aliyun custom")
            << SupplierLine::aliyun << Kind::custom << u"POST"_s << u"/api/userProduct/ali/replaceMobile"_s
            << u"userProductIds"_s << false << u"type=2"_s << restarting;
        // The zebyun custom change uses the same GET path as its random change, with the chosen
        // brandId added to the query.
        QTest::newRow("zebyun custom") << SupplierLine::zebyun << Kind::custom << u"GET"_s
                                       << u"/api/userProduct/cloud/zeb/randomMobile"_s << u"podIds"_s << true
                                       << u"brandId=zb-3001"_s << u"操作成功"_s;
        QTest::newRow("baiduyun custom")
            << SupplierLine::baiduyun << Kind::custom << u"POST"_s << u"/api/userProduct/replaceMobile"_s
            << u"upIds"_s << false << u"mbId=1001"_s << u"操作成功"_s;
        QTest::newRow("huaweiyun custom")
            << SupplierLine::huaweiyun << Kind::custom << u"POST"_s << u"/api/userProduct/replaceMobile"_s
            << u"upIds"_s << false << u"mbId=1001"_s << u"操作成功"_s;
    }
    void requestPerLine() {
        QFETCH(SupplierLine, line);
        QFETCH(Kind, kind);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(bool, cloud);
        QFETCH(QString, extra);
        QFETCH(QString, toast);
        setUpLine(line);

        std::shared_ptr<Outcome> outcome;
        OperationDialog* shown = openReady(kind, outcome);
        QVERIFY(shown);
        // After confirm, every OperationDialog and the loading overlay must be gone before the
        // request is inspected.
        press(shown->confirmButton());
        QTRY_VERIFY(!dialog<OperationDialog>());
        QTRY_VERIFY(!b().loadingShown());

        const auto sent = b().server.recorder().requests(path.toStdString());
        // The huaweiyun random row is the only case where this path is hit twice; only the last of
        // those requests is checked below.
        QCOMPARE(sent.size(),
                 method == u"GET" && kind == Kind::random && line == SupplierLine::huaweiyun ? 2u : 1u);
        const standin::Request& request = sent.back();
        QCOMPARE(QString::fromStdString(request.method), method);
        const QStringList phones = chosen(cloud);
        // GET rows differ by line. With cloud ids, podIds holds them comma-joined, for example
        // "c3,c1". Otherwise the key repeats once per phone, and the repeats are compared in
        // order.
        if (method == u"GET") {
            if (cloud) {
                QCOMPARE(QString::fromStdString(request.param("podIds").value_or("")), phones.join(u','));
            } else {
                QStringList got;
                for (const auto& v : request.params(key.toStdString())) got << QString::fromStdString(v);
                QCOMPARE(got, phones);
            }
        } else {
            // POST rows must carry a JSON body whose key holds the phones as an array of strings.
            QVERIFY(request.json);
            QCOMPARE(request.json->at(key.toStdString()), texts(phones));
        }
        if (!extra.isEmpty()) {
            // The split happens at the first '='; section(…, 1) keeps the rest, so a value that
            // itself contains '=' stays whole.
            const QString name = extra.section(u'=', 0, 0), value = extra.section(u'=', 1);
            const std::string wanted = value.toStdString();
            if (method == u"GET") {
                QCOMPARE(request.param(name.toStdString()).value_or(""), wanted);
            } else {
                const Json& field = request.json->at(name.toStdString());
                // A string field is compared by its text and any other kind by its dump. So
                // "type=1" matches a body value of 1 or "1", and "propertyName=honor_magic6"
                // matches only that string.
                QCOMPARE(field.is_string() ? field.get<std::string>() : field.dump(), wanted);
            }
        }
        // The aliyun random change must also send templateId as an empty string.
        if (kind == Kind::random && line == SupplierLine::aliyun)
            QCOMPARE(request.json->at("templateId"), Json(""));
        // Exactly one toast, the expected one, or none at all when the column is empty.
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList{} : QStringList{toast});
    }

    // Only operable phones count: with every chosen phone view-only nothing is sent from either entry.
    void viewOnlySelectionSendsNothing_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("toast");
        QTest::newRow("random") << Kind::random << u"请选择需要操作的云机"_s;
        QTest::newRow("custom") << Kind::custom << u"请选择需允许操作的云机"_s;
    }
    void viewOnlySelectionSendsNothing() {
        QFETCH(Kind, kind);
        QFETCH(QString, toast);
        // The baiduyun phones are made view-only for both entries, so the selection holds no
        // operable phone.
        setUpLine(SupplierLine::baiduyun, true);
        // The random dialog still opens; confirming it shows the refusal toast and leaves the
        // dialog open.
        if (kind == Kind::random) {
            started(DeviceBatchRandomConfirmationDialog::show(container()));
            OperationDialog* shown = nullptr;
            QTRY_VERIFY((shown = dialog<DeviceBatchRandomConfirmationDialog>()));
            press(shown->confirmButton());
            QTRY_COMPARE(toasts(), QStringList{toast});
            QVERIFY(dialog<DeviceBatchRandomConfirmationDialog>());
        } else {
            // The custom entry refuses before opening any dialog.
            runTask(model_change::launch(container()));
            QTRY_COMPARE(toasts(), QStringList{toast});
            QVERIFY(!dialog<DeviceBatchCustomConfirmationDialog>());
        }
        // Neither entry may show a loading overlay or send any request.
        QVERIFY(!b().shown.filter(u"loading "_s).size());
        QCOMPARE(b().server.recorder().count(), 0u);
    }

    // The zebyun random model is one of the list's brand ids, drawn by the random source given.
    void zebyunDrawFollowsTheRandomSource_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 7u, 42u}) QTest::addRow("seed %u", seed) << seed;
    }
    void zebyunDrawFollowsTheRandomSource() {
        QFETCH(quint32, seed);
        setUpLine(SupplierLine::zebyun);
        // twin gets the same seed as the generator handed to the dialog. Its first bounded draw
        // over the two listed ids therefore predicts the brandId that must be sent. For example,
        // bounded(2) yields 0 or 1, which picks "zb-3001" or "zb-3002".
        QRandomGenerator twin(seed);
        const QStringList listed{u"zb-3001"_s, u"zb-3002"_s};
        const QString expected = listed.at(int(twin.bounded(quint32(listed.size()))));

        auto outcome = started(
            DeviceBatchRandomConfirmationDialog::show(container(), std::make_shared<QRandomGenerator>(seed)));
        OperationDialog* shown = nullptr;
        QTRY_VERIFY((shown = dialog<DeviceBatchRandomConfirmationDialog>()));
        press(shown->confirmButton());
        // Waits for the dialog's task to finish, which must yield true, after exactly one fetch of
        // the zebyun brand list.
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->result, std::optional(QVariant(true)));
        QCOMPARE(b().server.recorder().count("/api/mobileBrand/zeb/list"), 1u);
        const auto sent = b().server.recorder().last("/api/userProduct/cloud/zeb/randomMobile");
        QVERIFY(sent);
        QCOMPARE(QString::fromStdString(sent->param("brandId").value_or("")), expected);
    }

    // Failures of the random change leave it open; the custom change closes on every answer.
    void failures_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("path");  // scripted
        QTest::addColumn<int>("code");      // 0: the connection is dropped
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("staysOpen");
        // Code 200 with an empty array answers successfully but lists no models; code 0 drops the
        // connection.
        QTest::newRow("zebyun list without models")
            << SupplierLine::zebyun << Kind::random << u"/api/mobileBrand/zeb/list"_s << 200 << QString()
            << u"获取随机参数失败"_s << true;
        QTest::newRow("huaweiyun first step refused")
            << SupplierLine::huaweiyun << Kind::random << u"/api/userProduct/randomMobile"_s << 500 << u"忙"_s
            << u"未定义错误"_s << true;
        // The refusal message is sent with surrounding spaces; the toast must show it trimmed.
        QTest::newRow("custom refused, message trimmed")
            << SupplierLine::baiduyun << Kind::custom << u"/api/userProduct/replaceMobile"_s << 500
            << u"  机型已下架 "_s << u"操作失败：机型已下架"_s << false;
        QTest::newRow("custom dropped")
            << SupplierLine::aliyun << Kind::custom << u"/api/userProduct/ali/replaceMobile"_s << 0
            << QString() << u"操作失败"_s << false;
    }
    void failures() {
        QFETCH(SupplierLine, line);
        QFETCH(Kind, kind);
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(QString, toast);
        QFETCH(bool, staysOpen);
        setUpLine(line);
        const std::string route = path.toStdString();
        // Sticky keeps the scripted answer for every call to the route, not just the first.
        if (code == 0)
            b().server.script(route, ScriptedAnswer::drop(), standin::Times::Sticky);
        else if (code == 200)
            b().server.script(route, ScriptedAnswer::envelope(200, "ok", Json::array()),
                              standin::Times::Sticky);
        else
            b().server.script(route, ScriptedAnswer::envelope(code, msg.toStdString()),
                              standin::Times::Sticky);

        std::shared_ptr<Outcome> outcome;
        OperationDialog* shown = openReady(kind, outcome);
        QVERIFY(shown);
        // The custom launch itself shows loading and may toast, so those entries are cleared and
        // only what the confirm causes gets compared.
        if (kind != Kind::random) b().shown.clear();
        press(shown->confirmButton());
        QTRY_COMPARE(toasts(), QStringList{toast});
        QTRY_VERIFY(!b().loadingShown());
        // The random dialog must still be open after a failure, while the custom one must be
        // closed.
        QCOMPARE(dialog<OperationDialog>() != nullptr, staysOpen);
    }

    // The tile menu's "一键新机" runs the same opening as the toolbar once the operations are plugged in.
    void tileMenuOpensTheChosenModelDialog() {
        setUpLine(SupplierLine::huaweiyun);
        // The registrations are held in a local for the rest of the test.
        const std::vector<Registration> plugged = device_operations::plugDeviceMenus(container());
        container().get<DeviceMenuPlugs>().openModelChange();
        DeviceBatchCustomConfirmationDialog* shown = nullptr;
        QTRY_VERIFY((shown = dialog<DeviceBatchCustomConfirmationDialog>()));
        // Opening from the tile menu fetches the brand list exactly once, with the active line as
        // supplierCode.
        QCOMPARE(b().server.recorder().count("/api/mobileBrand/list"), 1u);
        QCOMPARE(QString::fromStdString(
                     b().server.recorder().last("/api/mobileBrand/list")->param("supplierCode").value_or("")),
                 u"huaweiyun"_s);
        QVERIFY(!shown->cards().isEmpty());
    }

    void brandListFailureOpensNothing() {
        setUpLine(SupplierLine::baiduyun);
        // The error message is sent padded with spaces; the toast below expects it trimmed after
        // the failure prefix.
        b().server.script("/api/mobileBrand/list", ScriptedAnswer::envelope(500, " 服务维护中 "));
        runTask(model_change::launch(container()));
        QTRY_COMPARE(toasts(), QStringList{u"获取品牌数据失败：服务维护中"_s});
        // A loading overlay was shown while the brand list loaded and was closed afterwards.
        QVERIFY(b().shown.contains(u"loading 正在加载中..."_s));
        QVERIFY(!b().loadingShown());
        QVERIFY(!dialog<DeviceBatchCustomConfirmationDialog>());
    }

    // A zijieyun model without a property name cannot be sent: the dialog refuses it before any overlay.
    void zijieyunModelWithoutPropertyNameIsRefused() {
        // Clears propertyName of the first model in the first zijieyun group on the server, before
        // setUpLine, so the dialog loads the changed data.
        b().server.state().withArea("phone_settings", [&](Json& settings) {
            Json& brand = settings["models"]["zijieyun"][0];
            brand["mobileBrandList"][0]["propertyName"] = nullptr;
        });
        setUpLine(SupplierLine::zijieyun);
        auto* shown = launchCustom();
        QVERIFY(shown);
        chooseFirstModel(shown);
        // The radio label of the model without a property name shows the fallback text.
        QCOMPARE(shown->cards().first().radios.first()->findChild<QLabel*>()->text(), u"未知异常"_s);
        // Clearing here leaves only what the confirm causes: a failure toast, no loading overlay,
        // the same dialog still open and no request.
        b().shown.clear();
        press(shown->confirmButton());
        QTRY_COMPARE(toasts(), QStringList{u"操作失败"_s});
        QVERIFY(b().shown.filter(u"loading "_s).isEmpty());
        QVERIFY(!b().loadingShown());
        QCOMPARE(dialog<DeviceBatchCustomConfirmationDialog>(), shown);
        QCOMPARE(b().server.recorder().count("/api/userProduct/updatePodProperty"), 0u);
    }

    // One card open at a time; the chosen model's card is highlighted and "更换" enabled only with a choice;
    // zebyun models with the same brand id count as one.
    void foldingCardsAndChoice() {
        // Adds a copy of the first zebyun group under id 31 with no name and its first model's id
        // changed, plus a group 32 with no models.
        b().server.state().withArea("phone_settings", [&](Json& settings) {
            Json& brands = settings["models"]["zebyun"];
            Json twin = brands[0];
            twin["id"] = "31";
            twin["brandName"] = nullptr;
            twin["mobileBrandList"][0]["id"] = "9999";
            brands.push_back(twin);
            brands.push_back(Json{{"id", "32"}, {"brandName", "空"}});
        });
        setUpLine(SupplierLine::zebyun);
        auto* shown = launchCustom();
        QVERIFY(shown);
        const auto& cards = shown->cards();
        // Three cards, one per group: the first group, its unnamed copy and the empty one; none
        // starts unfolded and confirm starts disabled.
        QCOMPARE(cards.size(), 3);
        QVERIFY(!shown->confirmButton()->isEnabled());
        for (int g = 0; g < cards.size(); ++g) QVERIFY(!shown->isUnfolded(g));
        // The unnamed group shows the fallback title, and the empty group shows a count of (0).
        QVERIFY(cards[1].header->findChildren<QLabel*>().first()->text() == u"未命名分组"_s);
        QCOMPARE(cards[2].header->findChildren<QLabel*>().at(1)->text(), u"(0)"_s);

        // Unfolding card 1 folds card 0, so at most one card is open.
        press(cards[0].arrow);
        QVERIFY(shown->isUnfolded(0));
        press(cards[1].arrow);
        QVERIFY(shown->isUnfolded(1));
        QVERIFY(!shown->isUnfolded(0));
        QTRY_VERIFY(cards[1].rows.first()->isVisible());
        press(cards[1].rows.first());
        QTRY_VERIFY(shown->confirmButton()->isEnabled());
        QCOMPARE(shown->chosenGroup(), 1);
        // Same paasBrandId in both groups: both rows show as chosen.
        QVERIFY(cards[1].radios.first()->value());
        QVERIFY(cards[0].radios.first()->value());
        // Only the chosen card's frame carries the highlight colour #266EFE, even though both
        // cards show the shared model as chosen.
        QVERIFY(cards[1].frame->styleSheet().contains(u"#266EFE"_s, Qt::CaseInsensitive));
        QVERIFY(!cards[0].frame->styleSheet().contains(u"#266EFE"_s, Qt::CaseInsensitive));
        // The dialog keeps a fixed size of 380 by 500.
        QCOMPARE(shown->size(), QSize(380, 500));
        // When TLR_DIALOG_SHOTS names a folder, a picture of the dialog is saved there; otherwise
        // nothing is written.
        const QString folder = qEnvironmentVariable("TLR_DIALOG_SHOTS");
        QCoreApplication::processEvents();
        if (!folder.isEmpty()) QVERIFY(shown->grab().save(folder + u"/custom_model_change.png"_s));
        // Pressing the arrow of the open card folds it again.
        press(cards[1].arrow);
        QVERIFY(!shown->isUnfolded(1));
    }
};

QTEST_MAIN(ModelChangeTest)
#include "model_change_test.moc"
