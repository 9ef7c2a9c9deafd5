/*
 * Runs PcUpgradeNotifier::getPcUpgradingInformation against a scripted /api/getVersion answer. It
 * reads what the dialog host shows: the loading widget while the check runs, then any toast or
 * notice. It also checks how many changes the notifier published and which release it keeps. init
 * sets the client version to 1.2.3 and makes a fresh 800 by 600 dialog host, which cleanup drops.
 * Further slots check that overlapping checks apply answers in arrival order, and that a notifier
 * destroyed mid-check shows and changes nothing.
 */
#include "support/test_client.h"

#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/pc_upgrade_notifier.h"

#include <QTest>

using namespace test_client;
using standin::ScriptedAnswer;

namespace {

// Collects the text of every visible child of type W under host, so a hidden widget still in the
// tree is not counted.
template <class W>
QStringList shownTexts(QWidget& host) {
    QStringList texts;
    for (W* w : host.findChildren<W*>()) {
        if (w->isVisible()) texts << w->text();
    }
    return texts;
}

}  // namespace

class PcUpgradeTest : public QObject {
    Q_OBJECT

    Account h_;
    test_support::DialogHost host_;

  private Q_SLOTS:
    void init() {
        h_.reset();
        host_ = test_support::dialogHost({800, 600});
        Global::Testing::setVersion(QStringLiteral("1.2.3"));
    }
    void cleanup() { host_.reset(); }

    void outcomes_data() {
        QTest::addColumn<QString>("answer");            // JSON body; "drop" closes the connection
        QTest::addColumn<qint64>("storedVersionCode");  // -1: the state keeps the empty record
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("notice");
        // The data holds only min and no now, so nothing is stored and a notice, not a toast,
        // answers the user.
        QTest::newRow("no newer release")
            << R"({"code":200,"data":{"min":{"versionCode":1}}})" << qint64(-1) << ""
            << "您当前使用的已是最新版本";
        // A now record without a versionCode is still stored, and its code reads as 0.
        QTest::newRow("release without a version code")
            << R"({"code":200,"data":{"now":{"versionName":"1.0.0"}}})" << qint64(0)
            << "当前版本已经是最新版本"
            << "";
        // This row treats 1020300 as the client version 1.2.3 set in init, which makes 1030000 in
        // the next row newer.
        QTest::newRow("same version") << R"({"code":200,"data":{"now":{"versionCode":1020300}}})"
                                      << qint64(1020300) << "当前版本已经是最新版本"
                                      << "";
        // A newer release is stored and published but puts neither a toast nor a notice on the
        // dialog host.
        QTest::newRow("newer release, shown by the user centre")
            << R"({"code":200,"data":{"now":{"versionCode":1030000}}})" << qint64(1030000) << ""
            << "";
        // The spaces around the service's message are trimmed in the toast.
        QTest::newRow("service refuses")
            << R"({"code":500,"msg":"  升级服务维护中 "})" << qint64(-1) << "获取PC版本失败：升级服务维护中"
            << "";
        QTest::newRow("transport failure") << "drop" << qint64(-1) << "获取PC版本失败"
                                           << "";
    }
    void outcomes() {
        QFETCH(QString, answer);
        QFETCH(qint64, storedVersionCode);
        QFETCH(QString, toast);
        QFETCH(QString, notice);

        // Sticky: the network stack resends a GET once when a kept-alive connection is dropped.
        if (answer == QLatin1String("drop")) {
            h_.server.script("/api/getVersion", ScriptedAnswer::drop(), standin::Times::Sticky);
        } else {
            h_.server.script("/api/getVersion", ScriptedAnswer::json(Json::parse(answer.toStdString())));
        }
        PcUpgradeNotifier notifier(h_.container);
        int published = 0;
        connect(&notifier, &NotifierBase::changed, this, [&] { ++published; });

        notifier.getPcUpgradingInformation();
        // Checked straight after the call, before any event is processed, so the loading text must
        // appear synchronously.
        QCOMPARE(shownTexts<LumoLoadingWidget>(*host_), QStringList{"正在获取后台的PC版本..."});
        QTRY_VERIFY(shownTexts<LumoLoadingWidget>(*host_).isEmpty());

        QCOMPARE(shownTexts<LumoToastWidget>(*host_), toast.isEmpty() ? QStringList{} : QStringList{toast});
        QCOMPARE(shownTexts<LumoNotifyWidget>(*host_),
                 notice.isEmpty() ? QStringList{} : QStringList{notice});
        // A published change goes with a stored release. Failures and the min-only answer keep the
        // empty record and publish nothing.
        QCOMPARE(published, storedVersionCode < 0 ? 0 : 1);
        if (storedVersionCode < 0) {
            QCOMPARE(notifier.state().release, PcUpgradeInfo{});
        } else {
            QCOMPARE(notifier.state().release.versionCode.value_or(0), storedVersionCode);
        }
    }

    // Two checks in flight: each answer is applied as it arrives, the last one wins.
    void theLastAnswerWins() {
        // The first request's answer is held back 300 ms, so the second request, answered at once,
        // returns first.
        h_.server.script("/api/getVersion",
                         ScriptedAnswer::json(Json::parse(R"({"code":200,"data":{"now":{"versionCode":5}}})"))
                             .after(std::chrono::milliseconds(300)));
        h_.server.script(
            "/api/getVersion",
            ScriptedAnswer::json(Json::parse(R"({"code":200,"data":{"now":{"versionCode":7}}})")));
        PcUpgradeNotifier notifier(h_.container);
        notifier.getPcUpgradingInformation();
        notifier.getPcUpgradingInformation();
        // Code 7 arrives first, and then the delayed 5 overwrites it: the older request's answer
        // is not discarded.
        QTRY_COMPARE(notifier.state().release.versionCode.value_or(0), qint64(7));
        QTRY_COMPARE(notifier.state().release.versionCode.value_or(0), qint64(5));
    }

    // The holder goes while its check is in flight: the late answer changes nothing and shows nothing.
    void holderGoneBeforeTheAnswer() {
        h_.server.script("/api/getVersion",
                         ScriptedAnswer::json(Json::parse(R"({"code":200,"data":{"now":{"versionCode":5}}})"))
                             .after(std::chrono::milliseconds(200)));
        {
            // The notifier is destroyed at the end of this block while its answer is still 200 ms
            // away.
            PcUpgradeNotifier notifier(h_.container);
            notifier.getPcUpgradingInformation();
            QCOMPARE(shownTexts<LumoLoadingWidget>(*host_), QStringList{"正在获取后台的PC版本..."});
        }
        // The loading widget still goes away, but no toast or notice follows it.
        QTRY_VERIFY(shownTexts<LumoLoadingWidget>(*host_).isEmpty());
        QCOMPARE(shownTexts<LumoToastWidget>(*host_), QStringList{});
        QCOMPARE(shownTexts<LumoNotifyWidget>(*host_), QStringList{});
    }
};

QTEST_MAIN(PcUpgradeTest)
#include "pc_upgrade_test.moc"
