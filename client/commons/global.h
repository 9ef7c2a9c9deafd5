#pragma once

#include "commons/ffi/lumo_device_info.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class StateContainer;
class AppDatabase;
class PersistentDataBox;
class ControlDeviceDataModule;
struct ClientIdentity;

// Process-wide state, filled once by the start-up sequence and read everywhere.
class Global {
  public:
    static std::optional<QString> version;
    static LumoDeviceInfo deviceInfo;
    static QString deviceId;
    static QString channel;
    static QString platform;
    static qint64 versionIterateNo;
    static PersistentDataBox* persistentDataBox;
    // Set when the settings holder is first created; code outside the screens skips holders until then.
    static StateContainer* ref;

    static QCoro::Task<> initialize();
    // What every request tells the service about this client, from the values above.
    static ClientIdentity clientIdentity();

    // The directory of the running executable, with its trailing separator; every file of the client
    // that lies beside the executable is named relative to it.
    static QString executableDirectory();
    static QString directoryOfExecutable(const QString& executablePath);
    static void setExecutableDirectoryForTesting(const QString& directory);

    static QString readChannel();
    static qint64 readLauncher();
    static qint64 getVersionCode();

    using ZoomOptions = QList<QPair<QString, double>>;
    static const ZoomOptions& zoomOptions();

    static AppDatabase& database();
    static ControlDeviceDataModule& controlDeviceDataModule();

    // The settings record by key (exact, case-sensitive); an unknown key reads as an invalid QVariant.
    // Maps come back as PersistentData::AccountTexts, in their stored order.
    static QVariant getPersistentData(const QString& key,
                                      const std::optional<QString>& filter = std::nullopt);
    // True when the record changed; the changed record is then written to the box without waiting.
    static bool setPersistentData(const QString& key, const QVariant& value = {});
    static void writeResolutionRadio(int index, int width, int height, int flag);

    static QCoro::Task<> forceLogout();
};
