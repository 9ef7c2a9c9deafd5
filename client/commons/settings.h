#pragma once

#include "commons/box/device_sort_option.h"
#include "commons/box/persistent_data.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Typed access to the settings record; the record's keys are spelled here and nowhere else. Writes
// return true when the record changed (it is then written to the box without waiting). Screens write
// through GlobalDataNotifier so that what watches the settings redraws.
namespace settings {

using AccountTexts = PersistentData::AccountTexts;

// A field read and written as one value.
template <class T>
struct Field {
    const char* key;
};

inline constexpr Field<bool> autoLogin{"autoLogin"};
inline constexpr Field<bool> rememberMe{"rememberMe"};
inline constexpr Field<bool> closeSilently{"closeSilently"};
inline constexpr Field<bool> quitOnClose{"quitOnClose"};
inline constexpr Field<bool> showPreviewExpirationTime{"showPreviewExpirationTime"};
inline constexpr Field<bool> landscapeMode{"landscapeMode"};
inline constexpr Field<bool> haveNoAccessDevice{"haveNoAccessDevice"};
inline constexpr Field<QString> zoomLevel{"zoomLevel"};
// Control-window size as "index|width|height|flag"; written through Global::writeResolutionRadio.
inline constexpr Field<QString> resolutionRadio{"resolutionRadio"};
inline constexpr Field<qint64> videoLevel{"videoLevel"};
// Stored as 1 or 0: any number but 1 is stored as 0.
inline constexpr Field<qint64> previewVideoQuality{"previewVideoQuality"};
// Account to session token (to remembered password), unprotected, newest last.
inline constexpr Field<AccountTexts> loginList{"loginList"};
inline constexpr Field<AccountTexts> rememberList{"rememberList"};
// Writing nothing stores the current time.
inline constexpr Field<std::optional<QDateTime>> previousActivityPopupTime{"previousActivityPopupTime"};
inline constexpr Field<std::optional<QDateTime>> previousCouponPopupTime{"previousCouponPopupTime"};
inline constexpr Field<DeviceSortOption> deviceSort{"deviceSort"};
inline constexpr Field<DeviceSortOption> groupSort{"groupSort"};

template <class T>
T get(Field<T> field);
template <class T>
bool set(Field<T> field, const T& value);

// The per-account lists of texts; only the expiry warnings are read back as a whole.
struct ListField {
    const char* key;
};

inline constexpr ListField authList{"authList"};
inline constexpr ListField noWeakPasswordList{"noWeakPasswordList"};
// Entries end in "&" and the account; adding one replaces the account's earlier entry.
inline constexpr ListField expireWarningList{"expireWarningList"};

// Replaces the list unless it holds the same entries; an empty list empties it.
bool set(ListField field, const QStringList& list);
// Appends the entry when missing; an empty text stands for the signed-in user's account.
bool add(ListField field, const QString& entry);
QStringList expireWarnings();

// The active account is the newest entry of the login list.
std::optional<QString> activeUser();
// The token stored for the account, or the active account's without one.
std::optional<QString> userToken(const std::optional<QString>& account = std::nullopt);
// Stores the account's token as the newest entry, which makes the account the active one.
bool storeUserToken(const QString& account, const QString& token);
// Drops the account's token; when it was the newest, the previous account becomes the active one.
bool dropUserToken(const QString& account);
// Replaces the active account's token.
bool setActiveUserToken(const QString& token);
bool storeUserPassword(const QString& account, const QString& password);
bool dropUserPassword(const QString& account);

// The factor of the stored zoom step, 1.0 when the step is unknown.
double zoomValue();
// The account defaults to the active one.
bool isAuthed(const std::optional<QString>& account = std::nullopt);
// The account defaults to the signed-in user's.
bool isNoWeakPassword(const std::optional<QString>& account = std::nullopt);
// Per account: the given one, else the signed-in user's, else the active one.
std::optional<QDateTime> previousExpirationDataTime(const std::optional<QString>& account = std::nullopt);
// Stored for the given account, else the signed-in user's, else the active one; an empty account
// stores nothing.
bool setPreviousExpirationDataTime(const QDateTime& time,
                                   const std::optional<QString>& account = std::nullopt);

}  // namespace settings
