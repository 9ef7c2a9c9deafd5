/*
 * Checks how device_id::buildPcDeviceId turns a collected hardware map into an identifier, and how
 * LumoDeviceInfoCollector parses and loads device info. The data-driven deviceId test rebuilds the
 * expected id on its own. The usable ids are trimmed, lowercased and joined with '|' after a fixed
 * prefix, in the order UUID, MachineGuid, SerialNumber, ProcessorId. That text is hashed with
 * SHA-256, cut to 16 bytes, given UUID version and variant bits, and printed 8-4-4-4-12. A pinned
 * value guards the derivation, the parsing test covers malformed input, and the last test loads
 * the library from a temporary executable directory.
 */
#include "commons/device_id.h"
#include "commons/ffi/lumo_device_info.h"
#include "commons/json/json_kind.h"
#include "support/test_support.h"

#include <QTest>

using test_support::ScopedExecutableDirectory;

class DeviceIdTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each row pairs a map with the text that should be hashed. Blank ids, null ids and a
    // baseboard given as text instead of an object add nothing. A numeric serial counts as its
    // text, so 12345 becomes "|12345".
    void deviceId_data() {
        QTest::addColumn<QString>("json");   // "<null>": absent map
        QTest::addColumn<QString>("input");  // the hashed text, "" for the empty id
        // Every hashed text starts with this prefix, so a map with a single usable id still hashes
        // more than that id.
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
        // A UUID of one blank is trimmed to nothing, so no id remains and the expected result is
        // an empty id, not a hash of the bare prefix.
        QTest::newRow("all empty") << R"({"os":{"UUID":" ","MachineGuid":""},"baseboard":{},"cpu":{}})"
                                   << "";
        QTest::newRow("unknown ids reported as null")
            << R"({"os":{"UUID":null,"MachineGuid":"m2"},"baseboard":{"SerialNumber":null},"cpu":{"ProcessorId":"c4"}})"
            << p + "|m2|c4";
        QTest::newRow("every id null")
            << R"({"os":{"UUID":null,"MachineGuid":null},"baseboard":{"SerialNumber":null},"cpu":{"ProcessorId":null}})"
            << "";
        // The marker "<null>" means no map was collected at all; it must give the empty id too.
        QTest::newRow("null map") << "<null>"
                                  << "";
    }

    void deviceId() {
        QFETCH(QString, json);
        QFETCH(QString, input);
        // The marker is turned into std::nullopt; any other text is parsed as JSON.
        const std::optional<Json> map =
            json == "<null>" ? std::nullopt : std::optional<Json>(Json::parse(json.toStdString()));
        const QString id = device_id::buildPcDeviceId(map);
        // Rows with no hashed text expect an empty id rather than any hash.
        if (input.isEmpty()) {
            QCOMPARE(id, QString());
            return;
        }
        // Only the first 16 of the 32 digest bytes are kept, which is the size of a UUID.
        QByteArray d = QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).left(16);
        // Keeps the low nibble of byte 6 and forces the high nibble to 5. For example, 0xA3
        // becomes 0x53. This is why id[14] must be '5'.
        d[6] = char((uchar(d[6]) & 0x0F) | 0x50);
        // Keeps the low six bits of byte 8 and forces the top two bits to 10, so the byte lands in
        // 0x80–0xBF. Its first hex digit is therefore one of 8, 9, a or b.
        d[8] = char((uchar(d[8]) & 0x3F) | 0x80);
        const QString hex = QString::fromLatin1(d.toHex());
        QCOMPARE(id, hex.left(8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" +
                         hex.mid(20));
        // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), where the version digit
        // sits.
        QCOMPARE(id[14], QLatin1Char('5'));
        // Index 19 is the first digit of the fourth group (14 + 4 + 1), which holds the variant
        // digit.
        QVERIFY(QStringLiteral("89ab").contains(id[19]));
    }

    // Unlike deviceId, this test states the result literally, so a change to both the code and the
    // recomputation above still fails.
    void deviceIdGoldenValue() {
        // Pinned so that a change in the derivation (which would re-identify every installation) shows.
        const Json map = Json::parse(
            R"({"os":{"UUID":"4C4C4544-0042-3510-8052-B4C04F4E3332"},"cpu":{"ProcessorId":"BFEBFBFF000906EA"}})");
        QCOMPARE(device_id::buildPcDeviceId(map), QStringLiteral("9cce2dcf-e834-5ed3-942b-5df8196cffa3"));
    }

    // A JSON null parses to info with no map. A top-level array, text that is not JSON, a
    // malformed string and a null pointer must each raise DeviceInfoError rather than return info.
    // The "Caption" lookup shows that non-ASCII text comes back unchanged as UTF-8.
    void deviceInfoParsing() {
        QVERIFY(!LumoDeviceInfoCollector::parse("null").map());
        const LumoDeviceInfo info =
            LumoDeviceInfoCollector::parse(R"({"os":{"Caption":"Win 家庭版","Version":"10"}})");
        QCOMPARE(info.get("Caption")->get<std::string>(), std::string("Win 家庭版"));
        QVERIFY(info.get("").has_value());
        QVERIFY(!info.get("Missing"));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse("not json"));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse("\"\xff\""));
        QVERIFY_THROWS_EXCEPTION(DeviceInfoError, LumoDeviceInfoCollector::parse(nullptr));
    }

    // While the scoped directory is active, the library is first absent, so the collection must
    // fail with a "cannot load" message. After the built library is copied into that directory,
    // collect() must succeed, which shows where the library is looked for.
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
        // collect() returns a task that runTask drives to completion. A real collection on this
        // machine must yield the os, baseboard and cpu sections and a MachineGuid.
        const LumoDeviceInfo info = test_support::runTask(LumoDeviceInfoCollector::collect());
        QVERIFY(info.map() && info.map()->contains("os") && info.map()->contains("baseboard") &&
                info.map()->contains("cpu"));
        QVERIFY(info.get("MachineGuid").has_value());
    }
};

// The moc include that follows is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DeviceIdTest)
#include "device_id_test.moc"
