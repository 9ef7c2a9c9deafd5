#include "commons/settings.h"
#include "commons/state/throttler.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "commons/widgets/lumo_palette.h"
#include "provider/device_manager_notifier.h"
#include "provider/supplier_line.h"
#include "screen/commons/phone_icon_cache.h"
#include "screen/device/left/device_row.h"
#include "screen/device/left/device_rows_view.h"
#include "screen/device_operation/device_question_dialogs.h"
#include "support/test_client_device_state.h"

#include <QSignalSpy>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

QStringList titlesOf(const QList<LumoContextMenuEntry>& entries) {
    QStringList titles;
    for (const LumoContextMenuEntry& e : entries)
        titles << (e.kind == LumoContextMenuEntry::Kind::separator ? u"-"_s : e.title);
    return titles;
}

// A phone whose rental ends `hours` after the service's clock.
Device endingIn(double hours, qint64 authType) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    return Device{.id = u"1"_s,
                  .endTime = now.addSecs(qint64(hours * 3600)).toString(Qt::ISODate),
                  .authType = authType,
                  .now = now.toString(Qt::ISODate)};
}

}  // namespace

// The row of one phone in the left list: what its menu offers, when its remaining time is red, how
// clicks and double clicks act, when opening asks for consent, and moving it to another group.
class DeviceRowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }

    QList<Device> phonesOnLine() { return runTask(b().state().getDevicesInGroup(u"all"_s)); }

    struct Rows {
        std::unique_ptr<DeviceListModel> model;
        std::unique_ptr<DeviceRowsView> view;
    };
    Rows showRows(const QList<Device>& phones) {
        Rows rows;
        rows.model = std::make_unique<DeviceListModel>();
        rows.model->setDevices(phones);
        rows.view = std::make_unique<DeviceRowsView>(*b().container, rows.model.get(), b().window.get());
        rows.view->setGeometry(0, 0, 300, 400);
        rows.view->show();
        QObject::connect(&b().devices(), &DeviceDataNotifier::selectedDevicesChanged, rows.view.get(),
                         [this, m = rows.model.get()] { m->setPreviewIds(b().state().selectedDeviceIds()); });
        return rows;
    }
    bool inPreview(const QString& id) { return b().state().selectedDeviceIds().contains(id); }
    DeviceOperationConfirmationDialog* consentDialog() {
        const auto shown = test_support::visible<DeviceOperationConfirmationDialog>(*b().window);
        return shown.isEmpty() ? nullptr : shown.first();
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        // These rows only derive menus and labels: no service, no synchronisation.
        if (test_client::currentTestIsOneOf({"menuEntries", "remainingColour", "groupTitles"})) {
            b().setUpWithoutService();
        } else {
            b().setUp();
            b().synchronise();
        }
        settings::set(settings::authList, QStringList());
    }
    void cleanup() { b().tearDown(); }

    void menuEntries_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("authType");
        QTest::addColumn<qint64>("operate");
        QTest::addColumn<qint64>("frozen");
        QTest::addColumn<QStringList>("titles");
        const QStringList own{u"打开云手机"_s, u"重启云手机"_s, u"-"_s,      u"恢复出厂"_s, u"-"_s,
                              u"更换云手机"_s, u"-"_s,          u"复制ID"_s, u"重命名"_s,   u"移动到分组"_s};
        QStringList givenAway = own;
        givenAway.insert(7, u"取消授权"_s);
        givenAway.insert(8, u"-"_s);
        const QStringList viewOnly{u"打开云手机"_s, u"复制ID"_s, u"重命名"_s, u"移动到分组"_s};
        const QStringList frozen{u"复制ID"_s, u"重命名"_s, u"移动到分组"_s};
        for (const QString line : {u"baiduyun"_s, u"huaweiyun"_s, u"zebyun"_s}) {
            const QByteArray l = line.toUtf8();
            QTest::newRow(QByteArray(l + " own").constData())
                << line << qint64(0) << qint64(0) << qint64(0) << own;
            QTest::newRow(QByteArray(l + " granted with operate right").constData())
                << line << qint64(2) << qint64(1) << qint64(0) << own;
            QTest::newRow(QByteArray(l + " view only").constData())
                << line << qint64(2) << qint64(0) << qint64(0) << viewOnly;
            QTest::newRow(QByteArray(l + " given away").constData())
                << line << qint64(1) << qint64(0) << qint64(0) << givenAway;
            QTest::newRow(QByteArray(l + " frozen").constData())
                << line << qint64(0) << qint64(0) << qint64(1) << frozen;
            QStringList frozenGivenAway = frozen;
            frozenGivenAway.prepend(u"-"_s);
            frozenGivenAway.prepend(u"取消授权"_s);
            QTest::newRow(QByteArray(l + " frozen given away").constData())
                << line << qint64(1) << qint64(0) << qint64(1) << frozenGivenAway;
        }
    }
    // The menu offers what the phone allows: nothing that operates a frozen phone, no restart, reset or
    // replacement of a phone that may only be viewed, cancelling the grant only for a phone given away.
    void menuEntries() {
        QFETCH(QString, line);
        QFETCH(qint64, authType);
        QFETCH(qint64, operate);
        QFETCH(qint64, frozen);
        QFETCH(QStringList, titles);
        const Device phone{.id = u"7"_s,
                           .name = u"测试"_s,
                           .code = u"C7"_s,
                           .isAuthorizedOperate = operate,
                           .supplierCode = line,
                           .authType = authType,
                           .freezeStatus = frozen};
        QCOMPARE(titlesOf(device_row::menuEntries(*b().container, phone, b().window.get())), titles);
    }

    void remainingColour_data() {
        QTest::addColumn<double>("hours");
        QTest::addColumn<qint64>("authType");
        QTest::addColumn<bool>("red");
        QTest::newRow("5 days, own") << 5 * 24.0 << qint64(0) << true;
        QTest::newRow("5 days, granted to me") << 5 * 24.0 << qint64(2) << false;
        QTest::newRow("5 days, given away") << 5 * 24.0 << qint64(1) << true;
        QTest::newRow("2 days, own") << 2 * 24.0 << qint64(0) << true;
        QTest::newRow("2 days, granted to me") << 2 * 24.0 << qint64(2) << true;
        QTest::newRow("6 days 23 hours, own") << 6 * 24.0 + 23 << qint64(0) << true;
        QTest::newRow("7 days, own") << 7 * 24.0 << qint64(0) << false;
        QTest::newRow("3 days, granted to me") << 3 * 24.0 << qint64(2) << false;
        QTest::newRow("expired, granted to me") << -5.0 << qint64(2) << true;
        QTest::newRow("a month, own") << 30 * 24.0 << qint64(0) << false;
    }
    void remainingColour() {
        QFETCH(double, hours);
        QFETCH(qint64, authType);
        QFETCH(bool, red);
        QCOMPARE(device_row::remainingIsUrgent(endingIn(hours, authType)), red);
    }

    void iconByAddress_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("served") << u"/files/icons/row.png"_s << true;
        QTest::newRow("missing") << u"/files/clip/none.png"_s << false;
    }
    // A phone whose icon is a web address shows that picture, loaded once however often the row paints;
    // an address that gives nothing keeps the grey square.
    void iconByAddress() {
        QFETCH(QString, path);
        QFETCH(bool, drawn);
        const Device phone = phonesOnLine().first();
        const QString address = QString::fromStdString(b().server.baseUrl()) + path;
        b().changePhone(*phone.id, [&](Json& record) { record["icon"] = address.toStdString(); });
        b().synchronise();
        const Device changed = *b().cached(*phone.id);
        QCOMPARE(changed.icon, std::optional(address));
        Rows rows = showRows({changed});
        QTRY_VERIFY(PhoneIconCache::instance().icon(address).has_value());
        const QRect row = rows.view->visualRect(rows.model->index(0));
        const QRect icon = device_row::geometry(row, rows.view->isWideList(), false, 6).icon;
        QColor centre;
        QTRY_VERIFY((centre = rows.view->viewport()->grab().toImage().pixelColor(icon.center()),
                     drawn ? centre.blue() > centre.red() + 40 : centre == lumo_palette::idle));
        rows.view->viewport()->repaint();
        QCOMPARE(b().server.recorder().count(path.toStdString()), 1u);
    }

    // Single clicks toggle the phone once per 500 ms; a double click only opens it.
    void clickThrottleAndDoubleClick() {
        QApplication::setDoubleClickInterval(50);
        const QList<Device> phones = phonesOnLine().mid(0, 3);
        Rows rows = showRows(phones);
        const QString first = *phones[0].id;
        QSignalSpy changes(&b().devices(), &DeviceDataNotifier::selectedDevicesChanged);
        const QPoint row0 = rows.view->visualRect(rows.model->index(0)).center();
        QTest::mouseClick(rows.view->viewport(), Qt::LeftButton, {}, row0);
        QTRY_VERIFY(inPreview(first));
        const qsizetype afterFirst = changes.size();
        // Two more clicks within the same 500 ms leave the phone where the first put it.
        QTest::mouseClick(rows.view->viewport(), Qt::LeftButton, {}, row0);
        QTest::mouseClick(rows.view->viewport(), Qt::LeftButton, {}, row0);
        QTRY_VERIFY(!rows.view->clickTimer_.isActive());
        QVERIFY(inPreview(first));
        QCOMPARE(changes.size(), afterFirst);

        // A double click on another phone opens it: it joins the preview, and no single click follows.
        const QString second = *phones[1].id;
        const QPoint row1 = rows.view->visualRect(rows.model->index(1)).center();
        QTest::mouseDClick(rows.view->viewport(), Qt::LeftButton, {}, row1);
        QTRY_VERIFY(inPreview(second));
        QVERIFY(!rows.view->clickTimer_.isActive());
        QVERIFY(inPreview(second));

        // The box toggles at once, without waiting for a double click.
        const QString third = *phones[2].id;
        QTest::mouseClick(rows.view->viewport(), Qt::LeftButton, {}, rows.view->boxRect(2).center());
        QVERIFY(!rows.view->clickTimer_.isActive());
        QTRY_VERIFY(inPreview(third));
        QApplication::setDoubleClickInterval(400);
    }

    void openAction_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("authType");
        QTest::addColumn<bool>("consented");
        QTest::addColumn<bool>("asksConsent");
        QTest::newRow("baiduyun own") << u"baiduyun"_s << qint64(0) << false << false;
        QTest::newRow("baiduyun granted to me") << u"baiduyun"_s << qint64(2) << false << true;
        QTest::newRow("baiduyun given away") << u"baiduyun"_s << qint64(1) << false << true;
        QTest::newRow("baiduyun granted, consent recorded") << u"baiduyun"_s << qint64(2) << true << false;
        QTest::newRow("zebyun granted to me") << u"zebyun"_s << qint64(2) << false << true;
        QTest::newRow("aliyun given away") << u"aliyun"_s << qint64(1) << false << true;
        QTest::newRow("huaweiyun given away") << u"huaweiyun"_s << qint64(1) << false << false;
        QTest::newRow("huaweiyun granted to me") << u"huaweiyun"_s << qint64(2) << false << false;
    }
    // Opening a granted phone asks for the consent once per account, except on huaweiyun; the consent
    // path is not throttled, so asking twice shows the dialog again.
    void openAction() {
        QFETCH(QString, line);
        QFETCH(qint64, authType);
        QFETCH(bool, consented);
        QFETCH(bool, asksConsent);
        if (consented) settings::set(settings::authList, QStringList{test_client::kDemoMobile});
        runTask(b().devices().filterDevices(supplierLineOf(line)));
        const QString id = *phonesOnLine().first().id;
        // A grant of the demo account's phone to another account, or of another account's phone to it.
        if (authType == 2) b().changePhone(id, [](Json& phone) { phone["userId"] = "20002"; });
        if (authType != 0) {
            b().server.state().withArea("grants", [&](Json& grants) {
                if (!grants.is_array()) grants = Json::array();
                grants.push_back(Json{{"authId", authType == 1 ? "10001" : "20002"},
                                      {"authedId", authType == 1 ? "30003" : "10001"},
                                      {"productId", json_kind::toStd(id)},
                                      {"isAuthorizedOperate", 1}});
            });
        }
        b().synchronise();
        const Device phone = *b().cached(id);
        QCOMPARE(phone.authType, std::optional(authType));
        // An earlier row may have opened the same phone moments ago; a second open inside the throttle
        // window is dropped on purpose, so wait for the window to pass.
        QTRY_VERIFY(!Throttler::instance().isThrottled(u"doubleSelectDevice"_s + id));
        device_row::open(*b().container, phone, b().window.get());
        if (asksConsent) {
            QTRY_VERIFY(consentDialog());
            QVERIFY(!inPreview(id));
            LumoDialog::dismiss(DeviceOperationConfirmationDialog::tag);
            QTRY_VERIFY(!consentDialog());
            device_row::open(*b().container, phone, b().window.get());
            QTRY_VERIFY(consentDialog());
        } else if (line == u"huaweiyun"_s) {
            // The stand-in host gives no huaweiyun previews, so the phone is only seen not to be asked about.
            runTask(b().devices().getSupplierCodes());
            QVERIFY(!consentDialog());
        } else {
            QTRY_VERIFY(inPreview(id));
            QVERIFY(!consentDialog());
        }
    }

    // In synchronous control the first granted phone of the selection decides whether consent is due.
    void syncOpenAsksForGrantedSelection() {
        const QList<Device> phones = phonesOnLine().mid(0, 2);
        Device granted = phones[0];
        granted.authType = 2;
        granted.isAuthorizedOperate = 1;
        const Device own = phones[1];
        runTask(b().devices().selectDevices({granted, own}, true));
        auto& manager = b().container->get<DeviceManagerNotifier>();
        runTask(manager.selectDevices({granted, own}, true));
        manager.setSyncOperation(true);
        QTRY_VERIFY(manager.state().isSyncOperation);
        device_row::open(*b().container, own, b().window.get());
        QTRY_VERIFY(consentDialog());
    }

    // "移动到分组" lists the line's groups; the phone's own group is marked and disabled, choosing
    // another moves only this phone and reloads the lists.
    void moveToGroup() {
        const Device phone = phonesOnLine().first();
        const QList<LumoContextMenuEntry> entries = runTask(device_row::groupEntries(*b().container, phone));
        const QList<DeviceGroupInfo> groups =
            runTask(b().state().getDeviceGroupInfoList(u"sort"_s, u"ASC"_s));
        QCOMPARE(entries.size(), groups.size());
        int target = -1;
        for (int i = 0; i < groups.size(); ++i) {
            const bool current = groups[i].group.id == phone.groupId;
            const QString title = device_row::groupTitle(groups[i].group.name.value_or(QString()));
            QCOMPARE(entries[i].title, current ? title + u"(当前组)"_s : title);
            QCOMPARE(entries[i].disabled, current);
            if (!current && target < 0) target = i;
        }
        QVERIFY(target >= 0);
        entries[target].onTriggered();
        QTRY_COMPARE(b().cached(*phone.id)->groupId, std::optional(groups[target].group.id));
        const auto move = b().server.recorder().last("/api/mobileGroup/move");
        QVERIFY(move);
        QVERIFY(move->hasParam("userProductIds"));
        QCOMPARE(QString::fromStdString(move->rawQuery).count(u"userProductIds"_s), 1);
        QTRY_VERIFY(!b().loadingShown());
    }

    void groupTitles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << u"工作"_s << u"工作"_s;
        QTest::newRow("starred") << u"工作*A"_s << u"工作"_s;
        QTest::newRow("two stars") << u"a*b*c"_s << u"a"_s;
        QTest::newRow("only a star") << u"*"_s << QString();
    }
    void groupTitles() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(device_row::groupTitle(name), title);
    }
};

QTEST_MAIN(DeviceRowsTest)
#include "device_rows_test.moc"
