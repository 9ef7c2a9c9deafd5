/*
 * Drives device_upgrade::queryPackageGroups against the scripted server and checks what the first
 * upgrade step gets back: either the list of UpgradeGroup values or the AppException it throws.
 * The outcome helper folds both results into one comparable string, so a data row can expect
 * either success or one specific failure. Tests that script the query path replace its answer with
 * an envelope, and tests that script nothing see the server's default listing.
 */
#include "commons/network/model/app_exception.h"
#include "screen/device_operation/upgrade/device_upgrade_queries.h"
#include "support/test_client.h"

#include <scripted_answer.h>

#include <QTest>

using namespace Qt::StringLiterals;
using namespace test_client;
using standin::ScriptedAnswer;

namespace {

const QString kPath = u"/api/sys/upgrade/v2/queryUpgradeConfigAppUsage"_s;

// "-" when the query gives groups, else the failure as "(code)msg".
QString outcome(QStringList ids, QStringList* groupNames = nullptr) {
    try {
        const QList<UpgradeGroup> groups = run(device_upgrade::queryPackageGroups(std::move(ids)));
        if (groupNames) {
            // A group without a name adds an empty string, so names stay aligned with the groups'
            // order.
            for (const UpgradeGroup& g : groups) *groupNames << g.spuName.value_or(QString());
        }
        return u"-"_s;
    } catch (const AppException& e) {
        return e.toString();
    }
}

}  // namespace

// What the first upgrade step learns from the package query.
class UpgradePackagesTest : public QObject {
    Q_OBJECT

    Account h_;

  private Q_SLOTS:
    void init() {
        h_.reset();
        h_.signIn();
    }

    // Nothing is scripted here, so the three names come from the server's default answer, in the
    // order it lists them.
    void offeredGroupsInOrder() {
        QStringList names;
        QCOMPARE(outcome({u"100004"_s}, &names), u"-"_s);
        QCOMPARE(names, (QStringList{u"旧款系列"_s, u"安卓12系列"_s, u"安卓14系列"_s}));
        // The request carries the given product ids and a null upgradeCategoryId.
        const auto requests = h_.server.recorder().requests();
        QCOMPARE(QString::fromStdString(requests.back().body),
                 u"{\"userProductIds\":[\"100004\"],\"upgradeCategoryId\":null}"_s);
    }

    void oddAnswers_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failure");
        // Every malformed 200 answer is expected to give this same exception with code 0, so the
        // caller cannot tell any malformed shape apart from an empty list.
        const QString none = AppException(0, u"未查询到可升级套餐数据，不可升级"_s).toString();
        QTest::newRow("empty list") << u"[]"_s << 200 << none;
        QTest::newRow("not a list") << u"{\"goodsSpuUpgradeVo\":[{}]}"_s << 200 << none;
        QTest::newRow("null") << u"null"_s << 200 << none;
        // Only the first element is read, so a valid record in second place does not rescue the
        // answer.
        QTest::newRow("first not a record") << u"[1,{\"goodsSpuUpgradeVo\":[{}]}]"_s << 200 << none;
        QTest::newRow("no groups key") << u"[{}]"_s << 200 << none;
        QTest::newRow("groups not a list") << u"[{\"goodsSpuUpgradeVo\":\"x\"}]"_s << 200 << none;
        QTest::newRow("no groups") << u"[{\"goodsSpuUpgradeVo\":[]}]"_s << 200 << none;
        // A non-200 code fails with that code and the envelope's message, even when the data is
        // null.
        QTest::newRow("refused") << u"null"_s << 500 << AppException(500, u"不可升级"_s).toString();
        // One group is enough for success, even when it is an empty record.
        QTest::newRow("one group") << u"[{\"goodsSpuUpgradeVo\":[{}]}]"_s << 200 << u"-"_s;
    }
    void oddAnswers() {
        QFETCH(QString, data);
        QFETCH(int, code);
        QFETCH(QString, failure);
        // The envelope's message is empty for 200 and set only for refused answers, which is why
        // the refused row expects it in the failure.
        h_.server.script(kPath.toStdString(), ScriptedAnswer::envelope(code, code == 200 ? "" : "不可升级",
                                                                       Json::parse(data.toStdString())));
        QCOMPARE(outcome({u"100004"_s}), failure);
    }

    // Odd groups are still groups: shown nameless or without packages, never failing the step.
    void groupsReadLeniently_data() {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QStringList>("shown");
        // Each expected string is the name, a colon, then the package ids joined by commas, with
        // "-" for a missing name or id. An entry that is not a map becomes a group with neither
        // name nor packages.
        QTest::newRow("entry not a map")
            << u"[5,{\"spuName\":\"A\",\"categories\":[{\"categoryId\":12,\"interiorName\":\"p\"}]}]"_s
            << QStringList{u"-:"_s, u"A:12"_s};
        QTest::newRow("packages not a list")
            << u"[{\"spuName\":\"B\",\"categories\":\"x\"}]"_s << QStringList{u"B:"_s};
        // Numbers are accepted as text: spuName 7 reads "7", categoryId 12 above reads "12", and
        // an empty package record gives "-".
        QTest::newRow("name as a number")
            << u"[{\"spuName\":7,\"categories\":[{},{\"categoryId\":\"u-1\"}]}]"_s
            << QStringList{u"7:-,u-1"_s};
    }
    void groupsReadLeniently() {
        QFETCH(QString, groups);
        QFETCH(QStringList, shown);
        // The groups are wrapped in one record inside a one-element list, the shape the query
        // reads.
        const Json data = Json::array({Json{{"goodsSpuUpgradeVo", Json::parse(groups.toStdString())}}});
        h_.server.script(kPath.toStdString(), ScriptedAnswer::envelope(200, "", data));
        QStringList read;
        for (const UpgradeGroup& group : run(device_upgrade::queryPackageGroups({u"100004"_s}))) {
            QStringList packages;
            for (const UpgradePackage& package : group.packages())
                packages << package.categoryId.value_or(u"-"_s);
            read << group.spuName.value_or(u"-"_s) + u":"_s + packages.join(u","_s);
        }
        QCOMPARE(read, shown);
    }

    void transportFailure() {
        h_.server.script(kPath.toStdString(), ScriptedAnswer::drop(), standin::Times::Sticky);
        // A dropped connection yields an AppException with neither code nor message, which differs
        // from the code-0 failure of an empty answer.
        QCOMPARE(outcome({u"100004"_s}), AppException(std::nullopt, std::nullopt).toString());
    }
};

QTEST_MAIN(UpgradePackagesTest)
#include "upgrade_packages_test.moc"
