#include "commons/global.h"
#include "commons/native/baidu_sdk_manager.h"
#include "commons/state/state_container.h"
#include "native_host_standin.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "support/test_support.h"

#include <QtTest>

Q_DECLARE_METATYPE(SupplierLine)

using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

const QString kGroupControl = u"TLR-Native_SetGroupCtrlInfo"_s;

Device phone(int n) {
    const QString id = QString::number(n);
    return Device{.id = id, .name = u"P"_s + id, .code = u"D"_s + id, .cloudId = u"c"_s + id};
}

QList<Device> phones(const QList<int>& numbers) {
    QList<Device> out;
    for (int n : numbers) out << phone(n);
    return out;
}

QSet<QString> idsOf(const QList<int>& numbers) {
    QSet<QString> out;
    for (int n : numbers) out.insert(QString::number(n));
    return out;
}

QSet<QString> cloudIdsOf(const QList<int>& numbers) {
    QSet<QString> out;
    for (int n : numbers) out.insert(u"c"_s + QString::number(n));
    return out;
}

}  // namespace

// The control selection as the host and the device page see it: the group-control set the host is
// told per provider line, and the state the holder publishes.
class DeviceManagerSelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<NativeHostStandin> host_;
    std::unique_ptr<StateContainer> client_;

    DeviceManagerNotifier& manager() { return client_->get<DeviceManagerNotifier>(); }

    void useLine(SupplierLine line) {
        DeviceDataNotifier::Testing::setActiveLine(client_->get<DeviceDataNotifier>(), line);
    }

    // Each SetGroupCtrlInfo the host received: "ids sync" or "ids alone".
    QStringList groupControlCalls() const {
        QStringList out;
        for (const auto& call : host_->callsOf(kGroupControl)) {
            const QVariantMap arguments = call.arguments.toMap();
            if (arguments.value(u"pause"_s) != QVariant(false)) return {u"pause was not false"_s};
            out << arguments.value(u"ids"_s).toStringList().join(u',') +
                       (arguments.value(u"sync"_s).toBool() ? u" sync"_s : u" alone"_s);
        }
        return out;
    }

  private Q_SLOTS:
    void init() {
        host_ = std::make_unique<NativeHostStandin>(NativeHostStandin::Timings{0, 1, 1000});
        native_endpoints::install(BaiduSdkManager::channelName, host_.get());
        client_ = std::make_unique<StateContainer>();
        Global::Testing::setRef(client_.get());
    }

    void cleanup() {
        Global::Testing::setRef(nullptr);
        client_.reset();
        host_.reset();
    }

    void groupControlPerLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<int>>("argument");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QList<int>>("selected");

        const QList<int> start{1, 2, 3};
        for (SupplierLine line : {SupplierLine::huaweiyun, SupplierLine::aliyun}) {
            const QString name = supplierCodeOf(line);
            QTest::addRow("%s: removing tells the removed phones", qPrintable(name))
                << line << u"remove"_s << QList<int>{3, 2} << QStringList{u"3,2 alone"_s} << QList<int>{1};
        }
        for (SupplierLine line : {SupplierLine::baiduyun, SupplierLine::huaweiyun, SupplierLine::zijieyun,
                                  SupplierLine::aliyun, SupplierLine::zebyun}) {
            const QString name = supplierCodeOf(line);
            QTest::addRow("%s: closing tells nothing", qPrintable(name))
                << line << u"close"_s << QList<int>{2} << QStringList{} << QList<int>{1, 3};
            QTest::addRow("%s: removing unselected phones tells nothing", qPrintable(name))
                << line << u"remove"_s << QList<int>{4, 5} << QStringList{} << start;
            QTest::addRow("%s: unselecting tells an empty set", qPrintable(name))
                << line << u"unselect"_s << QList<int>{} << QStringList{u" alone"_s} << QList<int>{};
        }
    }
    void groupControlPerLine() {
        QFETCH(SupplierLine, line);
        QFETCH(QString, operation);
        QFETCH(QList<int>, argument);
        QFETCH(QStringList, told);
        QFETCH(QList<int>, selected);
        useLine(line);
        manager().updateSelectedDevices(idsOf({1, 2, 3}), cloudIdsOf({1, 2, 3}));

        if (operation == u"remove"_s) runTask(manager().selectDevices(phones(argument), false));
        if (operation == u"close"_s) runTask(manager().selectDevices(phones(argument), false, true));
        if (operation == u"unselect"_s) runTask(manager().unselectDevices());

        QCOMPARE(groupControlCalls(), told);
        QCOMPARE(manager().state().selectedDeviceIds, idsOf(selected));
        QCOMPARE(manager().state().selectedDeviceCloudIds, cloudIdsOf(selected));
    }

    void closingTakesPhonesOffThePreviewSection_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("zijieyun by cloud id") << SupplierLine::zijieyun << QStringList{u"c2"_s, u"c3"_s};
        QTest::newRow("baiduyun by id") << SupplierLine::baiduyun << QStringList{u"2"_s, u"3"_s};
    }
    void closingTakesPhonesOffThePreviewSection() {
        QFETCH(SupplierLine, line);
        QFETCH(QStringList, removed);
        useLine(line);
        manager().updateSelectedDevices(idsOf({1, 2, 3}), cloudIdsOf({1, 2, 3}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), {{u"2"_s, {{u"state"_s, 2}, {u"textureId"_s, 7}}}, {u"1"_s, {{u"state"_s, 2}}}});
        manager().onControllerVisible(u"2"_s, true, std::nullopt);

        runTask(manager().selectDevices(phones({2, 3}), false, true));

        QTRY_COMPARE(host_->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).size(), 1);
        const QVariantMap arguments =
            host_->callsOf(u"TLR-Native_RemoveFromPreviewSection"_s).first().arguments.toMap();
        QCOMPARE(arguments.value(u"ids"_s).toStringList(), removed);
        QCOMPARE(arguments.value(u"reconnect"_s), QVariant(false));
        const auto& state = manager().state();
        QVERIFY(state.appearedDeviceIds.isEmpty());
        QCOMPARE(state.tokensCacheMap.value(u"2"_s).value(u"state"_s).toInt(), -1);
        QCOMPARE(state.tokensCacheMap.value(u"2"_s).value(u"textureId"_s).toInt(), 7);
        QCOMPARE(state.tokensCacheMap.value(u"1"_s).value(u"state"_s).toInt(), 2);
        QVERIFY(!state.tokensCacheMap.contains(u"3"_s));
    }

    // The host answers group control later than it reports a closed control window; the window's
    // state must survive the selection's publication.
    void aConnectionEventDuringGroupControlSurvives() {
        useLine(SupplierLine::huaweiyun);
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), {{u"1"_s, {{u"state"_s, 2}}}});
        manager().onControllerVisible(u"1"_s, true, std::nullopt);
        connect(host_.get(), &NativeHostStandin::callReceived, this, [this](const QString& method) {
            if (method == kGroupControl)
                host_->sendEvent(
                    u"TLR-Flutter_OnControllerVisible"_s,
                    QVariantMap{{u"deviceId"_s, u"1"_s}, {u"shown"_s, false}, {u"status"_s, -4}});
        });
        QSignalSpy answered(host_.get(), &NativeHostStandin::eventAnswered);

        runTask(manager().selectDevices(phones({2}), false));

        QCOMPARE(answered.size(), 1);
        const auto& state = manager().state();
        QCOMPARE(state.selectedDeviceIds, idsOf({1}));
        QCOMPARE(state.tokensCacheMap.value(u"1"_s).value(u"state"_s).toInt(), -4);
        QVERIFY(state.appearedDeviceIds.isEmpty());
    }

    void aResetDuringGroupControlWins() {
        useLine(SupplierLine::aliyun);
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        connect(host_.get(), &NativeHostStandin::callReceived, this, [this](const QString& method) {
            if (method == kGroupControl) manager().init();
        });

        runTask(manager().selectDevices(phones({2}), false));

        QCOMPARE(groupControlCalls(), QStringList{u"2 alone"_s});
        QVERIFY(manager().state().selectedDeviceIds.isEmpty());
    }

    void aRefusedGroupControlKeepsTheSelection() {
        useLine(SupplierLine::huaweiyun);
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        host_->failNextCall(kGroupControl);

        QVERIFY(test_support::failureOf(manager().unselectDevices()).has_value());

        QCOMPARE(manager().state().selectedDeviceIds, idsOf({1, 2}));
    }

    void thePickedModelChangesOnlyThroughItsSetterAndReset() {
        useLine(SupplierLine::huaweiyun);
        MobileBrandList model;
        model.id = u"m1"_s;
        model.brandName = u"Pixel"_s;
        manager().setMobileBrandList(model);
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        runTask(manager().selectDevices(phones({2}), false));
        manager().onControllerVisible(u"1"_s, false, 1);
        manager().removeDevicesToken({u"1"_s});
        QCOMPARE(manager().state().mobileBrandList, std::optional(model));

        manager().setMobileBrandList(std::nullopt);
        QCOMPARE(manager().state().mobileBrandList, std::nullopt);
        manager().setMobileBrandList(model);
        manager().init();
        QCOMPARE(manager().state().mobileBrandList, std::nullopt);
    }

    void expiredPhonesLeaveEveryCollection() {
        manager().updateSelectedDevices(idsOf({1, 2, 3}), cloudIdsOf({1, 2, 3}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(),
            {{u"1"_s, {{u"state"_s, 2}}}, {u"2"_s, {{u"state"_s, 2}}}, {u"3"_s, {{u"state"_s, 2}}}});
        manager().onControllerVisible(u"2"_s, true, std::nullopt);
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        manager().clearExpiredDevices(phones({2, 3, 9}));

        QCOMPARE(changed.size(), 1);
        const auto& state = manager().state();
        QCOMPARE(state.selectedDeviceIds, idsOf({1}));
        QCOMPARE(state.selectedDeviceCloudIds, cloudIdsOf({1}));
        QVERIFY(state.appearedDeviceIds.isEmpty());
        QCOMPARE(state.tokensCacheMap.keys(), QList<QString>{u"1"_s});
    }

    void forgettingStreamEntries_data() {
        QTest::addColumn<QStringList>("forgotten");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("publications");
        QTest::newRow("known phones") << QStringList{u"2"_s, u"9"_s} << QStringList{u"1"_s} << 1;
        QTest::newRow("unknown phones") << QStringList{u"9"_s} << QStringList{u"1"_s, u"2"_s} << 0;
    }
    void forgettingStreamEntries() {
        QFETCH(QStringList, forgotten);
        QFETCH(QStringList, kept);
        QFETCH(int, publications);
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), {{u"1"_s, {{u"state"_s, 2}}}, {u"2"_s, {{u"state"_s, 2}}}});
        manager().updateSelectedDevices(idsOf({2}), cloudIdsOf({2}));
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        manager().removeDevicesToken(forgotten);

        QCOMPARE(changed.size(), publications);
        QStringList keys = manager().state().tokensCacheMap.keys();
        keys.sort();
        QCOMPARE(keys, kept);
        // The control selection is not the entries' business.
        QCOMPARE(manager().state().selectedDeviceIds, idsOf({2}));
    }

    void resetForgetsEverythingButSynchronousOperation() {
        runTask(manager().setSyncOperation(true));
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), {{u"1"_s, {{u"state"_s, 2}}}});
        manager().onControllerVisible(u"1"_s, true, std::nullopt);

        manager().init();

        DeviceManagerState expected;
        expected.isSyncOperation = true;
        QCOMPARE(manager().state(), expected);
        QVERIFY(host_->callsOf(u"TLR-Native_CloseControllers"_s).isEmpty());
    }

    void cloudIdsAreEmptiedWithoutTellingWatchers() {
        manager().updateSelectedDevices(idsOf({1, 2}), cloudIdsOf({1, 2}));
        QSignalSpy changed(&manager(), &NotifierBase::changed);

        manager().clearSelectedDeviceCloudIds();

        QCOMPARE(changed.size(), 0);
        QVERIFY(manager().state().selectedDeviceCloudIds.isEmpty());
        QCOMPARE(manager().state().selectedDeviceIds, idsOf({1, 2}));
    }
};

QTEST_MAIN(DeviceManagerSelectionTest)
#include "device_manager_selection_test.moc"
