#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

// The labels of the left bar. Every language's table holds the same Chinese texts.
class AppLocalizations {
  public:
    virtual ~AppLocalizations() = default;
    virtual QString devices() const { return QStringLiteral("设备"); }
    virtual QString cloudDisk() const { return QStringLiteral("云盘"); }
    virtual QString purchase() const { return QStringLiteral("购买"); }
    virtual QString exchangeCode() const { return QStringLiteral("兑换码"); }
    virtual QString customerService() const { return QStringLiteral("客服"); }
    virtual QString localeName() const = 0;

    static const QStringList& supportedLocales();  // "en", "es", "zh", in that order
    // The table for the system's preferred languages: the first supported one, else "en".
    static const AppLocalizations& of();
    static const AppLocalizations& resolve(const QStringList& preferredLanguages);
    static bool isSupported(const QString& languageCode);
    static std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& languageCode);
    static QString canonicalLanguage(const QString& languageCode);
};

class AppLocalizationsEn : public AppLocalizations {
  public:
    QString localeName() const override { return QStringLiteral("en"); }
};
class AppLocalizationsEs : public AppLocalizations {
  public:
    QString localeName() const override { return QStringLiteral("es"); }
};
class AppLocalizationsZh : public AppLocalizations {
  public:
    QString localeName() const override { return QStringLiteral("zh"); }
};
