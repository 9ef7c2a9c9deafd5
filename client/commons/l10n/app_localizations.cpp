/*
 * Maps language codes to one of the three label tables and keeps one table per language for the
 * life of the process. canonicalLanguage reduces a code to its lower-case language part and swaps
 * retired codes for their replacements. isSupported tests that part against supportedLocales.
 * resolve takes the first supported entry of a preference list, falling back to "en", and builds
 * its table on first use through lookupAppLocalizations, so the references that resolve and of
 * return stay valid.
 */
#include "commons/l10n/app_localizations.h"

#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

const QStringList& AppLocalizations::supportedLocales() {
    static const QStringList locales = {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("zh")};
    return locales;
}

QString AppLocalizations::canonicalLanguage(const QString& languageCode) {
    // Deprecated ISO 639 codes and their current replacements.
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("tl"), QStringLiteral("fil")},
    };
    // Keeps what comes before the first "-" or "_": "ZH_Hant_TW" gives "zh" and "iw-IL" gives
    // "iw", which becomes "he" on the next line; an empty code stays empty and is not supported.
    const QString language = languageCode.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    return replaced.value(language, language);
}

bool AppLocalizations::isSupported(const QString& languageCode) {
    return supportedLocales().contains(canonicalLanguage(languageCode));
}

std::unique_ptr<AppLocalizations> AppLocalizations::lookupAppLocalizations(const QString& languageCode) {
    const QString language = canonicalLanguage(languageCode);
    if (language == QLatin1String("en")) return std::make_unique<AppLocalizationsEn>();
    if (language == QLatin1String("es")) return std::make_unique<AppLocalizationsEs>();
    if (language == QLatin1String("zh")) return std::make_unique<AppLocalizationsZh>();
    // Reached only for codes outside the three languages; resolve never passes such a code.
    throw std::invalid_argument(("AppLocalizations.delegate failed to load unsupported locale \"" +
                                 languageCode +
                                 "\". This is likely an issue with the localizations generation tool.")
                                    .toStdString());
}

const AppLocalizations& AppLocalizations::resolve(const QStringList& preferredLanguages) {
    // Entries are never removed, so a returned reference outlives the call.
    static QHash<QString, std::shared_ptr<AppLocalizations>> tables;
    QString chosen = supportedLocales().first();
    for (const QString& preferred : preferredLanguages) {
        if (isSupported(preferred)) {
            chosen = canonicalLanguage(preferred);
            break;
        }
    }
    // operator[] inserts an empty pointer for a new language, which the next line fills once.
    auto& table = tables[chosen];
    if (!table) table = lookupAppLocalizations(chosen);
    return *table;
}

const AppLocalizations& AppLocalizations::of() {
    return resolve(QLocale::system().uiLanguages());
}
