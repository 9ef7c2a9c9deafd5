/*
 * Exercises DeviceUpgradeNotifier's device choice against a goods catalogue that a ServiceStandin
 * serves. Before each test, init builds a fresh dialog host, serves the two-provider catalogue
 * through DevicePurchaseNotifier::syncGoodsInfo and calls refresh, so the upgrade holder starts
 * from that catalogue with nothing chosen. The tests then call selectDevices and setSpuCategory
 * and read the holder's state. They cover the SPU ids each provider index yields, the 200-device
 * cap and its warning, the tri-state check status of a group, and what a refresh or a changed
 * catalogue clears. The server and the address scope last for the whole run.
 */
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_upgrade_notifier.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a device with the given id and SPU. An empty name becomes "P" followed by the id, so
// phone("x0", "a1") is named Px0.
Device phone(const QString& id, const QString& spuId, const QString& name = {}) {
    Device d;
    d.id = id;
    d.spuId = spuId;
    d.name = name.isEmpty() ? u"P"_s + id : name;
    return d;
}

// The name mirrors the id, so an entry built from nullopt has neither.
Spus spu(std::optional<QString> id) {
    Spus s;
    s.id = std::move(id);
    s.name = s.id;
    return s;
}

// Provider A offers SPUs a1 and a2 (and one without an id); provider B offers b1.
QList<GoodsInfoResponseData> catalogue() {
    // Provider A also lists an entry with no id and one with an empty id. catalogueViews expects
    // getSpuIds(0) to skip both and return only a1 and a2.
    GoodsInfoResponseData a;
    a.supplierName = u"A"_s;
    a.spus = QList<Spus>{spu(u"a1"_s), spu(std::nullopt), spu(u""_s), spu(u"a2"_s)};
    GoodsInfoResponseData b;
    b.supplierName = u"B"_s;
    b.spus = QList<Spus>{spu(u"b1"_s)};
    return {a, b};
}

// "n" phones of `spuId` with ids prefix0..prefix(n-1).
QList<Device> phones(const QString& prefix, const QString& spuId, int n) {
    QList<Device> out;
    // Ids run prefix0, prefix1 and so on, so phones("x", "a1", 150) ends at x149.
    for (int i = 0; i < n; ++i) out << phone(prefix + QString::number(i), spuId);
    return out;
}

// Counts the notify widgets under host whose text is exactly this warning. providerOverTheLimit
// expects one after a single pick over the limit.
int warningsShown(QWidget& host) {
    int n = 0;
    for (auto* w : host.findChildren<LumoNotifyWidget*>()) {
        if (w->text() == u"单次升级最多支持200台设备"_s) ++n;
    }
    return n;
}

}  // namespace

// The upgrade choice as both upgrade dialogs drive it.
class UpgradeSelectionTest : public QObject {
    Q_OBJECT

    test_support::DialogHost host_;
    // Answers the client's HTTP calls for the whole run. serve scripts the goods endpoint on it.
    standin::ServiceStandin server_;
    // Points the client's service addresses at server_ for as long as it lives. It is built in
    // initTestCase, once the server's base URL exists.
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    // Both notifiers come from this one container, which is how the upgrade holder sees the
    // catalogue the purchase holder loaded.
    StateContainer container_;

    DeviceUpgradeNotifier& holder() { return container_.get<DeviceUpgradeNotifier>(); }
    // The purchase holder loads `goods` as its catalogue, which the upgrade follows.
    void serve(const QList<GoodsInfoResponseData>& goods) {
        // Providers go into the envelope's data array in catalogue order, and the tests address
        // them by that position: 0 is A and 1 is B.
        Json lines = Json::array();
        for (const auto& line : goods) lines.push_back(line.toJson());
        server_.script("/api/goods/v3/goods/allInfoCategoryPCV2",
                       standin::ScriptedAnswer::envelope(200, "", lines));
        // runTask waits for the sync to finish, so the holder's state already reflects the new
        // catalogue when serve returns, as resets relies on.
        test_support::runTask(container_.get<DevicePurchaseNotifier>().syncGoodsInfo());
    }

  private Q_SLOTS:
    void initTestCase() {
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
    }
    void init() {
        // Each test gets a fresh 900x600 host, so warnings from one test are not counted by
        // another's warningsShown.
        host_ = test_support::dialogHost({900, 600});
        serve(catalogue());
        // Clears any choice left by the previous test while keeping the catalogue.
        holder().refresh();
    }
    void cleanup() { host_.reset(); }

    void catalogueViews() {
        const auto& s = holder().state();
        // Absent and empty ids are skipped. Index 2 lies past the two providers and gives an empty
        // list, as does the no-argument form while no provider is open.
        QCOMPARE(s.getSpuIds(0), (QStringList{u"a1"_s, u"a2"_s}));
        QCOMPARE(s.getSpuIds(1), QStringList{u"b1"_s});
        QCOMPARE(s.getSpuIds(2), QStringList{});
        QCOMPARE(s.getSpuIds(), QStringList{});  // nothing open
        // Index -1 gives no provider, while index 1 gives B.
        QVERIFY(!s.getGood(-1));
        QCOMPARE(s.getGood(1)->supplierName, std::optional(u"B"_s));
    }

    void providerOverTheLimit() {
        // 250 phones of provider A ticked as a whole: by SPU in catalogue order, then by name.
        const QList<Device> all = phones(u"x"_s, u"a1"_s, 150) + phones(u"y"_s, u"a2"_s, 100);
        QSignalSpy published(&holder(), &NotifierBase::changed);
        // Only 200 are kept, from x0 through y49, and the call emits a single changed signal and
        // shows one warning. Passing 0 and a1 also opens provider A and SPU a1.
        holder().selectDevices(all, false, 0, u"a1"_s);
        const auto& s = holder().state();
        QCOMPARE(s.selectedDevices.size(), 200);
        QCOMPARE(s.selectedDevices.first().id, std::optional(u"x0"_s));
        QCOMPARE(s.selectedDevices.last().id, std::optional(u"y49"_s));
        QCOMPARE(s.goodIndex, 0);
        QCOMPARE(s.spuId, u"a1"_s);
        QCOMPARE(published.count(), 1);
        QCOMPARE(warningsShown(*host_), 1);

        // At the limit one more phone is refused; a phone already chosen, read again, is still one member.
        Device reread = all[3];
        reread.name = u"renamed"_s;
        // At 200 the new phone y50 is refused, while the renamed copy does not grow the list.
        holder().selectDevices({all[200], reread}, false);
        QCOMPARE(holder().state().selectedDevices.size(), 200);
        QVERIFY(!holder().state().selectedDeviceIds().contains(u"y50"_s));
        // Selecting a chosen id again replaces the stored device in place: index 3 takes the new
        // name and the size stays 200.
        holder().selectDevices({reread}, false);
        QCOMPARE(holder().state().selectedDevices.size(), 200);
        QCOMPARE(holder().state().selectedDevices[3].name, std::optional(u"renamed"_s));

        // Unticking always works.
        holder().selectDevices({all[0]}, true);
        QCOMPARE(holder().state().selectedDevices.size(), 199);
        holder().selectDevices({all[210]}, false);
        QCOMPARE(holder().state().selectedDevices.size(), 200);
    }

    // Each step: "add PREFIX SPU N [GOOD]" or "remove PREFIX SPU N".
    void selections_data() {
        // selections parses each step. chosen is the expected id list, in order.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("chosen");

        // With no provider index and no provider open, the earlier picks are dropped.
        QTest::newRow("no entry open keeps only the new phone")
            << QStringList{u"add p a1 2"_s, u"add q b1 1"_s} << QStringList{u"q0"_s};
        QTest::newRow("another provider drops the earlier one's phones")
            << QStringList{u"add p a1 2 0"_s, u"add q b1 1 1"_s} << QStringList{u"q0"_s};
        QTest::newRow("same provider keeps them")
            << QStringList{u"add p a1 2 0"_s, u"add q a2 1 0"_s} << QStringList{u"p0"_s, u"p1"_s, u"q0"_s};
        QTest::newRow("the open entry is used when none is given")
            << QStringList{u"add p a1 1 0"_s, u"add q a2 1"_s} << QStringList{u"p0"_s, u"q0"_s};
        // Removal matches ids only, so the SPU zz is ignored and p0 and p1 leave.
        QTest::newRow("remove by id only")
            << QStringList{u"add p a1 3 0"_s, u"remove p zz 2"_s} << QStringList{u"p2"_s};
        // Adding p0 and p1 twice still leaves two entries.
        QTest::newRow("a re-read phone counts once")
            << QStringList{u"add p a1 2 0"_s, u"add p a1 2 0"_s} << QStringList{u"p0"_s, u"p1"_s};
    }
    void selections() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, chosen);
        for (const QString& step : steps) {
            const QStringList w = step.split(u' ');
            // Words 1 to 3 give the prefix, the SPU and the count. A fifth word, when present, is
            // the provider index.
            const QList<Device> list = phones(w[1], w[2], w[3].toInt());
            const std::optional<int> good = w.size() > 4 ? std::optional(w[4].toInt()) : std::nullopt;
            // With no fifth word, nullopt is passed for the provider index.
            holder().selectDevices(list, w[0] == u"remove"_s, good);
        }
        QCOMPARE(holder().state().selectedDeviceIds(), chosen);
    }

    void checkStatus_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<int>("status");
        // An empty group is Unchecked even while devices are chosen. Order does not matter, as the
        // "all" row lists the group reversed.
        QTest::newRow("empty group") << QStringList{u"p0"_s} << QStringList{} << int(Qt::Unchecked);
        QTest::newRow("nothing chosen") << QStringList{} << QStringList{u"p0"_s} << int(Qt::Unchecked);
        QTest::newRow("none of the group")
            << QStringList{u"p0"_s} << QStringList{u"p1"_s} << int(Qt::Unchecked);
        QTest::newRow("half") << QStringList{u"p0"_s} << QStringList{u"p0"_s, u"p1"_s}
                              << int(Qt::PartiallyChecked);
        QTest::newRow("all") << QStringList{u"p0"_s, u"p1"_s} << QStringList{u"p1"_s, u"p0"_s}
                             << int(Qt::Checked);
    }
    void checkStatus() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, group);
        QFETCH(int, status);
        QList<Device> list;
        for (const QString& id : chosen) list << phone(id, u"a1"_s);
        // Provider 0 is passed so that all listed phones are kept together.
        holder().selectDevices(list, false, 0);
        QCOMPARE(int(holder().state().getCheckStatus(group)), status);
    }

    // Each row: the starting group and package, the call, what is open and chosen after it, and whether
    // the watchers were told.
    void spuCategory_data() {
        QTest::addColumn<int>("callIndex");         // -2: absent
        QTest::addColumn<QString>("callCategory");  // "-": absent
        QTest::addColumn<int>("spuIndex");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<bool>("published");
        // Starting from group 1 open with package "c1".
        QTest::newRow("same group, no package") << 1 << u"-"_s << 1 << u"c1"_s << false;
        QTest::newRow("nothing given") << -2 << u"-"_s << 1 << u"c1"_s << false;
        QTest::newRow("same group and package") << 1 << u"c1"_s << 1 << u"c1"_s << false;
        QTest::newRow("other group keeps the package") << 2 << u"-"_s << 2 << u"c1"_s << true;
        QTest::newRow("closing keeps the package") << -1 << u"-"_s << -1 << u"c1"_s << true;
        QTest::newRow("package only") << -2 << u"c2"_s << 1 << u"c2"_s << true;
        QTest::newRow("both") << 0 << u"c3"_s << 0 << u"c3"_s << true;
    }
    void spuCategory() {
        QFETCH(int, callIndex);
        QFETCH(QString, callCategory);
        QFETCH(int, spuIndex);
        QFETCH(QString, categoryId);
        QFETCH(bool, published);
        // Each row starts from group 1 with package c1, set before the spy exists, so this call is
        // not counted.
        holder().setSpuCategory(u"c1"_s, 1);
        QSignalSpy spy(&holder(), &NotifierBase::changed);
        holder().setSpuCategory(callCategory == u"-"_s ? std::nullopt : std::optional(callCategory),
                                callIndex == -2 ? std::nullopt : std::optional(callIndex));
        QCOMPARE(holder().state().spuIndex, spuIndex);
        QCOMPARE(holder().state().categoryId, categoryId);
        // Only whether any changed signal fired is compared, not how many.
        QCOMPARE(spy.count() > 0, published);
    }

    void resets() {
        holder().selectDevices(phones(u"p"_s, u"a1"_s, 2), false, 0, u"a1"_s);
        holder().setSpuCategory(u"c1"_s, 1);
        // refresh clears the choice, the open provider and group, the SPU and the package, but
        // leaves the goods.
        holder().refresh();
        QCOMPARE(holder().state().selectedDevices.size(), 0);
        QCOMPARE(holder().state().goodIndex, -1);
        QCOMPARE(holder().state().spuIndex, -1);
        QCOMPARE(holder().state().spuId, QString());
        QCOMPARE(holder().state().categoryId, QString());
        QCOMPARE(holder().state().getSpuIds(0).size(), 2);  // the catalogue stays

        // A new catalogue starts the choice over; the same one again changes nothing.
        holder().selectDevices(phones(u"p"_s, u"a1"_s, 2), false, 0, u"a1"_s);
        // Serving an identical catalogue keeps both chosen phones.
        serve(catalogue());
        QCOMPARE(holder().state().selectedDevices.size(), 2);
        auto shorter = catalogue();
        shorter.removeLast();
        // Dropping provider B makes a different catalogue: the choice is cleared, no provider is
        // open and goods shrinks to one.
        serve(shorter);
        QCOMPARE(holder().state().selectedDevices.size(), 0);
        QCOMPARE(holder().state().goodIndex, -1);
        QCOMPARE(holder().state().goods.size(), 1);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before it and
// cleanup after it.
QTEST_MAIN(UpgradeSelectionTest)
#include "upgrade_selection_test.moc"
