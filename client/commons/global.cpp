/*
 * Keeps the client's process-wide values in one anonymous `values` struct and exposes them through
 * Global's read-only static references, which are bound to its fields so every write shows through
 * at once. initialize fills them in a fixed order: the version, the collected device info and the
 * device ID built from it, the two INI files beside the executable, then the settings box, and
 * finally the identity handed to the Http singleton. Settings holders register their
 * StateContainer and account source through adoptContainer and releaseContainer. signedInAccount
 * walks from Global::ref up the parent chain to the nearest source. Global::Testing writes the
 * same fields directly.
 */
#include "commons/global.h"

#include "commons/app_paths.h"
#include "commons/box/persistent_data_box.h"
#include "commons/device_id.h"
#include "commons/ini_file.h"
#include "commons/log/tlr_logs.h"
#include "commons/methods.h"
#include "commons/network/request/http.h"
#include "commons/settings.h"
#include "commons/state/plug_point.h"
#include "commons/state/state_container.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// The defaults here are what readers see before initialize runs or when config.ini is absent:
// channel "pc", platform "windows", versionIterateNo 0 and null pointers.
struct Values {
    std::optional<QString> version;
    LumoDeviceInfo deviceInfo;
    QString deviceId;
    QString channel = QStringLiteral("pc");
    QString platform = QStringLiteral("windows");
    qint64 versionIterateNo = 0;
    PersistentDataBox* persistentDataBox = nullptr;
    StateContainer* ref = nullptr;
    // Keyed by container address, so a container adopted twice keeps only its latest source.
    QHash<const StateContainer*, const Global::AccountSource*> accountSources;
};

Values values;

}  // namespace

// References can't be reseated, so outside code only reads these; all writes go through `values`
// in this file.
const std::optional<QString>& Global::version = values.version;
const LumoDeviceInfo& Global::deviceInfo = values.deviceInfo;
const QString& Global::deviceId = values.deviceId;
const QString& Global::channel = values.channel;
const QString& Global::platform = values.platform;
const qint64& Global::versionIterateNo = values.versionIterateNo;
PersistentDataBox* const& Global::persistentDataBox = values.persistentDataBox;
StateContainer* const& Global::ref = values.ref;

ClientIdentity Global::clientIdentity() {
    // A missing key and a JSON null both give an empty text rather than failing.
    const auto text = [](const char* key) {
        const auto value = deviceInfo.get(key);
        return value && !value->is_null() ? json_kind::textOf(*value) : QString();
    };
    return {deviceId, channel, platform, text("Caption"), text("Version"), getVersionCode()};
}

QCoro::Task<> Global::initialize() {
    // Keeps the part before the first '+', e.g. 1.2.3+45 becomes 1.2.3; without a '+' the whole
    // text is kept.
    values.version = QStringLiteral(TLR_CLIENT_VERSION).section(QLatin1Char('+'), 0, 0);

    values.deviceInfo = co_await LumoDeviceInfoCollector::collect();
    values.deviceId = device_id::buildPcDeviceId(deviceInfo.map());
    if (deviceId.isEmpty()) {
        TlrLogs::warn(QStringLiteral("未能从硬件标识计算出本机编号，设备标识将为空。"),
                      QStringLiteral("device"));
    }
    TlrLogs::debug(deviceInfo.toString());

    // Must run before clientIdentity at the end, which reads channel and platform; an IniError
    // from either reader ends initialize before the box is opened.
    readChannel();
    readLauncher();

    // release hands the box to the raw process-wide pointer; nothing in this file frees it.
    values.persistentDataBox = (co_await PersistentDataBox::openForStartup(executableDirectory())).release();

    // Runs last so the identity carries the final device ID, channel, platform and version code.
    Http::_instance().setClientIdentity(clientIdentity());
}

QString Global::directoryOfExecutable(const QString& executablePath) {
    return app_paths::directoryOfExecutable(executablePath);
}

QString Global::executableDirectory() {
    return app_paths::executableDirectory();
}

QString Global::readChannel() {
    const QString path = executableDirectory() + QStringLiteral("config.ini");
    // Without config.ini the current values stay, including any set through Testing.
    if (!QFileInfo::exists(path)) return channel;
    const IniFile ini = IniFile::load(path);
    // When the file exists but lacks a key, that value is reset to its default rather than kept.
    values.channel =
        ini.value(QStringLiteral("Common"), QStringLiteral("channel")).value_or(QStringLiteral("pc"));
    values.platform =
        ini.value(QStringLiteral("Common"), QStringLiteral("platform")).value_or(QStringLiteral("windows"));
    return channel;
}

qint64 Global::readLauncher() {
    const QString path = executableDirectory() + QStringLiteral("Relayne/launcher.ini");
    if (!QFileInfo::exists(path)) return versionIterateNo;
    const IniFile ini = IniFile::load(path);
    // A missing key reads as 0; surrounding blanks are trimmed, so " 42 " gives 42.
    const QString text =
        ini.value(QStringLiteral("system"), QStringLiteral("versionIterateNo")).value_or(QStringLiteral("0"));
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Text such as "4a" throws and leaves the earlier number in place.
    if (!ok) throw IniError(QStringLiteral("versionIterateNo is not a whole number: %1").arg(text));
    values.versionIterateNo = number;
    return versionIterateNo;
}

// Example: 1.2.3 splits into 1, 2, 3, is padded to 1, 2, 3, 0 and gives 1000000 + 20000 + 300 + 0
// = 1020300. A part that is not a number counts as 0, parts after the fourth are ignored, and no
// version gives 0.
qint64 Global::getVersionCode() {
    if (!version) return 0;
    QList<qint64> numbers;
    for (const QString& part : version->split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        numbers << (ok ? n : 0);
    }
    // Pad to four numbers: a version of fewer than three parts must not read past the end.
    while (numbers.size() < 4) numbers << 0;
    return numbers[0] * 1000000 + numbers[1] * 10000 + numbers[2] * 100 + numbers[3];
}

const Global::ZoomOptions& Global::zoomOptions() {
    // Built once, on the first call. The labels are what the zoomLevel setting stores;
    // getPersistentData maps them to these factors.
    static const ZoomOptions options = {
        {QStringLiteral("150%"), 1.5}, {QStringLiteral("120%"), 1.2}, {QStringLiteral("100%"), 1.0},
        {QStringLiteral("90%"), 0.9},  {QStringLiteral("80%"), 0.8},  {QStringLiteral("70%"), 0.7},
        {QStringLiteral("60%"), 0.6},  {QStringLiteral("50%"), 0.5},  {QStringLiteral("40%"), 0.4},
    };
    return options;
}

// One text with '|' between the four numbers, e.g. index 2 at 1920x1080 with flag 0 gives
// "2|1920|1080|0".
void Global::writeResolutionRadio(int index, int width, int height, int flag) {
    settings::set(settings::resolutionRadio,
                  QStringLiteral("%1|%2|%3|%4").arg(index).arg(width).arg(height).arg(flag));
}

void Global::adoptContainer(StateContainer& container, const AccountSource& signedInAccount) {
    // Only a container adopted while ref is empty becomes ref; later ones record their account
    // source but don't replace it.
    if (!values.ref) values.ref = &container;
    values.accountSources.insert(&container, &signedInAccount);
}

void Global::releaseContainer(const StateContainer& container) {
    // No other registered container is promoted; ref stays null until the next adoptContainer.
    if (values.ref == &container) values.ref = nullptr;
    values.accountSources.remove(&container);
}

// The first scope up the chain that has a source decides. If that source is unplugged the answer
// is none, even when an ancestor's source is plugged. No ref, or no source anywhere on the chain,
// also gives none.
std::optional<QString> Global::signedInAccount() {
    // The settings holder of Global::ref's scope: its own, or else the nearest one above it.
    for (const StateContainer* scope = values.ref; scope; scope = scope->parent()) {
        const AccountSource* source = values.accountSources.value(scope);
        if (!source) continue;
        if (!source->isPlugged()) return std::nullopt;
        return (*source)();
    }
    return std::nullopt;
}

void Global::Testing::setVersion(std::optional<QString> version) {
    values.version = std::move(version);
}

void Global::Testing::setDeviceInfo(LumoDeviceInfo info) {
    values.deviceInfo = std::move(info);
}

void Global::Testing::setDeviceId(QString id) {
    values.deviceId = std::move(id);
}

void Global::Testing::setChannel(QString channel) {
    values.channel = std::move(channel);
}

void Global::Testing::setPlatform(QString platform) {
    values.platform = std::move(platform);
}

void Global::Testing::setVersionIterateNo(qint64 number) {
    values.versionIterateNo = number;
}

void Global::Testing::setPersistentDataBox(PersistentDataBox* box) {
    values.persistentDataBox = box;
}

// Replaces ref outright, unlike adoptContainer, and registers no account source.
void Global::Testing::setRef(StateContainer* container) {
    values.ref = container;
}

void Global::Testing::setExecutableDirectory(const QString& directory) {
    app_paths::setExecutableDirectoryForTesting(directory);
}
