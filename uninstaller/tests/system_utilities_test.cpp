/*
 * Checks MRVSettings' filesystem, registry, process and self-removal helpers against a scratch
 * directory that is emptied before every test. Before each test, init also points the registry and
 * command-log environment variables at files inside that directory. Table-driven tests take their
 * rows from matching _data slots. Commands the helpers record instead of running are read back
 * through recordedCommands, so a test can check both what would run and in which order.
 */
#include <QTest>

#include "mrv_settings.h"
#include "platform/registry.h"
#include "test_support.h"

using namespace test_support;

class SystemUtilitiesTest : public QObject {
    Q_OBJECT

  private:
    // The directory lives as long as the test object, and init empties it, so every test and data
    // row starts from a clean state at the same path.
    QTemporaryDir temp;
    // Joins with a forward slash, which Qt's file classes accept on every platform.
    QString path(const QString& relative) const { return temp.path() + QLatin1Char('/') + relative; }

  private slots:
    void init() {
        QVERIFY(temp.isValid());
        // Removing and recreating the directory wipes whatever the previous test or row left
        // behind, while keeping the path that the environment variables below point into.
        QDir(temp.path()).removeRecursively();
        QDir().mkpath(temp.path());
        // Both variables are set on every init after the wipe, so each test starts with no
        // registry file and no command log at these paths.
        qputenv("TLR_UNINST_REGISTRY", path(QStringLiteral("registry.ini")).toUtf8());
        qputenv("TLR_UNINST_COMMAND_LOG", path(QStringLiteral("commands.log")).toUtf8());
    }

    void findFileDirFollowsListingOrder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");  // relative to the search root; "-" = unchanged
        // A file in the searched directory itself wins over copies in subfolders listed both
        // before and after it, so the root is expected.
        QTest::newRow("directly in dir and in a subfolder")
            << QStringList{"a/cache.hive", "cache.hive", "z/cache.hive"} << QString(".");
        // Between two subfolders, the one visited last overwrites the result, so B replaces A.
        QTest::newRow("two sibling subfolders: the later wins")
            << QStringList{"A/cache.hive", "B/cache.hive"} << QString("B");
        QTest::newRow("deep in one subfolder") << QStringList{"x/y/cache.hive", "x/other"} << QString("x/y");
        // The name match is case-sensitive, so Cache.hive leaves the output untouched.
        QTest::newRow("name differs in case") << QStringList{"Cache.hive"} << QString("-");
        QTest::newRow("nowhere") << QStringList{"a/b"} << QString("-");
    }
    void findFileDirFollowsListingOrder() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        const QString root = path(QStringLiteral("install"));
        for (const QString& file : files) QVERIFY(writeFile(root + QLatin1Char('/') + file));
        // The sentinel shows whether findFileDir wrote to its output at all, because the result is
        // read only from this reference.
        QString found = QStringLiteral("before");
        MRVSettings::findFileDir(root, QStringLiteral("cache.hive"), found);
        if (expected == QLatin1String("-")) {
            QCOMPARE(found, QStringLiteral("before"));
        } else {
            // Comparing canonical paths ignores how the result spells the directory, such as
            // "install/." against "install". canonicalPath needs both paths to exist, which they
            // do here.
            QCOMPARE(QDir(found).canonicalPath(), QDir(root + QLatin1Char('/') + expected).canonicalPath());
        }
    }

    void findFileDirOnMissingOrEmptyDirKeepsValue() {
        QString found = QStringLiteral("kept");
        // Neither a missing directory nor an empty path may touch found.
        MRVSettings::findFileDir(path(QStringLiteral("missing")), QStringLiteral("cache.hive"), found);
        MRVSettings::findFileDir(QString(), QStringLiteral("cache.hive"), found);
        QCOMPARE(found, QStringLiteral("kept"));
    }

    void findFileDirSurvivesLinkCycle() {
        const QString root = path(QStringLiteral("install"));
        QVERIFY(writeFile(root + QStringLiteral("/sub/file")));
        // sub/loop points back at root, so a walk that followed links would never end. The test
        // passes only if the search terminates, and found stays empty because there is no
        // cache.hive anywhere.
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));
        QString found;
        MRVSettings::findFileDir(root, QStringLiteral("cache.hive"), found);
        QVERIFY(found.isEmpty());
    }

    void removeDirRemovesTreeButNothingBeyondLinks() {
        const QString outside = path(QStringLiteral("outside"));
        QVERIFY(writeFile(outside + QStringLiteral("/sentinel.txt"), "keep me"));
        const QString root = path(QStringLiteral("parent/install"));
        QVERIFY(writeFile(root + QStringLiteral("/app.exe")));
        QVERIFY(writeFile(root + QStringLiteral("/.hidden")));
        QVERIFY(writeFile(root + QStringLiteral("/data/deep/file.bin")));
        // The tree holds a link to an outside directory, a link to an outside file and a link with
        // no target. Removal must delete the links themselves and never the things they point to.
        QVERIFY(QFile::link(outside, root + QStringLiteral("/data/linked_dir")));
        QVERIFY(
            QFile::link(outside + QStringLiteral("/sentinel.txt"), root + QStringLiteral("/linked_file")));
        QVERIFY(QFile::link(path(QStringLiteral("nowhere")), root + QStringLiteral("/dangling")));
        QFile readOnly(root + QStringLiteral("/data/readonly.txt"));
        QVERIFY(writeFile(readOnly.fileName()));
        // Owner-read only: a read-only file must not stop the removal from reporting success.
        QVERIFY(readOnly.setPermissions(QFileDevice::ReadOwner));

        QVERIFY(MRVSettings::removeDirRecursively(root));

        QVERIFY(!QFileInfo::exists(root));
        QCOMPARE(readFile(outside + QStringLiteral("/sentinel.txt")), QByteArray("keep me"));
        // The parent held nothing else, yet it was not ours to remove.
        QVERIFY(QFileInfo(path(QStringLiteral("parent"))).isDir());
    }

    void removeDirOnALinkRemovesOnlyTheLink() {
        const QString outside = path(QStringLiteral("outside"));
        QVERIFY(writeFile(outside + QStringLiteral("/sentinel.txt")));
        // Here the root itself is a link, so removing it must unlink it without descending into
        // the outside directory.
        QVERIFY(QFile::link(outside, path(QStringLiteral("install"))));
        QVERIFY(MRVSettings::removeDirRecursively(path(QStringLiteral("install"))));
        // This checks isSymLink rather than exists, because exists follows the link and would
        // report on its target.
        QVERIFY(!QFileInfo(path(QStringLiteral("install"))).isSymLink());
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/sentinel.txt")));
    }

    void removeDirKeepsTheFileAskedFor() {
        const QString root = path(QStringLiteral("install"));
        QVERIFY(writeFile(root + QStringLiteral("/cache.hive")));
        QVERIFY(writeFile(root + QStringLiteral("/other/file")));
        // The second argument names a file to keep. The call returns false because root cannot go
        // while it still holds that file, yet the rest of the tree, other, is still removed.
        QVERIFY(!MRVSettings::removeDirRecursively(root, root + QStringLiteral("/cache.hive")));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/cache.hive")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/other")));
    }

    void removeDirEdgeResults() {
        // An empty path counts as failure. A path that does not exist counts as success, since
        // nothing is left to remove.
        QVERIFY(!MRVSettings::removeDirRecursively(QString()));
        QVERIFY(MRVSettings::removeDirRecursively(path(QStringLiteral("missing"))));
    }

    void registryStandInEdits() {
        const QString uninstall = MRVSettings::uninstallEntryKey(QStringLiteral("TlrApp"));
        platform::registry::writeString(uninstall, QStringLiteral("DisplayName"),
                                        QStringLiteral("Tellura云手机"));
        platform::registry::writeString(uninstall + QStringLiteral("\\Sub"), QStringLiteral("Deep"),
                                        QStringLiteral("1"));
        // The sibling shares TlrApp as a name prefix, which checks that removal deletes only the
        // exact key and its Sub subkey rather than matching by prefix.
        const QString sibling = MRVSettings::uninstallEntryKey(QStringLiteral("TlrAppOther"));
        platform::registry::writeString(sibling, QStringLiteral("DisplayName"), QStringLiteral("other"));

        MRVSettings::removeRegistryKey(uninstall);
        // An empty key list shows that both the value and the nested Sub key are gone.
        QVERIFY(platform::registry::allKeys(uninstall).isEmpty());
        QCOMPARE(platform::registry::readString(sibling, QStringLiteral("DisplayName")),
                 QStringLiteral("other"));
        // Removing a key that is not there leaves nothing behind either.
        MRVSettings::removeRegistryKey(uninstall);
        QVERIFY(platform::registry::allKeys(uninstall).isEmpty());

        MRVSettings::setUserData(QStringLiteral("TlrApp"), QStringLiteral("1"));
        // Reading once through the literal path and once through productKey ties
        // productKey("TlrApp") to that key. The second write also shows that setUserData
        // overwrites the earlier value.
        QCOMPARE(platform::registry::readString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\TLR\\TlrApp"),
                                                QStringLiteral("UserData")),
                 QStringLiteral("1"));
        MRVSettings::setUserData(QStringLiteral("TlrApp"), QStringLiteral("0"));
        QCOMPARE(platform::registry::readString(MRVSettings::productKey(QStringLiteral("TlrApp")),
                                                QStringLiteral("UserData")),
                 QStringLiteral("0"));
    }

    void productRecordsAndUninstallList() {
        // Entries in the spelled-out 32-bit list, as a 64-bit Windows shows them.
        const QString list = MRVSettings::uninstallList32();
        platform::registry::writeString(list + QStringLiteral("AAA"), QStringLiteral("DisplayName"),
                                        QStringLiteral("Other"));
        platform::registry::writeString(list + QStringLiteral("TlrApp"), QStringLiteral("DisplayName"),
                                        QStringLiteral("Tellura云手机"));
        platform::registry::writeString(list + QStringLiteral("TlrApp"), QStringLiteral("InstallLocation"),
                                        QStringLiteral("C:/Program Files/TLR"));
        // The search text is only part of the DisplayName and still matches, while "Other" does
        // not. The forward slashes that were stored come back as backslashes.
        QCOMPARE(MRVSettings::findInstallLocation(QStringLiteral("云手机")),
                 QStringLiteral("C:\\Program Files\\TLR"));
        QVERIFY(MRVSettings::findInstallLocation(QStringLiteral("nothing")).isEmpty());
        // An entry without DisplayVersion counts as uninstalled, and writing one at the next step
        // flips the result.
        QVERIFY(MRVSettings::isUninstalled(QStringLiteral("TlrApp")));
        platform::registry::writeString(list + QStringLiteral("TlrApp"), QStringLiteral("DisplayVersion"),
                                        QStringLiteral("1.0"));
        QVERIFY(!MRVSettings::isUninstalled(QStringLiteral("TlrApp")));

        MRVSettings::setVersionPath(QStringLiteral("TlrApp"), QStringLiteral("D:/v"));
        QCOMPARE(MRVSettings::getVersionPath(QStringLiteral("TlrApp"), false), QStringLiteral("D:/v"));
        platform::registry::writeString(MRVSettings::productKey32(QStringLiteral("TlrApp")),
                                        QStringLiteral("RootPath"), QStringLiteral("E:/r"));
        // RootPath in the 32-bit product key is visible through readProductValue, yet getRootPath
        // returns empty for the same name and flag, so the two calls do not read alike.
        QCOMPARE(MRVSettings::readProductValue(QStringLiteral("TlrApp"), QStringLiteral("RootPath"), false),
                 QStringLiteral("E:/r"));
        QVERIFY(MRVSettings::getRootPath(QStringLiteral("TlrApp"), false).isEmpty());
        // hasVersion stays false until setVersion writes a version.
        QVERIFY(!MRVSettings::hasVersion(QStringLiteral("TlrApp")));
        MRVSettings::setVersion(QStringLiteral("TlrApp"), QStringLiteral("2.0"));
        QVERIFY(MRVSettings::hasVersion(QStringLiteral("TlrApp")));

        MRVSettings::writeUninstallEntry(QStringLiteral("TlrApp"), QStringLiteral("i.ico"),
                                         QStringLiteral("n"), QStringLiteral("3.0"), QStringLiteral("u.exe"));
        const QString entry = MRVSettings::uninstallEntryKey(QStringLiteral("TlrApp"));
        // None of the arguments passed supplies Publisher or EstimatedSize; the expected values
        // are fixed.
        QCOMPARE(platform::registry::readString(entry, QStringLiteral("Publisher")),
                 QStringLiteral("Tellura云手机"));
        QCOMPARE(platform::registry::readString(entry, QStringLiteral("EstimatedSize")),
                 QStringLiteral("95164"));
    }

    void selfRemovalGuard_data() {
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QString>("pathName");
        QTest::addColumn<QByteArray>("parameters");
        // Every accepted row expects this prefix, a three-second wait followed by a quiet
        // recursive delete, and then the directory quoted with backslashes.
        const QByteArray prefix("/c timeout /T 3 /NOBREAK & rd /s/q ");
        // A row is accepted when appDir ends in a lower-case launcher folder and pathName appears
        // in the path with matching case.
        QTest::newRow("both texts") << "C:/Program Files/TLR/launcher"
                                    << "TLR" << prefix + "\"C:\\Program Files\\TLR\\launcher\"";
        // A backslash in pathName still matches, so the comparison uses the backslash form of the
        // path.
        QTest::newRow("pathName with backslash")
            << "C:/Program Files/TLR/launcher"
            << "TLR\\launcher" << prefix + "\"C:\\Program Files\\TLR\\launcher\"";
        QTest::newRow("empty pathName: only launcher decides") << "C:/TLR/launcher"
                                                               << "" << prefix + "\"C:\\TLR\\launcher\"";
        QTest::newRow("no launcher") << "C:/Program Files/TLR/bin"
                                     << "TLR" << QByteArray();
        QTest::newRow("Launcher capitalised") << "C:/Program Files/TLR/Launcher"
                                              << "TLR" << QByteArray();
        QTest::newRow("pathName missing from the path") << "C:/Program Files/Other/launcher"
                                                        << "TLR" << QByteArray();
        QTest::newRow("pathName case differs") << "C:/Program Files/tlr/launcher"
                                               << "TLR" << QByteArray();
        // A percent sign is refused, since cmd would expand it before rd ran.
        QTest::newRow("percent would expand") << "C:/%TEMP%/TLR/launcher"
                                              << "TLR" << QByteArray();
        // Relative paths and paths with .. segments are refused even when both texts match.
        QTest::newRow("relative directory") << "TLR/launcher"
                                            << "TLR" << QByteArray();
        QTest::newRow("dot-dot in the path") << "C:/TLR/launcher/../launcher"
                                             << "TLR" << QByteArray();
    }
    void selfRemovalGuard() {
        QFETCH(QString, appDir);
        QFETCH(QString, pathName);
        QFETCH(QByteArray, parameters);
#ifndef Q_OS_WIN
        // Linux takes "C:/..." as relative; the guard is about the texts, so test it on a rooted form.
        if (appDir.startsWith(QLatin1String("C:"))) {
            // For example, "C:/TLR/launcher" becomes "/TLR/launcher", and the expected quoted path
            // "C:\TLR\launcher" becomes "\TLR\launcher".
            appDir.remove(0, 2);
            parameters.replace("\"C:", "\"");
        }
#endif
        QCOMPARE(MRVSettings::selfRemovalParameters(appDir, pathName), parameters);
    }

    void deleteSelfRaisesPriorityOnlyPastTheGuard() {
        // A bin folder fails the guard, so deleteSelf returns false and records nothing at all,
        // not even the priority change.
        QVERIFY(!MRVSettings::deleteSelf(QStringLiteral("TLR"), path(QStringLiteral("TLR/bin"))));
        QVERIFY(recordedCommands().isEmpty());

        const QString appDir = path(QStringLiteral("TLR/launcher"));
        QVERIFY(MRVSettings::deleteSelf(QStringLiteral("TLR"), appDir));
        // The recorded command quotes the backslash form of appDir, the same form
        // selfRemovalParameters builds.
        const QString native = QString(appDir).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QStringList commands = recordedCommands();
        // Past the guard, exactly four commands are recorded in a fixed order: the priority
        // change, the shell notification, the hidden cmd that deletes the folder after its wait,
        // and finally the exit.
        QCOMPARE(commands.size(), 4);
        QCOMPARE(commands[0], QStringLiteral("raise priority"));
        QVERIFY(commands[1].startsWith(QStringLiteral("SHChangeNotify delete ")));
        QCOMPARE(commands[2],
                 QStringLiteral("ShellExecute open cmd.exe /c timeout /T 3 /NOBREAK & rd /s/q \"%1\" hidden")
                     .arg(native));
        QCOMPARE(commands[3], QStringLiteral("exit 0"));
    }

    void processCheckIsExactAndCaseSensitive() {
        // Including this test's pid in the name keeps it distinct from any other process on the
        // machine.
        const QString name = QStringLiteral("TlrProbe%1.exe").arg(QCoreApplication::applicationPid());
        // This is checked before FakeProcess starts, so any later match comes from the copy
        // launched here.
        QVERIFY(!MRVSettings::isProcessRunning(name));
        FakeProcess process(temp.path(), name);
        QVERIFY(MRVSettings::isProcessRunning(name));
        // Matching is on the exact executable name: other letter cases, or the name without .exe,
        // are not found.
        QVERIFY(!MRVSettings::isProcessRunning(name.toLower()));
        QVERIFY(!MRVSettings::isProcessRunning(name.toUpper()));
        QVERIFY(!MRVSettings::isProcessRunning(name.chopped(4)));

        QVERIFY(MRVSettings::killProcessByName(name));
        QVERIFY(recordedCommands().contains(
            QStringLiteral("WinExec taskkill /F /PID %1 /T hidden").arg(process.pid())));
        // With no process matching the name, the call returns false.
        QVERIFY(!MRVSettings::killProcessByName(name.toLower()));
    }

    void directoryWalksAndFileHelpers() {
        const QString root = path(QStringLiteral("TLR"));
        QVERIFY(writeFile(root + QStringLiteral("/b.EXE")));
        QVERIFY(writeFile(root + QStringLiteral("/a.txt")));
        QVERIFY(writeFile(root + QStringLiteral("/sub/c.exe")));
        // sub/loop links back to root. The walks below may list it as a directory but must never
        // descend into it.
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));
        QStringList files, dirs, exes, subDirs;
        MRVSettings::getDirFilePath(root, files, dirs);
        // The link is reported as a directory, yet files holds nothing under sub/loop, so the link
        // is not followed.
        QCOMPARE(dirs, (QStringList{root + "/sub", root + "/sub/loop"}));
        // Files of subdirectories come before those of the directory itself: sub/c.exe precedes
        // a.txt and b.EXE.
        QCOMPARE(files, (QStringList{root + "/sub/c.exe", root + "/a.txt", root + "/b.EXE"}));
        MRVSettings::listExeFiles(root, exes);
        // Only bare file names, collected recursively, with the .exe suffix matched without regard
        // to case, so b.EXE counts.
        QCOMPARE(exes, (QStringList{"c.exe", "b.EXE"}));
        MRVSettings::listSubDirs(root, subDirs);
        // Full paths are returned, and the link inside sub does not appear.
        QCOMPARE(subDirs, QStringList{root + "/sub"});

        // writeFile's default content is "x", so this is the digest of that single byte.
        QCOMPARE(MRVSettings::fileMd5(root + QStringLiteral("/a.txt")).toHex(),
                 QByteArray("9dd4e461268c8034f5c8564e155c67a6"));
        // A missing file still yields a fixed digest rather than an empty array.
        QCOMPARE(MRVSettings::fileMd5(path(QStringLiteral("missing"))).toHex(),
                 QByteArray("d41d8cd98f00b204e9800998ecf8427e"));

        QVERIFY(writeFile(path(QStringLiteral("v.json")), R"({"AppVersion":"2.3.4"})"));
        QVERIFY(writeFile(path(QStringLiteral("bad.json")), "{nope"));
        // The version comes from the AppVersion member of the JSON object. A malformed file and a
        // missing file both give an empty string.
        QCOMPARE(MRVSettings::readAppVersion(path(QStringLiteral("v.json"))), QStringLiteral("2.3.4"));
        QVERIFY(MRVSettings::readAppVersion(path(QStringLiteral("bad.json"))).isEmpty());
        QVERIFY(MRVSettings::readAppVersion(path(QStringLiteral("missing.json"))).isEmpty());

        MRVSettings::removeDirIfOwned(path(QStringLiteral("outside")));  // not ours: left alone
        QVERIFY(writeFile(path(QStringLiteral("outside/x"))));
        // A directory that removeDirIfOwned does not take as its own survives with its contents,
        // while root is removed entirely.
        MRVSettings::removeDirIfOwned(path(QStringLiteral("outside")));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("outside/x"))));
        MRVSettings::removeDirIfOwned(root);
        QVERIFY(!QFileInfo::exists(root));
    }
};

QTEST_GUILESS_MAIN(SystemUtilitiesTest)
#include "system_utilities_test.moc"
