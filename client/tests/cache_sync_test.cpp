/*
 * Tests the device cache in the app database against hand-built server answers. The tests cover
 * what a sync writes for groups and phones and what it reports about expiry and switching. They
 * also cover how list and group queries filter, rank and order the stored rows, and how watched
 * queries report changes. Each test opens its own database inside a scoped executable directory
 * and fills it through syncDevicesData with fetch callbacks that answer at once, refuse, or wait
 * on a gate. Futures and coroutine tasks are driven to completion with runTask, so every check
 * runs after the database call has finished. Most tests reuse the fixture phones and groups below,
 * whose end times, sort values and group ids decide the expected orders.
 */
#include "commons/log/tlr_logs.h"
#include "database/app_database.h"
#include "support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QSignalSpy>
#include <QTest>

using test_support::ScopedExecutableDirectory;

namespace {

// Blocks until the future has a value by wrapping it in a one-shot coroutine and running that task
// to the end.
template <class T>
T await(QFuture<T> future) {
    return test_support::runTask(
        [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)));
}

// The void form, for database calls that return no value.
void await(QFuture<void> future) {
    test_support::runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(future)));
}

// Builds one phone record as the server sends it: the id is text, the code is VM plus the id, and
// every record carries the same now field that the expiry rows below measure against; a null
// groupId means no group.
Json phone(int id, const std::string& name, Json groupId, const std::string& endTime, int frozen = 0,
           int sort = 0, const std::string& line = "baiduyun") {
    return Json{{"id", std::to_string(id)},     {"name", name},
                {"groupId", groupId},           {"endTime", endTime},
                {"freezeStatus", frozen},       {"sort", sort},
                {"supplierCode", line},         {"code", "VM" + std::to_string(id)},
                {"now", "2024-04-28 12:00:00"}, {"authType", 0}};
}

// isDefault and sort are passed through as given; in these fixtures the group with isDefault 0 is
// the one every group order puts first.
Json group(const std::string& id, const std::string& name, int isDefault, int sort,
           const std::string& created, const std::string& line = "baiduyun") {
    return Json{{"id", id},     {"name", name},          {"isDefault", isDefault},
                {"sort", sort}, {"createTime", created}, {"supplierCode", line}};
}

// Groups: a default one and two ordinary ones whose creation order is the reverse of their names'.
Json orderingGroups() {
    // Group 11 has sort 1 and group 12 sort 2, so a custom group order puts 11 first, while
    // newest-first creation order puts 12 first.
    return Json::array({group("10", "默认分组", 0, 3, "2024-01-01 00:00:00"),
                        group("11", "B组", 1, 1, "2024-01-02 00:00:00"),
                        group("12", "A组", 1, 2, "2024-01-03 00:00:00")});
}

Json orderingPhones() {
    // Seven phones whose end times run 2, 3, 1, 4, 5, 6, 7 from earliest to latest and whose sort
    // values run 1 to 7 in that same order; phone 3 has no group, and phone 5 points at group 99,
    // which the groups never define, is frozen and is on a second line.
    return Json::array({phone(1, "ab", "11", "2024-05-03 00:00:00", 0, 3),
                        phone(2, "abc", "12", "2024-05-01 00:00:00", 0, 1),
                        phone(3, "xab", nullptr, "2024-05-02 00:00:00", 0, 2),
                        phone(4, "zz", "10", "2024-05-04 00:00:00", 0, 4),
                        phone(5, "a%b", "99", "2024-05-05 00:00:00", 1, 5, "huaweiyun"),
                        phone(6, "o'k", "11", "2024-05-06 00:00:00", 0, 6),
                        phone(7, "AB", "12", "2024-05-07 00:00:00", 0, 7)});
}

QCoro::Task<FetchedList> ready(FetchedList list) {
    co_return list;
}

AppDatabase::ListFetch answer(Json records) {
    // The records are copied into the callback, so every call answers with the same list.
    return [records] { return ready(FetchedList{true, records}); };
}

AppDatabase::ListFetch refused() {
    // A fetch that reports failure and carries no records.
    return [] { return ready(FetchedList{false, std::nullopt}); };
}

// An answer that arrives only once `gate` completes; counts the requests made.
AppDatabase::ListFetch gated(QFuture<void> gate, Json records, int* requests) {
    return [gate, records, requests] {
        // The counter rises when the fetch starts, before the gate, so a test can see which sync
        // has asked for data while the answers are still held back.
        ++*requests;
        // The gate and records are coroutine parameters rather than captures: parameters are
        // copied into the coroutine frame, while a capturing lambda could be destroyed before the
        // coroutine resumes.
        return [](QFuture<void> g, Json r) -> QCoro::Task<FetchedList> {
            co_await g;
            co_return FetchedList{true, r};
        }(gate, records);
    };
}

DeviceSyncResult sync(AppDatabase& db, Json groups, Json phones, std::optional<QString> groupId = {},
                      bool withDetail = true) {
    // The options are the group to sync, empty for a full sync, and whether phones and expiry are
    // fetched as well, as partialAndFullSync shows.
    return test_support::runTask(
        db.syncDevicesData({groupId, withDetail}, answer(std::move(groups)), answer(std::move(phones))));
}

QStringList idsOf(const QList<Device>& devices) {
    QStringList out;
    // A phone without an id shows as an empty string, so positions in the list still line up.
    for (const Device& d : devices) out << d.id.value_or(QString());
    return out;
}

QStringList allIds(AppDatabase& db) {
    // Every phone in ascending sort value, which for the fixtures gives 2, 3, 1, 4, 5, 6, 7.
    return idsOf(
        await(db.getDeviceList({.groupId = QStringLiteral("all"), .sortField = QStringLiteral("sort")})));
}

QStringList groupIds(AppDatabase& db) {
    QStringList out;
    for (const DeviceGroupInfo& g : await(db.getDeviceGroupInfoList({}))) out << g.group.id;
    // Sorted by id, so the comparison ignores the query's own group order.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<QString> text(const char* value) {
    // A null pointer gives no value, which keeps "not set" apart from an empty or blank string.
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

}  // namespace

class CacheSyncTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void phoneOrder_data() {
        QTest::addColumn<DeviceListQuery>("query");
        QTest::addColumn<QStringList>("expected");
        // The lambda takes groupId and keyword first and the line code last, but the query stores
        // the line code first, so the arguments are reordered here.
        auto q = [](const char* groupId, const char* keyword, const char* sortField = nullptr,
                    const char* sortType = nullptr, const char* groupSortField = nullptr,
                    const char* groupSortType = nullptr, const char* line = nullptr) {
            return DeviceListQuery{text(line),     text(groupId),        text(keyword),      text(sortField),
                                   text(sortType), text(groupSortField), text(groupSortType)};
        };
        const QStringList all{"5", "2", "3", "1", "4", "6", "7"};
        // With no sort given, frozen phone 5 leads and the rest follow by end time.
        QTest::newRow("all: frozen first, then end time") << q("all", nullptr) << all;
        QTest::newRow("blank keyword is no filter") << q("all", "  ") << all;
        // An explicit sort drops the frozen-first rule: phone 5 sits by its end time, between 6
        // and 4.
        QTest::newRow("end time DESC")
            << q("all", nullptr, "endTime", "DESC") << QStringList{"7", "6", "5", "4", "1", "3", "2"};
        // Only the exact text DESC descends; desc gives the ascending end-time order, again
        // without 5 moved to the front.
        QTest::newRow("lower-case desc sorts ascending")
            << q("all", nullptr, "endTime", "desc") << QStringList{"2", "3", "1", "4", "5", "6", "7"};
        QTest::newRow("field outside the set adds nothing") << q("all", nullptr, "cloudId", "DESC") << all;
        QTest::newRow("custom order")
            << q("all", nullptr, "sort", "ASC") << QStringList{"2", "3", "1", "4", "5", "6", "7"};
        // Under ab, phone 1 equals the keyword and phone 2 starts with it, while phone 7 (AB)
        // matches only when case is ignored yet still comes before 3 (xab); phones 4, 5 and 6 do
        // not contain it.
        QTest::newRow("keyword rank: equal, begins, contains")
            << q("all", "ab") << QStringList{"1", "2", "7", "3"};
        // Under AB, the exact-case phone 7 moves to the front and the rest keep their order.
        QTest::newRow("capitals match any case but rank by exact case")
            << q("all", "AB") << QStringList{"7", "1", "2", "3"};
        QTest::newRow("name sort is ignored under a keyword")
            << q("all", "ab", "name", "DESC") << QStringList{"1", "2", "7", "3"};
        // If % were a wildcard, a% would also match ab, abc and AB; only a%b holds the two
        // characters literally.
        QTest::newRow("percent is a plain character") << q("all", "a%") << QStringList{"5"};
        // As a wildcard an underscore would match every name; no name contains an underscore, so
        // the result is empty.
        QTest::newRow("underscore is a plain character") << q("all", "_") << QStringList{};
        QTest::newRow("single quote") << q("all", "o'k") << QStringList{"6"};
        // Phone 3 has no group and phone 5's group 99 is not among the synced groups, so both
        // count as ungrouped, with frozen 5 first.
        QTest::newRow("ungrouped phones") << q("none", nullptr) << QStringList{"5", "3"};
        QTest::newRow("one group") << q("11", nullptr) << QStringList{"1", "6"};
        // Only phone 5 is on the second line code.
        QTest::newRow("one line") << q("all", nullptr, nullptr, nullptr, nullptr, nullptr, "huaweiyun")
                                  << QStringList{"5"};
        // With no groupId the list runs by group: ungrouped 5 and 3, then group 10's phone 4, then
        // group 12 (created last) with 2 and 7, then group 11 with 1 and 6.
        QTest::newRow("by group: ungrouped, default, newest group first")
            << q(nullptr, nullptr) << QStringList{"5", "3", "4", "2", "7", "1", "6"};
        // Descending name order puts group 11 before 12; ungrouped phones and group 10 stay in
        // front under every group sort.
        QTest::newRow("by group: group name DESC") << q(nullptr, nullptr, nullptr, nullptr, "grpName", "DESC")
                                                   << QStringList{"5", "3", "4", "1", "6", "2", "7"};
        // Custom order follows the groups' sort values, so 11 (sort 1) comes before 12 (sort 2).
        QTest::newRow("by group: group custom order") << q(nullptr, nullptr, nullptr, nullptr, "sort", "ASC")
                                                      << QStringList{"5", "3", "4", "1", "6", "2", "7"};
        QTest::newRow("by group: lower-case desc is ascending")
            << q(nullptr, nullptr, nullptr, nullptr, "sort", "desc")
            << QStringList{"5", "3", "4", "1", "6", "2", "7"};
        // The phone sort applies inside each group: 7 before 2 in group 12, and 6 before 1 in
        // group 11.
        QTest::newRow("by group: phone order inside a group")
            << q(nullptr, nullptr, "endTime", "DESC") << QStringList{"5", "3", "4", "7", "2", "6", "1"};
        // Filtering to the first line drops only phone 5 and leaves the group layout as it was.
        QTest::newRow("by group: one line")
            << q(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "baiduyun")
            << QStringList{"3", "4", "2", "7", "1", "6"};
    }
    // Every row syncs the fixtures into a fresh database before running its query.
    void phoneOrder() {
        QFETCH(DeviceListQuery, query);
        QFETCH(QStringList, expected);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        QCOMPARE(idsOf(await(db.getDeviceList(query))), expected);
    }

    void orderedDevicesByIds_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        // Ids 1, 2 and 3 in the default order are 2, 3, 1; a count of 2 keeps the first two.
        QTest::newRow("limited") << QStringList{"1", "2", "3"} << 2 << QStringList{"2", "3"};
        QTest::newRow("count 0 is no limit") << QStringList{"1", "2", "3"} << 0 << QStringList{"2", "3", "1"};
        // Frozen phone 5 still comes before 6.
        QTest::newRow("negative count is no limit") << QStringList{"6", "5"} << -1 << QStringList{"5", "6"};
        QTest::newRow("no ids, no phones") << QStringList{} << 0 << QStringList{};
    }
    void orderedDevicesByIds() {
        QFETCH(QStringList, ids);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        // The ids go in as a set, so the order of the input list has no effect.
        const QSet<QString> idSet(ids.begin(), ids.end());
        QCOMPARE(idsOf(await(db.getOrderedDevices(idSet, {.groupId = QStringLiteral("all")}, count))),
                 expected);
    }

    void groupList_data() {
        QTest::addColumn<DeviceGroupListQuery>("query");
        QTest::addColumn<QStringList>("expected");  // "id:count"
        // Group 10 first, then newest creation, so 12 before 11; each count is that group's
        // phones: 1, 2 and 2.
        QTest::newRow("default first, then newest")
            << DeviceGroupListQuery{} << QStringList{"10:1", "12:2", "11:2"};
        // The keyword narrows only the counts: group 10's zz no longer counts, 12 keeps abc and
        // AB, 11 keeps ab but not o'k, and group 10 is listed with 0.
        QTest::newRow("keyword counts, keeps every group")
            << DeviceGroupListQuery{.keyword = QStringLiteral("ab")} << QStringList{"10:0", "12:2", "11:1"};
        QTest::newRow("name DESC") << DeviceGroupListQuery{.sortField = QStringLiteral("grpName"),
                                                           .sortType = QStringLiteral("DESC")}
                                   << QStringList{"10:1", "11:2", "12:2"};
        // Lower-case desc sorts ascending, so 11 (sort 1) precedes 12 (sort 2), the same order
        // that name DESC gives.
        QTest::newRow("custom order, lower-case desc ascends")
            << DeviceGroupListQuery{.sortField = QStringLiteral("sort"), .sortType = QStringLiteral("desc")}
            << QStringList{"10:1", "11:2", "12:2"};
        // Every synced group is on the first line, so the second line has no groups even though
        // phone 5 is on it.
        QTest::newRow("another line has none")
            << DeviceGroupListQuery{.supplierCode = QStringLiteral("huaweiyun")} << QStringList{};
    }
    void groupList() {
        QFETCH(DeviceGroupListQuery, query);
        QFETCH(QStringList, expected);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        QStringList got;
        for (const DeviceGroupInfo& g : await(db.getDeviceGroupInfoList(query)))
            got << QStringLiteral("%1:%2").arg(g.group.id).arg(g.deviceCount);
        QCOMPARE(got, expected);
    }

    void expiryCounts_data() {
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<int>("authType");
        QTest::addColumn<qint64>("expiring");
        QTest::addColumn<qint64>("granted");
        // Each label gives the time from the record's now to its end time; in these rows own
        // phones (authType 0 or 1) count as expiring under 7 days and granted ones (authType 2)
        // under 3 days.
        QTest::newRow("2 d 23 h own") << "2024-05-01 11:00:00" << 0 << qint64(1) << qint64(0);
        QTest::newRow("2 d 23 h granted") << "2024-05-01 11:00:00" << 2 << qint64(0) << qint64(1);
        QTest::newRow("6 d 23 h own") << "2024-05-05 11:00:00" << 1 << qint64(1) << qint64(0);
        // Exactly 7 days is outside the own-phone window.
        QTest::newRow("7 d own") << "2024-05-05 12:00:00" << 0 << qint64(0) << qint64(0);
        // An end time already an hour past still counts as expiring.
        QTest::newRow("-1 h own") << "2024-04-28 11:00:00" << 0 << qint64(1) << qint64(0);
        // Exactly 3 days is outside the granted window.
        QTest::newRow("3 d granted") << "2024-05-01 12:00:00" << 2 << qint64(0) << qint64(0);
        QTest::newRow("5 d granted") << "2024-05-03 12:00:00" << 2 << qint64(0) << qint64(0);
        // A missing end time and one that does not parse count in neither total.
        QTest::newRow("no end time") << "" << 0 << qint64(0) << qint64(0);
        QTest::newRow("end time that is no date") << "soon" << 0 << qint64(0) << qint64(0);
    }
    void expiryCounts() {
        QFETCH(QString, endTime);
        QFETCH(int, authType);
        QFETCH(qint64, expiring);
        QFETCH(qint64, granted);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        Json p = phone(1, "p", nullptr, endTime.toStdString());
        // For the empty row the key is removed, so the record has no endTime at all rather than an
        // empty one.
        if (endTime.isEmpty()) p.erase("endTime");
        // authType is overwritten after the record is built, because phone() always sets 0.
        p["authType"] = authType;
        const DeviceSyncResult result = sync(db, Json::array(), Json::array({p}));
        // Expiry is reported even when both counts are zero.
        QVERIFY(result.expiry);
        QCOMPARE(result.expiry->deviceExpireNum, expiring);
        QCOMPARE(result.expiry->deviceAuthedNum, granted);
        // A phone without a usable end time is still stored.
        QCOMPARE(allIds(db), QStringList{"1"});
    }

    void expiringPhonesByLine() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // Measured from the records' now, phone 1 ends in about 21 and a half days, phone 2 in 12
        // hours, and phones 3 and 4 in 36 hours.
        const DeviceSyncResult result =
            sync(db, Json::array(),
                 Json::array({phone(1, "a", nullptr, "2024-05-20 00:00:00", 0, 0, "baiduyun"),
                              phone(2, "b", nullptr, "2024-04-29 00:00:00", 0, 0, "zijieyun"),
                              phone(3, "c", nullptr, "2024-04-30 00:00:00", 0, 0, "zijieyun"),
                              phone(4, "d", nullptr, "2024-04-30 00:00:00", 0, 0, "elsewhere")}));
        // Three phones count as expiring, but only the line code shared by phones 2 and 3 gets a
        // map entry; phone 4's line is counted without being listed.
        QCOMPARE(result.expiry->deviceExpireNum, qint64(3));
        QCOMPARE(result.expiry->mapDeviceExpire.size(), 1);
        QCOMPARE(result.expiry->mapDeviceExpire[0].first, QStringLiteral("zijieyun"));
        QCOMPARE(idsOf(result.expiry->mapDeviceExpire[0].second), (QStringList{"2", "3"}));
        // The listed phones keep their names and appear in record order.
        QCOMPARE(result.expiry->mapDeviceExpire[0].second[0].name, QStringLiteral("b"));
    }

    void switchingSets() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        Json phones = orderingPhones();
        // Status 16 puts phone 1's code among the replacing codes, and status 17 puts phone 2
        // among the maintenance ids.
        phones[0]["status"] = 16;
        phones[1]["status"] = 17;
        // Phone 3 loses its code, so it is missing from the set of codes.
        phones[2].erase("code");
        const DeviceSyncResult result = sync(db, orderingGroups(), phones);
        QVERIFY(result.switching);
        // codes holds every phone that has a code, whatever its status, including frozen phone 5
        // and maintenance phone 2.
        QCOMPARE(result.switching->codes, (QSet<QString>{"VM1", "VM2", "VM4", "VM5", "VM6", "VM7"}));
        QCOMPARE(result.switching->replacingCodes, QSet<QString>{"VM1"});
        // Maintenance is reported by phone id, not by code.
        QCOMPARE(result.switching->maintenanceIds, QSet<QString>{"2"});
    }

    // Partial: one group and its phones are replaced; the rest stays.
    void partialAndFullSync_data() {
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<bool>("withDetail");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("phones");
        // A full sync replaces every group and phone, leaving only group 11 and phone 8.
        QTest::newRow("full") << "all" << true << QStringList{"11"} << QStringList{"8"};
        QTest::newRow("blank is full") << " " << true << QStringList{"11"} << QStringList{"8"};
        // Syncing group 11 replaces that group's row and swaps its phones 1 and 6 for phone 8;
        // groups 10 and 12 and every other phone stay, listed by sort value.
        QTest::newRow("one group") << "11" << true << QStringList{"10", "11", "12"}
                                   << QStringList{"2", "3", "4", "5", "7", "8"};
        // Without detail only the groups are replaced, the phones stay as they were, and no expiry
        // is reported.
        QTest::newRow("groups only") << "all" << false << QStringList{"11"}
                                     << QStringList{"2", "3", "1", "4", "5", "6", "7"};
    }
    void partialAndFullSync() {
        QFETCH(QString, groupId);
        QFETCH(bool, withDetail);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, phones);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        const Json newGroups = Json::array({group("11", "新B组", 1, 1, "2024-02-01 00:00:00")});
        const Json newPhones = Json::array({phone(8, "new", "11", "2024-06-01 00:00:00", 0, 8)});
        // The second sync runs over the fixture rows written by the first.
        const DeviceSyncResult result = sync(db, newGroups, newPhones, groupId, withDetail);
        QVERIFY(result.fetched);
        QCOMPARE(result.expiry.has_value(), withDetail);
        QCOMPARE(groupIds(db), groups);
        QCOMPARE(allIds(db), phones);
    }

    void failedFetchKeepsRows_data() {
        QTest::addColumn<bool>("groupsFail");
        QTest::addColumn<bool>("phonesFail");
        QTest::newRow("groups refused") << true << false;
        QTest::newRow("phones refused") << false << true;
    }
    void failedFetchKeepsRows() {
        QFETCH(bool, groupsFail);
        QFETCH(bool, phonesFail);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        const Json other = Json::array({phone(8, "new", nullptr, "2024-06-01 00:00:00")});
        // Either refusal stops the whole sync, so the answer that did arrive is not written
        // either.
        const DeviceSyncResult result = test_support::runTask(db.syncDevicesData(
            {}, groupsFail ? refused() : answer(Json::array()), phonesFail ? refused() : answer(other)));
        QVERIFY(!result.fetched);
        QVERIFY(!result.expiry);
        QCOMPARE(groupIds(db), (QStringList{"10", "11", "12"}));
        QCOMPARE(allIds(db), (QStringList{"2", "3", "1", "4", "5", "6", "7"}));
    }

    void recordThatDoesNotConvertChangesNothing_data() {
        QTest::addColumn<int>("broken");
        QTest::newRow("numeric id") << 0;
        QTest::newRow("text in an integer field") << 1;
        QTest::newRow("repeated id") << 2;
        QTest::newRow("id that is no number") << 3;
        // Keys the cache does not keep are still checked: the answer as a whole is wrong.
        QTest::newRow("creation time that is no text") << 4;
        QTest::newRow("status that is no integer") << 5;
    }
    void recordThatDoesNotConvertChangesNothing() {
        QFETCH(int, broken);
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        Json phones = Json::array(
            {phone(8, "a", nullptr, "2024-06-01 00:00:00"), phone(9, "b", nullptr, "2024-06-01 00:00:00")});
        // Each case breaks only the second record; the valid first record must not be written
        // either, so a sync writes all of its records or none.
        if (broken == 0) phones[1]["id"] = 9;
        if (broken == 1) phones[1]["sort"] = "9";
        if (broken == 2) phones[1]["id"] = "8";
        if (broken == 3) phones[1]["id"] = "nine";
        if (broken == 4) phones[1]["createTime"] = 20240601;
        if (broken == 5) phones[1]["status"] = "16";
        QVERIFY(test_support::failureOf(db.syncDevicesData({}, answer(Json::array()), answer(phones))));
        // The fixture rows from the first sync are all still there.
        QCOMPARE(groupIds(db), (QStringList{"10", "11", "12"}));
        QCOMPARE(allIds(db), (QStringList{"2", "3", "1", "4", "5", "6", "7"}));
    }

    // The second waits for the first; the table ends as the later answer says, never a mix.
    void overlappingSyncsEndConsistent() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        QPromise<void> gate;
        gate.start();
        int firstRequests = 0, secondRequests = 0;
        const Json firstPhones = Json::array(
            {phone(1, "a", nullptr, "2024-06-01 00:00:00"), phone(2, "b", nullptr, "2024-06-01 00:00:00")});
        const Json secondPhones = Json::array(
            {phone(2, "b2", nullptr, "2024-06-01 00:00:00"), phone(3, "c", nullptr, "2024-06-01 00:00:00")});
        // Both syncs wait on one gate in their group fetch and are started before it opens.
        auto first =
            db.syncDevicesData({}, gated(gate.future(), Json::array(), &firstRequests), answer(firstPhones));
        auto second = db.syncDevicesData({}, gated(gate.future(), Json::array(), &secondRequests),
                                         answer(secondPhones));
        // Only the first sync has asked for groups; the second has not started fetching while the
        // first is held, which shows it waits for the first.
        QCOMPARE(firstRequests, 1);
        QCOMPARE(secondRequests, 0);
        gate.finish();
        // Once the gate opens, the tasks are run in the order they were started.
        test_support::runTask(std::move(first));
        test_support::runTask(std::move(second));
        QCOMPARE(secondRequests, 1);
        const QList<Device> rows = await(db.getDeviceList({.groupId = QStringLiteral("all")}));
        // Phone 1 from the first answer is gone and phone 2 carries the second answer's name, so
        // the table matches the later sync alone.
        QCOMPARE(idsOf(rows), (QStringList{"2", "3"}));
        QCOMPARE(rows[0].name, QStringLiteral("b2"));
    }

    void watchedListNamesChangedPhones() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        // The watch starts on an empty database.
        auto list =
            db.watchDeviceList({.groupId = QStringLiteral("all"), .sortField = QStringLiteral("sort")});
        QSignalSpy changes(list.get(), &WatchedDeviceList::changed);
        QSignalSpy runs(list.get(), &WatchedDeviceList::updated);
        // The first run reports updated but not changed, because there is nothing in the list yet.
        QVERIFY(runs.wait(10000));
        QCOMPARE(changes.size(), 0);

        sync(db, orderingGroups(), orderingPhones());
        // The watch re-runs on its own after a write, so the test polls for up to ten seconds for
        // the next change signal.
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 10000);
        auto latest = [&] { return changes.last().first().value<DeviceListChanges>(); };
        // Filling the empty table reports all seven phones as added.
        QCOMPARE(latest().added.size(), 7);

        Json phones = orderingPhones();
        // Index 3 is phone 4, which gets a new name and a field the fixtures lack; index 6, phone
        // 7, is removed and phone 9 is added.
        phones[3]["name"] = "renamed";
        phones[3]["isMacro"] = 1;
        phones.erase(phones.begin() + 6);
        phones.push_back(phone(9, "new", nullptr, "2024-06-01 00:00:00", 0, 9));
        sync(db, orderingGroups(), phones);
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, 10000);
        QCOMPARE(latest().added, QStringList{"9"});
        QCOMPARE(latest().removed, QStringList{"7"});
        // Each updated phone lists only the fields that differ.
        QCOMPARE(latest().updated, (QList<DeviceChange>{{"4", {"name", "isMacro"}}}));
        QVERIFY(!latest().reordered);

        const QList<Device> rows = list->result();
        // rows is in sort-value order, so swapping the first two rewrites two sort values and
        // nothing else.
        await(db.saveLocalDevicesOrder({rows[1], rows[0]}));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 10000);
        QVERIFY(latest().reordered);
        QCOMPARE(latest().updated.size(), 2);
        QCOMPARE(latest().updated[0].fields, QStringList{"sort"});
    }

    // A run that reads the same phones again keeps the list told before, the one its listeners hold:
    // the equal list just read is not held beside it.
    void watchedListKeepsItsListWhenNothingChanged() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        auto list = db.watchDeviceList({.groupId = QStringLiteral("all")});
        QSignalSpy runs(list.get(), &WatchedDeviceList::updated);
        QVERIFY(runs.wait(10000));
        // Keeps the list the watch last gave its listeners.
        const QList<Device> held = list->result();

        sync(db, orderingGroups(), orderingPhones());
        QTRY_COMPARE_WITH_TIMEOUT(runs.size(), 2, 10000);
        // isSharedWith is true only when both lists use the same data, so the second run did not
        // swap in an equal new list.
        QVERIFY(list->result().isSharedWith(held));
    }

    void watchedGroupListFollowsPhones() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        auto groups = db.watchDeviceGroupInfoList({});
        QSignalSpy runs(groups.get(), &WatchedQueryBase::updated);
        QVERIFY(runs.wait(10000));
        // Index 1 is group 12 in the default group order, holding phones 2 and 7.
        QCOMPARE(groups->result()[1].deviceCount, qint64(2));
        // Removing both of its phones leaves group 12 at the same place in the list with a count
        // of 0.
        await(db.removeDevices({QStringLiteral("2"), QStringLiteral("7")}));
        QTRY_COMPARE_WITH_TIMEOUT(runs.size(), 2, 10000);
        QCOMPARE(groups->result()[1].group.id, QStringLiteral("12"));
        QCOMPARE(groups->result()[1].deviceCount, qint64(0));
        QCOMPARE(allIds(db), (QStringList{"3", "1", "4", "5", "6"}));
    }

    void localOrderAndItsUpload() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        sync(db, orderingGroups(), orderingPhones());
        // In the default order these come back as 1, 4, 6.
        const QList<Device> rows =
            await(db.getOrderedDevices({"4", "6", "1"}, {.groupId = QStringLiteral("all")}));
        await(db.saveLocalDevicesOrder({rows[2], rows[0], rows[1]}));  // 6, 1, 4
        const Json upload = await(db.devicesOrderUpload());
        // The upload lists all seven phones, not only the saved ones, with phones 1, 4 and 6 at
        // index 0, 3 and 5; the saved three get sort 1, 2 and 3 in the order given, so 6 gets 1, 1
        // gets 2 and 4 gets 3.
        QCOMPARE(upload.size(), std::size_t(7));
        QCOMPARE(upload[0], (Json{{"id", "1"}, {"sort", 2}}));
        QCOMPARE(upload[3], (Json{{"id", "4"}, {"sort", 3}}));
        QCOMPARE(upload[5], (Json{{"id", "6"}, {"sort", 1}}));

        // Saving groups 12 and then 10 gives them sort 1 and 2; group 11 keeps the sort 1 it was
        // synced with, so two groups share 1.
        await(db.saveLocalDeviceGroupsOrder({DeviceGroup{.id = "12"}, DeviceGroup{.id = "10"}}));
        const Json groups = await(db.deviceGroupsOrderUpload());
        QCOMPARE(groups,
                 (Json::parse(R"([{"id":"10","sort":2},{"id":"11","sort":1},{"id":"12","sort":1}])")));
    }

    void upgradeListsGroupBySeries() {
        ScopedExecutableDirectory exeDir;
        AppDatabase db;
        Json phones = Json::array(
            {phone(1, "b", nullptr, "2024-06-01 00:00:00"), phone(2, "a", nullptr, "2024-06-01 00:00:00"),
             phone(3, "c", nullptr, "2024-06-01 00:00:00"), phone(4, "a", nullptr, "2024-06-01 00:00:00")});
        // Phones 1 and 2 share one series, phone 3 has another, and phone 4 has none.
        phones[0]["spuId"] = "spu-2";
        phones[1]["spuId"] = "spu-2";
        phones[2]["spuId"] = "spu-1";
        sync(db, Json::array(), phones);
        // The flat list runs series by series (none, spu-1, spu-2) and by name within a series, so
        // phone 2 (a) comes before phone 1 (b).
        QCOMPARE(idsOf(await(db.getUpgradeDeviceList())), (QStringList{"4", "3", "2", "1"}));
        const auto grouped = await(db.getUpgradeDeviceListGroupBySpuId());
        QCOMPARE(grouped.size(), 3);
        // Phones without a series form a group under an empty key, placed first.
        QCOMPARE(grouped[0].first, QString());
        QCOMPARE(grouped[1].first, QStringLiteral("spu-1"));
        QCOMPARE(idsOf(grouped[2].second), (QStringList{"2", "1"}));
    }
};

QTEST_MAIN(CacheSyncTest)
#include "cache_sync_test.moc"
