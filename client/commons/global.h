#pragma once

#include "commons/ffi/lumo_device_info.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

class StateContainer;
class PersistentDataBox;
class GlobalDataNotifier;
struct ClientIdentity;
template <class Signature>
class PlugPoint;

// Process-wide state, filled once by the start-up sequence and read everywhere. The values are
// read-only views: only `initialize` and the configuration readers write them (tests go through
// Global::Testing).
class Global {
  public:
    static const std::optional<QString>& version;
    static const LumoDeviceInfo& deviceInfo;
    static const QString& deviceId;
    static const QString& channel;
    static const QString& platform;
    static const qint64& versionIterateNo;
    static PersistentDataBox* const& persistentDataBox;
    // Set when the settings holder is first created; code outside the screens skips holders until then.
    static StateContainer* const& ref;

    static QCoro::Task<> initialize();
    // What every request tells the service about this client, from the values above.
    static ClientIdentity clientIdentity();

    // The directory of the running executable, with its trailing separator; every file of the client
    // that lies beside the executable is named relative to it.
    static QString executableDirectory();
    static QString directoryOfExecutable(const QString& executablePath);

    static QString readChannel();
    static qint64 readLauncher();
    static qint64 getVersionCode();

    using ZoomOptions = QList<QPair<QString, double>>;
    static const ZoomOptions& zoomOptions();

    // The settings record by key (exact, case-sensitive); an unknown key reads as an invalid QVariant.
    // Maps come back as PersistentData::AccountTexts, in their stored order. Callers use the typed
    // accessors of commons/settings.h; these are the record's own entry points.
    static QVariant getPersistentData(const QString& key,
                                      const std::optional<QString>& filter = std::nullopt);
    // True when the record changed; the changed record is then written to the box without waiting.
    static bool setPersistentData(const QString& key, const QVariant& value = {});
    static void writeResolutionRadio(int index, int width, int height, int flag);

    static QCoro::Task<> forceLogout();

    using AccountSource = PlugPoint<std::optional<QString>()>;
    // The account the settings of Global::ref's scope resolve against; none until a session holder
    // plugs one in.
    static std::optional<QString> signedInAccount();

    // Stand-ins for the start-up sequence in tests.
    struct Testing {
        static void setVersion(std::optional<QString> version);
        static void setDeviceInfo(LumoDeviceInfo info);
        static void setDeviceId(QString id);
        static void setChannel(QString channel);
        static void setPlatform(QString platform);
        static void setVersionIterateNo(qint64 number);
        static void setPersistentDataBox(PersistentDataBox* box);
        static void setRef(StateContainer* container);
        static void setExecutableDirectory(const QString& directory);
    };

  private:
    friend class GlobalDataNotifier;

    // The settings holder that is created first hands in its container, and takes it back when it goes.
    // Every settings holder also hands in where its container's signed-in account comes from, against
    // which the per-account settings are resolved.
    static void adoptContainer(StateContainer& container, const AccountSource& signedInAccount);
    static void releaseContainer(const StateContainer& container);
};
