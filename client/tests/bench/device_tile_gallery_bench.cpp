// A picture of the device page's preview area for a looks check: twelve demo phones in the grid while
// their previews connect (rings), the same grid once the host renders their frames, with a kicked
// phone, a phone under maintenance and a phone that runs out in under seven days, and a tile's context
// menu. Usage: device_tile_gallery_bench --gallery FILE
#include "commons/native/baidu_sdk_manager.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "screen/device/devices_control.h"
#include "screen/device/grid/preview_grid_view.h"
#include "screen/device/grid/preview_tile_actions.h"
#include "support/test_client_device_state.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

using test_client::DeviceState;

namespace {

// On huaweiyun every previewed phone plays; 100094 is under maintenance and 100098 being replaced in the
// demo data.
const QString kMaintained = QStringLiteral("100094");
const QString kReplaced = QStringLiteral("100098");

int gallery(const QString& file) {
    DeviceState bench;
    bench.setUp();
    bench.host->setTimings({.answerMs = 0, .connectMs = 1500, .frameIntervalMs = 250});
    bench.synchronise();
    test_support::runTask(bench.devices().filterDevices(SupplierLine::huaweiyun));
    QList<Device> chosen;
    for (const Device& d : bench.cachedOn(SupplierLine::huaweiyun))
        if (chosen.size() < 10 && d.id != kMaintained && d.id != kReplaced && d.freezeStatus != 1)
            chosen << d;
    // One runs out in six days and twenty-three hours (and some minutes).
    const QString runsOutSoon = *chosen.at(2).id;
    bench.changePhone(runsOutSoon, [](Json& phone) {
        phone["endTime"] = QDateTime::currentDateTime()
                               .addSecs(7 * 24 * 3600 - 20 * 60)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               .toStdString();
    });
    bench.synchronise();
    for (Device& d : chosen) d = *bench.cached(*d.id);
    chosen.insert(4, *bench.cached(kMaintained));
    chosen.insert(8, *bench.cached(kReplaced));
    StateContainer& container = *bench.container;
    // The host's connection reports reach the stream entries as the device state merges them.
    QObject::connect(&BaiduSdkManager::initialize(), &BaiduSdkManager::nativeConnectionChanged,
                     &container.get<DeviceManagerNotifier>(), [&container](const QVariantMap& event) {
                         container.get<DeviceManagerNotifier>().modifyDeviceToken(
                             event.value(QStringLiteral("deviceId")).toString(),
                             {{QStringLiteral("state"), event.value(QStringLiteral("status"))},
                              {QStringLiteral("textureId"), event.value(QStringLiteral("textureId"))}});
                     });
    container.get<GlobalDataNotifier>().set(settings::zoomLevel, QStringLiteral("60%"));
    container.get<GlobalDataNotifier>().set(settings::showPreviewExpirationTime, true);
    test_support::runTask(bench.devices().selectDevices(chosen, true));

    bench.window->resize(1280, 760);
    auto* control = new DevicesControl(container, bench.window.get());
    control->setGeometry(bench.window->rect());
    control->show();
    QTest::qWait(400);
    const QImage connecting = control->grab().toImage();

    QTest::qWait(2500);
    auto& manager = container.get<DeviceManagerNotifier>();
    QHash<QString, StreamEntry> entries = manager.state().tokensCacheMap;
    const QString kicked = *chosen.at(6).id;
    if (entries.contains(kicked)) entries[kicked].kicked = true;
    DeviceManagerNotifier::Testing::setTokensCacheMap(manager, entries);
    // Under maintenance as the service names it, with the end of it.
    QMap<QString, QString> maintained = container.get<DeviceMaintenanceNotifier>().state();
    maintained.insert(
        kMaintained, QDateTime::currentDateTime().addSecs(7200).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    container.get<DeviceMaintenanceNotifier>().set(maintained);
    test_support::runTask(manager.selectDevices({chosen.at(1), chosen.at(5)}, true));
    QTest::qWait(600);
    const QImage live = control->grab().toImage();

    PreviewGridView* grid = control->grid();
    const QList<LumoContextMenuEntry> menuEntries = control->tileActions()->menuFor(chosen.at(5));
    QMenu* menu = LumoDesktopMenuWidgetBuilder().buildMenu(menuEntries, bench.window.get());
    menu->popup(grid->viewport()->mapToGlobal(
        grid->zoneRect(5, PreviewGridView::TileZone::content).center().toPoint()));
    QTest::qWait(100);
    const QImage menuShot = menu->grab().toImage();
    const QPoint menuAt =
        grid->mapTo(control, grid->zoneRect(5, PreviewGridView::TileZone::content).center().toPoint());
    menu->close();

    QImage shot(QSize(connecting.width(), connecting.height() + live.height() + 8), QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter painter(&shot);
    painter.drawImage(QPoint(0, 0), connecting);
    painter.drawImage(QPoint(0, connecting.height() + 8), live);
    painter.drawImage(menuAt + QPoint(0, connecting.height() + 8), menuShot);
    painter.end();
    delete control;
    return shot.save(file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--gallery"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: device_tile_gallery_bench --gallery FILE\n");
        return 2;
    }
    return gallery(args.at(at + 1));
}
