#include "commons/global.h"
#include "commons/state/state_container.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_data_notifier.h"
#include "provider/device_item_status.h"
#include "provider/device_tree_notifier.h"
#include "support/test_client_device_state.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Registers these types with the meta-type system, so `addColumn`/`QFETCH` can carry them through
// the data tables.
Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(DeviceTreeType)
Q_DECLARE_METATYPE(DeviceItemCheckableAttribute)

namespace {

using T = DeviceTreeType;

// The service's clock as the phones carry it; far from any daylight-saving change.
const QDateTime kNow(QDate(2026, 6, 10), QTime(12, 0));

// Writes times in the same "yyyy-MM-dd HH:mm:ss" text the phones carry in `now`, `endTime` and
// `shiftTime`.
QString timeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Positive values lie after `kNow` and negative ones before it. For example, `minutesFromNow(-60)`
// is one hour before `kNow`.
QString minutesFromNow(qint64 minutes) {
    return timeText(kNow.addSecs(minutes * 60));
}

// Durations are counted in minutes: `kHour` is 60 and `kDay` is 1440.
constexpr qint64 kHour = 60;
constexpr qint64 kDay = 24 * kHour;

// A phone as the cache holds it, changed step by step for one row of a table.
struct Phone {
    // The phone being built; each chained call changes one field of it.
    Device d;

    // By default the phone has id "1", sits on one fixed line and is not frozen. Its server time
    // is `kNow`, with 30 days left, and it has no timed restart, keep-alive plan or proxy. Only
    // the authority fields come from the caller, and the operate right stays empty unless given.
    explicit Phone(std::optional<qint64> authType, std::optional<qint64> operate = std::nullopt) {
        d.id = QStringLiteral("1");
        d.name = QStringLiteral("云机");
        d.supplierCode = QStringLiteral("baiduyun");
        d.authType = authType;
        d.isAuthorizedOperate = operate;
        d.freezeStatus = 0;
        d.now = timeText(kNow);
        d.endTime = minutesFromNow(30 * kDay);
        d.isMacro = 0;
        d.isGuardPlan = 0;
        d.isProxy = 0;
    }
    // Each setter returns `*this`, so a row can chain them, as in `own().id("21").on(...)`.
    Phone& id(const char* id) {
        d.id = QString::fromLatin1(id);
        return *this;
    }
    Phone& on(const char* line) {
        d.supplierCode = QString::fromLatin1(line);
        return *this;
    }
    Phone& frozen() {
        d.freezeStatus = 1;
        return *this;
    }
    Phone& macro() {
        d.isMacro = 1;
        return *this;
    }
    Phone& guarded() {
        d.isGuardPlan = 1;
        return *this;
    }
    Phone& proxied() {
        d.isProxy = 1;
        return *this;
    }
    // Sets the end time this many minutes after `kNow`. Negative values make the phone already
    // expired, as in `left(-kDay)`.
    Phone& left(qint64 minutes) {
        d.endTime = minutesFromNow(minutes);
        return *this;
    }
    // Takes raw text, so a row can give an unreadable end time ("soon").
    Phone& endTime(std::optional<QString> text) {
        d.endTime = std::move(text);
        return *this;
    }
    // Takes raw text or nothing; `now(std::nullopt)` removes the server time the end time is
    // measured against.
    Phone& now(std::optional<QString> text) {
        d.now = std::move(text);
        return *this;
    }
    // Puts the last transfer this many minutes before `kNow`. A negative value places it in the
    // future, as in the "transfer time ahead" row.
    Phone& shifted(qint64 minutesAgo) {
        d.shiftTime = minutesFromNow(-minutesAgo);
        return *this;
    }
    // Sets the transfer time from raw text, so a row can give an unreadable one ("--").
    Phone& shiftTime(const char* text) {
        d.shiftTime = QString::fromLatin1(text);
        return *this;
    }
    // The implicit conversion lets rows and lists take a `Phone` wherever a `Device` is expected.
    operator Device() const { return d; }
};

// authType 0: the account's own phone.
Phone own() {
    return Phone(0);
}
// authType 1: the account's phone granted to someone else.
Phone grantedOut() {
    return Phone(1);
}
// authType 2 with operate right 1: granted to this account, with control.
Phone operable() {
    return Phone(2, 1);
}
// authType 2 with operate right 0: granted to this account for viewing only.
Phone viewOnly() {
    return Phone(2, 0);
}

const char* kRed = "#FF0000";
const char* kBlue = "#266EFE";

// The values go in the column order of `ruleTable_data`: type, agent-bound switch, device,
// checkable, label, colour. An empty label and colour mean the plain checkable attribute. Labels
// are read as UTF-8 and colours as Latin-1.
void row(const QString& name, T type, const Device& device, bool checkable, const char* label = "",
         const char* color = "", bool allowAgentBound = false) {
    QTest::newRow(qPrintable(name)) << type << allowAgentBound << device << checkable
                                    << QString::fromUtf8(label) << QString::fromLatin1(color);
}

// Wraps the future in a coroutine and blocks in `runTask` until its value is ready.
template <class Tk>
Tk await(QFuture<Tk> future) {
    return test_support::runTask(
        [](QFuture<Tk> f) -> QCoro::Task<Tk> { co_return co_await f; }(std::move(future)));
}

// The same for a future without a value.
void await(QFuture<void> future) {
    test_support::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

// Runs a task to completion.
void await(QCoro::Task<> task) {
    test_support::runTask(std::move(task));
}

// Inserts all phones in one batch and waits, so the rows are in the cache before the picker reads
// it.
void store(AppDatabase& db, const QList<Device>& devices) {
    SqlBatch batch;
    for (const Device& d : devices) batch.insert(Devices::tableName, Devices::columnNames(), d.toColumns());
    await(db.batch(std::move(batch)));
}

// A phone without an id contributes an empty string, which keeps the list aligned with the phones.
QStringList idsOf(const QList<Device>& devices) {
    QStringList ids;
    for (const Device& d : devices) ids << d.id.value_or(QString());
    return ids;
}

// Used to check that the picker's active line is among the lines it offers.
bool listed(const QList<SupplierItem>& lines, SupplierLine line) {
    for (const SupplierItem& i : lines) {
        if (i.code == line) return true;
    }
    return false;
}

QString lineText(SupplierLine line) {
    return supplierCodeOf(line);
}

// An empty code means no line was given, which the picker receives as `nullopt`.
std::optional<SupplierLine> lineOf(const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    return supplierLineOf(code);
}

// Renders each line as "code:count", so a line holding two phones appears as its code followed by
// ":2".
QStringList linesOf(const QList<SupplierItem>& items) {
    QStringList out;
    for (const SupplierItem& i : items)
        out << QStringLiteral("%1:%2").arg(supplierCodeOf(i.code)).arg(i.count);
    return out;
}

// Phones on three lines; in authorize and transfer mode the own ones with a month left are pickable.
QList<Device> twoLineFleet() {
    // Line one holds own 11 and granted-out 12. Line two holds own 21 and 22 and view-only 23.
    // Line three holds own 31 with a proxy. The counts 2, 3 and 1 appear in
    // `linesFollowFilterAndMode`.
    return {own().id("11"),
            grantedOut().id("12"),
            own().id("21").on("huaweiyun"),
            own().id("22").on("huaweiyun"),
            viewOnly().id("23").on("huaweiyun"),
            own().id("31").on("zebyun").proxied()};
}

}  // namespace

// Each test either stores its own phones in the cache or uses the bench's service and device page;
// the picker's rules are exercised through both.
class DevicePickerRulesTest : public QObject {
    Q_OBJECT

    // The service stand-in, the host stand-in and the cache directory; the service is only used by the
    // tests that synchronise.
    std::unique_ptr<test_client::DeviceState> bench_;
    // Points at the shared device cache; the fixture never deletes it.
    AppDatabase* db_ = nullptr;

  private Q_SLOTS:
    void initTestCase() {
        bench_ = std::make_unique<test_client::DeviceState>();
        db_ = &DeviceCache::unowned();
    }
    void cleanupTestCase() { bench_.reset(); }

    // Empties the cache before every test, so each sees only the phones it stores.
    void init() { test_support::runTask(db_->clearDevicesData()); }
    void cleanup() { bench_->tearDown(); }

    // Rows are grouped by mode. Within a mode, the row names with "before" show which of two notes
    // wins when a phone has both.
    void ruleTable_data() {
        QTest::addColumn<DeviceTreeType>("type");
        QTest::addColumn<bool>("allowAgentBound");
        QTest::addColumn<Device>("device");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");

        // A frozen phone: never, in any mode, even where its other properties would allow it.
        for (T type : {T::unset, T::authorize, T::transfer, T::schedule, T::netdisk, T::daemon, T::bindAgent,
                       T::unbindAgent, T::resolutionRatio, T::exchangeCode}) {
            // A frozen phone is refused in every mode with the frozen note, even on a line and
            // with the agent-bound switch that would otherwise let a granted phone through.
            row(toText(type) + QStringLiteral(": frozen granted phone"), type,
                grantedOut().frozen().on("aliyun"), false, "已冻结", "#00AFFF", true);
        }

        // With no mode every phone can be ticked. An own phone carries no note, even when expired,
        // while granted phones keep their authority note.
        row("unset: own", T::unset, own().left(-kDay), true);
        row("unset: view only", T::unset, viewOnly(), true, "可查看", "#00BE32");
        row("unset: operable", T::unset, operable(), true, "可控制", "#FF480A");
        // A granted phone with no operate right given gets the "can control" note, the same as an
        // operable one.
        row("unset: operate right not given", T::unset, Phone(2), true, "可控制", "#FF480A");
        row("unset: granted out", T::unset, grantedOut().macro(), true, "已授权", kBlue);

        // Boundary of the time rule: exactly 24 hours left passes, one minute less fails. Expired,
        // unreadable or unmeasurable end times are all treated as under 24 hours.
        row("authorize: own, exactly 24 h left", T::authorize, own().left(24 * kHour), true);
        row("authorize: own, 23 h 59 min left", T::authorize, own().left(24 * kHour - 1), false, "少于24小时",
            kRed);
        row("authorize: own, expired", T::authorize, own().left(-3 * kHour), false, "少于24小时", kRed);
        row("authorize: end time unreadable", T::authorize, own().endTime("soon"), false, "少于24小时", kRed);
        row("authorize: no server time", T::authorize, own().now(std::nullopt), false, "少于24小时", kRed);
        // The granted-out note wins over a timed restart.
        row("authorize: granted out before timed restart", T::authorize, grantedOut().macro(), false,
            "已授权", kBlue);
        row("authorize: operable", T::authorize, operable(), false, "可控制", "#FF480A");
        row("authorize: view only", T::authorize, viewOnly(), false, "可查看", "#00BE32");
        // The timed-restart note wins over the short-time note.
        row("authorize: timed restart before short time", T::authorize, own().macro().left(kHour), false,
            "定时任务", kRed);
        // In authorize mode, proxy, keep-alive and a recent transfer do not block an own phone.
        row("authorize: proxy and keep-alive do not matter", T::authorize,
            own().proxied().guarded().shifted(kHour), true);

        // A transfer exactly 24 hours ago passes; any later one fails, as do transfer times in the
        // future or unreadable. The notes are checked in order: transfer, timed restart,
        // keep-alive, short time, proxy.
        row("transfer: transferred exactly 24 h ago", T::transfer, own().shifted(24 * kHour), true);
        row("transfer: transferred 23 h ago", T::transfer, own().shifted(23 * kHour), false, "已转移一次",
            kRed);
        row("transfer: transferred 23 h 59 min ago", T::transfer, own().shifted(24 * kHour - 1), false,
            "已转移一次", kRed);
        row("transfer: transfer time ahead", T::transfer, own().shifted(-2 * kHour), false, "已转移一次",
            kRed);
        row("transfer: transfer time unreadable", T::transfer, own().shiftTime("--"), false, "已转移一次",
            kRed);
        row("transfer: transferred before timed restart", T::transfer, own().shifted(kHour).macro(), false,
            "已转移一次", kRed);
        row("transfer: timed restart before keep-alive", T::transfer, own().macro().guarded(), false,
            "定时任务", kRed);
        row("transfer: keep-alive before short time", T::transfer, own().guarded().left(kHour), false,
            "守护任务", kRed);
        row("transfer: short time before proxy", T::transfer, own().proxied().left(kHour), false,
            "少于24小时", kRed);
        // A proxy alone still lets the phone be ticked, but it keeps a red proxy note.
        row("transfer: proxy bound", T::transfer, own().proxied(), true, "已绑定代理", kRed);
        row("transfer: granted out", T::transfer, grantedOut(), false, "已授权", kBlue);
        row("transfer: operable", T::transfer, operable(), false, "可控制", "#FF480A");
        row("transfer: view only", T::transfer, viewOnly(), false, "可查看", "#00BE32");

        // In schedule mode only view-only phones are refused. An own phone with a timed restart
        // can be ticked, with its note recoloured to #F4B029.
        row("schedule: view only", T::schedule, viewOnly(), false, "可查看", "#00BE32");
        row("schedule: operable", T::schedule, operable().macro(), true, "可控制", "#FF480A");
        row("schedule: granted out", T::schedule, grantedOut(), true, "已授权", kBlue);
        row("schedule: timed restart", T::schedule, own().macro(), true, "定时任务", "#F4B029");
        row("schedule: own, expired", T::schedule, own().left(-kDay), true);

        // Netdisk refuses only view-only phones; an own phone with a timed restart carries no note
        // here.
        row("netdisk: view only", T::netdisk, viewOnly(), false, "可查看", "#00BE32");
        row("netdisk: operable", T::netdisk, operable(), true, "可控制", "#FF480A");
        row("netdisk: granted out", T::netdisk, grantedOut(), true, "已授权", kBlue);
        row("netdisk: own with timed restart", T::netdisk, own().macro().on("huaweiyun"), true);

        // In daemon mode these two lines are "not selectable" whatever the phone's authority; on
        // other lines a keep-alive plan blocks the phone.
        row("daemon: huaweiyun", T::daemon, own().on("huaweiyun"), false, "暂不可选", "#999999");
        row("daemon: zijieyun", T::daemon, operable().on("zijieyun"), false, "暂不可选", "#999999");
        row("daemon: zebyun own", T::daemon, own().on("zebyun"), true);
        row("daemon: keep-alive", T::daemon, operable().guarded(), false, "守护任务", kRed);
        row("daemon: view only", T::daemon, viewOnly(), false, "可查看", "#00BE32");
        row("daemon: operable", T::daemon, operable(), true, "可控制", "#FF480A");
        row("daemon: granted out", T::daemon, grantedOut(), true, "已授权", kBlue);

        // Binding mode refuses these lines first, even with the agent-bound switch on. A proxied
        // phone is refused in red unless the switch is on, in which case it can be ticked with a
        // blue note.
        row("bindAgent: huaweiyun", T::bindAgent, own().on("huaweiyun"), false, "暂不可选", "#999999");
        row("bindAgent: zijieyun", T::bindAgent, grantedOut().on("zijieyun"), false, "暂不可选", "#999999");
        row("bindAgent: aliyun", T::bindAgent, own().proxied().on("aliyun"), false, "暂不可选", "#999999",
            true);
        row("bindAgent: proxy bound", T::bindAgent, own().proxied(), false, "已绑定代理", kRed);
        row("bindAgent: proxy bound, bound ones allowed", T::bindAgent, own().proxied(), true, "已绑定代理",
            kBlue, true);
        // With the switch on, the proxy note is taken before the view-only note, so this view-only
        // phone can be ticked.
        row("bindAgent: proxy bound before view only", T::bindAgent, viewOnly().proxied().on("zebyun"), true,
            "已绑定代理", kBlue, true);
        row("bindAgent: view only", T::bindAgent, viewOnly(), false, "可查看", "#00BE32");
        row("bindAgent: operable", T::bindAgent, operable(), false, "可控制", "#FF480A");
        row("bindAgent: granted out", T::bindAgent, grantedOut(), true, "已授权", kBlue);
        row("bindAgent: zebyun own", T::bindAgent, own().on("zebyun"), true);

        // Unbinding needs a proxy on an own or granted-out phone. Operable and view-only phones
        // are refused even with a proxy.
        row("unbindAgent: aliyun", T::unbindAgent, own().proxied().on("aliyun"), false, "暂不可选",
            "#999999");
        row("unbindAgent: own without proxy", T::unbindAgent, own(), false, "未绑定代理", kRed);
        row("unbindAgent: own with proxy", T::unbindAgent, own().proxied(), true, "已绑定代理", kBlue);
        row("unbindAgent: view only with proxy", T::unbindAgent, viewOnly().proxied(), false, "可查看",
            "#00BE32");
        row("unbindAgent: operable with proxy", T::unbindAgent, operable().proxied(), false, "可控制",
            "#FF480A");
        row("unbindAgent: granted out with proxy", T::unbindAgent, grantedOut().proxied().on("zebyun"), true,
            "已授权", kBlue);

        // Resolution changes refuse view-only phones and phones with a timed restart; an own phone
        // with one hour left passes.
        row("resolutionRatio: granted out", T::resolutionRatio, grantedOut(), true, "已授权", kBlue);
        row("resolutionRatio: operable", T::resolutionRatio, operable(), true, "可控制", "#FF480A");
        row("resolutionRatio: view only", T::resolutionRatio, viewOnly(), false, "可查看", "#00BE32");
        row("resolutionRatio: timed restart", T::resolutionRatio, own().macro(), false, "定时任务", kRed);
        row("resolutionRatio: own", T::resolutionRatio, own().left(kHour), true);

        // Exchange codes accept only own and granted-out phones; an expired own phone passes.
        row("exchangeCode: granted out", T::exchangeCode, grantedOut(), true, "已授权", kBlue);
        row("exchangeCode: operable", T::exchangeCode, operable(), false, "可控制", "#FF480A");
        row("exchangeCode: view only", T::exchangeCode, viewOnly(), false, "可查看", "#00BE32");
        row("exchangeCode: timed restart", T::exchangeCode, own().macro(), false, "定时任务", kRed);
        row("exchangeCode: own, expired", T::exchangeCode, own().left(-kDay), true);
    }

    void ruleTable() {
        QFETCH(DeviceTreeType, type);
        QFETCH(bool, allowAgentBound);
        QFETCH(Device, device);
        QFETCH(bool, checkable);
        QFETCH(QString, label);
        QFETCH(QString, color);

        // The rule under test: one phone, one mode and the agent-bound switch.
        const DeviceItemCheckableAttribute attribute =
            device_item_status::getDeviceItemCheckableAttribute(device, type, allowAgentBound);
        QCOMPARE(attribute.checkable, checkable);
        QCOMPARE(attribute.label.value_or(QString()), label);
        // Colours are compared as upper-case "#RRGGBB"; a missing colour is compared as an empty
        // string.
        QCOMPARE(attribute.color ? attribute.color->name().toUpper() : QString(), color);
        // Every note colour is fully opaque.
        if (attribute.color) QCOMPARE(attribute.color->alpha(), 255);
        // An empty label means the whole attribute must equal the plain checkable one, with no
        // colour or icon.
        if (label.isEmpty()) QCOMPARE(attribute, DeviceItemCheckableAttribute::checkableAttribute());
    }

    void fixedAttributes_data() {
        QTest::addColumn<DeviceItemCheckableAttribute>("attribute");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("icon");
        using A = DeviceItemCheckableAttribute;
        // The label doubles as the row name. Notes without an icon pass an empty path.
        const auto add = [](const A& a, const char* label, const char* color, const char* icon = "") {
            QTest::newRow(label) << a << QString::fromUtf8(label) << QString::fromLatin1(color)
                                 << QString::fromLatin1(icon);
        };
        // Only the four authority notes carry an icon.
        add(A::frozen(), "已冻结", "#00AFFF", "assets/svg/icon_device_frozen.svg");
        add(A::authorized(), "已授权", "#266EFE", "assets/svg/icon_yj_Authorization.svg");
        add(A::operable(), "可控制", "#FF480A", "assets/svg/icon_yj_Control.svg");
        add(A::viewable(), "可查看", "#00BE32", "assets/svg/icon_yj_Watch.svg");
        add(A::macro(), "定时任务", "#FF0000");
        add(A::guardPlan(), "守护任务", "#FF0000");
        add(A::transferredOnce(), "已转移一次", "#FF0000");
        add(A::lessThan24Hours(), "少于24小时", "#FF0000");
        add(A::agentBound(), "已绑定代理", "#FF0000");
        add(A::agentUnbound(), "未绑定代理", "#FF0000");
        add(A::unavailable(), "暂不可选", "#999999");
    }

    void fixedAttributes() {
        QFETCH(DeviceItemCheckableAttribute, attribute);
        QFETCH(QString, label);
        QFETCH(QString, color);
        QFETCH(QString, icon);

        // Every predefined note starts not checkable.
        QVERIFY(!attribute.checkable);
        QCOMPARE(attribute.label.value_or(QString()), label);
        QCOMPARE(attribute.color.value_or(QColor()), QColor(color));
        QCOMPARE(attribute.iconPath.value_or(QString()), icon);
        // Icons are named under "assets/" but looked up as resources. For example,
        // "assets/svg/icon_device_frozen.svg" is checked as ":/svg/icon_device_frozen.svg".
        if (!icon.isEmpty())
            QVERIFY(QFile::exists(QStringLiteral(":/") + icon.mid(QStringLiteral("assets/").size())));

        // Made pickable, a note keeps its text and icon, and its colour unless another is given.
        const auto same = attribute.copyWith();
        QVERIFY(same.checkable);
        QCOMPARE(same.label, attribute.label);
        QCOMPARE(same.color, attribute.color);
        QCOMPARE(same.iconPath, attribute.iconPath);
        // A given colour replaces the colour and keeps the label.
        QCOMPARE(attribute.copyWith(QColor(0xF4B029)).color, QColor(0xF4B029));
        QCOMPARE(attribute.copyWith(QColor(0xF4B029)).label, attribute.label);

        // The plain attribute is checkable and has no label, colour or icon.
        const auto& plain = DeviceItemCheckableAttribute::checkableAttribute();
        QVERIFY(plain.checkable);
        QVERIFY(!plain.label && !plain.color && !plain.iconPath);
    }

    // `ids` are the phones asked for, `givenLine` is empty when no line is given, `line` is the
    // line active afterwards, and `picked` lists the ids picked, in order.
    void preselectionAcrossLines_data() {
        QTest::addColumn<DeviceTreeType>("type");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("givenLine");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("picked");

        // Phones on other lines are ignored, and 12 is refused in authorize mode, so only 11 is
        // picked on the first line.
        QTest::newRow("phones of the active line") << T::authorize << QStringList{"21", "11", "12"} << ""
                                                   << "baiduyun" << QStringList{"11"};
        // The first line has nothing pickable here, so the picker moves to line two. The picks
        // come out as 21 then 22, although 22 is listed first.
        QTest::newRow("none pickable on the active line: the first pickable phone's line")
            << T::authorize << QStringList{"12", "23", "31", "22", "21"} << ""
            << "huaweiyun" << QStringList{"21", "22"};
        // On the given line, 21 is picked and 23, being view-only, is refused.
        QTest::newRow("given line") << T::transfer << QStringList{"11", "21", "23"} << "huaweiyun"
                                    << "huaweiyun" << QStringList{"21"};
        // A given line with nothing pickable leaves the first line active and picks nothing, even
        // though 11 would be pickable there.
        QTest::newRow("given line without pickable phones: no other line")
            << T::authorize << QStringList{"11", "21", "23"} << "zebyun"
            << "baiduyun" << QStringList{};
        QTest::newRow("nothing pickable") << T::authorize << QStringList{"12", "23"} << ""
                                          << "baiduyun" << QStringList{};
        // Without a mode nothing is preselected.
        QTest::newRow("no mode") << T::unset << QStringList{"11", "21"} << ""
                                 << "baiduyun" << QStringList{};
        // Ids absent from the cache pick nothing.
        QTest::newRow("unknown ids") << T::authorize << QStringList{"404"} << ""
                                     << "baiduyun" << QStringList{};
        // 31 is proxied and line two is unavailable in binding mode, so only 11 on the first line
        // is picked.
        QTest::newRow("proxy phones in the binding mode: only other lines are pickable")
            << T::bindAgent << QStringList{"31", "21", "11"} << ""
            << "baiduyun" << QStringList{"11"};
    }

    void preselectionAcrossLines() {
        QFETCH(DeviceTreeType, type);
        QFETCH(QStringList, ids);
        QFETCH(QString, givenLine);
        QFETCH(QString, line);
        QFETCH(QStringList, picked);

        // Stores the fleet, then counts the lines so the first line becomes active before
        // preselection.
        store(*db_, twoLineFleet());
        StateContainer container;
        auto& picker = container.get<DeviceTreeNotifier>();
        picker.init(type);
        test_support::runTask(picker.getSupplierCodes());
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("baiduyun"));

        // An empty `givenLine` becomes `nullopt`, meaning no line is given.
        await(picker.preselectCheckableDevices(QSet<QString>(ids.begin(), ids.end()), lineOf(givenLine)));
        QCOMPARE(lineText(picker.state().supplierCode), line);
        QCOMPARE(picker.state().selectedDeviceIdList(), picked);
        // The ordered list and the id set must hold the same picks.
        QCOMPARE(picker.state().selectedDeviceIds(), QSet<QString>(picked.begin(), picked.end()));
    }

    // `asIds` chooses the id overload, `initial` sets `init`, and `status` is 1 to add, 0 to
    // remove and -1 to leave it unset.
    void selection_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("asIds");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<int>("status");  // -1: not given
        QTest::addColumn<QStringList>("picked");

        // The picker starts in transfer mode with phone 11 picked.
        QTest::newRow("add: pickable ones in the given order after the picked")
            << QStringList{"22", "12", "11", "21"} << false << false << -1 << QStringList{"11", "22", "21"};
        // Unknown id 404 is skipped and 21 is added after 11.
        QTest::newRow("add by id") << QStringList{"21", "404"} << true << false << 1
                                   << QStringList{"11", "21"};
        // 12 and 23 are refused in transfer mode, so the picks stay 11.
        QTest::newRow("add only unpickable ones: no change")
            << QStringList{"12", "23"} << false << false << 1 << QStringList{"11"};
        // `init` replaces the picks with exactly the given phones, pickable or not, in the given
        // order.
        QTest::newRow("init takes unpickable ones too")
            << QStringList{"23", "12"} << false << true << -1 << QStringList{"23", "12"};
        // Removing 11 and 21 leaves nothing, although 21 was never picked.
        QTest::newRow("remove") << QStringList{"11", "21"} << false << false << 0 << QStringList{};
        QTest::newRow("remove phones not picked: no change")
            << QStringList{"21"} << true << false << 0 << QStringList{"11"};
        // An empty list leaves the picks as they were, even with `init`.
        QTest::newRow("empty: no change") << QStringList{} << false << true << -1 << QStringList{"11"};
    }

    void selection() {
        QFETCH(QStringList, ids);
        QFETCH(bool, asIds);
        QFETCH(bool, initial);
        QFETCH(int, status);
        QFETCH(QStringList, picked);

        const QList<Device> fleet = twoLineFleet();
        store(*db_, fleet);
        StateContainer container;
        auto& picker = container.get<DeviceTreeNotifier>();
        picker.init(T::transfer);
        // Every row starts from 11 picked in transfer mode.
        await(picker.selectDevices(QStringList{"11"}));
        QCOMPARE(picker.state().selectedDeviceIdList(), QStringList{"11"});

        QSignalSpy published(&picker, &NotifierBase::changed);
        // With `status` unset, the call adds, as the first row shows.
        DeviceTreeNotifier::SelectOptions options{.init = initial, .status = std::nullopt};
        if (status >= 0) options.status = status == 1;
        if (asIds) {
            await(picker.selectDevices(ids, options));
        } else {
            // Looks the phones up in the fleet in the order given; an id missing from the fleet
            // would give no phone.
            QList<Device> devices;
            for (const QString& id : ids) {
                for (const Device& d : fleet) {
                    if (d.id == id) devices << d;
                }
            }
            await(picker.selectDevices(devices, options));
        }
        QCOMPARE(picker.state().selectedDeviceIdList(), picked);
        // A call that leaves the picks at 11 publishes nothing; any other result publishes exactly
        // once.
        QCOMPARE(published.count(), picked == QStringList{"11"} ? 0 : 1);
    }

    // Lines, filter, keyword and mode changes as a dialog drives them in turn.
    void linesFollowFilterAndMode() {
        store(*db_, twoLineFleet());
        StateContainer container;
        auto& picker = container.get<DeviceTreeNotifier>();
        QSignalSpy published(&picker, &NotifierBase::changed);

        // Before counting, the state holds only the first line with count 0; counting then gives
        // 2, 3 and 1.
        picker.init(T::bindAgent);
        QCOMPARE(picker.state().deviceTreeType, T::bindAgent);
        QCOMPARE(linesOf(picker.state().supplierCodes), QStringList{"baiduyun:0"});
        test_support::runTask(picker.getSupplierCodes());
        QCOMPARE(linesOf(picker.state().supplierCodes),
                 (QStringList{"baiduyun:2", "huaweiyun:3", "zebyun:1"}));

        // The same mode again with nothing picked and no search: nothing to publish.
        const int before = published.count();
        // Repeating the mode with nothing picked and no search publishes nothing.
        picker.init(T::bindAgent);
        QCOMPARE(published.count(), before);

        await(picker.selectDevices(QStringList{"11"}));
        // The has-agent filter clears the picks and keeps only line three, the line of proxied 31,
        // which becomes active.
        await(picker.setAgentBindFilterType(AgentBindFilterType::hasAgent));
        QCOMPARE(picker.state().agentBindFilterType, AgentBindFilterType::hasAgent);
        QVERIFY(picker.state().selectedDevices.isEmpty());
        QCOMPARE(linesOf(picker.state().supplierCodes), QStringList{"zebyun:1"});
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("zebyun"));

        const int afterFilter = published.count();
        // The same filter again publishes nothing.
        await(picker.setAgentBindFilterType(AgentBindFilterType::hasAgent));
        QCOMPARE(published.count(), afterFilter);

        // The no-agent filter drops line three and returns to the first line.
        await(picker.setAgentBindFilterType(AgentBindFilterType::noAgent));
        QCOMPARE(linesOf(picker.state().supplierCodes), (QStringList{"baiduyun:2", "huaweiyun:3"}));
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("baiduyun"));

        // A line switch empties the picks; a keyword keeps them.
        await(picker.selectDevices(QStringList{"12"}));
        await(picker.filterDevices(QStringLiteral("云"), std::nullopt));
        QCOMPARE(picker.state().selectedDeviceIdList(), QStringList{"12"});
        QCOMPARE(picker.state().searchKeyword, QStringLiteral("云"));
        await(picker.filterDevices(std::nullopt, SupplierLine::huaweiyun));
        QVERIFY(picker.state().selectedDevices.isEmpty());
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("huaweiyun"));
        const int afterSwitch = published.count();
        // The keyword and line already in force publish nothing.
        await(picker.filterDevices(QStringLiteral("云"), SupplierLine::huaweiyun));
        QCOMPARE(published.count(), afterSwitch);

        // The same mode keeps a line still offered; another mode goes back to the first line.
        picker.init(T::bindAgent, AgentBindFilterType::noAgent);
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("huaweiyun"));
        QCOMPARE(picker.state().searchKeyword, QString());
        // Another mode returns to the first line. The third argument turns on
        // `allowAgentBoundSelection`.
        picker.init(T::unbindAgent, AgentBindFilterType::all, true);
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("baiduyun"));
        QCOMPARE(picker.state().agentBindFilterType, AgentBindFilterType::all);
        QVERIFY(picker.state().allowAgentBoundSelection);

        // A keyword typed while the lines are counted does not cut the count short.
        QCoro::Task<QList<SupplierItem>> counting = picker.getSupplierCodes();
        await(picker.filterDevices(QStringLiteral("无此云机"), std::nullopt));
        QCOMPARE(linesOf(test_support::runTask(std::move(counting))),
                 (QStringList{"baiduyun:2", "huaweiyun:3", "zebyun:1"}));

        // A search that matches no phone leaves the first line, empty.
        await(picker.filterDevices(QStringLiteral("无此云机"), SupplierLine::zebyun));
        test_support::runTask(picker.getSupplierCodes());
        QCOMPARE(linesOf(picker.state().supplierCodes), QStringList{"baiduyun:0"});
        QCOMPARE(lineText(picker.state().supplierCode), QStringLiteral("baiduyun"));
    }

    // A dialog scope closed while its picker reads the cache: the reads end without touching it.
    void closedScopeStopsPendingWork() {
        store(*db_, twoLineFleet());
        StateContainer app;
        std::unique_ptr<StateContainer> scope = device_tree::createDialogScope(app);
        auto& picker = scope->get<DeviceTreeNotifier>();
        picker.init(T::authorize);
        QSignalSpy published(&picker, &NotifierBase::changed);
        // The cache's thread waits at this gate, so the reads below are still pending when the scope closes.
        QSemaphore gate;
        // Blocks the cache's thread until the gate is released, so the three picker reads queued
        // next cannot finish yet.
        QFuture<int> held = db_->read<int>([&gate](SqlSession&) {
            gate.acquire();
            return 0;
        });
        QCoro::Task<QList<SupplierItem>> lines = picker.getSupplierCodes();
        QCoro::Task<> preselection = picker.preselectCheckableDevices({QStringLiteral("21")});
        QCoro::Task<> selection = picker.selectDevices(QStringList{QStringLiteral("11")});
        // Nothing is published while the reads wait.
        QCOMPARE(published.count(), 0);
        // The scope and its picker are destroyed before the reads can finish.
        scope.reset();
        gate.release();
        held.waitForFinished();

        // Each pending task still runs to its end after the picker is gone.
        test_support::runTask(std::move(lines));
        test_support::runTask(std::move(preselection));
        test_support::runTask(std::move(selection));
        // The dialog picker never belonged to the app container.
        QCOMPARE(app.find<DeviceTreeNotifier>(), nullptr);
    }

    // `sort` lists `sortField`, `sortType`, `groupSortField` and `groupSortType`. Tab 0 takes the
    // phone sort and leaves the group fields empty; tab 1 uses the group sort for both pairs. The
    // phones are 11 (name B, 3 days, sort 2), 12 (C, 1 day 1 hour, 3) and 13 (A, 2 days, 1). Name
    // descending gives 12, 11, 13; end time ascending gives 12, 13, 11; custom ascending gives 13,
    // 11, 12.
    void pageSortIsTakenOver_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<DeviceSortOption>("deviceSort");
        QTest::addColumn<DeviceSortOption>("groupSort");
        QTest::addColumn<QStringList>("sort");  // sortField, sortType, groupSortField, groupSortType
        QTest::addColumn<QStringList>("order");

        using S = DeviceSortOption;
        QTest::newRow("all phones, by name descending")
            << 0 << S(S::nameDesc) << S(S::groupAsc) << QStringList{"name", "DESC", "", ""}
            << QStringList{"12", "11", "13"};
        QTest::newRow("all phones, by time ascending")
            << 0 << S(S::timeAsc) << S(S::groupDesc) << QStringList{"endTime", "ASC", "", ""}
            << QStringList{"12", "13", "11"};
        QTest::newRow("groups, by group name")
            << 1 << S(S::nameDesc) << S(S::groupDesc) << QStringList{"grpName", "DESC", "grpName", "DESC"}
            << QStringList{"12", "13", "11"};
        QTest::newRow("groups, custom order")
            << 1 << S(S::nameAsc) << S(S::custom) << QStringList{"sort", "ASC", "sort", "ASC"}
            << QStringList{"13", "11", "12"};
    }

    // A picker opens in the order the device page shows, and lists its phones in that order.
    void pageSortIsTakenOver() {
        QFETCH(int, tab);
        QFETCH(DeviceSortOption, deviceSort);
        QFETCH(DeviceSortOption, groupSort);
        QFETCH(QStringList, sort);
        QFETCH(QStringList, order);

        // This test needs the bench's page notifier, so it sets the bench up itself.
        bench_->setUp();
        Device a = own().id("11").left(3 * kDay), b = own().id("12").left(kDay + kHour),
               c = own().id("13").left(2 * kDay);
        a.name = QStringLiteral("云机B");
        b.name = QStringLiteral("云机C");
        c.name = QStringLiteral("云机A");
        a.sort = 2;
        b.sort = 3;
        c.sort = 1;
        store(*db_, {a, b, c});

        DeviceDataNotifier& page = bench_->devices();
        // Sorts the other tab (`1 - tab`) first, then the tested tab, so the tested tab is active
        // with both sorts set.
        test_support::runTask(page.sortDeviceList(1 - tab, tab == 0 ? groupSort : deviceSort));
        test_support::runTask(page.sortDeviceList(tab, tab == 0 ? deviceSort : groupSort));
        QCOMPARE(page.state().deviceTabIndex, tab);

        auto& picker = bench_->container->get<DeviceTreeNotifier>();
        picker.init(T::netdisk);
        const DeviceTreeState& state = picker.state();
        QCOMPARE((QStringList{state.sortField, state.sortType, state.groupSortField, state.groupSortType}),
                 sort);
        QCOMPARE(idsOf(test_support::runTask(state.getDevicesInGroup(SupplierLine::baiduyun))), order);

        // A changed page sort is taken over by the next opening, even with nothing else to reset.
        QSignalSpy published(&picker, &NotifierBase::changed);
        // An unchanged page sort lets a repeated `init` publish nothing. After the page turns
        // sorting off, the next `init` publishes once and the sort field is empty.
        picker.init(T::netdisk);
        QCOMPARE(published.count(), 0);
        test_support::runTask(page.sortDeviceList(0, DeviceSortOption::unsorted));
        picker.init(T::netdisk);
        QCOMPARE(published.count(), 1);
        QCOMPARE(picker.state().sortField, QString());
    }

    // The picker's reload goes to the service with its own filters and recounts the lines from the
    // refreshed cache; a refused reload still leaves the picker with the lines of what is cached.
    void syncReloadsAndRecountsLines_data() {
        QTest::addColumn<int>("isGuardPlan");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << 0 << false;
        QTest::newRow("keep-alive dialog") << 1 << false;
        QTest::newRow("refused") << 0 << true;
    }

    void syncReloadsAndRecountsLines() {
        QFETCH(int, isGuardPlan);
        QFETCH(bool, refused);

        bench_->setUp();
        store(*db_, {own().id("11").on("aliyun")});
        // Makes the service refuse the reload.
        if (refused)
            bench_->server.script("/api/userProduct/rewShiftList",
                                  standin::ScriptedAnswer::envelope(500, "服务繁忙"));
        auto& picker = bench_->container->get<DeviceTreeNotifier>();
        picker.init(T::daemon);
        // Reloads with the keep-alive flag from the row.
        test_support::runTask(picker.syncDevicesData(isGuardPlan));

        const auto request = bench_->server.recorder().last("/api/userProduct/rewShiftList");
        QVERIFY(request);
        // The reload sends no timed-restart or proxy filter and no group, and passes the
        // keep-alive flag as given.
        QCOMPARE(request->param("isMacroNo"), std::optional<std::string>("0"));
        QCOMPARE(request->param("isGuardPlan"), std::optional<std::string>(std::to_string(isGuardPlan)));
        QCOMPARE(request->param("isProxy"), std::optional<std::string>("0"));
        QVERIFY(!request->hasParam("groupId"));

        // The picker's lines always match the page's lines.
        QCOMPARE(linesOf(picker.state().supplierCodes), linesOf(bench_->state().supplierCodes));
        if (refused) {
            // After a refusal only the cached phone's line is counted, with one phone.
            QCOMPARE(linesOf(picker.state().supplierCodes), QStringList{"aliyun:1"});
        } else {
            QVERIFY(picker.state().supplierCodes.size() > 1);
        }
        // Whichever case runs, the active line is among the lines offered.
        QVERIFY(listed(picker.state().supplierCodes, picker.state().supplierCode));
    }

    void textForms() {
        // Text forms are the type name, a dot, then the value name; netdisk has the underlying
        // value 5.
        QCOMPARE(toText(T::unset), QStringLiteral("DeviceTreeType.unset"));
        QCOMPARE(toText(T::resolutionRatio), QStringLiteral("DeviceTreeType.resolutionRatio"));
        QCOMPARE(toText(T::exchangeCode), QStringLiteral("DeviceTreeType.exchangeCode"));
        QCOMPARE(int(T::netdisk), 5);
        QCOMPARE(toText(AgentBindFilterType::noAgent), QStringLiteral("AgentBindFilterType.noAgent"));
        QCOMPARE(toText(AgentBindFilterType::hasAgent), QStringLiteral("AgentBindFilterType.hasAgent"));
    }

    // The phone list a picker shows follows the cache and passes the proxy filter every time.
    void liveListPassesTheFilter() {
        store(*db_, twoLineFleet());
        StateContainer container;
        auto& picker = container.get<DeviceTreeNotifier>();
        picker.init(T::unbindAgent);
        await(picker.filterDevices(std::nullopt, SupplierLine::zebyun));
        await(picker.setAgentBindFilterType(AgentBindFilterType::hasAgent));

        // The list is live: it first holds only proxied 31 on line three.
        auto list = picker.state().devicesInGroup();
        QTRY_VERIFY(list->value().has_value());
        QCOMPARE(idsOf(list->result()), QStringList{"31"});
        // Of the two phones added to that line, only proxied 33 passes the has-agent filter.
        store(*db_, {own().id("32").on("zebyun"), own().id("33").on("zebyun").proxied()});
        QTRY_COMPARE(idsOf(list->result()), (QStringList{"31", "33"}));
    }

    void dialogScopeGetsFreshPicker() {
        store(*db_, twoLineFleet());
        StateContainer app;
        auto& shared = app.get<DeviceTreeNotifier>();
        shared.init(T::authorize);
        await(shared.selectDevices(QStringList{"11"}));

        // Two rounds show that a new scope again gets a fresh picker.
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<StateContainer> scope = device_tree::createDialogScope(app);
            auto& own = scope->get<DeviceTreeNotifier>();
            QVERIFY(&own != &shared);
            QCOMPARE(&scope->get<DeviceTreeNotifier>(), &own);
            // The page notifier is shared with the app; only the picker is the scope's own.
            QCOMPARE(&scope->get<DeviceDataNotifier>(), &app.get<DeviceDataNotifier>());
            // The picker's `ref` is the scope that created it.
            QCOMPARE(own.state().ref, scope.get());
            QCOMPARE(own.state().deviceTreeType, T::unset);
            QVERIFY(own.state().selectedDevices.isEmpty());

            own.init(T::unbindAgent);
            await(own.filterDevices(std::nullopt, SupplierLine::zebyun));
            await(own.selectDevices(QStringList{"31"}));
            QCOMPARE(own.state().selectedDeviceIdList(), QStringList{"31"});

            // Changes in the scope leave the app's picker with its mode, pick 11 and first line.
            QCOMPARE(shared.state().deviceTreeType, T::authorize);
            QCOMPARE(shared.state().selectedDeviceIdList(), QStringList{"11"});
            QCOMPARE(lineText(shared.state().supplierCode), QStringLiteral("baiduyun"));
        }
        // Closing the scopes leaves the app's picker in place.
        QCOMPARE(&app.get<DeviceTreeNotifier>(), &shared);
    }
};

QTEST_MAIN(DevicePickerRulesTest)
#include "device_picker_rules_test.moc"
