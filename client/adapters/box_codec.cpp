/*
 * Encodes and decodes the settings box. BoxWriter appends little-endian numbers, length-prefixed
 * UTF-8, keys and tagged values to a growing byte array. BoxReader consumes the same shapes from a
 * bounded view and throws BoxError on anything short or unknown. A value is a kind byte followed
 * by its payload: lists and maps carry a 32-bit count, and a kind byte of 32 or more starts a
 * record whose body PersistentDataAdapter writes and reads through these same two classes.
 * encodeFrame wraps one key and an optional value as length, key, value and CRC-32, and scanFrames
 * walks such frames from a file's start until a length or checksum does not hold.
 */
#include "adapters/box_codec.h"

#include "adapters/persistent_data_adapter.h"

#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>

#include <zlib.h>

namespace box_codec {

namespace {

// Key type bytes: a number key is 0 followed by four bytes, so key 7 encodes as 00 07 00 00 00; a
// text key is 1, then a one-byte length, then its UTF-8.
constexpr quint8 kKeyTypeNumber = 0;
constexpr quint8 kKeyTypeText = 1;
// Kind bytes at or above this mark a record, and the byte minus 32 is the adapter's type id, so
// Kind::record (33) is type id 1.
constexpr quint8 kFirstRecordTypeByte = 32;
// A 4-byte length plus a 4-byte CRC; a smaller length cannot even cover those two fields, and it
// ends the scan.
constexpr quint32 kMinFrameLength = 8;

quint32 readLe32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

}  // namespace

// The integer is stored as a double, the file's only number form, so magnitudes past 2^53 lose
// their low bits: 2^53 + 1 becomes 2^53.
BoxValue BoxValue::wholeNumber(qint64 value) {
    BoxValue v;
    v.kind = Kind::wholeNumber;
    v.number = double(value);
    return v;
}

BoxValue BoxValue::ofText(const QString& value) {
    BoxValue v;
    v.kind = Kind::text;
    v.text = value;
    return v;
}

BoxValue BoxValue::ofRecord(const PersistentData& value) {
    BoxValue v;
    v.kind = Kind::record;
    // The record is copied into shared const storage, so copies of this BoxValue share one
    // PersistentData.
    v.record = std::make_shared<const PersistentData>(value);
    return v;
}

// --- writing ---------------------------------------------------------------------------------

void BoxWriter::writeUint32(quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes_.append(raw, 4);
}

void BoxWriter::writeDouble(double value) {
    char raw[8];
    // The double's raw bit pattern goes out as a little-endian 64-bit integer, so negative zero
    // and NaN payloads survive; readDouble reverses it with the same bit_cast.
    qToLittleEndian(std::bit_cast<quint64>(value), raw);
    bytes_.append(raw, 8);
}

void BoxWriter::writeText(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // The length is the UTF-8 byte count, not the character count: "é" writes 02 00 00 00 followed
    // by its two bytes.
    writeUint32(quint32(utf8.size()));
    bytes_.append(utf8);
}

void BoxWriter::writeKey(const BoxKey& key) {
    if (const auto* number = std::get_if<quint32>(&key)) {
        writeByte(kKeyTypeNumber);
        writeUint32(*number);
        return;
    }
    const QByteArray utf8 = std::get<QString>(key).toUtf8();
    // A text key's length must fit the single length byte written next, so a longer key is refused
    // before anything is appended.
    if (utf8.size() > 255) throw BoxError(QStringLiteral("Key must not be longer than 255 bytes."));
    writeByte(kKeyTypeText);
    writeByte(quint8(utf8.size()));
    bytes_.append(utf8);
}

void BoxWriter::writeBoolValue(bool value) {
    writeByte(quint8(BoxValue::Kind::boolean));
    writeByte(value ? 1 : 0);
}

void BoxWriter::writeTextValue(const QString& value) {
    writeByte(quint8(BoxValue::Kind::text));
    writeText(value);
}

void BoxWriter::writeWholeNumberValue(qint64 value) {
    writeByte(quint8(BoxValue::Kind::wholeNumber));
    writeDouble(double(value));
}

void BoxWriter::writeTextListValue(const QStringList& values) {
    writeByte(quint8(BoxValue::Kind::textList));
    writeUint32(quint32(values.size()));
    for (const QString& text : values) writeText(text);
}

// Writes the kind byte, then a payload chosen by kind, and ignores the BoxValue fields that kind
// does not use. Lists and maps write a 32-bit count and then recurse. A map writes each key as a
// full typed value, not as a BoxKey.
void BoxWriter::writeValue(const BoxValue& value) {
    using Kind = BoxValue::Kind;
    writeByte(quint8(value.kind));
    switch (value.kind) {
        case Kind::absent:
            return;
        case Kind::wholeNumber:
        // Both number kinds share the double payload; only the kind byte tells a reader to treat
        // it as whole.
        case Kind::realNumber:
            writeDouble(value.number);
            return;
        case Kind::boolean:
            writeByte(value.flag ? 1 : 0);
            return;
        case Kind::text:
            writeText(value.text);
            return;
        case Kind::bytes:
            writeUint32(quint32(value.bytes.size()));
            bytes_.append(value.bytes);
            return;
        case Kind::wholeList:
        case Kind::realList:
            writeUint32(quint32(value.numbers.size()));
            for (double n : value.numbers) writeDouble(n);
            return;
        case Kind::boolList:
            writeUint32(quint32(value.flags.size()));
            for (bool b : value.flags) writeByte(b ? 1 : 0);
            return;
        case Kind::textList:
            writeUint32(quint32(value.texts.size()));
            for (const QString& text : value.texts) writeText(text);
            return;
        case Kind::mixedList:
            writeUint32(quint32(value.items.size()));
            for (const BoxValue& item : value.items) writeValue(item);
            return;
        case Kind::map:
            writeUint32(quint32(value.entries.size()));
            for (const auto& [key, item] : value.entries) {
                writeValue(key);
                writeValue(item);
            }
            return;
        // The kind byte 33 is already written; the adapter writes only the record body.
        case Kind::record:
            PersistentDataAdapter::write(*this, *value.record);
            return;
    }
    // Reached only for a kind without a case above, which a Kind cast from an arbitrary integer
    // can carry.
    throw BoxError(QStringLiteral("Cannot write a value of type %1.").arg(int(value.kind)));
}

// --- reading ---------------------------------------------------------------------------------

QByteArrayView BoxReader::take(qsizetype count) {
    // Every read passes through here, so a short region throws before any byte past its end is
    // touched. The returned view points into the reader's data and lives only as long as that
    // data.
    if (count < 0 || count > remaining()) throw BoxError(QStringLiteral("Not enough bytes available."));
    const QByteArrayView part = data_.sliced(pos_, count);
    pos_ += count;
    return part;
}

quint8 BoxReader::readByte() {
    return quint8(take(1)[0]);
}

quint32 BoxReader::readUint32() {
    return readLe32(take(4).data());
}

double BoxReader::readDouble() {
    return std::bit_cast<double>(qFromLittleEndian<quint64>(take(8).data()));
}

qint64 BoxReader::readWholeNumber() {
    const double value = readDouble();
    // Outside this range the truncation would be undefined; no client writes such a number.
    if (!std::isfinite(value) || value <= -9.2e18 || value >= 9.2e18) {
        throw BoxError(QStringLiteral("Whole number out of range."));
    }
    return qint64(value);
}

// elementSize is the fewest bytes each element can occupy, so a bad count is refused before
// anything is reserved. With 10 bytes left, a realList count of 2 (16 bytes) throws and a count of
// 1 passes.
quint32 BoxReader::readCount(qsizetype elementSize) {
    const quint32 count = readUint32();
    // A count that cannot fit in what is left is a value shorter than its own counts.
    if (qsizetype(count) > remaining() / elementSize)
        throw BoxError(QStringLiteral("Not enough bytes available."));
    return count;
}

QString BoxReader::readUtf8(qsizetype byteCount) {
    const QByteArrayView raw = take(byteCount);
    // Stateless keeps no partial sequence between calls. ConvertInitialBom keeps a leading U+FEFF
    // in the text instead of dropping it, so text reads back as it was written.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(raw);
    // Without this check, malformed bytes would decode to replacement characters; here they fail
    // the read instead.
    if (decoder.hasError()) throw BoxError(QStringLiteral("Invalid UTF-8 text."));
    return text;
}

QString BoxReader::readText() {
    return readUtf8(readUint32());
}

BoxKey BoxReader::readKey() {
    switch (readByte()) {
        case kKeyTypeNumber:
            return readUint32();
        case kKeyTypeText:
            // The one-byte length matches the 255-byte limit that writeKey enforces.
            return readUtf8(readByte());
        default:
            throw BoxError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
    }
}

BoxValue BoxReader::readValue() {
    using Kind = BoxValue::Kind;
    BoxValue value;
    const quint8 typeByte = readByte();
    // Byte 33 decodes through PersistentDataAdapter, because type id 1 is the only known one; any
    // other byte from 32 up throws.
    if (typeByte >= kFirstRecordTypeByte) {
        const int typeId = typeByte - kFirstRecordTypeByte;
        if (typeId != PersistentDataAdapter::typeId) {
            throw BoxError(
                QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
                    .arg(typeId));
        }
        value.kind = Kind::record;
        value.record = std::make_shared<const PersistentData>(PersistentDataAdapter::read(*this));
        return value;
    }
    // Bytes below 32 are cast straight to Kind; values 12 to 31 have no case and reach the default
    // branch.
    value.kind = Kind(typeByte);
    switch (value.kind) {
        case Kind::absent:
            break;
        case Kind::wholeNumber:
        case Kind::realNumber:
            value.number = readDouble();
            break;
        case Kind::boolean:
            value.flag = readByte() != 0;
            break;
        case Kind::text:
            value.text = readText();
            break;
        case Kind::bytes:
            // The byte count is checked against what remains before take copies the bytes out.
            value.bytes = take(readCount(1)).toByteArray();
            break;
        case Kind::wholeList:
        case Kind::realList: {
            // The count is capped at remaining()/8 before reserve, so the reservation never
            // exceeds what the data could hold.
            const quint32 count = readCount(8);
            value.numbers.reserve(count);
            for (quint32 i = 0; i < count; ++i) value.numbers.push_back(readDouble());
            break;
        }
        case Kind::boolList: {
            const quint32 count = readCount(1);
            for (quint32 i = 0; i < count; ++i) value.flags.push_back(readByte() != 0);
            break;
        }
        case Kind::textList: {
            // Each text takes at least its 4-byte length.
            const quint32 count = readCount(4);
            value.texts.reserve(count);
            for (quint32 i = 0; i < count; ++i) value.texts.append(readText());
            break;
        }
        case Kind::mixedList: {
            // Each item takes at least its kind byte; items recurse through readValue.
            const quint32 count = readCount(1);
            for (quint32 i = 0; i < count; ++i) value.items.push_back(readValue());
            break;
        }
        case Kind::map: {
            // An entry is two typed values of at least one kind byte each, hence 2 bytes per
            // entry. Entries stay in file order, and duplicate keys are kept.
            const quint32 count = readCount(2);
            for (quint32 i = 0; i < count; ++i) {
                BoxValue key = readValue();
                BoxValue item = readValue();
                value.entries.emplace_back(std::move(key), std::move(item));
            }
            break;
        }
        default:
            throw BoxError(
                QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?")
                    .arg(typeByte));
    }
    return value;
}

// --- frames ----------------------------------------------------------------------------------

quint32 crc32(QByteArrayView bytes) {
    // Given a null buffer, zlib returns its starting CRC value.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    while (left > 0) {
        // zlib takes an unsigned int length, so a longer input is fed in chunks, each continuing
        // the previous CRC.
        const uInt chunk = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
        crc = ::crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return quint32(crc);
}

QByteArray encodeFrame(const BoxKey& key, const BoxValue* value) {
    BoxWriter writer;
    writer.writeUint32(0);  // the length, filled in below
    writer.writeKey(key);
    if (value) writer.writeValue(*value);
    QByteArray& bytes = writer.bytes();
    // The length counts the whole frame, including its own field and the 4-byte CRC appended next.
    // A number key with no value gives 4 + 5 + 4 = 13.
    const quint32 length = quint32(bytes.size() + 4);
    qToLittleEndian(length, bytes.data());
    // The CRC covers the patched length as well as key and value, so a damaged length also fails
    // the checksum.
    writer.writeUint32(crc32(bytes));
    return std::move(bytes);
}

ScanResult scanFrames(QByteArrayView file) {
    ScanResult result;
    qint64 pos = 0;
    const qint64 size = file.size();
    // Fewer than 4 bytes left cannot hold a length, and they count as a damaged tail.
    while (size - pos >= 4) {
        const quint32 length = readLe32(file.data() + pos);
        // The second test is length > size - pos, rearranged so that neither side can wrap. In a
        // 100-byte file at pos 90, a length of 12 stops the scan.
        if (length < kMinFrameLength || qint64(length) - 4 > size - pos - 4) break;
        const QByteArrayView frameBytes = file.sliced(pos, length);
        // A checksum mismatch ends the scan quietly; decoding errors in frames that pass the
        // checksum propagate as BoxError.
        if (crc32(frameBytes.first(length - 4)) != readLe32(frameBytes.data() + length - 4)) break;

        // The reader sees only the key and value, between the 4-byte length and the 4-byte CRC.
        BoxReader reader(frameBytes.sliced(4, length - 8));
        Frame frame;
        frame.offset = pos;
        frame.length = length;
        frame.key = reader.readKey();
        // No bytes after the key means the frame is a deletion, and value stays empty.
        if (reader.remaining() > 0) frame.value = reader.readValue();
        result.frames.push_back(std::move(frame));
        pos += length;
    }
    // The offset just past the last good frame, or 0 if the very first frame fails.
    result.validLength = pos;
    return result;
}

}  // namespace box_codec
