/*
 * Maps PersistentData to and from a record body. write emits a one-byte field count and then, for
 * each field, its number as a raw double followed by a typed value. read collects every
 * number-value pair into Fields and pulls each field out by number, checking its kind. A field
 * that is missing or absent takes the value of a default-constructed PersistentData, or an empty
 * result for lists, maps, times and sorts. The order of fields in the body is free; only the
 * numbers tie writer and reader together.
 */
#include "adapters/persistent_data_adapter.h"

#include <map>

using box_codec::BoxError;
using box_codec::BoxReader;
using box_codec::BoxValue;
using box_codec::BoxWriter;
using Kind = BoxValue::Kind;

namespace {

// Writes a map value by hand: kind byte, entry count, then each account as a text value. Its value
// follows through the given BoxWriter member, or as an absent value when the optional is empty.
// Fields::map reads this shape back.
template <class T, class WriteValue>
void writeAccountMap(BoxWriter& w, const QList<QPair<QString, std::optional<T>>>& map,
                     WriteValue writeValue) {
    w.writeByte(quint8(Kind::map));
    w.writeUint32(quint32(map.size()));
    for (const auto& [account, value] : map) {
        w.writeTextValue(account);
        if (value) {
            (w.*writeValue)(*value);
        } else {
            w.writeAbsentValue();
        }
    }
}

void writeTime(BoxWriter& w, const std::optional<QDateTime>& time) {
    if (time) {
        // Times are stored as milliseconds since the epoch in a whole-number value; an empty
        // optional becomes an absent value, which time() reads back as empty.
        w.writeWholeNumberValue(time->toMSecsSinceEpoch());
    } else {
        w.writeAbsentValue();
    }
}

QString sortName(const std::optional<DeviceSortOption>& option) {
    // An unset option is written under the unsorted option's name rather than as an absent value.
    return option.value_or(DeviceSortOption::unsorted).name();
}

[[noreturn]] void wrongKind(qint64 field) {
    throw BoxError(QStringLiteral("Field %1 of the settings record has the wrong kind.").arg(field));
}

// Accepts only wholeNumber values strictly inside ±9.2e18, which keeps the cast to qint64 defined;
// NaN fails both comparisons and is rejected. The cast truncates toward zero, so 2.9 yields 2.
qint64 wholeOf(const BoxValue& value, qint64 field) {
    if (value.kind != Kind::wholeNumber || !(value.number > -9.2e18 && value.number < 9.2e18))
        wrongKind(field);
    return qint64(value.number);
}

// Field number → value as read; a later occurrence of a number replaces an earlier one.
class Fields {
  public:
    explicit Fields(std::map<qint64, BoxValue> values) : values_(std::move(values)) {}

    // Present with a value other than absent.
    const BoxValue* given(qint64 field) const {
        const auto it = values_.find(field);
        // An absent value counts as missing, so a scalar field falls back instead of failing its
        // kind check.
        return it == values_.end() || it->second.kind == Kind::absent ? nullptr : &it->second;
    }

    bool boolean(qint64 field, bool fallback) const {
        const BoxValue* v = given(field);
        if (!v) return fallback;
        if (v->kind != Kind::boolean) wrongKind(field);
        return v->flag;
    }

    QString text(qint64 field, const QString& fallback) const {
        const BoxValue* v = given(field);
        if (!v) return fallback;
        if (v->kind != Kind::text) wrongKind(field);
        return v->text;
    }

    qint64 whole(qint64 field, qint64 fallback) const {
        const BoxValue* v = given(field);
        return v ? wholeOf(*v, field) : fallback;
    }

    // Accepts either a textList or a mixedList whose items are all text. Any other kind, or a
    // non-text item, throws, and a missing field yields an empty list.
    QStringList texts(qint64 field) const {
        const BoxValue* v = given(field);
        if (!v) return {};
        if (v->kind == Kind::textList) return v->texts;
        if (v->kind != Kind::mixedList) wrongKind(field);
        QStringList texts;
        for (const BoxValue& item : v->items) {
            if (item.kind != Kind::text) wrongKind(field);
            texts.append(item.text);
        }
        return texts;
    }

    std::optional<QDateTime> time(qint64 field) const {
        const BoxValue* v = given(field);
        if (!v) return std::nullopt;
        // The stored milliseconds pass the same range check as any whole number before becoming a
        // QDateTime.
        return QDateTime::fromMSecsSinceEpoch(wholeOf(*v, field));
    }

    std::optional<DeviceSortOption> sort(qint64 field) const {
        const BoxValue* v = given(field);
        if (!v) return std::nullopt;
        if (v->kind != Kind::text) wrongKind(field);
        return DeviceSortOption::fromName(v->text);
    }

    // The map fields must be maps even when the field is missing its value; a missing field is empty.
    template <class T, class Convert>
    QList<QPair<QString, std::optional<T>>> map(qint64 field, Convert convert) const {
        QList<QPair<QString, std::optional<T>>> result;
        const auto it = values_.find(field);
        if (it == values_.end()) return result;
        if (it->second.kind != Kind::map) wrongKind(field);
        for (const auto& [key, item] : it->second.entries) {
            if (key.kind != Kind::text) wrongKind(field);
            std::optional<T> converted;
            // An absent entry value becomes an empty optional; a present one must pass convert,
            // which throws on the wrong kind.
            if (item.kind != Kind::absent) converted = convert(item, field);
            // A repeated account keeps its first position but takes the later value: entries a→x,
            // b→y, a→z give [(a, z), (b, y)].
            auto existing = std::find_if(result.begin(), result.end(),
                                         [&](const auto& entry) { return entry.first == key.text; });
            if (existing != result.end()) {
                existing->second = std::move(converted);
            } else {
                result.append({key.text, std::move(converted)});
            }
        }
        return result;
    }

  private:
    std::map<qint64, BoxValue> values_;
};

// The converter for text-valued maps, with the same signature as wholeOf so either can be passed
// to Fields::map.
QString textOf(const BoxValue& value, qint64 field) {
    if (value.kind != Kind::text) wrongKind(field);
    return value.text;
}

}  // namespace

void PersistentDataAdapter::write(BoxWriter& w, const PersistentData& d) {
    // read consumes exactly this many number-value pairs, so the count must equal the 21 fields
    // written below. Field 20 can sit after field 6 because read looks fields up by number.
    w.writeByte(fieldCount);
    // Field numbers are bare doubles with no kind byte in front; read takes them with
    // readWholeNumber.
    const auto field = [&w](int number) { w.writeDouble(double(number)); };
    field(0);
    w.writeBoolValue(d.rememberMe);
    field(1);
    w.writeBoolValue(d.closeSilently);
    field(2);
    w.writeBoolValue(d.quitOnClose);
    field(3);
    w.writeBoolValue(d.landscapeMode);
    field(4);
    w.writeTextValue(d.zoomLevel);
    field(5);
    w.writeTextValue(d.resolutionRadio);
    field(6);
    w.writeWholeNumberValue(d.videoLevel);
    field(20);
    w.writeWholeNumberValue(d.previewVideoQuality);
    field(7);
    writeAccountMap(w, d.loginList, &BoxWriter::writeTextValue);
    field(8);
    w.writeTextListValue(d.authList);
    field(9);
    w.writeTextListValue(d.noWeakPasswordList);
    field(10);
    w.writeBoolValue(d.haveNoAccessDevice);
    field(11);
    w.writeTextListValue(d.expireWarningList);
    field(12);
    w.writeBoolValue(d.autoLogin);
    field(13);
    writeAccountMap(w, d.rememberList, &BoxWriter::writeTextValue);
    field(14);
    writeTime(w, d.previousActivityPopupTime);
    field(15);
    writeTime(w, d.previousCouponPopupTime);
    field(16);
    w.writeTextValue(sortName(d.deviceSort));
    field(17);
    w.writeTextValue(sortName(d.groupSort));
    field(18);
    writeAccountMap(w, d.previousExpirationDataTimeMap, &BoxWriter::writeWholeNumberValue);
    field(19);
    w.writeBoolValue(d.showPreviewExpirationTime);
}

PersistentData PersistentDataAdapter::read(BoxReader& reader) {
    // The count is one byte, so a record holds at most 255 pairs; a fractional field number is
    // truncated when read.
    const quint8 count = reader.readByte();
    std::map<qint64, BoxValue> values;
    for (int i = 0; i < count; ++i) {
        const qint64 number = reader.readWholeNumber();
        // Assignment rather than insertion, so a later repeat of a field number replaces the
        // earlier value.
        values[number] = reader.readValue();
    }
    const Fields f(std::move(values));
    // Scalar fallbacks come from a freshly constructed PersistentData.
    const PersistentData defaults;
    PersistentData d;
    d.rememberMe = f.boolean(0, defaults.rememberMe);
    d.closeSilently = f.boolean(1, defaults.closeSilently);
    d.quitOnClose = f.boolean(2, defaults.quitOnClose);
    d.landscapeMode = f.boolean(3, defaults.landscapeMode);
    d.zoomLevel = f.text(4, defaults.zoomLevel);
    d.resolutionRadio = f.text(5, defaults.resolutionRadio);
    d.videoLevel = f.whole(6, defaults.videoLevel);
    d.previewVideoQuality = f.whole(20, defaults.previewVideoQuality);
    d.loginList = f.map<QString>(7, textOf);
    d.authList = f.texts(8);
    d.noWeakPasswordList = f.texts(9);
    d.haveNoAccessDevice = f.boolean(10, defaults.haveNoAccessDevice);
    d.expireWarningList = f.texts(11);
    d.autoLogin = f.boolean(12, defaults.autoLogin);
    d.rememberList = f.map<QString>(13, textOf);
    d.previousActivityPopupTime = f.time(14);
    d.previousCouponPopupTime = f.time(15);
    d.deviceSort = f.sort(16);
    d.groupSort = f.sort(17);
    // Expiration times stay raw milliseconds here; wholeOf range-checks them, but they are not
    // turned into QDateTime.
    d.previousExpirationDataTimeMap = f.map<qint64>(18, wholeOf);
    d.showPreviewExpirationTime = f.boolean(19, defaults.showPreviewExpirationTime);
    return d;
}
