/*
 * Tests data_table_sort::compareTableSortValues, the three-way comparison used for column sorting,
 * on single pairs of values, on a mixed column sorted both ways, and on rows keyed by a
 * TableColumnConfig field. Absent values (invalid, empty, blank or " NULL " text) tie with each
 * other and go last ascending but first descending. Numeric and date texts compare by value and
 * durations by length, and in the text cases here other values compare as texts by UTF-16 code
 * unit. The file also checks which column configs share leftover width and that a TabPage's page
 * pointer clears when its widget is deleted.
 */
#include "commons/widgets/data_table_sort.h"
#include "commons/widgets/table_records.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

class DataTableSortTest : public QObject {
    Q_OBJECT

  private slots:
    void sortComparison_data();
    void sortComparison();
    void sortOrderOfMixedColumn();
    void rowsSortByTheColumnKey();
};

void DataTableSortTest::sortComparison_data() {
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("expected");
    const QVariant absent;
    QTest::newRow("both absent") << absent << QVariant(QString()) << true << 0;
    // The text " NULL ", spaces included, counts as absent, just like an invalid variant.
    QTest::newRow("null text is absent") << QVariant(QStringLiteral(" NULL ")) << absent << true << 0;
    QTest::newRow("absent after present ascending") << absent << QVariant(1) << true << 1;
    // Descending flips the whole order, absent values included, so absent sorts first.
    QTest::newRow("absent before present descending") << absent << QVariant(1) << false << -1;
    QTest::newRow("blank text is absent")
        << QVariant(QStringLiteral("  ")) << QVariant(QStringLiteral("a")) << true << 1;
    // "9" against 10 compares as 9 < 10, whereas as texts "9" would follow "10".
    QTest::newRow("numeric texts as numbers") << QVariant(QStringLiteral("9")) << QVariant(10) << true << -1;
    QTest::newRow("numeric texts descending")
        << QVariant(QStringLiteral("9")) << QVariant(QStringLiteral("10")) << false << 1;
    QTest::newRow("decimal text") << QVariant(QStringLiteral("2.5")) << QVariant(2) << true << 1;
    QTest::newRow("equal numbers") << QVariant(QStringLiteral("7")) << QVariant(7.0) << true << 0;
    QTest::newRow("iso date with a blank") << QVariant(QStringLiteral("2024-03-01 08:00:00"))
                                           << QVariant(QStringLiteral("2024-02-29T23:59:59")) << true << 1;
    QTest::newRow("date text against QDateTime")
        << QVariant(QStringLiteral("2024-03-01 08:00:00"))
        << QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0))) << true << -1;
    // A date text sorts after the plain number 10 instead of being compared with it as a number.
    QTest::newRow("date after plain numbers")
        << QVariant(QStringLiteral("2024-03-01 08:00:00")) << QVariant(10) << true << 1;
    // Durations of different units compare by length: 2 ms is 2000 µs, more than 1500 µs.
    QTest::newRow("durations") << QVariant::fromValue(std::chrono::milliseconds(2))
                               << QVariant::fromValue(std::chrono::microseconds(1500)) << true << 1;
    QTest::newRow("texts by code units")
        << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abd")) << true << -1;
    // Code-unit order puts upper case first, because 'B' (0x42) comes before 'a' (0x61).
    QTest::newRow("upper case first")
        << QVariant(QStringLiteral("B")) << QVariant(QStringLiteral("a")) << true << -1;
    // Text against a number falls back to texts, and "5" sorts before "abc" because digits precede
    // letters.
    QTest::newRow("text against number as texts")
        << QVariant(QStringLiteral("abc")) << QVariant(5) << true << 1;
    QTest::newRow("text against number descending")
        << QVariant(QStringLiteral("abc")) << QVariant(5) << false << -1;
}

void DataTableSortTest::sortComparison() {
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(bool, ascending);
    QFETCH(int, expected);
    const int got = data_table_sort::compareTableSortValues(left, right, ascending);
    // Reduces the result to -1, 0 or 1 so that only its sign is compared; the swapped call must
    // give the opposite sign, which checks that each row is antisymmetric.
    QCOMPARE((got > 0) - (got < 0), expected);
    const int back = data_table_sort::compareTableSortValues(right, left, ascending);
    QCOMPARE((back > 0) - (back < 0), -expected);
}

void DataTableSortTest::sortOrderOfMixedColumn() {
    const QList<QVariant> column = {QVariant(10), QVariant(QStringLiteral("9")), QVariant(QStringLiteral("")),
                                    QVariant(), QVariant(QStringLiteral("2023-05-06 07:08:09"))};
    auto sorted = [&](bool ascending) {
        QList<QVariant> rows = column;
        // stable_sort keeps ties in input order, so "" stays ahead of the invalid value in both
        // directions.
        std::stable_sort(rows.begin(), rows.end(), [&](const QVariant& a, const QVariant& b) {
            return data_table_sort::compareTableSortValues(a, b, ascending) < 0;
        });
        QStringList texts;
        for (const QVariant& v : rows) texts << (v.isValid() ? v.toString() : QStringLiteral("<absent>"));
        return texts;
    };
    // Ascending gives the numbers by value (9, 10), then the date, then the two absent values.
    QCOMPARE(sorted(true), (QStringList{"9", "10", "2023-05-06 07:08:09", "", "<absent>"}));
    QCOMPARE(sorted(false), (QStringList{"", "<absent>", "2023-05-06 07:08:09", "10", "9"}));
}

void DataTableSortTest::rowsSortByTheColumnKey() {
    const QList<TableColumnConfig> columns = {
        {QStringLiteral("ip"), QStringLiteral("代理IP"), 160.0, TableColumnSize::medium, Qt::AlignCenter},
        {QStringLiteral("expireTime"), QStringLiteral("到期时间"), std::nullopt, TableColumnSize::medium,
         Qt::AlignLeft | Qt::AlignVCenter},
    };
    // A column with a fixed width of 160 keeps it, while one whose width is nullopt shares
    // whatever width remains.
    QVERIFY(!columns[0].sharesRemainingWidth());
    QVERIFY(columns[1].sharesRemainingWidth());

    const QList<QVariantMap> rows = {
        {{"ip", "10.0.0.9"}, {"expireTime", "2024-05-01 10:00:00"}},
        {{"ip", "10.0.0.10"}, {"expireTime", QVariant()}},
        {{"ip", "10.0.0.2"}, {"expireTime", "2024-03-01 10:00:00"}},
    };
    // Pressing a header sorts the rows by the field its column names.
    auto sortedBy = [&](const TableColumnConfig& column, bool ascending) {
        QList<QVariantMap> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariantMap& a, const QVariantMap& b) {
            return data_table_sort::compareTableSortValues(a.value(column.key), b.value(column.key),
                                                           ascending) < 0;
        });
        QStringList ips;
        for (const QVariantMap& row : sorted) ips << row.value(QStringLiteral("ip")).toString();
        return ips;
    };
    QCOMPARE(sortedBy(columns[1], true), (QStringList{"10.0.0.2", "10.0.0.9", "10.0.0.10"}));
    // Descending puts the row with no expiry time first.
    QCOMPARE(sortedBy(columns[1], false), (QStringList{"10.0.0.10", "10.0.0.9", "10.0.0.2"}));
    QCOMPARE(sortedBy(columns[0], true), (QStringList{"10.0.0.10", "10.0.0.2", "10.0.0.9"}));  // as texts

    // A tab's page is the caller's widget; the record does not keep a deleted page alive.
    auto* page = new QWidget;
    const TabPage tab{QStringLiteral("创建应用守护"), page};
    QCOMPARE(tab.page.data(), page);
    delete page;
    // The record holds a guarded pointer, which reads as null once the widget is deleted.
    QVERIFY(!tab.page);
}

QTEST_MAIN(DataTableSortTest)
#include "data_table_sort_test.moc"
