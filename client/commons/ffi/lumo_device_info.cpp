/*
 * Loads the device-information library from the executable's directory, calls its
 * GetSystemInfoJson export and parses the returned text into a LumoDeviceInfo. Any load, lookup,
 * encoding or JSON failure becomes a DeviceInfoError. A JSON null answer gives an info holding
 * nothing. LumoDeviceInfo::get then reads values from its "os" section.
 */
#include "commons/ffi/lumo_device_info.h"

#include "commons/global.h"

#include <QLibrary>
#include <QStringDecoder>

std::optional<nlohmann::ordered_json> LumoDeviceInfo::get(const std::string& key) const {
    // Gives nullopt for no map, a non-object map or a missing "os" section.
    if (!map_ || !map_->is_object()) return std::nullopt;
    const auto os = map_->find("os");
    if (os == map_->end()) return std::nullopt;
    // The whole section is returned here even when it is not an object.
    if (key.empty()) return *os;
    if (!os->is_object()) return std::nullopt;
    const auto value = os->find(key);
    if (value == os->end()) return std::nullopt;
    return *value;
}

QString LumoDeviceInfo::toString() const {
    return map_ ? QString::fromStdString(map_->dump()) : QStringLiteral("null");
}

// The platform file name is passed to QLibrary as a full path, suffix included.
QString LumoDeviceInfoCollector::libraryName() {
#ifdef Q_OS_WIN
    return QStringLiteral("lumo_device_info.dll");
#else
    return QStringLiteral("liblumo_device_info.so");
#endif
}

LumoDeviceInfo LumoDeviceInfoCollector::parse(const char* text) {
    if (!text) throw DeviceInfoError("GetSystemInfoJson returned no text");
    // The Stateless flag and the error check reject invalid UTF-8 instead of silently replacing
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text));
    if (decoder.hasError()) throw DeviceInfoError("GetSystemInfoJson returned text that is not UTF-8");
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(decoded.toStdString());
    } catch (const nlohmann::json::parse_error& e) {
        throw DeviceInfoError(std::string("GetSystemInfoJson returned text that is not JSON: ") + e.what());
    }
    // JSON null is accepted as "no information", unlike any other non-object value.
    if (json.is_null()) return LumoDeviceInfo(std::nullopt);
    if (!json.is_object()) throw DeviceInfoError("GetSystemInfoJson returned JSON that is not an object");
    return LumoDeviceInfo(std::move(json));
}

LumoDeviceInfo LumoDeviceInfoCollector::collectFrom(const QString& name) {
    // Only the executable's own directory: a library of this name elsewhere on the search path is
    // not ours.
    QLibrary library(Global::executableDirectory() + name);
    if (!library.load())
        throw DeviceInfoError(("cannot load " + name + ": " + library.errorString()).toStdString());
    using Export = const char* (*)();
    // The export is called as a function without arguments that returns a null-terminated text.
    const auto getSystemInfoJson = reinterpret_cast<Export>(library.resolve("GetSystemInfoJson"));
    if (!getSystemInfoJson) throw DeviceInfoError(("no export GetSystemInfoJson in " + name).toStdString());
    // The text stays the library's; it is copied by parse() and the library stays loaded.
    return parse(getSystemInfoJson());
}

QCoro::Task<LumoDeviceInfo> LumoDeviceInfoCollector::collect() {
    // Runs synchronously inside the coroutine, so a DeviceInfoError reaches the caller when the
    // task is awaited.
    co_return collectFrom(libraryName());
}
