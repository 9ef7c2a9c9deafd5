/*
 * Tests the app-list state of DeviceAppControlNotifier taken from a StateContainer: loading the
 * package JSON into indexed entries, ticking and unticking, case-insensitive search, the custom
 * package name and how many changed signals each run of calls publishes. operations parses text
 * steps into the same notifier calls the dialog makes and compares the resulting index lists.
 */
#include "commons/state/state_container.h"
#include "provider/device_app_control_notifier.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The package task's list: a name in mixed case, one found by its package only, one without a name, one
// whose name is not a text.
Json packages() {
    // Four entries; the number used as a name checks that a non-text name is dropped while its
    // package is kept.
    Json list = Json::array();
    list.push_back({{"applicationName", "WeChat"}, {"packageName", "com.tencent.mm"}});
    list.push_back({{"applicationName", "Maps"}, {"packageName", "com.google.android.apps.CHAT"}});
    list.push_back({{"packageName", "com.example.silent"}});
    list.push_back({{"applicationName", 7}, {"packageName", "org.numbers"}});
    return list;
}

// Joins indexes with commas; an empty list gives an empty string, matching the empty expected
// columns.
QString indexes(const QList<AppControlEntry>& entries) {
    QStringList out;
    for (const AppControlEntry& e : entries) out << QString::number(e.index);
    return out.join(u',');
}

}  // namespace

// The app lists of the app operation dialog, driven by sequences of the dialog's own calls.
class AppControlStateTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Indexes follow the list's order from 0, and missing or non-text names come out empty.
    void loadedEntries() {
        StateContainer container;
        auto& holder = container.get<DeviceAppControlNotifier>();
        holder.updateAppControlData(packages());
        const auto& list = holder.state().appControlData;
        QCOMPARE(list.size(), 4);
        QCOMPARE(indexes(list), u"0,1,2,3"_s);
        QCOMPARE(list[0].applicationName, std::optional(u"WeChat"_s));
        QCOMPARE(list[2].applicationName, std::nullopt);
        QCOMPARE(list[3].applicationName, std::nullopt);
        QCOMPARE(list[3].packageName, std::optional(u"org.numbers"_s));
    }

    // Each step: "tick N", "untick N", "search TEXT", "custom TEXT", "reload" or "init".
    void operations_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("ticked");  // indexes in ticking order
        QTest::addColumn<QString>("found");   // the search result's indexes
        QTest::addColumn<QString>("custom");
        QTest::addColumn<int>("published");  // changes told to watchers after loading

        QTest::newRow("ticking order")
            << QStringList{u"tick 2"_s, u"tick 0"_s} << u"2,0"_s << u""_s << u""_s << 2;
        QTest::newRow("untick and tick again")
            << QStringList{u"tick 2"_s, u"tick 0"_s, u"untick 2"_s, u"tick 2"_s} << u"0,2"_s << u""_s << u""_s
            << 4;
        // Ticking an already ticked entry keeps its place but still publishes a change: three
        // steps, three changes.
        QTest::newRow("ticking twice keeps the place")
            << QStringList{u"tick 1"_s, u"tick 3"_s, u"tick 1"_s} << u"1,3"_s << u""_s << u""_s << 3;
        // The search is case-insensitive over names and packages: "CHAT" matches entry 0 by its
        // name and entry 1 by its package.
        QTest::newRow("upper case finds names and packages")
            << QStringList{u"search CHAT"_s} << u""_s << u"0,1"_s << u""_s << 1;
        QTest::newRow("package only when the name fails")
            << QStringList{u"search SILENT"_s} << u""_s << u"2"_s << u""_s << 1;
        QTest::newRow("empty search is the full list")
            << QStringList{u"search chat"_s, u"search "_s} << u""_s << u"0,1,2,3"_s << u""_s << 2;
        QTest::newRow("ticks are kept through a search")
            << QStringList{u"search maps"_s, u"tick 1"_s, u"search "_s} << u"1"_s << u"0,1,2,3"_s << u""_s
            << 3;
        QTest::newRow("a new list keeps ticks and custom name")
            << QStringList{u"tick 1"_s, u"custom com.x"_s, u"reload"_s} << u"1"_s << u""_s << u"com.x"_s << 3;
        // An empty custom text clears the name; two steps publish two changes.
        QTest::newRow("custom name removed by the empty text")
            << QStringList{u"custom com.x"_s, u"custom "_s} << u""_s << u""_s << u""_s << 2;
        // An index outside the list changes nothing and publishes nothing.
        QTest::newRow("index outside the list") << QStringList{u"tick 9"_s} << u""_s << u""_s << u""_s << 0;
        QTest::newRow("init forgets everything")
            << QStringList{u"tick 1"_s, u"custom com.x"_s, u"search a"_s, u"init"_s} << u""_s << u""_s
            << u""_s << 4;
    }
    void operations() {
        QFETCH(QStringList, steps);
        QFETCH(QString, ticked);
        QFETCH(QString, found);
        QFETCH(QString, custom);
        QFETCH(int, published);
        StateContainer container;
        auto& holder = container.get<DeviceAppControlNotifier>();
        // Starts from a cleared state and loads the list before the spy is made, so only the
        // steps' changes are counted.
        holder.initDeviceAppControl();
        holder.updateAppControlData(packages());
        QSignalSpy changes(&holder, &NotifierBase::changed);
        for (const QString& step : steps) {
            const QString verb = step.section(u' ', 0, 0);
            // Everything after the first space; "search " and "custom " yield empty text and
            // "reload" yields nothing.
            const QString rest = step.section(u' ', 1);
            if (verb == u"tick" || verb == u"untick")
                holder.updateSelectAppControlData(rest.toInt(), verb == u"tick");
            if (verb == u"search") holder.updateFilterAppControlData(rest);
            if (verb == u"custom") holder.updateCustomPackageName(rest);
            if (verb == u"reload") holder.updateAppControlData(packages());
            if (verb == u"init") holder.initDeviceAppControl();
        }
        QCOMPARE(indexes(holder.state().selectAppControlData), ticked);
        QCOMPARE(indexes(holder.state().filterAppControlData), found);
        QCOMPARE(holder.state().customPackageName, custom);
        QCOMPARE(changes.size(), published);
        // init also empties the loaded list, not only ticks, search and custom name.
        if (steps.contains(u"init"_s)) QVERIFY(holder.state().appControlData.isEmpty());
    }
};

QTEST_MAIN(AppControlStateTest)
#include "app_control_state_test.moc"
