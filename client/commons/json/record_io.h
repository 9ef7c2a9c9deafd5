#pragma once

#include "commons/json/envelope_code.h"
#include "commons/json/json_kind.h"
#include "commons/money.h"
#include "commons/plain_number.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>

// One description of a record's keys serves both directions: a record lists its keys once, in reading
// order, as calls on an `io` object (`io.text("id", r.id)`), and record_io::read / record_io::write run that
// list against a JSON object. Reading stops at the first value of the wrong kind (JsonKindError names the
// key); writing produces the record's JSON mirror with every key, absent values as null unless the key says
// it is left out.
//
// A record R provides `template <class Self, class Io> static void fields(Self& r, Io& io)`. Request records
// are only ever written, so their lists may use the writer's plain-value kinds (a QString, a qint64, a flag,
// a fixed value).
namespace record_io {

// How a key is written when its field is absent.
enum class Absent { null, omitted };

// An integer that must survive exactly: order numbers and ids. A JSON integer is taken as it is; a JSON
// real only when it is whole and small enough that the double holds it exactly (|x| ≤ 2^53), so nothing
// ever arrives rounded. Anything else fails like a wrong kind.
std::optional<qint64> exactInteger(const Json& object, const std::string& key);

// A number as its mirror shows it: whole values as integers, since the service sends them so and a mirror
// that turned 3 into 3.0 would show "3.0" in tables.
Json numeralValue(const std::optional<double>& value);

class Reader {
  public:
    explicit Reader(const Json& object) : object_(json_kind::requireObject(object)) {}

    void text(const char* key, std::optional<QString>& field, Absent = Absent::null) {
        field = json_kind::text(object_, key);
    }
    // A key the record cannot do without: missing or null fails like a wrong kind.
    void text(const char* key, QString& field) {
        std::optional<QString> value = json_kind::text(object_, key);
        if (!value) throw JsonKindError(key, "text", "nothing");
        field = std::move(*value);
    }
    void textForm(const char* key, std::optional<QString>& field) {
        field = json_kind::textForm(object_, key);
    }
    void number(const char* key, std::optional<double>& field) { field = json_kind::number(object_, key); }
    void numeral(const char* key, std::optional<double>& field) { field = json_kind::number(object_, key); }
    void integer(const char* key, std::optional<qint64>& field, Absent = Absent::null) {
        field = json_kind::integer(object_, key);
    }
    void exact(const char* key, std::optional<qint64>& field) { field = exactInteger(object_, key); }
    // The envelope's code by its one rule; no value of any kind fails the record.
    void code(const char* key, EnvelopeCode& field) {
        field = EnvelopeCode::read(json_kind::find(object_, key));
    }
    // A code that must be a JSON integer, or any number: any other kind fails like a wrong kind.
    void integer(const char* key, EnvelopeCode& field) { field = json_kind::integer(object_, key); }
    void number(const char* key, EnvelopeCode& field) {
        checkNumber(key);
        code(key, field);
    }
    void boolean(const char* key, std::optional<bool>& field) { field = json_kind::boolean(object_, key); }
    void money(const char* key, std::optional<Money>& field) { field = Money::read(object_, key); }
    // The same, also noting whether the service wrote the number with a decimal point.
    void money(const char* key, std::optional<Money>& field, NumberKind& kind) {
        money(key, field);
        kind = kindOf(key);
    }
    void number(const char* key, std::optional<double>& field, NumberKind& kind) {
        number(key, field);
        kind = kindOf(key);
    }
    void any(const char* key, std::optional<Json>& field) { field = json_kind::any(object_, key); }
    void textList(const char* key, std::optional<QStringList>& field) {
        field = json_kind::textList(object_, key);
    }
    template <class R>
    void record(const char* key, std::optional<R>& field, Absent = Absent::null) {
        field = json_kind::record<R>(object_, key);
    }
    template <class R>
    void list(const char* key, std::optional<QList<R>>& field, Absent = Absent::null) {
        field = json_kind::list<R>(object_, key);
    }

    // Lenient kinds: what does not fit leaves the field without value instead of failing the record.
    // Only a list is read; any other value leaves the field absent.
    template <class R>
    void listIfList(const char* key, std::optional<QList<R>>& field, Absent = Absent::null) {
        const Json* value = json_kind::find(object_, key);
        field.reset();
        if (value && value->is_array()) field = json_kind::list<R>(object_, key);
    }
    // A present list that cannot be read, or a value that is no list, reads as an empty list.
    template <class R>
    void listOrEmpty(const char* key, std::optional<QList<R>>& field, Absent = Absent::null) {
        field.reset();
        if (!json_kind::find(object_, key)) return;
        try {
            field = json_kind::list<R>(object_, key);
        } catch (const JsonKindError&) {
            field = QList<R>();
        }
    }
    // A nested record that cannot be read reads as none.
    template <class R>
    void recordOrNone(const char* key, std::optional<R>& field, Absent = Absent::null) {
        try {
            field = json_kind::record<R>(object_, key);
        } catch (const JsonKindError&) {
            field.reset();
        }
    }

    // Keys that are checked for their kind but not kept.
    void checkText(const char* key) { json_kind::text(object_, key); }
    void checkNumber(const char* key) { json_kind::number(object_, key); }
    void checkInteger(const char* key) { json_kind::integer(object_, key); }

    const Json& object() const { return object_; }
    static constexpr bool reading = true;

  private:
    NumberKind kindOf(const char* key) const {
        const Json* value = json_kind::find(object_, key);
        return value && value->is_number_integer() ? NumberKind::integer : NumberKind::real;
    }
    const Json& object_;
};

// Reads whatever it gets and never fails on content: a value that is not a map reads as an empty map, a text
// takes the text form of any value, an integer is an integer as it is or a text form that parses as one.
class ConvertingReader {
  public:
    explicit ConvertingReader(const Json& object) : object_(object.is_object() ? object : empty()) {}

    void text(const char* key, std::optional<QString>& field) {
        const Json* value = json_kind::find(object_, key);
        field = value ? std::optional<QString>(json_kind::textOf(*value)) : std::nullopt;
    }
    void integer(const char* key, std::optional<qint64>& field) {
        field = integerOf(json_kind::find(object_, key));
    }
    // Only a text counts; any other value reads as none.
    void textIfText(const char* key, std::optional<QString>& field) {
        const Json* value = json_kind::find(object_, key);
        field =
            value && value->is_string() ? std::optional<QString>(json_kind::textOf(*value)) : std::nullopt;
    }
    // Only a number counts; any other value reads as none.
    void number(const char* key, std::optional<double>& field) {
        const Json* value = json_kind::find(object_, key);
        field = value && value->is_number() ? std::optional<double>(value->get<double>()) : std::nullopt;
    }
    // Only true or false counts; any other value reads as none.
    void boolean(const char* key, std::optional<bool>& field) {
        const Json* value = json_kind::find(object_, key);
        field = value && value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
    }
    // A list of the entries' text forms (a null entry as "null"); any other value reads as none.
    void textList(const char* key, std::optional<QStringList>& field) {
        const Json* value = json_kind::find(object_, key);
        field.reset();
        if (!value || !value->is_array()) return;
        QStringList texts;
        for (const Json& item : *value) texts << json_kind::textOf(item);
        field = std::move(texts);
    }
    // The value as received, null included; none only when the key is missing.
    void asSent(const char* key, std::optional<Json>& field) {
        const auto it = object_.find(key);
        field = it != object_.end() ? std::optional<Json>(*it) : std::nullopt;
    }
    void asSent(const char* key, EnvelopeCode& field) {
        const auto it = object_.find(key);
        field = it != object_.end() ? EnvelopeCode(*it) : EnvelopeCode();
    }

    // A list reads entry by entry, an entry that is no map as an empty record; any other value reads as none.
    template <class R>
    void list(const char* key, std::optional<QList<R>>& field) {
        const Json* value = json_kind::find(object_, key);
        field.reset();
        if (!value || !value->is_array()) return;
        QList<R> items;
        items.reserve(qsizetype(value->size()));
        for (const Json& item : *value) {
            R record;
            ConvertingReader io(item);
            R::fields(record, io);
            items << std::move(record);
        }
        field = std::move(items);
    }

    // A key that is there reads as a list, an empty one when its value is no list (null included); none
    // only when the key is missing.
    template <class R>
    void listIfPresent(const char* key, std::optional<QList<R>>& field) {
        field.reset();
        if (!object_.contains(key)) return;
        list(key, field);
        if (!field) field = QList<R>();
    }

    static std::optional<qint64> integerOf(const Json* value);

    const Json& object() const { return object_; }
    static constexpr bool reading = true;

  private:
    static const Json& empty();
    const Json& object_;
};

class Writer {
  public:
    void text(const char* key, const std::optional<QString>& field, Absent absent = Absent::null) {
        put(key, field.has_value(), absent, [&] { return json_kind::value(field); });
    }
    void text(const char* key, const QString& field) { out[key] = json_kind::toStd(field); }
    void textForm(const char* key, const std::optional<QString>& field) {
        out[key] = json_kind::value(field);
    }
    void textIfText(const char* key, const std::optional<QString>& field) { text(key, field); }
    void number(const char* key, const std::optional<double>& field) { out[key] = json_kind::value(field); }
    void numeral(const char* key, const std::optional<double>& field) { out[key] = numeralValue(field); }
    void numeral(const char* key, double field) { out[key] = numeralValue(field); }
    void integer(const char* key, const std::optional<qint64>& field, Absent absent = Absent::null) {
        put(key, field.has_value(), absent, [&] { return json_kind::value(field); });
    }
    void integer(const char* key, qint64 field) { out[key] = field; }
    void exact(const char* key, const std::optional<qint64>& field) { out[key] = json_kind::value(field); }
    void boolean(const char* key, const std::optional<bool>& field) { out[key] = json_kind::value(field); }
    // A switch the service takes as 1 or 0.
    void flag(const char* key, bool field) { out[key] = field ? 1 : 0; }
    void money(const char* key, const std::optional<Money>& field) { out[key] = toJson(field); }
    // Written back the way it was read: 30.0 stays a real.
    void money(const char* key, const std::optional<Money>& field, NumberKind kind) {
        out[key] = field && kind == NumberKind::real ? Json(double(field->cents()) / 100) : toJson(field);
    }
    void number(const char* key, const std::optional<double>& field, NumberKind kind) {
        out[key] = field && kind == NumberKind::integer ? numeralValue(field) : json_kind::value(field);
    }
    void any(const char* key, const std::optional<Json>& field) { out[key] = field ? *field : Json(); }
    void asSent(const char* key, const std::optional<Json>& field) { any(key, field); }
    void asSent(const char* key, const EnvelopeCode& field) { any(key, field.sent()); }
    void code(const char* key, const EnvelopeCode& field) { out[key] = json_kind::value(field.value()); }
    void integer(const char* key, const EnvelopeCode& field) { code(key, field); }
    void number(const char* key, const EnvelopeCode& field) { code(key, field); }
    void textList(const char* key, const std::optional<QStringList>& field) {
        out[key] = json_kind::value(field);
    }
    void textList(const char* key, const QStringList& field) {
        out[key] = json_kind::value(std::optional<QStringList>(field));
    }
    // A key whose value is the same in every request.
    void constant(const char* key, Json value) { out[key] = std::move(value); }
    template <class R>
    void record(const char* key, const std::optional<R>& field, Absent absent = Absent::null) {
        put(key, field.has_value(), absent, [&] { return field->toJson(); });
    }
    template <class R>
    void list(const char* key, const std::optional<QList<R>>& field, Absent absent = Absent::null) {
        put(key, field.has_value(), absent, [&] {
            Json items = Json::array();
            for (const R& item : *field) items.push_back(item.toJson());
            return items;
        });
    }
    template <class R>
    void listIfList(const char* key, const std::optional<QList<R>>& field, Absent absent = Absent::null) {
        list(key, field, absent);
    }
    template <class R>
    void listOrEmpty(const char* key, const std::optional<QList<R>>& field, Absent absent = Absent::null) {
        list(key, field, absent);
    }
    template <class R>
    void recordOrNone(const char* key, const std::optional<R>& field, Absent absent = Absent::null) {
        record(key, field, absent);
    }
    template <class R>
    void listIfPresent(const char* key, const std::optional<QList<R>>& field) {
        list(key, field, Absent::omitted);
    }

    void checkText(const char*) {}
    void checkNumber(const char*) {}
    void checkInteger(const char*) {}

    static constexpr bool reading = false;
    Json out = Json::object();

  private:
    template <class Make>
    void put(const char* key, bool present, Absent absent, Make make) {
        if (present)
            out[key] = make();
        else if (absent == Absent::null)
            out[key] = Json();
    }
};

// Reads one record object; with Reader, a value that is not a map fails like a wrong kind.
template <class R, class Io = Reader>
R read(const Json& object) {
    R record;
    Io io(object);
    R::fields(record, io);
    return record;
}

template <class R>
R readConverting(const Json& object) {
    return read<R, ConvertingReader>(object);
}

template <class R>
Json write(const R& record) {
    Writer io;
    R::fields(record, io);
    return std::move(io.out);
}

// The records' maps, in list order.
template <class R>
Json writeList(const QList<R>& records) {
    Json out = Json::array();
    for (const R& record : records) out.push_back(record.toJson());
    return out;
}

}  // namespace record_io

// Declares a record's reader, mirror, key list and equality (inside the record's struct).
#define TLR_RECORD_IO_MEMBERS(R)         \
    static R fromJson(const Json& json); \
    Json toJson() const;                 \
    template <class Self, class Io>      \
    static void fields(Self& r, Io& io); \
    bool operator==(const R&) const = default;

// Defines R::fromJson (one record object, read with `Io`) and R::toJson through R::fields.
#define TLR_RECORD_IO_JSON_WITH(R, Io)       \
    R R::fromJson(const Json& json) {        \
        return record_io::read<R, Io>(json); \
    }                                        \
    Json R::toJson() const {                 \
        return record_io::write(*this);      \
    }

#define TLR_RECORD_IO_JSON(R) TLR_RECORD_IO_JSON_WITH(R, record_io::Reader)
// The same for a record read with ConvertingReader.
#define TLR_RECORD_IO_CONVERTING_JSON(R) TLR_RECORD_IO_JSON_WITH(R, record_io::ConvertingReader)
