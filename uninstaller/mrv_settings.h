#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The uninstaller's system operations. Static only; failures are reported through results, never thrown.
class MRVSettings {
  public:
    MRVSettings() = delete;

    static bool isProcessRunning(const QString& exeName);
    static QString commonProgramsDir();
    static void findFileDir(const QString& dir, const QString& fileName, QString& foundDir);
    // Removes the tree without following links or junctions and without touching the parents of `dir`.
    // `keepFile` (a full path) names a file inside the tree that must survive; its folders then stay too.
    static bool removeDirRecursively(const QString& dir, const QString& keepFile = QString());
    static void setUserData(const QString& appName, const QString& value);
    static void removeRegistryKey(const QString& keyPath);
    // Has a hidden command interpreter remove the uninstaller's directory and ends the process; returns false
    // at once when the directory does not pass the guard. `appDir` defaults to the application directory.
    static bool deleteSelf(const QString& pathName, const QString& appDir = QString());
    // The parameters for "cmd.exe" that remove `appDir` after a pause, in the system code page; empty when
    // the directory fails the guard or cannot be put safely on a command line.
    static QByteArray selfRemovalParameters(const QString& appDir, const QString& pathName);

    static bool killProcessByName(const QString& exeName);
    static void delayMs(int ms);
    static void getDirFilePath(const QString& dir, QStringList& files, QStringList& dirs);
    static void listExeFiles(const QString& dir, QStringList& names);
    static void listSubDirs(const QString& dir, QStringList& dirs);
    static void removeDirIfOwned(const QString& dir);
    static bool hasVersionPath(const QString& iniPath);
    static QByteArray fileMd5(const QString& filePath);
    static QString readAppVersion(const QString& jsonPath);
    static QString findInstallLocation(const QString& displayNamePart);
    static bool isUninstalled(const QString& appName);
    static bool hasVersion(const QString& appName);
    static QString readProductValue(const QString& nameOrIni, const QString& valueName, bool fromIni);
    static QString getVersionPath(const QString& nameOrIni, bool fromIni);
    static QString getRootPath(const QString& nameOrIni, bool fromIni);
    static QString getActualExePath(const QString& nameOrIni, bool fromIni);
    static QString getExePath(const QString& nameOrIni, bool fromIni);
    static QString getFileName(const QString& appName);
    static void setFileName(const QString& appName, const QString& value);
    static void setVersion(const QString& appName, const QString& value);
    static void setVersionPath(const QString& appName, const QString& value);
    static void setRootPath(const QString& appName, const QString& value);
    static void setActualExePath(const QString& appName, const QString& value);
    static void setExePath(const QString& appName, const QString& value);
    static void writeUninstallEntry(const QString& appName, const QString& iconPath,
                                    const QString& displayName, const QString& displayVersion,
                                    const QString& uninstallCommand);
    static void stopServiceAndKill(const QStringList& exeNames);

    static QString productKey(const QString& appName);
    static QString productKey32(const QString& appName);
    static QString uninstallEntryKey(const QString& appName);
    static QString uninstallList32();

  private:
    static QString productValue(const QString& nameOrIni, const QString& valueName, bool fromIni,
                                bool tryBothKeys);
    static void walkDir(const QString& dir, QStringList* files, QStringList* dirs, QStringList* exeNames);
};
