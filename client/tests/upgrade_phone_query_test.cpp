/*
 * Exercises UpgradePhoneQuery, which backs the phone list of the second upgrade step. A test calls
 * ask with a Question made of product ids, a package category id and an agreement flag. The query
 * moves to loading at once, then to ready or failed when the answer comes, exposing phoneIds and
 * phones and emitting changed along the way. The tests check the request body, that an unchanged
 * question is not sent again, that a superseded answer is dropped, how leniently ids are read, and
 * which failures leave an empty list rather than a failed one.
 */
#include "screen/device_operation/upgrade/upgrade_phone_query.h"
#include "support/test_client.h"

#include <scripted_answer.h>

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace test_client;
using standin::ScriptedAnswer;

namespace {

const std::string kPath = "/api/sys/upgrade/v2/queryUpgradeConfigAppUsage";

// Builds one record with no upgrade groups and a single phone carrying the given id, so a test can
// tell which question an answer belongs to.
Json listing(const char* id) {
    return Json::array(
        {Json{{"goodsSpuUpgradeVo", Json::array()}, {"userProductList", Json::array({{{"id", id}}})}}});
}

}  // namespace

// The phone list of the second upgrade step: which answers it shows and when it asks again.
class UpgradePhoneQueryTest : public QObject {
    Q_OBJECT

    Account h_;

    // Counts recorded phone-list queries and ignores requests to any other path.
    int requests() {
        int n = 0;
        for (const auto& r : h_.server.recorder().requests()) n += r.path == kPath ? 1 : 0;
        return n;
    }

  private Q_SLOTS:
    void init() {
        h_.reset();
        h_.signIn();
        // Cleared after sign-in, so counts and back() cover only the requests the test itself
        // makes.
        h_.server.recorder().clear();
    }

    void listsThePhonesForThePackage() {
        UpgradePhoneQuery query;
        query.ask({{u"100004"_s}, u"u-12"_s, false});
        // ask switches to loading before it returns, before any answer can arrive.
        QCOMPARE(query.phase(), UpgradePhoneQuery::Phase::loading);
        QTRY_COMPARE(query.phase(), UpgradePhoneQuery::Phase::ready);
        QCOMPARE(query.phoneIds(), QStringList{u"100004"_s});
        // The agreement flag does not appear in the body, which holds only the ids and the
        // category id.
        QCOMPARE(QString::fromStdString(h_.server.recorder().requests().back().body),
                 u"{\"userProductIds\":[\"100004\"],\"upgradeCategoryId\":\"u-12\"}"_s);
    }

    // Each step changes one part of the question ("same" changes nothing).
    void asksAgainOnlyOnChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("sent");
        QTest::newRow("same") << u"same"_s << 1;
        QTest::newRow("agreement box") << u"agreed"_s << 2;
        QTest::newRow("package") << u"package"_s << 2;
        QTest::newRow("phones") << u"ids"_s << 2;
    }
    void asksAgainOnlyOnChange() {
        QFETCH(QString, change);
        QFETCH(int, sent);
        UpgradePhoneQuery query;
        UpgradePhoneQuery::Question q{{u"100004"_s}, u"u-12"_s, false};
        query.ask(q);
        // The first answer must be in before the second ask, so any resend is measured against a
        // settled query.
        QTRY_COMPARE(query.phase(), UpgradePhoneQuery::Phase::ready);
        if (change == u"agreed"_s) q.agreed = true;
        if (change == u"package"_s) q.categoryId = u"u-14"_s;
        if (change == u"ids"_s) q.ids << u"100005"_s;
        // An identical question sends nothing new, leaving the count at 1; changing any one field,
        // agreed included, sends a second request.
        query.ask(q);
        QTRY_COMPARE(query.phase(), UpgradePhoneQuery::Phase::ready);
        QCOMPARE(requests(), sent);
    }

    void anEarlierAnswerArrivingLateIsIgnored() {
        UpgradePhoneQuery query;
        QSignalSpy changes(&query, &UpgradePhoneQuery::changed);
        // Only the first question's answer is delayed. The second question gets the default
        // listing of 100004 at once.
        h_.server.script(kPath, ScriptedAnswer::envelope(200, "", listing("earlier")).after(400ms));
        query.ask({{u"100004"_s}, u"u-12"_s, false});
        // The second question leaves only once the first has reached the stand-in, so the delayed answer is
        // the first question's.
        QTRY_COMPARE(requests(), 1);
        query.ask({{u"100004"_s}, u"u-14"_s, false});
        QTRY_COMPARE(query.phase(), UpgradePhoneQuery::Phase::ready);
        // Seeing 100004 at ready means the second answer is shown, and the delayed "earlier"
        // answer has not replaced it.
        QCOMPARE(query.phoneIds(), QStringList{u"100004"_s});
        // A later question answered after the earlier one's delay: by then the earlier answer is in.
        h_.server.script(kPath, ScriptedAnswer::envelope(200, "", listing("latest")).after(800ms));
        query.ask({{u"100004"_s}, u"u-12p"_s, false});
        QTRY_COMPARE(query.phase(), UpgradePhoneQuery::Phase::ready);
        QCOMPARE(query.phoneIds(), QStringList{u"latest"_s});
        // The ignored "earlier" answer emits no changed signal, which is why the count is five and
        // not six.
        QCOMPARE(changes.count(), 5);  // three questions, two answers
    }

    // Ids go back as the service wrote them; a listed phone without one is shown but never sent.
    void idsSentBack_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("rows");
        QTest::newRow("texts and numbers")
            << u"[{\"id\":\"a\"},{\"id\":7}]"_s << QStringList{u"a"_s, u"7"_s} << 2;
        // Rows count every listed entry but phoneIds only the entries with an id: three rows, one
        // id.
        QTest::newRow("no id, null id") << u"[{\"id\":\"a\"},{},{\"id\":null}]"_s << QStringList{u"a"_s} << 3;
        // An entry that is not a map still counts as a row, though it has no id.
        QTest::newRow("entry not a map") << u"[{\"id\":\"a\"},5]"_s << QStringList{u"a"_s} << 2;
        // A listing that is not a list shows no rows at all.
        QTest::newRow("not a list") << u"\"x\""_s << QStringList{} << 0;
    }
    void idsSentBack() {
        QFETCH(QString, listed);
        QFETCH(QStringList, ids);
        QFETCH(int, rows);
        const Json data = Json::array({Json{{"userProductList", Json::parse(listed.toStdString())}}});
        h_.server.script(kPath, ScriptedAnswer::envelope(200, "", data));
        UpgradePhoneQuery query;
        query.ask({{u"100004"_s}, u"u-12"_s, true});
        QTRY_COMPARE(query.phase(), UpgradePhoneQuery::Phase::ready);
        QCOMPARE(query.phoneIds(), ids);
        QCOMPARE(query.phones().size(), rows);
    }

    void oddAnswers_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("phones");
        // A refused answer ends ready with no phones, not failed, even though it carries data.
        QTest::newRow("refused") << 500 << u"[{\"userProductList\":[{\"id\":\"1\"}]}]"_s
                                 << int(UpgradePhoneQuery::Phase::ready) << 0;
        QTest::newRow("not a list") << 200 << u"{\"userProductList\":[{\"id\":\"1\"}]}"_s
                                    << int(UpgradePhoneQuery::Phase::ready) << 0;
        QTest::newRow("first not a record") << 200 << u"[2]"_s << int(UpgradePhoneQuery::Phase::ready) << 0;
        QTest::newRow("listed") << 200 << u"[{\"userProductList\":[{\"id\":\"1\"},{\"id\":\"2\"}]}]"_s
                                << int(UpgradePhoneQuery::Phase::ready) << 2;
        // Code 0 is never sent; it selects a dropped connection, the only row expected to end
        // failed.
        QTest::newRow("transport failure") << 0 << u""_s << int(UpgradePhoneQuery::Phase::failed) << 0;
    }
    void oddAnswers() {
        QFETCH(int, code);
        QFETCH(QString, data);
        QFETCH(int, phase);
        QFETCH(int, phones);
        if (code == 0) {
            h_.server.script(kPath, ScriptedAnswer::drop(), standin::Times::Sticky);
        } else {
            h_.server.script(kPath, ScriptedAnswer::envelope(code, "x", Json::parse(data.toStdString())));
        }
        UpgradePhoneQuery query;
        query.ask({{u"100004"_s}, u"u-12"_s, true});
        // The test waits only until the query leaves loading, because the expected final phase
        // differs from row to row.
        QTRY_VERIFY(query.phase() != UpgradePhoneQuery::Phase::loading);
        QCOMPARE(int(query.phase()), phase);
        QCOMPARE(query.phoneIds().size(), phones);
    }
};

QTEST_MAIN(UpgradePhoneQueryTest)
#include "upgrade_phone_query_test.moc"
