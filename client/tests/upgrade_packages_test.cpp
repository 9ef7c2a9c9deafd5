#include "commons/network/model/app_exception.h"
#include "screen/device_operation/upgrade/device_upgrade_queries.h"
#include "support/test_client.h"

#include <scripted_answer.h>

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_client;
using standin::ScriptedAnswer;

namespace {

const QString kPath = u"/api/sys/upgrade/v2/queryUpgradeConfigAppUsage"_s;

// "-" when the query gives groups, else the failure as "(code)msg".
QString outcome(QStringList ids, QStringList* groupNames = nullptr) {
    try {
        const Json groups = run(device_upgrade::queryPackageGroups(std::move(ids)));
        if (groupNames) {
            for (const Json& g : groups)
                *groupNames << json_kind::toQString(g.value("spuName", std::string()));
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

    void offeredGroupsInOrder() {
        QStringList names;
        QCOMPARE(outcome({u"100004"_s}, &names), u"-"_s);
        QCOMPARE(names, (QStringList{u"旧款系列"_s, u"安卓12系列"_s, u"安卓14系列"_s}));
        const auto requests = h_.server.recorder().requests();
        QCOMPARE(QString::fromStdString(requests.back().body),
                 u"{\"userProductIds\":[\"100004\"],\"upgradeCategoryId\":null}"_s);
    }

    void oddAnswers_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failure");
        const QString none = AppException(0, u"未查询到可升级套餐数据，不可升级"_s).toString();
        QTest::newRow("empty list") << u"[]"_s << 200 << none;
        QTest::newRow("not a list") << u"{\"goodsSpuUpgradeVo\":[{}]}"_s << 200 << none;
        QTest::newRow("null") << u"null"_s << 200 << none;
        QTest::newRow("first not a record") << u"[1,{\"goodsSpuUpgradeVo\":[{}]}]"_s << 200 << none;
        QTest::newRow("no groups key") << u"[{}]"_s << 200 << none;
        QTest::newRow("groups not a list") << u"[{\"goodsSpuUpgradeVo\":\"x\"}]"_s << 200 << none;
        QTest::newRow("no groups") << u"[{\"goodsSpuUpgradeVo\":[]}]"_s << 200 << none;
        QTest::newRow("refused") << u"null"_s << 500 << AppException(500, u"不可升级"_s).toString();
        QTest::newRow("one group") << u"[{\"goodsSpuUpgradeVo\":[{}]}]"_s << 200 << u"-"_s;
    }
    void oddAnswers() {
        QFETCH(QString, data);
        QFETCH(int, code);
        QFETCH(QString, failure);
        h_.server.script(kPath.toStdString(), ScriptedAnswer::envelope(code, code == 200 ? "" : "不可升级",
                                                                       Json::parse(data.toStdString())));
        QCOMPARE(outcome({u"100004"_s}), failure);
    }

    void transportFailure() {
        h_.server.script(kPath.toStdString(), ScriptedAnswer::drop(), standin::Times::Sticky);
        QCOMPARE(outcome({u"100004"_s}), AppException(std::nullopt, std::nullopt).toString());
    }
};

QTEST_MAIN(UpgradePackagesTest)
#include "upgrade_packages_test.moc"
