#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

// Reader of one INI file.
class Config {
  public:
    // An empty path stands for launcher.ini in the application directory.
    explicit Config(const QString& path);
    virtual ~Config();

    QVariant getValue(const QString& group, const QString& key) const;

    QString path;
    std::unique_ptr<QSettings> settings;
};

// The process-wide values: the uninstaller's own directory and what launcher.ini says about the client.
// Filled once at start-up, read-only afterwards (also from the removal thread).
class admin : public QObject {
  public:
    static admin* instance();

    void init();
    // As init(), for a given uninstaller directory; launcher.ini is read from that directory.
    void init(const QString& uninstallerDir);
    void loadLauncherIni();

    // True when AppName, PathName, ProductName and Version are usable: none of them may be empty or name
    // anything but the client's own things (".", ".." or a path would reach the root folder or beyond, and
    // Version may not name a folder the uninstall keeps).
    bool hasUsableLauncherValues() const;
    // True when Version names, under any spelling Windows accepts or through a link, the folder that keeps
    // data between uninstalls or the uninstaller's own folder (or a folder holding either).
    bool versionNamesAKeptFolder() const;

    QString appDir;
    QString appType;
    QString appName;
    QString pathName;
    QString productName;
    QString version;

  private:
    admin() = default;
    QString launcherIniPath;
};
