/*
 * Collects the uninstaller's system chores on MRVSettings: registry paths and values for the
 * product and its uninstall entry, process lookup and killing, folder walks and removal, and
 * self-deletion. Registry access goes through platform::registry with paths built by productKey,
 * productKey32 and uninstallEntryKey. The path getters can instead read the same names from an ini
 * file's system section. Folder walks don't enter symbolic links or junctions, and removal deletes
 * a link rather than what it points to. deleteSelf ends a run: it hands removal of the program
 * folder to a delayed hidden cmd.exe and then calls platform::exitProcess.
 */
#include "mrv_settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include "admin.h"
#include "platform/known_folders.h"
#include "platform/process_control.h"
#include "platform/process_list.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shell_notify.h"

namespace {

// Neither filter includes hidden or system entries; removeDirRecursively adds them.
constexpr QDir::Filters kSearchFilter = QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot;
constexpr QDir::Filters kWalkFilter = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;

bool isLink(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

// Removes a link or junction itself, never what it points to.
bool removeLink(const QString& path) {
    // Tried as a file first, then as an empty directory entry, the form a directory link or
    // junction takes.
    return QFile::remove(path) || QDir().rmdir(path);
}

bool removeFile(const QString& path) {
    if (QFile::remove(path)) return true;
    QFile file(path);
    // Read-only files fail the first remove; adding write permission lets the second attempt go
    // through.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return file.remove();
}

bool isSameFile(const QString& a, const QString& b) {
    // Compared as QFileInfo objects rather than as raw strings.
    return QFileInfo(a) == QFileInfo(b);
}

}  // namespace

QString MRVSettings::productKey(const QString& appName) {
    // Registry paths carry the full hive name and backslashes; the values below them are named
    // separately.
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\TLR\\") + appName;
}

QString MRVSettings::productKey32(const QString& appName) {
    // The same product key in the 32-bit view that 64-bit Windows keeps under WOW6432Node.
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\TLR\\") + appName;
}

QString MRVSettings::uninstallEntryKey(const QString& appName) {
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
           appName;
}

QString MRVSettings::uninstallList32() {
    // The 32-bit uninstall list itself; callers address values inside it as entry/value.
    return QStringLiteral(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
}

bool MRVSettings::isProcessRunning(const QString& exeName) {
    QVector<platform::ProcessEntry> processes;
    // A failed snapshot reads as not running; names must match exactly, case included.
    if (!platform::processSnapshot(processes)) return false;
    for (const platform::ProcessEntry& process : processes) {
        if (process.exeName == exeName) return true;
    }
    return false;
}

QString MRVSettings::commonProgramsDir() {
    return platform::commonProgramsFolder();
}

void MRVSettings::findFileDir(const QString& dir, const QString& fileName, QString& foundDir) {
    // foundDir keeps its earlier value when nothing matches, including for an empty or missing
    // dir.
    if (dir.isEmpty() || !QFileInfo::exists(dir)) return;
    const QFileInfoList entries = QDir(dir).entryInfoList(kSearchFilter);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile()) {
            if (entry.fileName() == fileName) {
                foundDir = entry.dir().path();
                return;
            }
        } else if (!isLink(entry)) {
            // A linked folder may lead back into the tree; the client keeps its files in real folders.
            findFileDir(entry.absoluteFilePath(), fileName, foundDir);
        }
    }
}

bool MRVSettings::removeDirRecursively(const QString& dir, const QString& keepFile) {
    // Empty input fails, a link is removed as a link, a missing path counts as done, and a plain
    // file fails.
    if (dir.isEmpty()) return false;
    const QFileInfo top(dir);
    if (isLink(top)) return removeLink(top.absoluteFilePath());
    if (!top.exists()) return true;
    if (!top.isDir()) return false;
    const QString path = top.absoluteFilePath();
    // Hidden and system entries are included so they can't leave the folder non-empty.
    const QFileInfoList entries = QDir(path).entryInfoList(kSearchFilter | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        // A kept file stays, so the final rmdir fails and the result is false even though
        // everything else was removed.
        if (!keepFile.isEmpty() && isSameFile(entryPath, keepFile)) continue;
        if (isLink(entry)) {
            removeLink(entryPath);
        } else if (entry.isDir()) {
            // Results of inner removals are dropped; only the final rmdir reports.
            removeDirRecursively(entryPath, keepFile);
        } else {
            removeFile(entryPath);
        }
    }
    // Only this folder: removing emptied parents as well could take folders that were never ours.
    return QDir().rmdir(path);
}

void MRVSettings::setUserData(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("UserData"), value);
}

void MRVSettings::removeRegistryKey(const QString& keyPath) {
    platform::registry::removeKey(keyPath);
}

QByteArray MRVSettings::selfRemovalParameters(const QString& appDir, const QString& pathName) {
    const QString dir = QDir::fromNativeSeparators(appDir);
    QString native = dir;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Both pathName and launcher must appear in the backslash form, otherwise nothing is built.
    if (!native.contains(pathName) || !native.contains(QLatin1String("launcher"))) return QByteArray();
    // Relative paths and uncleaned ones, such as C:/a/../b or one with a trailing slash, are
    // refused.
    if (!QDir::isAbsolutePath(dir) || QDir::cleanPath(dir) != dir) return QByteArray();
    // Inside double quotes cmd.exe still expands %VAR%, and a quote would end the argument.
    for (const QChar c : native) {
        // Control characters below 0x20 are refused too.
        if (c == QLatin1Char('"') || c == QLatin1Char('%') || c.unicode() < 0x20) return QByteArray();
    }
    const QByteArray encoded = native.toLocal8Bit();
    if (QString::fromLocal8Bit(encoded) != native) return QByteArray();  // not representable in the code page
    // C:/Prog/launcher with pathName Prog gives /c timeout /T 3 /NOBREAK & rd /s/q
    // "C:\Prog\launcher".
    return QByteArrayLiteral("/c timeout /T 3 /NOBREAK & rd /s/q \"") + encoded + '"';
}

bool MRVSettings::deleteSelf(const QString& pathName, const QString& appDir) {
    // An empty appDir means the folder of this executable.
    const QString dir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    const QByteArray parameters = selfRemovalParameters(dir, pathName);
    if (parameters.isEmpty()) {
        qDebug() << "MRVSettings::deleteSelf: not removing" << dir;
        return false;
    }
    // The child waits three seconds before rd, giving this process time to end so its files are no
    // longer in use; the shell is told the executable is gone first.
    platform::raisePriority();
    platform::notifyFileDeleted(QCoreApplication::applicationFilePath());
    platform::shellExecuteHidden(QByteArrayLiteral("cmd.exe"), parameters);
    platform::exitProcess(0);
    return true;
}

bool MRVSettings::killProcessByName(const QString& exeName) {
    QVector<platform::ProcessEntry> processes;
    if (!platform::processSnapshot(processes)) return false;
    bool matched = false;
    for (const platform::ProcessEntry& process : processes) {
        if (process.exeName != exeName) continue;
        matched = true;
        // Each matching PID gets its own forced taskkill; /T takes its child processes too.
        platform::runHidden(QStringLiteral("taskkill /F /PID %1 /T").arg(process.pid).toLocal8Bit());
    }
    // True when any process matched, whether or not taskkill succeeded.
    return matched;
}

void MRVSettings::delayMs(int ms) {
    // A monotonic clock: the time of day jumps at midnight and when the clock is set.
    QElapsedTimer clock;
    // Events are processed throughout the wait; each call spends at most 100 ms, so the delay can
    // overrun by about that much.
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

void MRVSettings::walkDir(const QString& dir, QStringList* files, QStringList* dirs, QStringList* exeNames) {
    QDir directory(dir);
    if (!directory.exists()) return;
    // Subfolders come before files, each group sorted by name; linked folders are listed in dirs
    // but not entered.
    const QFileInfoList entries = directory.entryInfoList(kWalkFilter, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (dirs) dirs->append(entry.filePath());
            if (!isLink(entry)) walkDir(entry.filePath(), files, dirs, exeNames);
        } else {
            if (files) files->append(entry.filePath());
            // The suffix test ignores case, so App.EXE counts.
            if (exeNames && entry.suffix().toLower() == QLatin1String("exe"))
                exeNames->append(entry.fileName());
        }
    }
}

void MRVSettings::getDirFilePath(const QString& dir, QStringList& files, QStringList& dirs) {
    qWarning() << "MRVSettings::getDirFilePath-------------";
    walkDir(dir, &files, &dirs, nullptr);
}

void MRVSettings::listExeFiles(const QString& dir, QStringList& names) {
    walkDir(dir, nullptr, nullptr, &names);
}

void MRVSettings::listSubDirs(const QString& dir, QStringList& dirs) {
    // One level only, with no recursion.
    const QFileInfoList entries = QDir(dir).entryInfoList(kWalkFilter, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) dirs.append(entry.filePath());
    }
}

void MRVSettings::removeDirIfOwned(const QString& dir) {
    if (dir.isEmpty()) return;
    // The path must contain TLR or launcherLog as a case-sensitive substring before anything is
    // removed.
    if (!dir.contains(QLatin1String("TLR")) && !dir.contains(QLatin1String("launcherLog"))) return;
    removeDirRecursively(dir);
}

bool MRVSettings::hasVersionPath(const QString& iniPath) {
    // A missing ini file gives false without being opened.
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath)) return false;
    return !Config(iniPath)
                .getValue(QStringLiteral("system"), QStringLiteral("VersionPath"))
                .toString()
                .isEmpty();
}

QByteArray MRVSettings::fileMd5(const QString& filePath) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(filePath);
    // An unreadable file yields the 16-byte digest of empty input, not an empty array.
    if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
    return hash.result();
}

QString MRVSettings::readAppVersion(const QString& jsonPath) {
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "could't open projects json";
        return QString();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "json error!";
        return QString();
    }
    // A missing AppVersion gives an empty string; a numeric one is converted to text.
    return document.object().value(QStringLiteral("AppVersion")).toVariant().toString();
}

QString MRVSettings::findInstallLocation(const QString& displayNamePart) {
    const QString list = uninstallList32();
    QSet<QString> seen;
    const QStringList keys = platform::registry::allKeys(list);
    for (const QString& key : keys) {
        // The entry name is the part before the first slash; seen makes sure each entry is checked
        // once however many values it has.
        const QString entry = key.section(QLatin1Char('/'), 0, 0);
        if (seen.contains(entry)) continue;
        seen.insert(entry);
        const QString displayName =
            platform::registry::readString(list, entry + QStringLiteral("/DisplayName"));
        // The first entry whose DisplayName contains the part, case included, wins.
        if (displayName.contains(displayNamePart)) {
            return platform::registry::readString(list, entry + QStringLiteral("/InstallLocation"))
                .replace(QLatin1Char('/'), QLatin1Char('\\'));
        }
    }
    return QString();
}

bool MRVSettings::isUninstalled(const QString& appName) {
    // An empty DisplayVersion in the 32-bit list counts as uninstalled.
    return platform::registry::readString(uninstallList32(), appName + QStringLiteral("/DisplayVersion"))
        .isEmpty();
}

bool MRVSettings::hasVersion(const QString& appName) {
    return !platform::registry::readString(productKey(appName), QStringLiteral("version")).isEmpty();
}

QString MRVSettings::productValue(const QString& nameOrIni, const QString& valueName, bool fromIni,
                                  bool tryBothKeys) {
    // With fromIni, the first argument is an ini path and the value comes from its system section.
    if (fromIni) return Config(nameOrIni).getValue(QStringLiteral("system"), valueName).toString();
    QString value = platform::registry::readString(productKey(nameOrIni), valueName);
    // The 32-bit key is tried only when the main key gives nothing and tryBothKeys is set, which
    // readProductValue alone does.
    if (value.isEmpty() && tryBothKeys)
        value = platform::registry::readString(productKey32(nameOrIni), valueName);
    return value;
}

QString MRVSettings::readProductValue(const QString& nameOrIni, const QString& valueName, bool fromIni) {
    return productValue(nameOrIni, valueName, fromIni, true);
}

QString MRVSettings::getVersionPath(const QString& nameOrIni, bool fromIni) {
    return productValue(nameOrIni, QStringLiteral("VersionPath"), fromIni, false);
}

QString MRVSettings::getRootPath(const QString& nameOrIni, bool fromIni) {
    return productValue(nameOrIni, QStringLiteral("RootPath"), fromIni, false);
}

QString MRVSettings::getActualExePath(const QString& nameOrIni, bool fromIni) {
    return productValue(nameOrIni, QStringLiteral("ActualExePath"), fromIni, false);
}

QString MRVSettings::getExePath(const QString& nameOrIni, bool fromIni) {
    return productValue(nameOrIni, QStringLiteral("ExePath"), fromIni, false);
}

QString MRVSettings::getFileName(const QString& appName) {
    return platform::registry::readString(productKey(appName), QStringLiteral("FileName"));
}

void MRVSettings::setFileName(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("FileName"), value);
}

void MRVSettings::setVersion(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("version"), value);
}

void MRVSettings::setVersionPath(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("VersionPath"), value);
}

void MRVSettings::setRootPath(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("RootPath"), value);
}

void MRVSettings::setActualExePath(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("ActualExePath"), value);
}

void MRVSettings::setExePath(const QString& appName, const QString& value) {
    platform::registry::writeString(productKey(appName), QStringLiteral("ExePath"), value);
}

void MRVSettings::writeUninstallEntry(const QString& appName, const QString& iconPath,
                                      const QString& displayName, const QString& displayVersion,
                                      const QString& uninstallCommand) {
    // These are the fields Windows reads to list the program among installed ones and to run its
    // uninstall command.
    const QString key = uninstallEntryKey(appName);
    platform::registry::writeString(key, QStringLiteral("DisplayIcon"), iconPath);
    platform::registry::writeString(key, QStringLiteral("DisplayName"), displayName);
    platform::registry::writeString(key, QStringLiteral("DisplayVersion"), displayVersion);
    platform::registry::writeString(key, QStringLiteral("UninstallString"), uninstallCommand);
    platform::registry::writeString(key, QStringLiteral("Publisher"), QStringLiteral("Tellura云手机"));
    platform::registry::writeDword(key, QStringLiteral("EstimatedSize"), 95164);
}

void MRVSettings::stopServiceAndKill(const QStringList& exeNames) {
    // sc stop runs to completion before any process is killed.
    platform::runAndWait(QStringLiteral("sc"), {QStringLiteral("stop"), QStringLiteral("DHCPServer")});
    for (const QString& name : exeNames) {
        // A 10 ms pause precedes each name; empty names are skipped.
        QThread::msleep(10);
        if (!name.isEmpty()) killProcessByName(name);
    }
}
