/*
 * Checks how the client recognises Android packages: normalised stored names and extensions,
 * version defaults for uploads, file-type choice, parsing of the packaging tool's dump text and
 * inspection through a tool found in a given directory. Fake tools are shell scripts written into
 * a temporary directory; for "version" they run the given part, otherwise they record their
 * arguments in args.txt and run the dump part. toolCases shortens the tool's run limit so hanging
 * scripts end quickly, and realTool only runs when TLR_AAPT2_PATH is defined at build time.
 */
#include "commons/timings.h"
#include "commons/utils/android_app_file.h"
#include "commons/utils/lumo_parser_apk_info/aapt_util.h"
#include "commons/utils/lumo_parser_apk_info/parser_apk_info.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using test_support::runTask;

// Registers the optional types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// toolCases shows this banner is accepted only on standard error with exit status 0.
const QString kBanner = u"Android Asset Packaging Tool (aapt) 2.19-debian"_s;

// A failed QVERIFY here returns only from this helper: the failure is recorded but the calling
// test keeps running.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A packaging tool in `dir` that answers "version" with `versionPart` and the dump with `dumpPart`
// (shell lines), and keeps the dump's arguments in args.txt beside it.
void writeTool(const QString& dir, const QString& versionPart, const QString& dumpPart) {
    // toolFileName is the name inspection looks for in the directory it is given.
    const QString path = dir + u"/"_s + AaptUtil::toolFileName();
    // versionPart must end the script itself with exit or exec; otherwise a version call would
    // fall through, record arguments and run the dump.
    writeFile(path, (u"#!/bin/sh\n"
                     "if [ \"$1\" = version ]; then\n"_s +
                     versionPart +
                     u"\nfi\n"
                     "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"_s +
                     dumpPart + u"\n"_s)
                        .toUtf8());
    // Owner-only permissions including execute, so the script can be run directly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs the asynchronous inspection to completion; nullopt means the file was not recognised as a
// package.
std::optional<ApkInfo> inspected(const QString& file, const QString& dir) {
    const std::optional<AndroidAppFile> found = runTask(AndroidAppFile::inspect(file, dir));
    return found ? std::optional(found->info()) : std::nullopt;
}

}  // namespace

class ApkInspectionTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The stored extension is derived from the whole name, not the given one: ".apk" stays,
    // ".XAPK" keeps the name but is lowered, "game.apk.1" loses its trailing ".1", and any other
    // ending gets ".apk" appended, so "game.zip" becomes "game.zip.apk".
    void storedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedExtension");
        QTest::newRow("game.apk") << u"game.apk"_s << u".apk"_s << u"game.apk"_s << u".apk"_s;
        QTest::newRow("Game.XAPK keeps its case")
            << u"Game.XAPK"_s << u".XAPK"_s << u"Game.XAPK"_s << u".xapk"_s;
        QTest::newRow("game.apk.1") << u"game.apk.1"_s << u".1"_s << u"game.apk"_s << u".apk"_s;
        QTest::newRow("game.apks") << u"game.apks"_s << u".apks"_s << u"game.apks.apk"_s << u".apks.apk"_s;
        QTest::newRow("game.zip") << u"game.zip"_s << u".zip"_s << u"game.zip.apk"_s << u".zip.apk"_s;
    }
    void storedNames() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QTEST(AndroidAppFile::normalizedFileName(name), "storedName");
        QTEST(AndroidAppFile::normalizedExtension(name, extension), "storedExtension");
    }

    void uploadVersions_data() {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<qint64>("sentCode");
        QTest::addColumn<QString>("sentName");
        const std::optional<QString> none;
        // A zero or negative code becomes 1; a missing or blank name becomes "1.0.0"; surrounding
        // spaces are trimmed, so " 42 " is sent as 42.
        QTest::newRow("zero") << std::optional(u"0"_s) << std::optional(u"3.2"_s) << qint64(1) << u"3.2"_s;
        QTest::newRow("negative") << std::optional(u"-3"_s) << none << qint64(1) << u"1.0.0"_s;
        QTest::newRow("not a number")
            << std::optional(u"abc"_s) << std::optional(u"   "_s) << qint64(1) << u"1.0.0"_s;
        QTest::newRow("padded") << std::optional(u" 42 "_s) << std::optional(u" 2.1.0 "_s) << qint64(42)
                                << u"2.1.0"_s;
    }
    void uploadVersions() {
        QFETCH(std::optional<QString>, code);
        QFETCH(std::optional<QString>, name);
        QFETCH(qint64, sentCode);
        QFETCH(QString, sentName);
        const ApkInfo info{u"com.example"_s, code, name};
        QCOMPARE(AndroidAppFile::resolvedUploadVersionCode(info), std::optional(sentCode));
        QCOMPARE(AndroidAppFile::resolvedUploadVersionName(info), std::optional(sentName));
    }

    void nothingWithoutPackage() {
        // Without any package info both stay empty instead of taking the defaults 1 and "1.0.0".
        QCOMPARE(AndroidAppFile::resolvedUploadVersionCode(std::nullopt), std::optional<qint64>());
        QCOMPARE(AndroidAppFile::resolvedUploadVersionName(std::nullopt), std::optional<QString>());
    }

    void fileTypes_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("package");
        QTest::addColumn<int>("type");
        // Whenever package info exists the type is 1 whatever the extension; otherwise picture
        // extensions, in any case, give 3 and the rest 2, even ".apk".
        QTest::newRow("package named like a picture") << u".png"_s << true << 1;
        QTest::newRow("picture in capitals") << u".JPEG"_s << false << 3;
        QTest::newRow("svg") << u".svg"_s << false << 3;
        QTest::newRow("pdf") << u".pdf"_s << false << 2;
        QTest::newRow("apk that is no package") << u".apk"_s << false << 2;
    }
    void fileTypes() {
        QFETCH(QString, extension);
        QFETCH(bool, package);
        const std::optional<ApkInfo> info =
            package ? std::optional(ApkInfo{u"com.x"_s, std::nullopt, std::nullopt}) : std::nullopt;
        QTEST(AndroidAppFile::resolveFileType(extension, info), "type");
    }

    void reading_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("versionCode");
        QTest::addColumn<std::optional<QString>>("versionName");
        const std::optional<QString> none;
        // Only a line keyed exactly "package:" counts; a later such line resets all three fields
        // so missing ones become empty, a colon inside the version name leaves that field empty,
        // and CRLF endings still parse.
        QTest::newRow("package line among others")
            << u"sdkVersion:'21'\npackage: name='com.a' versionCode='7' versionName='1.2'\nlaunchable-activity: name='x'\n"_s
            << std::optional(u"com.a"_s) << std::optional(u"7"_s) << std::optional(u"1.2"_s);
        QTest::newRow("colon in the version name")
            << u"package: name='com.a' versionCode='7' versionName='1.2:beta'"_s << std::optional(u"com.a"_s)
            << std::optional(u"7"_s) << none;
        QTest::newRow("a later package line replaces all three")
            << u"package: name='com.a' versionCode='7' versionName='1.2'\r\npackage: name='com.b'\r"_s
            << std::optional(u"com.b"_s) << none << none;
        QTest::newRow("no package line") << u"ERROR: dump failed\nlocales: '--_--'"_s << none << none << none;
        QTest::newRow("package key needs its exact spelling")
            << u"Package: name='com.a'\npackage-verifier: name='com.v'"_s << none << none << none;
    }
    void reading() {
        QFETCH(QString, output);
        // parseString works on text alone, so no tool is needed for these rows.
        const ApkInfo info = ParserApkInfoAapt().parseString(output);
        QTEST(info.name, "name");
        QTEST(info.versionCode, "versionCode");
        QTEST(info.versionName, "versionName");
    }

    void parsingNeedsTheTool() {
        ParserApkInfoAapt parser;
        // aaptInit fails for a missing path, and parseFile then fails with the "aapt not found"
        // message.
        QVERIFY(!parser.aaptInit(u"/nonexistent/aapt2"_s));
        QCOMPARE(test_support::failureOf(parser.parseFile(u"game.apk"_s)),
                 std::optional<std::string>("aapt not found"));
    }

    // Packaging tools beside the executable that are missing, impostors, broken or hanging: the file is
    // an ordinary file every time.
    void toolCases_data() {
        QTest::addColumn<QString>("versionPart");  // empty: no tool at all
        QTest::addColumn<QString>("dumpPart");
        QTest::addColumn<QString>("package");  // empty: not recognised
        // An accepted tool: the banner on standard error, exit status 0.
        const QString banner = u"echo '"_s + kBanner + u"' >&2; exit 0"_s;
        const QString dump = u"echo \"package: name='com.tellura.game' versionCode='3' versionName='1.1'\""_s;
        QTest::newRow("the packaging tool") << banner << dump << u"com.tellura.game"_s;
        // A failing exit status from the dump is tolerated once the package line was printed.
        QTest::newRow("dump fails but printed the package")
            << banner << dump + u"; exit 1"_s << u"com.tellura.game"_s;
        QTest::newRow("no tool") << QString() << dump << QString();
        QTest::newRow("another program's banner")
            << u"echo 'Some Other Tool 1.0' >&2; exit 0"_s << dump << QString();
        // The same banner on standard output is rejected.
        QTest::newRow("banner on the standard output")
            << u"echo '"_s + kBanner + u"'; exit 0"_s << dump << QString();
        QTest::newRow("version fails") << u"echo '"_s + kBanner + u"' >&2; exit 2"_s << dump << QString();
        // An empty package name is treated as no package.
        QTest::newRow("empty package name")
            << banner << u"echo \"package: name='' versionCode='3'\""_s << QString();
        // Both hanging cases are cut off by the run limit set in the test, then treated as not
        // recognised.
        QTest::newRow("version hangs") << u"exec sleep 30"_s << dump << QString();
        QTest::newRow("dump hangs") << banner << u"exec sleep 30"_s << QString();
    }
    void toolCases() {
        QFETCH(QString, versionPart);
        QFETCH(QString, dumpPart);
        QFETCH(QString, package);
        // 500 ms per tool run for the scope of shortLimit, so the 30-second sleeps cannot stall
        // the test.
        ScopedTimings<ApkToolTimings> shortLimit{ApkToolTimings{.runMs = 500}};
        QTemporaryDir dir;
        // An empty versionPart leaves the directory without any tool.
        if (!versionPart.isEmpty()) writeTool(dir.path(), versionPart, dumpPart);
        // The space in the name checks that the path reaches the tool whole.
        const QString file = dir.filePath(u"photo one.apk"_s);
        writeFile(file, "not a package");
        const std::optional<ApkInfo> info = inspected(file, dir.path());
        QCOMPARE(info ? info->name.value_or(QString()) : QString(), package);
    }

    // The dump gets its arguments as a list, the file's path last, whatever the name holds.
    void dumpArguments() {
        QTemporaryDir dir;
        writeTool(dir.path(), u"echo '"_s + kBanner + u"' >&2; exit 0"_s,
                  u"echo \"package: name='com.a'\""_s);
        // The name holds quotes and a shell command; the recorded arguments must be exactly dump,
        // badging and the path, and no "pwned" file may appear, which shows no shell ran the
        // command.
        const QString file = dir.filePath(u"a'; touch pwned; '.apk"_s);
        writeFile(file, "x");
        QVERIFY(inspected(file, dir.path()).has_value());
        QFile args(dir.filePath(u"args.txt"_s));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The script writes one argument per line; SkipEmptyParts drops the empty piece after the
        // final newline.
        QCOMPARE(QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"dump"_s, u"badging"_s, file}));
        QVERIFY(!QFile::exists(dir.filePath(u"pwned"_s)));
    }

    // Debian's packaging tool recognises a package it linked itself from a bare manifest.
    void realTool() {
#ifndef TLR_AAPT2_PATH
        QSKIP("aapt2 is not installed");
#else
        QTemporaryDir dir;
        // Links the installed tool under the name inspection expects in this directory.
        QVERIFY(QFile::link(QStringLiteral(TLR_AAPT2_PATH), dir.filePath(AaptUtil::toolFileName())));
        writeFile(dir.filePath(u"AndroidManifest.xml"_s),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                  "package=\"com.tellura.sample\"/>\n");
        const QString package = dir.filePath(u"sample game.apk"_s);
        QProcess link;
        // Builds a minimal package from the bare manifest, allowing up to 60 seconds.
        link.start(QStringLiteral(TLR_AAPT2_PATH),
                   {u"link"_s, u"-o"_s, package, u"--manifest"_s, dir.filePath(u"AndroidManifest.xml"_s)});
        QVERIFY(link.waitForFinished(60000));
        QCOMPARE(link.exitCode(), 0);

        const std::optional<ApkInfo> info = inspected(package, dir.path());
        QVERIFY(info.has_value());
        QCOMPARE(info->name, std::optional(u"com.tellura.sample"_s));
        // The manifest declares no version, so the upload defaults 1 and "1.0.0" apply.
        QCOMPARE(AndroidAppFile::resolvedUploadVersionCode(info), std::optional<qint64>(1));
        QCOMPARE(AndroidAppFile::resolvedUploadVersionName(info), std::optional(u"1.0.0"_s));

        const QString notAPackage = dir.filePath(u"photo.apk"_s);
        // A non-package file with an ".apk" name is not recognised even by the real tool.
        writeFile(notAPackage, "\x89PNG not really");
        QVERIFY(!inspected(notAPackage, dir.path()).has_value());
#endif
    }
};

QTEST_MAIN(ApkInspectionTest)
#include "apk_inspection_test.moc"
