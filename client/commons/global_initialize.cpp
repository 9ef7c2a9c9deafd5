/*
 * Builds the client's start-up identity. clientIdentity gathers the device ID, channel, platform,
 * two device-info texts and the version code. initialize fills those values before the identity is
 * handed to the Http layer.
 */
#include "commons/box/persistent_data_box.h"
#include "commons/device_id.h"
#include "commons/global.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/network/request/http.h"
#include "database/app_database.h"

#include <QDesktopServices>

ClientIdentity Global::clientIdentity() {
    // A missing key and a JSON null both give an empty text.
    const auto text = [](const char* key) {
        const auto value = deviceInfo.get(key);
        return value && !value->is_null() ? json_kind::textOf(*value) : QString();
    };
    return {deviceId, channel, platform, text("Caption"), text("Version"), getVersionCode()};
}

QCoro::Task<> Global::initialize() {
    version = QStringLiteral(TLR_CLIENT_VERSION).section(QLatin1Char('+'), 0, 0);

    deviceInfo = co_await LumoDeviceInfoCollector::collect();
    deviceId = device_id::buildPcDeviceId(deviceInfo.map());
    if (deviceId.isEmpty()) {
        TlrLogs::warn(QStringLiteral("未能从硬件标识计算出本机编号，设备标识将为空。"),
                      QStringLiteral("device"));
    }
    TlrLogs::debug(deviceInfo.toString());

    readChannel();
    readLauncher();

    // The box opens before the URL opener and identity are set. Clearing device data in the app
    // database is the last step, after all of these.
    co_await PersistentDataBox::openForStartup();

    methods::setUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    Http::_instance().setClientIdentity(clientIdentity());
    co_await database().clearDevicesData();
}
