/*
 * Tests a file-backed settings store holding one settings record, from the byte encoding of that
 * record up to opening, appending, cutting and compacting the box file. Helpers build frames
 * either through the codec or by hand: a 4-byte length, the key and value bytes, then a zlib
 * CRC-32. Each test works in its own executable directory, which holds the cache.hive, cache.hivec
 * and cache.lock files. Start-up tests install the box in Global and read and write it through
 * Global's setting accessors, while other tests open the box directly. The protection-key tests
 * redirect the key directory to a temporary one first.
 */
#include "adapters/box_codec.h"
#include "adapters/persistent_data_adapter.h"
#include "commons/box/box_file_platform.h"
#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/secret/protected_value.h"
#include "commons/state/plug_point.h"
#include "support/test_support.h"

#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <zlib.h>

using box_codec::BoxError;
using box_codec::BoxReader;
using box_codec::BoxValue;
using box_codec::BoxWriter;
using test_support::runTask;
using test_support::ScopedExecutableDirectory;

namespace {

// An unopenable or missing file yields an empty array, so comparisons against expected bytes still
// run instead of crashing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any existing file. A file that cannot be opened aborts the whole run through qFatal,
// because every later check would be meaningless.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Produces the exact bytes the box appends for one put of this record, so expected file contents
// can be built by concatenating frames.
QByteArray recordFrame(const PersistentData& record) {
    const BoxValue value = BoxValue::ofRecord(record);
    return box_codec::encodeFrame(PersistentDataBox::recordKey, &value);
}

// Records that differ only in zoomLevel give distinct frames whose newest value is easy to check
// after reopening.
PersistentData withZoom(const QString& zoom) {
    PersistentData d;
    d.zoomLevel = zoom;
    return d;
}

// A frame around hand-made key and value bytes, with zlib's checksum.
QByteArray rawFrame(const QByteArray& keyAndValue) {
    // Starts with a 4-byte placeholder for the length. The stored length counts the whole frame
    // including the checksum: 7 key and value bytes give 4 + 7 = 11 bytes here, and a stored
    // length of 11 + 4 = 15.
    QByteArray frame(4, '\0');
    frame += keyAndValue;
    qToLittleEndian(quint32(frame.size() + 4), frame.data());
    // The checksum is taken over the length field and the key and value bytes, so the length must
    // be written into the frame before this call.
    const quint32 crc =
        quint32(::crc32(0, reinterpret_cast<const Bytef*>(frame.constData()), uInt(frame.size())));
    char raw[4];
    qToLittleEndian(crc, raw);
    return frame + QByteArray(raw, 4);
}

// Hand-built key bytes put in front of hand-made record contents inside rawFrame cases.
QByteArray textKey() {
    return QByteArray("\x01\x0e") + "persistentData";
}

// Record content: field count, then per field its number and the value bytes.
QByteArray recordContent(const QList<QPair<double, QByteArray>>& fields) {
    BoxWriter w;
    w.writeByte(33);
    // The count is stored as one byte, so a list of more than 255 fields would wrap. The tests
    // pass at most three.
    w.writeByte(quint8(fields.size()));
    for (const auto& [number, value] : fields) {
        w.writeDouble(number);
        // Value bytes are appended raw, so a row can supply malformed or wrongly typed values that
        // the writer's own methods would never produce.
        w.bytes() += value;
    }
    return w.bytes();
}

// Calls whichever text-writing member of BoxWriter is passed on a fresh writer, so a row can
// choose the kind a text is stored as.
QByteArray typed(void (BoxWriter::*write)(const QString&), const QString& text) {
    BoxWriter w;
    (w.*write)(text);
    return w.bytes();
}

QByteArray boolValue(bool value) {
    BoxWriter w;
    w.writeBoolValue(value);
    return w.bytes();
}

// Counts the frames the codec's scanner accepts in the file; the tests use it to tell an append
// from a compaction.
int frameCount(const QString& path) {
    return int(box_codec::scanFrames(readAll(path)).frames.size());
}

// Keeps the stand-in protection key out of the user's real data directory.
class ScopedProtectionKey {
  public:
    // Points protected_value at the temporary directory, so the key file is created and read
    // there.
    ScopedProtectionKey() { protected_value::setKeyDirectoryForTesting(dir_.path()); }
    // The destructor body runs before dir_ is destroyed, so the override is cleared while the
    // directory still exists.
    ~ScopedProtectionKey() { protected_value::setKeyDirectoryForTesting({}); }
    QString path() const { return dir_.path(); }

  private:
    // QTemporaryDir deletes the directory and its contents when the guard goes out of scope.
    QTemporaryDir dir_;
};

// The box of the start-up, closed again at the end of the test.
class ScopedStartupBox {
  public:
    // Runs the start-up open to completion and hands the raw pointer to Global, which every
    // Global::get/setPersistentData call then uses.
    ScopedStartupBox() {
        Global::Testing::setPersistentDataBox(
            runTask(PersistentDataBox::openForStartup(Global::executableDirectory())).release());
    }
    // Waits for queued writes before deleting, so checks made after the scope see every write on
    // disk. The global is then cleared so no later code reaches a deleted box.
    ~ScopedStartupBox() {
        runTask(Global::persistentDataBox->whenWritten());
        delete Global::persistentDataBox;
        Global::Testing::setPersistentDataBox(nullptr);
    }
    PersistentDataBox& box() const { return *Global::persistentDataBox; }
};

// Opening the box named "cache" is what creates and uses cache.hive, cache.hivec and cache.lock in
// the directory. Per the tests below, it throws BoxError on a lock conflict or an undecodable
// frame.
std::unique_ptr<PersistentDataBox> openBox(const ScopedExecutableDirectory& dir) {
    return PersistentDataBox::open(QStringLiteral("cache"), dir.path());
}

// The expected whole frame for PersistentData{}, compared byte for byte. Any change to the key,
// the field numbering or a value encoding changes it.
const char* const kDefaultFrameHex =
    "29010000010e70657273697374656e7444617461211500000000000000000300000000000000f03f0300000000000000"
    "004003000000000000000840030000000000000010400403000000343025000000000000144004000000000000000000"
    "00184001000000000000104000000000000034400100000000000000000000000000001c400b00000000000000000000"
    "204009000000000000000000002240090000000000000000000024400300000000000000264009000000000000000000"
    "00284003000000000000002a400b000000000000000000002c40000000000000002e4000000000000000304004080000"
    "00756e736f7274656400000000000031400408000000756e736f7274656400000000000032400b000000000000000000"
    "00334003003b806f4e";

// The expected value bytes only, with no frame around them, for filledRecord().
const char* const kFilledRecordHex =
    "211500000000000000000301000000000000f03f03000000000000000040030100000000000008400300000000000000"
    "10400404000000313030250000000000001440040b000000317c3438307c3732307c3100000000000018400100000000"
    "00001c40000000000000344001000000000000f03f0000000000001c400b02000000040b000000313338303030303030"
    "30300403000000746f6b040b000000313339303030303030303000000000000000204009010000000b00000031333830"
    "303030303030300000000000002240090000000000000000000024400301000000000000264009010000001600000032"
    "3032342d332d312d26263133383030303030303030000000000000284003010000000000002a400b01000000040b0000"
    "0031333830303030303030300406000000e5af86e7a0810000000000002c400100008056febc78420000000000002e40"
    "000000000000003040040800000074696d654465736300000000000031400408000000756e736f727465640000000000"
    "0032400b02000000040b00000031333830303030303030300100b08756febc7842040100000078000000000000003340"
    "0301";

// Fills fields of many kinds (flags, texts, numbers, lists with absent entries, a date, a sort
// option, a map with an absent value, non-ASCII text) so the golden bytes exercise those
// encodings.
PersistentData filledRecord() {
    PersistentData d;
    d.rememberMe = true;
    d.quitOnClose = true;
    d.zoomLevel = QStringLiteral("100%");
    d.resolutionRadio = QStringLiteral("1|480|720|1");
    d.videoLevel = 7;
    d.previewVideoQuality = 1;
    d.loginList = {{QStringLiteral("13800000000"), QStringLiteral("tok")},
                   {QStringLiteral("13900000000"), std::nullopt}};
    d.authList = {QStringLiteral("13800000000")};
    d.haveNoAccessDevice = true;
    d.expireWarningList = {QStringLiteral("2024-3-1-&&13800000000")};
    d.autoLogin = true;
    d.rememberList = {{QStringLiteral("13800000000"), QStringLiteral("密码")}};
    d.previousActivityPopupTime = QDateTime::fromMSecsSinceEpoch(1700000000000);
    d.deviceSort = DeviceSortOption::timeDesc;
    d.previousExpirationDataTimeMap = {{QStringLiteral("13800000000"), 1700000000123},
                                       {QStringLiteral("x"), std::nullopt}};
    d.showPreviewExpirationTime = true;
    return d;
}

}  // namespace

// Registering the type is needed before PersistentData can be used as a QTest data column.
Q_DECLARE_METATYPE(PersistentData)

class SettingsBoxTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void goldenBytes_data() {
        QTest::addColumn<PersistentData>("record");
        QTest::addColumn<bool>("wholeFrame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("default record, whole frame")
            << PersistentData{} << true << QByteArray::fromHex(kDefaultFrameHex);
        QTest::newRow("filled record, value")
            << filledRecord() << false << QByteArray::fromHex(kFilledRecordHex);
    }
    // Encodes the row's record, then decodes the expected bytes and checks that they give back the
    // same record.
    void goldenBytes() {
        QFETCH(PersistentData, record);
        QFETCH(bool, wholeFrame);
        QFETCH(QByteArray, expected);
        BoxWriter value;
        value.writeValue(BoxValue::ofRecord(record));
        // Comparing hex strings makes a mismatch print readable bytes.
        QCOMPARE((wholeFrame ? recordFrame(record) : value.bytes()).toHex(), expected.toHex());

        // And the bytes read back as the same record.
        const QByteArray valueBytes = wholeFrame ? expected.mid(20, expected.size() - 24) : expected;
        // For the whole-frame row, the value was cut out above by dropping the first 20 bytes and
        // the trailing 4-byte checksum. The reader must consume exactly those bytes, which the
        // remaining() check enforces.
        BoxReader reader(valueBytes);
        const BoxValue read = reader.readValue();
        QCOMPARE(int(read.kind), int(BoxValue::Kind::record));
        // An absent sort option is stored by the name "unsorted" and comes back as that option.
        PersistentData expectedRead = record;
        expectedRead.deviceSort = record.deviceSort.value_or(DeviceSortOption::unsorted);
        expectedRead.groupSort = record.groupSort.value_or(DeviceSortOption::unsorted);
        // Uses PersistentData's equality, so every field counts, not only the ones set.
        QVERIFY(*read.record == expectedRead);
        QCOMPARE(reader.remaining(), 0);
    }

    // A start-up in an empty directory creates the box and its first record. The file begins with
    // the frame of PersistentData{} and holds two frames in total. The record that reads back has
    // showPreviewExpirationTime set, which PersistentData{} does not have.
    void freshBoxGetsDefaultRecord() {
        ScopedExecutableDirectory dir;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        {
            ScopedStartupBox startup;
            QCOMPARE(Global::getPersistentData(QStringLiteral("showPreviewExpirationTime")), QVariant(true));
            runTask(startup.box().whenWritten());
            QCOMPARE(startup.box().filePath(), hive);
        }
        // The lock file stays on disk after the box is closed.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("cache.lock"))));
        const QByteArray written = readAll(hive);
        QCOMPARE(frameCount(hive), 2);
        QVERIFY(written.startsWith(QByteArray::fromHex(kDefaultFrameHex)));

        // A later start finds the record and writes nothing.
        ScopedStartupBox again;
        runTask(again.box().whenWritten());
        // Byte equality shows that the second start-up appended nothing.
        QCOMPARE(readAll(hive), written);
        PersistentData expected;
        expected.showPreviewExpirationTime = true;
        expected.deviceSort = expected.groupSort = DeviceSortOption::unsorted;
        QVERIFY(*again.box().get(PersistentDataBox::recordKey) == expected);
    }

    // An empty cache.hive is treated like a new box: the start-up record is written, so the flag
    // and the default zoom read back.
    void zeroByteFileStartsFresh() {
        ScopedExecutableDirectory dir;
        writeFile(dir.filePath(QStringLiteral("cache.hive")), {});
        ScopedStartupBox startup;
        QCOMPARE(Global::getPersistentData(QStringLiteral("showPreviewExpirationTime")), QVariant(true));
        QCOMPARE(Global::getPersistentData(QStringLiteral("zoomLevel")), QVariant(QStringLiteral("40%")));
    }

    // Each row gives a file content, the size opening should cut it to, and the zoom that should
    // survive.
    void damagedTailIsCut_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<QString>("expectedZoom");  // empty: the box opens empty
        const QByteArray first = recordFrame(withZoom(QStringLiteral("50%")));
        const QByteArray second = recordFrame(withZoom(QStringLiteral("60%")));
        // Every row that keeps the first frame expects the file cut back to exactly that frame's
        // end.
        const int kept = int(first.size());
        QByteArray badCrc = first + second;
        // Flipping one bit of the last byte corrupts the second frame's checksum.
        badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
        QByteArray badLength = second;
        // Overwrites the second frame's length field with 7.
        qToLittleEndian(quint32(7), badLength.data());
        QByteArray tooLong = second;
        // The length claims one byte more than the file holds.
        qToLittleEndian(quint32(second.size() + 1), tooLong.data());

        QTest::newRow("last frame lost its final byte") << first + second.chopped(1) << kept << "50%";
        QTest::newRow("checksum changed") << badCrc << kept << "50%";
        QTest::newRow("length below 8") << first + badLength << kept << "50%";
        QTest::newRow("length past the end") << first + tooLong << kept << "50%";
        // Three bytes cannot form a frame, so they alone are cut and both frames stay, leaving 60%
        // as the newest value.
        QTest::newRow("three stray bytes")
            << first + second + QByteArray("\x01\x02\x03", 3) << int(first.size() + second.size()) << "60%";
        // Cutting stops at the first bad frame even though a good frame follows, so the file
        // becomes empty and the box opens empty.
        QTest::newRow("first frame damaged") << second.chopped(1) + first << 0 << "";
        QTest::newRow("zero bytes") << QByteArray() << 0 << "";
    }
    // Opening must shrink the file to the last good frame. A put after that must append right at
    // the cut, so the file equals the kept prefix plus one new frame.
    void damagedTailIsCut() {
        QFETCH(QByteArray, content);
        QFETCH(int, expectedSize);
        QFETCH(QString, expectedZoom);
        ScopedExecutableDirectory dir;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        writeFile(hive, content);
        {
            const auto box = openBox(dir);
            QCOMPARE(QFileInfo(hive).size(), qint64(expectedSize));
            QCOMPARE(box->isEmpty(), expectedZoom.isEmpty());
            if (!expectedZoom.isEmpty())
                QCOMPARE(box->get(PersistentDataBox::recordKey)->zoomLevel, expectedZoom);

            // New frames follow the last good one.
            runTask(box->put(PersistentDataBox::recordKey, withZoom(QStringLiteral("70%"))));
        }
        QCOMPARE(readAll(hive), content.left(expectedSize) + recordFrame(withZoom(QStringLiteral("70%"))));
    }

    // Frames here pass the length and checksum checks but hold content that cannot be decoded.
    // Opening must then throw with the exact message and leave the file untouched.
    void undecodableFrameFailsOpening_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray good = recordFrame(PersistentData{});
        const auto field0 = [](const QByteArray& value) { return recordContent({{0.0, value}}); };
        // The good frame in front shows that one undecodable frame later in the file still fails
        // the whole open, rather than being cut as a damaged tail.
        QTest::newRow("unknown key type") << good + rawFrame(QByteArray("\x02\x00\x00\x00\x00\x03\x01", 7))
                                          << "Unsupported key type. Frame might be corrupted.";
        QTest::newRow("unregistered record type")
            << rawFrame(textKey() + QByteArray("\x22\x00", 2))
            << "Cannot read, unknown typeId: 2. Did you forget to register an adapter?";
        QTest::newRow("text that is not UTF-8")
            << rawFrame(textKey() + recordContent({{4.0, QByteArray("\x04\x02\x00\x00\x00\xC3\x28", 7)}}))
            << "Invalid UTF-8 text.";
        QTest::newRow("value shorter than its count")
            << rawFrame(textKey() + recordContent({{8.0, QByteArray("\x09\x05\x00\x00\x00\x00", 6)}}))
            << "Not enough bytes available.";
        QTest::newRow("text where yes/no belongs")
            << rawFrame(textKey() + field0(typed(&BoxWriter::writeTextValue, QStringLiteral("yes"))))
            << "Field 0 of the settings record has the wrong kind.";
        QTest::newRow("absent where a map belongs")
            << rawFrame(textKey() + recordContent({{7.0, QByteArray(1, '\0')}}))
            << "Field 7 of the settings record has the wrong kind.";
    }
    void undecodableFrameFailsOpening() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        ScopedExecutableDirectory dir;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        writeFile(hive, content);
        // Any return from openBox fails the test. Only a BoxError with the row's exact text
        // passes.
        try {
            openBox(dir);
            QFAIL("the box opened");
        } catch (const BoxError& e) {
            QCOMPARE(QString::fromStdString(e.what()), message);
        }
        QCOMPARE(readAll(hive), content);  // not a damaged tail: nothing is cut
    }

    void recordFieldVariants_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PersistentData>("expected");
        PersistentData noPreview;
        // Decoding alone leaves fields that are not present at their defaults. Field 0 set to true
        // shows up as rememberMe.
        QTest::newRow("field 19 missing") << recordContent({{0.0, boolValue(true)}}) << [] {
            PersistentData d;
            d.rememberMe = true;
            return d;
        }();
        PersistentData preview;
        preview.showPreviewExpirationTime = true;
        // Field numbers the record does not know are skipped, and decoding continues with the next
        // field.
        QTest::newRow("extra field 25 ignored")
            << recordContent(
                   {{25.0, typed(&BoxWriter::writeTextValue, QStringLiteral("x"))}, {19.0, boolValue(true)}})
            << preview;
        // A fractional field number is truncated: 19.9 selects field 19.
        QTest::newRow("field number 19.9 truncates to 19")
            << recordContent({{19.9, boolValue(true)}}) << preview;
        // When a field number repeats, the last occurrence wins: false, then true, gives true.
        QTest::newRow("later field replaces earlier")
            << recordContent({{19.0, boolValue(false)}, {19.0, boolValue(true)}}) << preview;
        // An absent value in fields 4, 6 and 14 decodes to the field's default, giving a record
        // equal to PersistentData{}.
        QTest::newRow("absent value gives the default")
            << recordContent(
                   {{4.0, QByteArray(1, '\0')}, {6.0, QByteArray(1, '\0')}, {14.0, QByteArray(1, '\0')}})
            << noPreview;
        // An unrecognised sort name decodes to the default record, not to the unsorted option that
        // an absent sort gives after a round trip.
        QTest::newRow("unknown sort name")
            << recordContent({{16.0, typed(&BoxWriter::writeTextValue, QStringLiteral("byColour"))}})
            << noPreview;
        PersistentData authed;
        authed.authList = {QStringLiteral("a"), QStringLiteral("b")};
        // The explicit length of 17 keeps the embedded zero bytes, which the const char*
        // constructor would otherwise stop at.
        QTest::newRow("mixed list of texts")
            << recordContent({{8.0, QByteArray("\x0a\x02\x00\x00\x00\x04\x01\x00\x00\x00"
                                               "a"
                                               "\x04\x01\x00\x00\x00"
                                               "b",
                                               17)}})
            << authed;
    }
    // The content is decoded as a bare value, with no frame or key, so field-level rules are
    // tested apart from file handling.
    void recordFieldVariants() {
        QFETCH(QByteArray, content);
        QFETCH(PersistentData, expected);
        BoxReader reader(content);
        const BoxValue value = reader.readValue();
        QVERIFY(*value.record == expected);
    }

    void compactionAfterSixtyOneChanges() {
        ScopedExecutableDirectory dir;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        {
            const auto box = openBox(dir);
            // One put plus sixty more leaves 61 frames, 60 of them superseded and one live. The
            // rule table says that does not compact yet.
            runTask(box->put(PersistentDataBox::recordKey, PersistentData{}));
            for (int i = 1; i <= 60; ++i)
                runTask(box->put(PersistentDataBox::recordKey, withZoom(QString::number(i))));
            QCOMPARE(frameCount(hive), 61);
            // This put makes 61 superseded frames, so the box compacts, and the file becomes just
            // the newest frame.
            runTask(box->put(PersistentDataBox::recordKey, withZoom(QStringLiteral("61"))));
            QCOMPARE(readAll(hive), recordFrame(withZoom(QStringLiteral("61"))));
            // The temporary compacted file is renamed into place or removed; none is left behind.
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("cache.hivec"))));

            // Appends continue behind the moved frame.
            runTask(box->put(PersistentDataBox::recordKey, withZoom(QStringLiteral("62"))));
            // After compaction, puts append again, giving the moved frame plus one.
            QCOMPARE(frameCount(hive), 2);
        }
        QCOMPARE(openBox(dir)->get(PersistentDataBox::recordKey)->zoomLevel, QStringLiteral("62"));
    }

    // The rows show that both limits must be exceeded. 60 superseded with 1 live does not compact,
    // and 150 superseded with 1000 live (ratio 0.15 exactly) does not compact. Going to 61 or 151
    // does.
    void compactionRule_data() {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("live");
        QTest::addColumn<bool>("compact");
        QTest::newRow("60 superseded, 1 live") << 60 << 1 << false;
        QTest::newRow("61 superseded, 1 live") << 61 << 1 << true;
        QTest::newRow("no live entry") << 61 << 0 << true;
        QTest::newRow("no live entry, few deleted") << 10 << 0 << false;
        QTest::newRow("ratio 0.15 exactly") << 150 << 1000 << false;
        QTest::newRow("ratio above 0.15") << 151 << 1000 << true;
    }
    void compactionRule() {
        QFETCH(int, deleted);
        QFETCH(int, live);
        QFETCH(bool, compact);
        QCOMPARE(PersistentDataBox::needsCompaction(deleted, live), compact);
    }

    void compactedFileIsFlushedBeforeItReplacesTheBox() {
        ScopedExecutableDirectory dir;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        const QString hivec = dir.filePath(QStringLiteral("cache.hivec"));
        bool failSync = true;
        QStringList synced;
        qint64 boxSizeAtSync = -1;
        // Replaces the platform sync for the test. It records each synced file name and the box
        // file's size at that moment, and reports failure while failSync is true.
        Registration sync = box_file_platform::substituteSyncForTesting([&](QFile& file) {
            synced << file.fileName();
            boxSizeAtSync = QFileInfo(hive).size();
            return !failSync && file.flush();
        });
        const auto box = openBox(dir);
        // Puts 0 to 60 make 61 frames, so the next put reaches the compaction threshold.
        for (int i = 0; i <= 60; ++i)
            runTask(box->put(PersistentDataBox::recordKey, withZoom(QString::number(i))));
        const QByteArray before = readAll(hive);

        // A flush that fails leaves the box file as it was, with the newest frame, and no .hivec behind.
        const auto failure =
            test_support::failureOf(box->put(PersistentDataBox::recordKey, withZoom(QStringLiteral("x"))));
        QVERIFY(failure.has_value());
        // The hook was called exactly once, on the compacted file, before any rename.
        QCOMPARE(synced, QStringList{hivec});
        QVERIFY(!QFile::exists(hivec));
        // A failed compaction keeps the frame already appended for that put, and the put itself
        // reports failure.
        QCOMPARE(readAll(hive), before + recordFrame(withZoom(QStringLiteral("x"))));

        // The flush happens while the old file is still in place; the next write compacts.
        failSync = false;
        runTask(box->put(PersistentDataBox::recordKey, withZoom(QStringLiteral("y"))));
        // At sync time the box file already held both the x and the y frames, so the compacted
        // file is flushed while the old file is still in place.
        QCOMPARE(boxSizeAtSync,
                 qint64(before.size() + 2 * recordFrame(withZoom(QStringLiteral("x"))).size()));
        QCOMPARE(readAll(hive), recordFrame(withZoom(QStringLiteral("y"))));
    }

    void compactedFileRestore_data() {
        QTest::addColumn<bool>("withBox");
        QTest::addColumn<QString>("expectedZoom");
        QTest::newRow("only cache.hivec: it becomes the box") << false << "90%";
        QTest::newRow("both: cache.hivec is an unfinished compaction") << true << "50%";
    }
    // When only the compacted file exists, it is taken as the box. When both exist, the box file
    // wins and the compacted file is discarded. In either case one file remains, holding that
    // single frame.
    void compactedFileRestore() {
        QFETCH(bool, withBox);
        QFETCH(QString, expectedZoom);
        ScopedExecutableDirectory dir;
        writeFile(dir.filePath(QStringLiteral("cache.hivec")), recordFrame(withZoom(QStringLiteral("90%"))));
        if (withBox)
            writeFile(dir.filePath(QStringLiteral("cache.hive")),
                      recordFrame(withZoom(QStringLiteral("50%"))));
        const auto box = openBox(dir);
        QCOMPARE(box->get(PersistentDataBox::recordKey)->zoomLevel, expectedZoom);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("cache.hivec"))));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("cache.hive"))), recordFrame(withZoom(expectedZoom)));
    }

    // The lock taken by the first open makes a second open, direct or through start-up, fail until
    // the first box is destroyed.
    void secondOpenerFailsOnTheLock() {
        ScopedExecutableDirectory dir;
        auto first = openBox(dir);
        try {
            openBox(dir);
            QFAIL("a second opener got the box");
        } catch (const BoxError& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(QStringLiteral("in use by another process")),
                     e.what());
        }
        // Start-up fails the same way.
        QVERIFY(test_support::failureOf(PersistentDataBox::openForStartup(dir.path())).has_value());
        first.reset();
        // The directory was never written to, so the freed box opens empty.
        QVERIFY(openBox(dir)->isEmpty());
    }

    void writesLandInCallOrder() {
        ScopedExecutableDirectory dir;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        {
            ScopedStartupBox startup;
            for (int i = 1; i <= 30; ++i)
                Global::setPersistentData(QStringLiteral("zoomLevel"), QString::number(i));
            QCOMPARE(Global::getPersistentData(QStringLiteral("zoomLevel")), QVariant(QStringLiteral("30")));
            runTask(startup.box().whenWritten());
        }
        const auto frames = box_codec::scanFrames(readAll(hive)).frames;
        QCOMPARE(frames.back().value->record->zoomLevel, QStringLiteral("30"));
        QCOMPARE(openBox(dir)->get(PersistentDataBox::recordKey)->zoomLevel, QStringLiteral("30"));
    }

    // Tokens and passwords are written protected, and the key file is private to its owner. After
    // reopening, the values come back readable.
    void tokensAndPasswordsAreNotStoredInTheClear() {
        ScopedExecutableDirectory dir;
        ScopedProtectionKey key;
        const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.secret-token");
        const QString password = QStringLiteral("Pa55-wörd");
        {
            ScopedStartupBox startup;
            QVERIFY(Global::setPersistentData(QStringLiteral("userToken"),
                                              QVariantMap{{"user", "13800000000"}, {"token", token}}));
            QVERIFY(Global::setPersistentData(QStringLiteral("userPassword"),
                                              QVariantMap{{"user", "13800000000"}, {"password", password}}));
            QVERIFY(Global::setPersistentData(
                QStringLiteral("loginList"),
                QVariant::fromValue(PersistentData::AccountTexts{
                    {QStringLiteral("13900000000"), token + QStringLiteral("2")}})));
        }
        const QByteArray bytes = readAll(dir.filePath(QStringLiteral("cache.hive")));
        // Account names stay in the clear; only their token and password values are protected.
        QVERIFY(bytes.contains("13800000000"));
        QVERIFY(!bytes.contains(token.toUtf8()));
        QVERIFY(!bytes.contains("secret-token"));
        QVERIFY(!bytes.contains(password.toUtf8()));

        const QFileInfo keyFile(key.path() + QStringLiteral("/protection.key"));
        // The key is 32 bytes, and st_mode masked with 0777 must be exactly owner read and write.
        QCOMPARE(keyFile.size(), 32);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(keyFile.filePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);

        ScopedStartupBox reopened;
        // loginList was replaced last by a single account, so userToken reads back that account's
        // token.
        QCOMPARE(Global::getPersistentData(QStringLiteral("userToken")),
                 QVariant(token + QStringLiteral("2")));
        // The password set through userPassword reads back from rememberList.
        QCOMPARE(
            Global::getPersistentData(QStringLiteral("rememberList")),
            QVariant::fromValue(PersistentData::AccountTexts{{QStringLiteral("13800000000"), password}}));
    }

    // Frames written in the clear are replaced at start-up by one protected frame. The values
    // still read back as the same text, and a second start-up finds nothing to rewrite.
    void plainValueOfAnEarlierClientIsProtectedByTheStart() {
        ScopedExecutableDirectory dir;
        ScopedProtectionKey key;
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));
        PersistentData legacy;
        legacy.loginList = {{QStringLiteral("13800000000"), QStringLiteral("plain-token-1")}};
        legacy.rememberList = {{QStringLiteral("13800000000"), QStringLiteral("plain-password-1")}};
        PersistentData newer = legacy;
        newer.zoomLevel = QStringLiteral("50%");
        // Two plain frames, where the second, newer one also sets zoomLevel to 50%.
        writeFile(hive, recordFrame(legacy) + recordFrame(newer));
        QByteArray protectedBytes;
        {
            ScopedStartupBox startup;
            runTask(startup.box().whenWritten());
            protectedBytes = readAll(hive);
            QVERIFY(!protectedBytes.contains("plain-token-1"));
            QVERIFY(!protectedBytes.contains("plain-password-1"));
            QCOMPARE(frameCount(hive), 1);  // the earlier frames held them in the clear
            QCOMPARE(Global::getPersistentData(QStringLiteral("userToken")),
                     QVariant(QStringLiteral("plain-token-1")));
        }
        ScopedStartupBox reopened;
        runTask(reopened.box().whenWritten());
        QCOMPARE(readAll(hive), protectedBytes);  // nothing left to protect: nothing written
        QCOMPARE(Global::getPersistentData(QStringLiteral("userToken")),
                 QVariant(QStringLiteral("plain-token-1")));
        QCOMPARE(Global::getPersistentData(QStringLiteral("rememberList")),
                 QVariant::fromValue(PersistentData::AccountTexts{
                     {QStringLiteral("13800000000"), QStringLiteral("plain-password-1")}}));
        QCOMPARE(Global::getPersistentData(QStringLiteral("zoomLevel")), QVariant(QStringLiteral("50%")));
    }

    // A protected value that cannot be unprotected reads as absent instead of failing. The account
    // entries are kept, and a new value can still be stored.
    void valueProtectedElsewhereReadsAbsent() {
        ScopedExecutableDirectory dir;
        ScopedProtectionKey key;
        ScopedStartupBox startup;
        Global::setPersistentData(QStringLiteral("userToken"), QVariantMap{{"user", "A"}, {"token", "t-a"}});
        Global::setPersistentData(QStringLiteral("userToken"), QVariantMap{{"user", "B"}, {"token", "t-b"}});
        // The last loginList entry is B's token, stored in protected form.
        QString stored = startup.box().get(PersistentDataBox::recordKey)->loginList.last().second.value();
        QVERIFY(protected_value::isProtected(stored));

        // Another user's key: nothing can be unprotected, the entries stay.
        ScopedProtectionKey otherUser;
        // Under the other key directory, neither the active account's token nor A's token can be
        // unprotected.
        QCOMPARE(Global::getPersistentData(QStringLiteral("userToken")), QVariant());
        QCOMPARE(Global::getPersistentData(QStringLiteral("userToken"), QStringLiteral("A")), QVariant());
        // The active user name is stored in the clear, so it still reads as B.
        QCOMPARE(Global::getPersistentData(QStringLiteral("activeUser")), QVariant(QStringLiteral("B")));
        QCOMPARE(Global::getPersistentData(QStringLiteral("loginList")),
                 QVariant::fromValue(PersistentData::AccountTexts{{"A", std::nullopt}, {"B", std::nullopt}}));

        // A new token replaces the unreadable one under the current key.
        QVERIFY(Global::setPersistentData(QStringLiteral("userToken"), QVariantMap{{"token", "t-b2"}}));
        // A token set now is protected under the current key and reads back.
        QCOMPARE(Global::getPersistentData(QStringLiteral("userToken")), QVariant(QStringLiteral("t-b2")));

        // A damaged protected text reads absent too.
        stored = startup.box().get(PersistentDataBox::recordKey)->loginList.last().second.value();
        // The stored text is base64 of the protected blob. Flipping one bit of the blob's last
        // byte must make unprotect return no value.
        QByteArray blob = QByteArray::fromBase64(stored.toLatin1());
        blob[blob.size() - 1] = char(blob.at(blob.size() - 1) ^ 0x01);
        QVERIFY(!protected_value::unprotect(QString::fromLatin1(blob.toBase64())).has_value());
    }
};

// Generates main(), which runs every private slot of SettingsBoxTest as a test, once per data row.
QTEST_MAIN(SettingsBoxTest)
#include "settings_box_test.moc"
