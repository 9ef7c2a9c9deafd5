/*
 * Reads and changes the single settings record kept in the PersistentDataBox under
 * PersistentDataBox::recordKey, translating between loosely typed QVariant values and the record's
 * typed fields. Keys are looked up in small tables that map a name to a member pointer, so reading
 * and changing share one list per kind of field; a few keys are handled by hand. setPersistentData
 * works on a copy: changeRecord applies the value and reports whether anything changed, and only a
 * changed record goes to the box's put, which runs in the background. Secrets in loginList and
 * rememberList are stored protected and revealed on each read.
 */
#include "commons/settings.h"

#include "commons/async/hi_defend.h"
#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/secret/protected_value.h"

#include <QDateTime>

#include <stdexcept>

namespace {

using AccountTexts = PersistentData::AccountTexts;
using Account = std::optional<QString>;

// Throws std::logic_error until initialize or Global::Testing has set the box, so every read and
// write fails loudly before start-up.
PersistentDataBox& settingsBox() {
    if (!Global::persistentDataBox) throw std::logic_error("the settings box is not open");
    return *Global::persistentDataBox;
}

Account signedInAccount() {
    // Until a session holder plugs in, nobody counts as signed in.
    Account account = Global::signedInAccount();
    // An empty account text counts as nobody signed in.
    if (account && account->isEmpty()) return std::nullopt;
    return account;
}

Account activeAccount(const PersistentData& d) {
    // The last entry of loginList is the active account; changeSecret appends a named account at
    // the end, so the latest login becomes active.
    if (d.loginList.isEmpty()) return std::nullopt;
    return d.loginList.last().first;
}

// --- reading values the callers hand in ---------------------------------------------------------

bool isAbsent(const QVariant& v) {
    // An invalid QVariant and a null one both count as no value.
    return !v.isValid() || v.isNull();
}

bool isText(const QVariant& v) {
    // The type must be exactly QString; numbers or byte arrays are not converted.
    return v.metaType() == QMetaType::fromType<QString>();
}

bool isNonEmptyText(const QVariant& v) {
    return isText(v) && !v.toString().isEmpty();
}

// Only integer types count; a double 3.0 or a bool does not.
bool isIntegral(const QVariant& v) {
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

// 1, 1u and 1.0 give true; the text "1" and the bool true give false.
bool isNumberOne(const QVariant& v) {
    if (isIntegral(v)) return v.toLongLong() == 1;
    const int type = v.metaType().id();
    return (type == QMetaType::Double || type == QMetaType::Float) && v.toDouble() == 1.0;
}

// Takes a QStringList, or a QVariantList whose items are all QString; one item of any other type
// rejects the whole list. An empty QVariantList gives an empty list.
std::optional<QStringList> textListOf(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QStringList>()) return v.toStringList();
    if (v.metaType() != QMetaType::fromType<QVariantList>()) return std::nullopt;
    QStringList texts;
    for (const QVariant& item : v.toList()) {
        if (!isText(item)) return std::nullopt;
        texts.append(item.toString());
    }
    return texts;
}

// QVariantMap iterates in key order, so the result is sorted by account. Null entries become
// entries without a secret; any other non-text value rejects the whole map.
std::optional<AccountTexts> accountMapOf(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<AccountTexts>()) return v.value<AccountTexts>();
    if (v.metaType() != QMetaType::fromType<QVariantMap>()) return std::nullopt;
    AccountTexts map;
    const QVariantMap given = v.toMap();
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (isAbsent(it.value())) {
            map.append({it.key(), std::nullopt});
        } else if (isText(it.value())) {
            map.append({it.key(), it.value().toString()});
        } else {
            return std::nullopt;
        }
    }
    return map;
}

QDateTime timeOrNow(const QVariant& v) {
    // Anything but a valid QDateTime, including an absent value, stands for the current time.
    if (v.metaType() == QMetaType::fromType<QDateTime>() && v.toDateTime().isValid()) return v.toDateTime();
    return QDateTime::currentDateTime();
}

// --- protected values ---------------------------------------------------------------------------

// A value kept by an earlier client in the clear is used as it is.
std::optional<QString> reveal(const std::optional<QString>& stored) {
    if (!stored) return std::nullopt;
    // Protected values are unprotected; others pass through unchanged.
    if (!protected_value::isProtected(*stored)) return stored;
    return protected_value::unprotect(*stored);
}

AccountTexts revealAll(const AccountTexts& map) {
    AccountTexts plain;
    plain.reserve(map.size());
    // Keeps the order and keeps entries without a secret as they are.
    for (const auto& [account, stored] : map) plain.append({account, reveal(stored)});
    return plain;
}

AccountTexts protectAll(const AccountTexts& map) {
    AccountTexts stored;
    stored.reserve(map.size());
    for (const auto& [account, plain] : map) {
        // Only present texts are protected; entries without one stay empty.
        stored.append({account, plain ? std::optional(protected_value::protect(*plain)) : std::nullopt});
    }
    return stored;
}

// Returns the first matching entry; an unknown account and an entry without a secret both give
// none.
std::optional<QString> storedFor(const AccountTexts& map, const QString& account) {
    for (const auto& [key, stored] : map) {
        if (key == account) return stored;
    }
    return std::nullopt;
}

bool removeAccount(AccountTexts& map, const QString& account) {
    // Removes every entry for the account; true when at least one was removed.
    return map.removeIf([&](const auto& entry) { return entry.first == account; }) > 0;
}

QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

// --- the field tables ---------------------------------------------------------------------------

struct BoolField {
    const char* key;
    bool PersistentData::*field;
};
// Looked up by exact, case-sensitive key both when reading and when changing.
constexpr BoolField kBoolFields[] = {
    {"autoLogin", &PersistentData::autoLogin},
    {"rememberMe", &PersistentData::rememberMe},
    {"closeSilently", &PersistentData::closeSilently},
    {"quitOnClose", &PersistentData::quitOnClose},
    {"showPreviewExpirationTime", &PersistentData::showPreviewExpirationTime},
    {"landscapeMode", &PersistentData::landscapeMode},
    {"haveNoAccessDevice", &PersistentData::haveNoAccessDevice},
};

struct TextField {
    const char* key;
    QString PersistentData::*field;
};
constexpr TextField kTextFields[] = {
    {"zoomLevel", &PersistentData::zoomLevel},
    {"resolutionRadio", &PersistentData::resolutionRadio},
};

struct ListField {
    const char* key;
    QStringList PersistentData::*field;
};
constexpr ListField kListFields[] = {
    {"authList", &PersistentData::authList},
    {"noWeakPasswordList", &PersistentData::noWeakPasswordList},
    {"expireWarningList", &PersistentData::expireWarningList},
};

struct SecretField {
    const char* key;      // the map's own key
    const char* userKey;  // the key that changes one entry
    const char* entry;    // the entry of that key's map value that holds the secret
    AccountTexts PersistentData::*field;
};
// For example, "loginList" replaces the whole map, while "userToken" changes one account's
// "token".
constexpr SecretField kSecretFields[] = {
    {"loginList", "userToken", "token", &PersistentData::loginList},
    {"rememberList", "userPassword", "password", &PersistentData::rememberList},
};

struct TimeField {
    const char* key;
    std::optional<QDateTime> PersistentData::*field;
};
constexpr TimeField kTimeFields[] = {
    {"previousActivityPopupTime", &PersistentData::previousActivityPopupTime},
    {"previousCouponPopupTime", &PersistentData::previousCouponPopupTime},
};

struct SortField {
    const char* key;
    std::optional<DeviceSortOption> PersistentData::*field;
};
constexpr SortField kSortFields[] = {
    {"deviceSort", &PersistentData::deviceSort},
    {"groupSort", &PersistentData::groupSort},
};

template <class Table>
auto findField(const Table& table, const QString& key) -> decltype(&table[0]) {
    for (const auto& entry : table) {
        if (key == QLatin1String(entry.key)) return &entry;
    }
    return nullptr;
}

// --- changes ------------------------------------------------------------------------------------

// "userToken" and "userPassword": the map form keeps the per-account list; the text form replaces
// the secret of the last entry.
bool changeSecret(AccountTexts& map, const char* entry, const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap given = value.toMap();
        const QVariant user = given.value(QStringLiteral("user"));
        const QVariant secret = given.value(QLatin1String(entry));
        // A named user's entries are removed and, with a non-empty secret, re-added at the end, so
        // that user becomes active. Example: [(a,t1),(b,t2)] with {user:a, token:t3} gives
        // [(b,t2),(a,t3)]. An empty token just removes a, and that counts as a change only if a
        // was present.
        if (!isAbsent(user) && isText(user)) {
            bool changed = removeAccount(map, user.toString());
            if (isNonEmptyText(secret)) {
                map.append({user.toString(), protected_value::protect(secret.toString())});
                changed = true;
            }
            return changed;
        }
        // Without a user, only the last entry's secret changes; comparing the revealed secret
        // skips rewriting an equal one.
        if (map.isEmpty() || !isNonEmptyText(secret) || reveal(map.last().second) == secret.toString())
            return false;
        map.last().second = protected_value::protect(secret.toString());
        return true;
    }
    // The text form does not compare with the stored secret, so an equal text still counts as a
    // change.
    if (!isNonEmptyText(value) || map.isEmpty()) return false;
    map.last().second = protected_value::protect(value.toString());
    return true;
}

bool changeList(QStringList& list, bool isExpireWarnings, const QVariant& value) {
    // An absent value empties the list; an already empty list is no change.
    if (isAbsent(value)) {
        if (list.isEmpty()) return false;
        list.clear();
        return true;
    }
    if (const auto given = textListOf(value)) {
        // Order is ignored: ["a","b"] given for a stored ["b","a"] is no change. The size check
        // matters, since the containment check only runs over the stored list.
        const bool same =
            given->size() == list.size() &&
            std::all_of(list.begin(), list.end(), [&](const QString& e) { return given->contains(e); });
        if (same) return false;
        list = *given;
        return true;
    }
    if (!isText(value)) return false;
    // An empty text stands for the signed-in account; with nobody signed in, nothing changes.
    const Account text = value.toString().isEmpty() ? signedInAccount() : Account(value.toString());
    if (!text || list.contains(*text)) return false;
    if (isExpireWarnings) {
        // One entry per account: the part after the last "&" names it.
        const qsizetype amp = text->lastIndexOf(QLatin1Char('&'));
        const QString suffix = amp >= 0 ? text->mid(amp + 1) : *text;
        const auto old =
            std::find_if(list.begin(), list.end(), [&](const QString& e) { return e.endsWith(suffix); });
        if (old != list.end()) list.erase(old);
    }
    list.append(*text);
    return true;
}

// Kinds are tried in a fixed order and the first match decides. For the secret tables the user key
// is checked before the map key. A value of the wrong type, or an unknown key, reports no change
// rather than failing.
bool changeRecord(PersistentData& d, const QString& key, const QVariant& value) {
    if (const BoolField* f = findField(kBoolFields, key)) {
        // Only a real bool is accepted; an int 1 changes nothing.
        if (value.metaType() != QMetaType::fromType<bool>() || value.toBool() == d.*(f->field)) return false;
        d.*(f->field) = value.toBool();
        return true;
    }
    if (const TextField* f = findField(kTextFields, key)) {
        if (!isText(value) || value.toString() == d.*(f->field)) return false;
        d.*(f->field) = value.toString();
        return true;
    }
    if (key == QLatin1String("videoLevel")) {
        if (!isIntegral(value) || value.toLongLong() == d.videoLevel) return false;
        d.videoLevel = value.toLongLong();
        return true;
    }
    if (key == QLatin1String("previewVideoQuality")) {
        // Any value other than the number one, including an absent value, sets 0.
        const qint64 quality = isNumberOne(value) ? 1 : 0;
        if (quality == d.previewVideoQuality) return false;
        d.previewVideoQuality = quality;
        return true;
    }
    for (const SecretField& f : kSecretFields) {
        if (key == QLatin1String(f.userKey)) return changeSecret(d.*(f.field), f.entry, value);
        if (key != QLatin1String(f.key)) continue;
        AccountTexts& map = d.*(f.field);
        if (isAbsent(value)) {
            if (map.isEmpty()) return false;
            map.clear();
            return true;
        }
        const auto given = accountMapOf(value);
        // Compared with the revealed map, so identical plain content in the same order is no
        // change.
        if (!given || *given == revealAll(map)) return false;
        map = protectAll(*given);
        return true;
    }
    if (const ListField* f = findField(kListFields, key)) {
        return changeList(d.*(f->field), f->field == &PersistentData::expireWarningList, value);
    }
    if (const TimeField* f = findField(kTimeFields, key)) {
        // An absent or invalid value stamps the current time; times are compared to the
        // millisecond.
        const QDateTime time = timeOrNow(value);
        const auto& current = d.*(f->field);
        if (current && current->toMSecsSinceEpoch() == time.toMSecsSinceEpoch()) return false;
        d.*(f->field) = time;
        return true;
    }
    if (key == QLatin1String("previousExpirationDataTime")) {
        // {user, time} names the account; a plain time is the signed-in user's, else the active one's.
        const bool named = value.typeId() == QMetaType::QVariantMap;
        const QVariantMap given = named ? value.toMap() : QVariantMap();
        const Account account = named               ? Account(given.value(QStringLiteral("user")).toString())
                                : signedInAccount() ? signedInAccount()
                                                    : activeAccount(d);
        if (!account || account->isEmpty()) return false;
        const qint64 millis =
            timeOrNow(named ? given.value(QStringLiteral("time")) : value).toMSecsSinceEpoch();
        auto& map = d.previousExpirationDataTimeMap;
        const auto entry =
            std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == *account; });
        if (entry == map.end()) {
            map.append({*account, millis});
        } else if (entry->second == millis) {
            return false;
        } else {
            entry->second = millis;
        }
        return true;
    }
    if (const SortField* f = findField(kSortFields, key)) {
        std::optional<DeviceSortOption> given;
        // Any other present value counts as unsorted. An absent value leaves given empty, which
        // compares as unsorted.
        if (value.metaType() == QMetaType::fromType<DeviceSortOption>()) {
            given = value.value<DeviceSortOption>();
        } else if (!isAbsent(value)) {
            given = DeviceSortOption::unsorted;
        }
        const auto current = (d.*(f->field)).value_or(DeviceSortOption::unsorted);
        // Example: an unset deviceSort and a given unsorted compare equal, so nothing changes.
        if (current == given.value_or(DeviceSortOption::unsorted)) return false;
        // An absent value still reports a change but leaves the stored option as it is.
        if (given) d.*(f->field) = given;
        return true;
    }
    return false;
}

}  // namespace

QVariant Global::getPersistentData(const QString& key, const std::optional<QString>& filter) {
    const PersistentData* stored = settingsBox().get(PersistentDataBox::recordKey);
    const PersistentData fresh;
    // A record that was never stored reads as a default PersistentData.
    const PersistentData& d = stored ? *stored : fresh;

    if (key == QLatin1String("userToken")) {
        // A non-empty filter picks that account's token; otherwise the last entry's token is used.
        if (filter && !filter->isEmpty()) return optionalText(reveal(storedFor(d.loginList, *filter)));
        return d.loginList.isEmpty() ? QVariant() : optionalText(reveal(d.loginList.last().second));
    }
    if (key == QLatin1String("activeUser")) return optionalText(activeAccount(d));
    if (const BoolField* f = findField(kBoolFields, key)) return d.*(f->field);
    if (const TextField* f = findField(kTextFields, key)) return d.*(f->field);
    if (key == QLatin1String("zoomValue")) {
        for (const auto& [zoomKey, factor] : zoomOptions()) {
            // Unknown labels, including an empty zoomLevel, read as factor 1.0.
            if (zoomKey == d.zoomLevel) return factor;
        }
        return 1.0;
    }
    if (key == QLatin1String("videoLevel")) return d.videoLevel;
    if (key == QLatin1String("previewVideoQuality")) return d.previewVideoQuality;
    for (const SecretField& f : kSecretFields) {
        // Returned revealed, in stored order.
        if (key == QLatin1String(f.key)) return QVariant::fromValue(revealAll(d.*(f.field)));
    }
    if (key == QLatin1String("expireWarningList")) return d.expireWarningList;
    if (key == QLatin1String("isAuthed")) {
        // An engaged filter wins even when empty; otherwise the active account is checked.
        const Account account = filter ? filter : activeAccount(d);
        return account.has_value() && d.authList.contains(*account);
    }
    if (key == QLatin1String("isNoWeakPassword")) {
        // Falls back to the signed-in account, not the active one.
        const Account account = filter ? filter : signedInAccount();
        return account.has_value() && d.noWeakPasswordList.contains(*account);
    }
    if (const TimeField* f = findField(kTimeFields, key)) {
        const auto& time = d.*(f->field);
        return time ? QVariant(*time) : QVariant();
    }
    if (key == QLatin1String("previousExpirationDataTime")) {
        // The account is chosen as the filter first, then the signed-in account, then the active
        // one.
        Account account = filter;
        if (!account) account = signedInAccount();
        if (!account) account = activeAccount(d);
        if (!account || account->isEmpty()) return {};
        for (const auto& [entryAccount, millis] : d.previousExpirationDataTimeMap) {
            if (entryAccount == *account)
                return millis ? QVariant(QDateTime::fromMSecsSinceEpoch(*millis)) : QVariant();
        }
        return {};
    }
    if (const SortField* f = findField(kSortFields, key)) {
        // An unset option reads as unsorted.
        return QVariant::fromValue((d.*(f->field)).value_or(DeviceSortOption::unsorted));
    }
    return {};
}

bool Global::setPersistentData(const QString& key, const QVariant& value) {
    PersistentDataBox& box = settingsBox();
    const PersistentData* stored = box.get(PersistentDataBox::recordKey);
    // Works on a copy, so the stored record is only replaced through put.
    PersistentData record = stored ? *stored : PersistentData{};
    if (!changeRecord(record, key, value)) return false;
    // changeRecord can report a change that leaves the record equal, as with an absent sort value;
    // then nothing is written but true is returned.
    if (stored && record == *stored) return true;
    // The write is spawned in the background and not awaited, so this returns before put finishes.
    HiDefend::spawn(box.put(PersistentDataBox::recordKey, std::move(record)));
    return true;
}
