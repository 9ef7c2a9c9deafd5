#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

struct PersistentData;

// The byte layout of the settings box file: frames of (length, key, typed value, CRC-32), all numbers
// little-endian. Files written by earlier clients are read back, so nothing here may change.
namespace box_codec {

class BoxError : public std::runtime_error {
  public:
    explicit BoxError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// An unsigned 32-bit key (type byte 0) or a text key (type byte 1).
using BoxKey = std::variant<quint32, QString>;

struct BoxValue {
    enum class Kind : quint8 {
        absent = 0,
        wholeNumber = 1,
        realNumber = 2,
        boolean = 3,
        text = 4,
        bytes = 5,
        wholeList = 6,
        realList = 7,
        boolList = 8,
        textList = 9,
        mixedList = 10,
        map = 11,
        record = 33,  // a record of the adapter under type id 1
    };

    Kind kind = Kind::absent;
    double number = 0;  // wholeNumber, realNumber
    bool flag = false;  // boolean
    QString text;
    QByteArray bytes;
    std::vector<double> numbers;  // wholeList, realList
    std::vector<bool> flags;
    QStringList texts;
    std::vector<BoxValue> items;                         // mixedList
    std::vector<std::pair<BoxValue, BoxValue>> entries;  // map, in file order
    std::shared_ptr<const PersistentData> record;

    static BoxValue wholeNumber(qint64 value);
    static BoxValue ofText(const QString& value);
    static BoxValue ofRecord(const PersistentData& value);
};

class BoxWriter {
  public:
    void writeByte(quint8 value) { bytes_.append(char(value)); }
    void writeUint32(quint32 value);
    void writeDouble(double value);
    // Byte count, then the UTF-8 bytes.
    void writeText(const QString& value);
    void writeKey(const BoxKey& key);
    void writeValue(const BoxValue& value);

    // Typed values the settings record is made of.
    void writeBoolValue(bool value);
    void writeTextValue(const QString& value);
    void writeWholeNumberValue(qint64 value);
    void writeAbsentValue() { writeByte(quint8(BoxValue::Kind::absent)); }
    void writeTextListValue(const QStringList& values);

    QByteArray& bytes() { return bytes_; }

  private:
    QByteArray bytes_;
};

// Reads from a bounded region; running past its end, invalid UTF-8 and unknown types throw BoxError.
class BoxReader {
  public:
    explicit BoxReader(QByteArrayView data) : data_(data) {}

    qsizetype remaining() const { return data_.size() - pos_; }
    quint8 readByte();
    quint32 readUint32();
    double readDouble();
    // A whole number of the file: a double truncated toward zero.
    qint64 readWholeNumber();
    QString readUtf8(qsizetype byteCount);
    QString readText();
    BoxKey readKey();
    BoxValue readValue();

  private:
    QByteArrayView take(qsizetype count);
    quint32 readCount(qsizetype elementSize);

    QByteArrayView data_;
    qsizetype pos_ = 0;
};

// zlib's CRC-32 (IEEE 802.3).
quint32 crc32(QByteArrayView bytes);

// A whole frame; without a value it is the deletion of the key.
QByteArray encodeFrame(const BoxKey& key, const BoxValue* value);

struct Frame {
    qint64 offset = 0;
    quint32 length = 0;
    BoxKey key;
    std::optional<BoxValue> value;  // none: a deletion
};

struct ScanResult {
    std::vector<Frame> frames;
    // Where the first frame that failed to read starts (the file's length when all read).
    qint64 validLength = 0;
};

// Reads frames from the start of a file's bytes until one is short, has a bad length or a bad
// checksum: that is a damaged tail. A frame with a good checksum that cannot be decoded throws.
ScanResult scanFrames(QByteArrayView file);

}  // namespace box_codec
