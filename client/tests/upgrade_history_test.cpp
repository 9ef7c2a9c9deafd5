/*
 * Checks two helpers of the upgrade history screen. upgrade_history::pageOf turns a first row and
 * a row count into the page number and page size that device_module::getDeviceUpgradeHistory
 * sends, and upgrade_history::statusLook maps a JSON status value to a label and a colour. Each
 * test starts from a reset account, and only the paging tests sign in, because only they send a
 * request whose recorded body is compared.
 */
#include "commons/network/request/utils/notice_module.h"
#include "screen/device_operation/upgrade/upgrade_history_rows.h"
#include "support/test_client.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace test_client;

// The rows of the upgrade history: which page is asked for, and how an upgrade's state reads.
class UpgradeHistoryTest : public QObject {
    Q_OBJECT

    Account h_;

  private Q_SLOTS:
    void init() {
        h_.reset();
        // The statuses' looks are derived without the service.
        if (!test_client::currentTestIsOneOf({"statuses"})) h_.signIn();
    }

    void pages_data() {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("body");
        QTest::newRow("opening") << 0 << 10 << u"{\"pageNum\":1,\"pageSize\":10}"_s;
        QTest::newRow("page 3 of 20") << 40 << 20 << u"{\"pageNum\":3,\"pageSize\":20}"_s;
        // 45 is not on a page boundary yet still maps to page 3. The expected numbers follow 45 /
        // 20 = 2 in integer division, plus one because pages are counted from 1.
        QTest::newRow("inside a page") << 45 << 20 << u"{\"pageNum\":3,\"pageSize\":20}"_s;
        // The same rule gives 500 / 500 + 1 = 2.
        QTest::newRow("500 rows") << 500 << 500 << u"{\"pageNum\":2,\"pageSize\":500}"_s;
    }
    void pages() {
        QFETCH(int, firstRow);
        QFETCH(int, rows);
        QFETCH(QString, body);
        // Clearing the recorder first makes back() this test's own history request, not one left
        // over from sign-in.
        h_.server.recorder().clear();
        const auto [pageNum, pageSize] = upgrade_history::pageOf(firstRow, rows);
        const ApiResponse<BaseResponse> answer =
            run(device_module::getDeviceUpgradeHistory(pageNum, pageSize));
        QVERIFY(answer.succeeded());
        QCOMPARE(QString::fromStdString(h_.server.recorder().requests().back().body), body);
    }

    void statuses_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        // Only the numbers 0, -1 and 1 get their own text and colour; every other row expects the
        // grey #9e9e9e fallback.
        QTest::newRow("success") << u"0"_s << u"成功"_s << u"#00be32"_s;
        QTest::newRow("failure") << u"-1"_s << u"失败"_s << u"#f44336"_s;
        QTest::newRow("running") << u"1"_s << u"升级中"_s << u"#266efe"_s;
        QTest::newRow("another number") << u"2"_s << u"未知"_s << u"#9e9e9e"_s;
        QTest::newRow("a fraction") << u"0.5"_s << u"未知"_s << u"#9e9e9e"_s;
        // The value is parsed as JSON, so this is the string "0", which must not be read as the
        // number 0.
        QTest::newRow("text") << u"\"0\""_s << u"未知"_s << u"#9e9e9e"_s;
        QTest::newRow("null") << u"null"_s << u"未知"_s << u"#9e9e9e"_s;
    }
    void statuses() {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        const auto look = upgrade_history::statusLook(Json::parse(value.toStdString()));
        QCOMPARE(look.text, text);
        QCOMPARE(look.colour.name(), colour);
    }
};

QTEST_MAIN(UpgradeHistoryTest)
#include "upgrade_history_test.moc"
