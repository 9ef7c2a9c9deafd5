/*
 * Checks how the client reads its start-up settings: the directory taken from an executable path,
 * the channel and platform from config.ini in that directory, the iteration number from
 * Relayne/launcher.ini, the numeric code derived from a version string, and the fixed zoom table.
 * Each file test runs inside a ScopedExecutableDirectory and writes its ini files there. cleanup
 * puts the Global test setters back to their defaults after every test, so one test's values never
 * reach the next.
 */
#include "commons/global.h"
#include "commons/ini_file.h"
#include "support/test_support.h"

#include <QTest>

using test_support::ScopedExecutableDirectory;

namespace {

// Creates the parent folders first so nested paths such as Relayne/launcher.ini can be written,
// and truncates so a second write replaces the first. A failed open records a failure and returns
// from this helper only; the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Resets to pc and windows, the same values configIni expects when config.ini gives none, so a
    // row that read other values cannot leak into the next.
    void cleanup() {
        Global::Testing::setChannel(QStringLiteral("pc"));
        Global::Testing::setPlatform(QStringLiteral("windows"));
        Global::Testing::setVersionIterateNo(0);
        Global::Testing::setVersion(std::nullopt);
    }

    void executableDirectoryRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Every row expects the directory with its trailing separator kept, whichever separator
        // the path uses.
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

    void configIni_data() {
        QTest::addColumn<QByteArray>("content");  // "<none>": no file
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("platform");
        QTest::newRow("no file") << QByteArray("<none>") << "pc"
                                 << "windows";
        // A channel key outside the Common section is ignored and the defaults stay.
        QTest::newRow("no section") << QByteArray("[Other]\nchannel=abc\n") << "pc"
                                    << "windows";
        QTest::newRow("channel only") << QByteArray("[Common]\nchannel=abc\n") << "abc"
                                      << "windows";
        // A leading semicolon comment, CRLF endings and spaces around key and value must all be
        // tolerated, with the value trimmed to x1.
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
        QCOMPARE(Global::platform, platform);
    }

    void unreadableConfigFailsTheStart() {
        ScopedExecutableDirectory exeDir;
        // Bytes that are not valid UTF-8, and then a line without an equals sign, must each raise
        // IniError rather than fall back to the defaults.
        writeFile(exeDir.filePath("config.ini"), "[Common]\nchannel=\xff\xfe\n");
        QVERIFY_THROWS_EXCEPTION(IniError, Global::readChannel());
        writeFile(exeDir.filePath("config.ini"), "[Common]\njust words\n");
        QVERIFY_THROWS_EXCEPTION(IniError, Global::readChannel());
    }

    void launcherIni() {
        ScopedExecutableDirectory exeDir;
        // With no launcher.ini the number is 0, but a non-numeric value raises IniError instead of
        // reading as 0.
        QCOMPARE(Global::readLauncher(), 0);
        writeFile(exeDir.filePath("Relayne/launcher.ini"), "[system]\nversionIterateNo=17\n");
        QCOMPARE(Global::readLauncher(), 17);
        writeFile(exeDir.filePath("Relayne/launcher.ini"), "[system]\nversionIterateNo=abc\n");
        QVERIFY_THROWS_EXCEPTION(IniError, Global::readLauncher());
    }

    void versionCode_data() {
        QTest::addColumn<QString>("version");  // "<none>": absent
        QTest::addColumn<qint64>("code");
        // The expected codes fit major × 1000000 + minor × 10000 + third × 100 + fourth: 1.2.3
        // gives 1000000 + 20000 + 300 = 1020300. A non-numeric part counts as 0, parts past the
        // fourth are dropped, and 1.2.150 spills 15000 into the minor place, giving 1035000.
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

    void zoomTableOrder() {
        const auto& zoom = Global::zoomOptions();
        // The table holds nine entries, each a label and its factor, running from 150% down to
        // 40%.
        QCOMPARE(zoom.size(), 9);
        QCOMPARE(zoom.first().first, QStringLiteral("150%"));
        QCOMPARE(zoom.last(), qMakePair(QStringLiteral("40%"), 0.4));
    }
};

QTEST_MAIN(ConfigurationTest)
#include "configuration_test.moc"
