// A picture of the device page's preview area for a looks check: twelve demo phones in the grid while
// their previews connect (rings), the same grid once the host renders their frames, with a kicked
// phone, a phone under maintenance and a phone that runs out in under seven days, and a tile's context
// menu. Usage: device_tile_gallery_bench --gallery FILE
#include "commons/widgets/lumo_desktop_menu.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_switching_notifier.h"
#include "screen/device/devices_control.h"
#include "screen/device/preview_grid_view.h"
#include "screen/device/preview_tile_actions.h"
#include "support/device_state_bench.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

using device_state_bench::Bench;

namespace {

const QString kRunsOutSoon = QStringLiteral("100002");
const QString kMaintained = QStringLiteral("100004");

int gallery(const QString& file) {
    Bench bench;
    bench.setUp();
    // Runs out in six days and twenty-three hours (and some minutes).
    bench.changePhone(kRunsOutSoon, [](Json& phone) {
        phone["endTime"] = QDateTime::currentDateTime()
                               .addSecs(7 * 24 * 3600 - 20 * 60)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               .toStdString();
    });
    bench.host->setTimings({.answerMs = 0, .connectMs = 1500, .frameIntervalMs = 250});
    bench.synchronise();
    StateContainer& container = *bench.container;
    container.get<GlobalDataNotifier>().set(settings::zoomLevel, QStringLiteral("60%"));
    container.get<GlobalDataNotifier>().set(settings::showPreviewExpirationTime, true);
    QList<Device> chosen;
    for (const Device& d : bench.cachedOn(SupplierLine::baiduyun))
        if (chosen.size() < 12) chosen << d;
    test_support::runTask(bench.devices().selectDevices(chosen, true));

    bench.window->resize(1280, 760);
    auto* control = new DevicesControl(container, bench.window.get());
    control->setGeometry(bench.window->rect());
    control->show();
    QTest::qWait(400);
    const QImage connecting = control->grab().toImage();

    QTest::qWait(2500);
    auto& manager = container.get<DeviceManagerNotifier>();
    QHash<QString, QVariantMap> entries = manager.state().tokensCacheMap;
    const QString kicked = *chosen.at(6).id;
    if (entries.contains(kicked)) entries[kicked].insert(QStringLiteral("kicked"), true);
    DeviceManagerNotifier::Testing::setTokensCacheMap(manager, entries);
    QMap<QString, QString> maintained = container.get<DeviceMaintenanceNotifier>().state();
    if (!maintained.contains(kMaintained))
        maintained.insert(kMaintained, QDateTime::currentDateTime().addSecs(7200).toString(
                                           QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    container.get<DeviceMaintenanceNotifier>().set(maintained);
    test_support::runTask(manager.selectDevices({chosen.at(1), chosen.at(4)}, true));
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
