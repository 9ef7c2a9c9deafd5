/*
 * Maps each named setting onto the persistent record held by Global, reading and writing through
 * the same two helpers. Typed fields convert between QVariant and their type, and the templates
 * are instantiated here for the field types the header declares. Account-scoped entries pass the
 * account as a filter when reading, and when writing they send a map with "user" and the value, or
 * "user" alone to drop it.
 */
#include "commons/settings.h"

#include "commons/global.h"

namespace settings {

namespace {

QString keyOf(const char* key) {
    return QString::fromLatin1(key);
}

// The filter is forwarded as given; nullopt leaves the choice of account to the record.
QVariant read(const char* key, const std::optional<QString>& filter = std::nullopt) {
    return Global::getPersistentData(keyOf(key), filter);
}

bool write(const char* key, const QVariant& value) {
    return Global::setPersistentData(keyOf(key), value);
}

std::optional<QString> optionalText(const QVariant& value) {
    // A missing entry gives nothing, while a stored empty text gives an empty string.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

template <class T>
T valueOf(const QVariant& v) {
    // Only the optional time tells "never stored" apart. Other types take value<T>(), so a missing
    // entry reads as the type's default: false, empty text or 0.
    if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        return v.isValid() ? std::optional(v.toDateTime()) : std::nullopt;
    } else {
        return v.value<T>();
    }
}

template <class T>
QVariant variantOf(const T& value) {
    if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        // nothing is written as an invalid QVariant; the record decides what that stores.
        return value ? QVariant(*value) : QVariant();
    } else {
        return QVariant::fromValue(value);
    }
}

}  // namespace

template <class T>
T get(Field<T> field) {
    return valueOf<T>(read(field.key));
}

template <class T>
bool set(Field<T> field, const T& value) {
    return write(field.key, variantOf(value));
}

// The templates are defined in this file, so only these field types can be used; a Field of any
// other type fails to link.
template bool get(Field<bool>);
template QString get(Field<QString>);
template qint64 get(Field<qint64>);
template AccountTexts get(Field<AccountTexts>);
template std::optional<QDateTime> get(Field<std::optional<QDateTime>>);
template DeviceSortOption get(Field<DeviceSortOption>);
template bool set(Field<bool>, const bool&);
template bool set(Field<QString>, const QString&);
template bool set(Field<qint64>, const qint64&);
template bool set(Field<AccountTexts>, const AccountTexts&);
template bool set(Field<std::optional<QDateTime>>, const std::optional<QDateTime>&);
template bool set(Field<DeviceSortOption>, const DeviceSortOption&);

bool set(ListField field, const QStringList& list) {
    return write(field.key, list);
}

bool add(ListField field, const QString& entry) {
    // The single entry is written under the list's key; the record applies the add rules.
    return write(field.key, entry);
}

QStringList expireWarnings() {
    return read(expireWarningList.key).toStringList();
}

std::optional<QString> activeUser() {
    return optionalText(read("activeUser"));
}

std::optional<QString> userToken(const std::optional<QString>& account) {
    return optionalText(read("userToken", account));
}

bool storeUserToken(const QString& account, const QString& token) {
    // The map carries both account and token; dropUserToken sends the same map without a token.
    return write("userToken",
                 QVariantMap{{QStringLiteral("user"), account}, {QStringLiteral("token"), token}});
}

bool dropUserToken(const QString& account) {
    return write("userToken", QVariantMap{{QStringLiteral("user"), account}});
}

bool setActiveUserToken(const QString& token) {
    return write("userToken", token);
}

bool storeUserPassword(const QString& account, const QString& password) {
    return write("userPassword",
                 QVariantMap{{QStringLiteral("user"), account}, {QStringLiteral("password"), password}});
}

bool dropUserPassword(const QString& account) {
    return write("userPassword", QVariantMap{{QStringLiteral("user"), account}});
}

double zoomValue() {
    return read("zoomValue").toDouble();
}

bool isAuthed(const std::optional<QString>& account) {
    return read("isAuthed", account).toBool();
}

bool isNoWeakPassword(const std::optional<QString>& account) {
    return read("isNoWeakPassword", account).toBool();
}

std::optional<QDateTime> previousExpirationDataTime(const std::optional<QString>& account) {
    return valueOf<std::optional<QDateTime>>(read("previousExpirationDataTime", account));
}

bool setPreviousExpirationDataTime(const QDateTime& time, const std::optional<QString>& account) {
    // Without an account the bare time is written; with one, it is paired with the account under
    // "user" and "time".
    if (!account) return write("previousExpirationDataTime", time);
    return write("previousExpirationDataTime",
                 QVariantMap{{QStringLiteral("user"), *account}, {QStringLiteral("time"), time}});
}

}  // namespace settings
