/*
 * Checks the log writer, log redaction, the settings read from INI files beside the executable,
 * version codes and the PC device id. Most tests run inside a `ScopedExecutableDirectory`, so log
 * and INI paths point into a scratch folder. Log tests read the file back and match whole lines,
 * including colour escapes and level symbols. `cleanup` resets the values the tests change in
 * `Global` after each test, so test order does not matter.
 */
#include "commons/device_id.h"
#include "commons/ffi/lumo_device_info.h"
#include "commons/global.h"
#include "commons/ini_file.h"
#include "commons/json/json_kind.h"
#include "commons/log/redact.h"
#include "commons/log/tlr_logs.h"
#include "support/test_support.h"

#include <QtTest>

using test_support::ScopedExecutableDirectory;

namespace {

// Returns empty bytes when the file cannot be opened, so a missing log compares as empty instead
// of aborting the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, which `Relayne/launcher.ini` needs; a failed `QVERIFY` here
// returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A regular expression for a `YYYY-MM-DD HH:MM:SS` timestamp, spliced into the line patterns
// below.
const QString kTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");

}  // namespace

class LogGlobalTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt runs this after every test; it restores the channel, platform, iterate number and
    // version, because `readChannel` and the version tests change them.
    void cleanup() {
        Global::Testing::setChannel(QStringLiteral("pc"));
        Global::Testing::setPlatform(QStringLiteral("windows"));
        Global::Testing::setVersionIterateNo(0);
        Global::Testing::setVersion(std::nullopt);
    }

    void logLineFormat_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");  // a regular expression for the whole line
        // Square brackets are escaped because the expected line is a regular expression, while the
        // symbol and its variation selector match literally.
        const QString warn = QStringLiteral("\x1b\\[38;5;208m\u26A0\uFE0F ");
        QTest::newRow("warning with tag")
            << int(LogLevel::warning) << "preview"
            << warn + kTime + QStringLiteral(" \\[ preview - Level.warning \\] x\x1b\\[0m");
        QTest::newRow("warning without tag")
            << int(LogLevel::warning) << ""
            << warn + kTime + QStringLiteral(" \\[ Level.warning \\] x\x1b\\[0m");
        QTest::newRow("fatal") << int(LogLevel::fatal) << "t"
                               << QStringLiteral("\x1b\\[38;5;199m") + QString::fromUcs4(U"\U0001F47E") +
                                      " " + kTime + QStringLiteral(" \\[ t - Level.fatal \\] x\x1b\\[0m");
    }
    // Expects exactly one newline-terminated line in the log; the pattern is anchored at both
    // ends, so any extra prefix or suffix fails.
    void logLineFormat() {
        QFETCH(int, level);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        ScopedExecutableDirectory exeDir;
        TlrLogs::log(QStringLiteral("x"), LogLevel(level), tag);
        const QString text = QString::fromUtf8(readAll(TlrLogs::filePath()));
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            QRegularExpression(QLatin1Char('^') + expected + QLatin1Char('$')).match(lines[0]).hasMatch(),
            qPrintable(lines[0]));
    }

    // An error entry writes the message lines first, then the stack frames without the blank frame
    // line and with the padding after `#n` shortened to three spaces, and the header with the
    // title last. Each line is wrapped in the colour and reset codes.
    void errorEntryHasErrorLinesFramesThenHeader() {
        ScopedExecutableDirectory exeDir;
        TlrLogs::error(QStringLiteral("Api Exception"), QStringLiteral("first\nsecond"),
                       QStringLiteral("#0      main (a.cpp:1)\n\n#1      start (b.cpp:2)"));
        const QStringList lines = QString::fromUtf8(readAll(TlrLogs::filePath())).chopped(1).split('\n');
        const QString red = QStringLiteral("\x1b[38;5;196m");
        const QString reset = QStringLiteral("\x1b[0m");
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], red + "first" + reset);
        QCOMPARE(lines[1], red + "second" + reset);
        QCOMPARE(lines[2], red + "#0   main (a.cpp:1)" + reset);
        QCOMPARE(lines[3], red + "#1   start (b.cpp:2)" + reset);
        QVERIFY(lines[4].startsWith(red + QStringLiteral("\u26D4 ")));
        QVERIFY(lines[4].endsWith(QStringLiteral(" [ Level.error ] Api Exception") + reset));
    }

    // With no stack given, a stack is taken by the logger; with one message line and the header,
    // the entry holds between 2 and 32 lines.
    void errorWithoutStackTakesAtMostThirtyFrames() {
        const QStringList lines = TlrLogs::formatEntry("m", LogLevel::error, {}, "e", {});
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines.size() <= 1 + 30 + 1);
    }

    // Each message line gets its own level symbol, so the second line starts with the warning
    // prefix directly followed by `b`.
    void multiLineMessageGivesOneSymbolPerLine() {
        const QStringList lines = TlrLogs::formatEntry("a\nb", LogLevel::warning, {}, {}, {});
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].startsWith(QStringLiteral("\x1b[38;5;208m\u26A0\uFE0F b")));
    }

    // Debug, info and trace entries leave the file byte for byte as it was. The first warning
    // replaces the previous run's contents, and the two warnings leave exactly two lines.
    void lowLevelsNeverTouchTheFile() {
        ScopedExecutableDirectory exeDir;
        writeFile(TlrLogs::filePath(), "previous run\n");
        TlrLogs::debug(QStringLiteral("d"));
        TlrLogs::info(QStringLiteral("i"));
        TlrLogs::log(QStringLiteral("t"), LogLevel::trace);
        QCOMPARE(readAll(TlrLogs::filePath()), QByteArray("previous run\n"));
        TlrLogs::warn(QStringLiteral("w1"));
        TlrLogs::warn(QStringLiteral("w2"));
        const QByteArray now = readAll(TlrLogs::filePath());
        QVERIFY(!now.contains("previous run"));
        QCOMPARE(now.count('\n'), 2);
    }

    // A fresh scratch directory has no `logs` folder, so the warning must create it before
    // writing.
    void logFolderIsCreatedWhenMissing() {
        ScopedExecutableDirectory exeDir;
        QVERIFY(!QFileInfo::exists(exeDir.filePath("logs")));
        TlrLogs::warn(QStringLiteral("first entry of a fresh install"));
        QVERIFY(readAll(TlrLogs::filePath()).contains("first entry of a fresh install"));
    }

    // Both forms must lose the user info, the query and the fragment; inside free text, only the
    // query is cut from the embedded URL and the rest of the message stays.
    void redactionStripsQueryAndUserInfo() {
        QCOMPARE(
            log_redact::url(QUrl("https://u:p@api.example.com/api/user/login?mobile=1&password=secret#x")),
            QStringLiteral("https://api.example.com/api/user/login"));
        const QString qtError =
            QStringLiteral("Error transferring http://127.0.0.1:9/api/x?code=1234 - server replied");
        QCOMPARE(log_redact::text(qtError),
                 QStringLiteral("Error transferring http://127.0.0.1:9/api/x - server replied"));
    }

    // The directory keeps its trailing separator and the separator style of the input path.
    void executableDirectoryRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows") << "C:\\Program Files\\TLR\\tlr_mobile.exe"
                                 << "C:\\Program Files\\TLR\\";
        QTest::newRow("forward slashes") << "C:/TLR/tlr_mobile.exe"
                                         << "C:/TLR/";
        QTest::newRow("linux") << "/opt/tlr/bin/tlr_mobile"
                               << "/opt/tlr/bin/";
    }
    void executableDirectoryRule() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(Global::directoryOfExecutable(path), expected);
    }

    // The defaults `pc` and `windows` hold when the file or the `[Common]` section is missing.
    // Keys and values are trimmed, CRLF line ends and `;` comments are accepted, and values are
    // read as UTF-8.
    void configIni_data() {
        QTest::addColumn<QByteArray>("content");  // "<none>": no file
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("platform");
        QTest::newRow("no file") << QByteArray("<none>") << "pc"
                                 << "windows";
        QTest::newRow("no section") << QByteArray("[Other]\nchannel=abc\n") << "pc"
                                    << "windows";
        QTest::newRow("channel only") << QByteArray("[Common]\nchannel=abc\n") << "abc"
                                      << "windows";
        QTest::newRow("both, blanks and comments")
            << QByteArray("; c\n[Common]\r\n channel = x1 \r\nplatform=win7\n") << "x1"
            << "win7";
        QTest::newRow("utf-8 value") << QByteArray("[Common]\nchannel=渠道一\n") << "渠道一"
                                     << "windows";
    }
    void configIni() {
        QFETCH(QByteArray, content);
        QFETCH(QString, channel);
        QFETCH(QString, platform);
        ScopedExecutableDirectory exeDir;
        if (content != "<none>") writeFile(exeDir.filePath("config.ini"), content);
        QCOMPARE(Global::readChannel(), channel);
        // `readChannel` also sets `Global::platform`, which is why `cleanup` restores it.
        QCOMPARE(Global::platform, platform);
    }

    // Bytes that are not valid UTF-8 and a line without `=` both make reading fail with `IniError`
    // instead of falling back to defaults.
    void unreadableConfigFailsTheStart() {
        ScopedExecutableDirectory exeDir;
        writeFile(exeDir.filePath("config.ini"), "[Common]\nchannel=\xff\xfe\n");
        QVERIFY_THROWS_EXCEPTION(IniError, Global::readChannel());
        writeFile(exeDir.filePath("config.ini"), "[Common]\njust words\n");
        QVERIFY_THROWS_EXCEPTION(IniError, Global::readChannel());
    }

    // `launcher.ini` sits in the `Relayne` subfolder; a missing file gives 0, while a non-numeric
    // `versionIterateNo` throws.
    void launcherIni() {
        ScopedExecutableDirectory exeDir;
        QCOMPARE(Global::readLauncher(), 0);
        writeFile(exeDir.filePath("Relayne/launcher.ini"), "[system]\nversionIterateNo=17\n");
        QCOMPARE(Global::readLauncher(), 17);
        writeFile(exeDir.filePath("Relayne/launcher.ini"), "[system]\nversionIterateNo=abc\n");
        QVERIFY_THROWS_EXCEPTION(IniError, Global::readLauncher());
    }

    // The parts weigh 1000000, 10000, 100 and 1, and a non-numeric part counts as 0. So `1.2.3`
    // gives 1020300 and `1.2.x.4` gives 1020004. A fifth part is ignored, `3-beta` counts as 0,
    // and `150` spills over: 1000000 + 20000 + 15000 = 1035000.
    void versionCode_data() {
        QTest::addColumn<QString>("version");  // "<none>": absent
        QTest::addColumn<qint64>("code");
        QTest::newRow("1.2.3") << "1.2.3" << qint64(1020300);
        QTest::newRow("1.2.3.0") << "1.2.3.0" << qint64(1020300);
        QTest::newRow("1.2.x.4") << "1.2.x.4" << qint64(1020004);
        QTest::newRow("1.2.3.4.5") << "1.2.3.4.5" << qint64(1020304);
        QTest::newRow("1.2") << "1.2" << qint64(1020000);
        QTest::newRow("3-beta part") << "1.2.3-beta" << qint64(1020000);
        QTest::newRow("spill over") << "1.2.150" << qint64(1035000);
        QTest::newRow("none") << "<none>" << qint64(0);
    }
    void versionCode() {
        QFETCH(QString, version);
        QFETCH(qint64, code);
        Global::Testing::setVersion(version == "<none>" ? std::nullopt : std::optional<QString>(version));
        QCOMPARE(Global::getVersionCode(), code);
    }

    // Nine entries run from `150%` first to `40%` last, the last one paired with the factor 0.4.
    void zoomTableOrder() {
        const auto& zoom = Global::zoomOptions();
        QCOMPARE(zoom.size(), 9);
        QCOMPARE(zoom.first().first, QStringLiteral("150%"));
        QCOMPARE(zoom.last(), qMakePair(QStringLiteral("40%"), 0.4));
    }

    // `input` is the text that gets hashed: the prefix, then the UUID, MachineGuid, SerialNumber
    // and ProcessorId values, trimmed, lowercased and joined by `|`. Empty values and sections
    // that are not maps are skipped, and a numeric serial is used as text. When nothing is left,
    // or the map is absent, the id is empty.
    void deviceId_data() {
        QTest::addColumn<QString>("json");   // "<null>": absent map
        QTest::addColumn<QString>("input");  // the hashed text, "" for the empty id
        const QString p = QStringLiteral("lno-ws-anchor-v9");
        QTest::newRow("all four")
            << R"({"os":{"UUID":"U1","MachineGuid":"m2"},"baseboard":{"SerialNumber":"s3"},"cpu":{"ProcessorId":"c4"}})"
            << p + "|u1|m2|s3|c4";
        QTest::newRow("case and blanks")
            << R"({"os":{"UUID":"  u1 ","MachineGuid":"M2"},"baseboard":{"SerialNumber":"S3"},"cpu":{"ProcessorId":"C4"}})"
            << p + "|u1|m2|s3|c4";
        QTest::newRow("cpu only") << R"({"os":{},"cpu":{"ProcessorId":"BFEBFBFF000906EA"}})"
                                  << p + "|bfebfbff000906ea";
        QTest::newRow("baseboard as text")
            << R"({"os":{"UUID":"a"},"baseboard":"oops","cpu":{"ProcessorId":"b"}})" << p + "|a|b";
        QTest::newRow("numeric serial") << R"({"baseboard":{"SerialNumber":12345}})" << p + "|12345";
        QTest::newRow("all empty") << R"({"os":{"UUID":" ","MachineGuid":""},"baseboard":{},"cpu":{}})"
                                   << "";
        QTest::newRow("null map") << "<null>"
                                  << "";
    }
    void deviceId() {
        QFETCH(QString, json);
        QFETCH(QString, input);
        const std::optional<Json> map =
            json == "<null>" ? std::nullopt : std::optional<Json>(Json::parse(json.toStdString()));
        const QString id = device_id::buildPcDeviceId(map);
        if (input.isEmpty()) {
            QCOMPARE(id, QString());
            return;
        }
        // Rebuilds the expected id: the first 16 bytes of the SHA-256 hash, then the version
        // nibble of byte 6 set to 5 and the top bits of byte 8 set to `10`, as a name-based UUID
        // lays them out.
        QByteArray d = QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).left(16);
        d[6] = char((uchar(d[6]) & 0x0F) | 0x50);
        d[8] = char((uchar(d[8]) & 0x3F) | 0x80);
        const QString hex = QString::fromLatin1(d.toHex());
        // Grouped 8-4-4-4-12 with hyphens. Hex digit 12 lands at string position 14, which is why
        // it reads `5`. Hex digit 16 lands at position 19, which can only be `8`, `9`, `a` or `b`.
        QCOMPARE(id, hex.left(8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" +
                         hex.mid(20));
        QCOMPARE(id[14], QLatin1Char('5'));
        QVERIFY(QStringLiteral("89ab").contains(id[19]));
    }

    void deviceIdGoldenValue() {
        // Pinned so that a change in the derivation (which would re-identify every installation) shows.
        const Json map = Json::parse(
            R"({"os":{"UUID":"4C4C4544-0042-3510-8052-B4C04F4E3332"},"cpu":{"ProcessorId":"BFEBFBFF000906EA"}})");
        QCOMPARE(device_id::buildPcDeviceId(map), QStringLiteral("9cce2dcf-e834-5ed3-942b-5df8196cffa3"));
    }

    void deviceInfoParsing() {
        // A JSON `null` gives info without a map, while an object gives lookups that reach keys
        // inside its sections, such as `Caption` under `os`.
        QVERIFY(!LumoDeviceInfoCollector::parse("null").map());
        const LumoDeviceInfo info =
            LumoDeviceInfoCollector::parse(R"({"os":{"Caption":"Win 家庭版","Version":"10"}})");
        QCOMPARE(info.get("Caption")->get<std::string>(), std::string("Win 家庭版"));
        QVERIFY(info.get("").has_value());
        QVERIFY(!info.get("Missing"));
        // A non-object, text that is not JSON, invalid UTF-8 and a null pointer all raise
        // `DeviceInfoError`.
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse("not json"));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse("\"\xff\""));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse(nullptr));
    }

    // Loading must fail with `cannot load` while the scratch directory lacks the library. After
    // the built library is copied beside the scratch executable, `collect` must return the `os`,
    // `baseboard` and `cpu` sections.
    void collectLoadsTheLibraryBesideTheExecutable() {
        ScopedExecutableDirectory exeDir;
        try {
            LumoDeviceInfoCollector::collectFrom(LumoDeviceInfoCollector::libraryName());
            QFAIL("a missing library must fail the collection");
        } catch (const DeviceInfoError& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("cannot load")));
        }
        const QString built =
            QCoreApplication::applicationDirPath() + "/" + LumoDeviceInfoCollector::libraryName();
        QVERIFY(QFile::copy(built, exeDir.filePath(LumoDeviceInfoCollector::libraryName())));
        // `collect` returns a task, so `runTask` drives it to completion here.
        const LumoDeviceInfo info = test_support::runTask(LumoDeviceInfoCollector::collect());
        QVERIFY(info.map() && info.map()->contains("os") && info.map()->contains("baseboard") &&
                info.map()->contains("cpu"));
        QVERIFY(info.get("MachineGuid").has_value());
    }
};

QTEST_MAIN(LogGlobalTest)
#include "log_global_test.moc"
