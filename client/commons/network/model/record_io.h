#pragma once

#include "commons/json/json_kind.h"
#include "commons/money.h"
#include "commons/network/model/base_response.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

// One description of a record's keys serves both directions: a record lists its keys once, in reading
// order, as calls on an `io` object (`io.text("id", r.id)`), and record_io::read / record_io::write run that
// list against a JSON object. Reading stops at the first value of the wrong kind (JsonKindError names the
// key); writing produces the record's JSON mirror with every key, absent values as null.
//
// A record R provides `template <class Self, class Io> static void fields(Self& r, Io& io)`.
namespace record_io {

// An integer that must survive exactly: order numbers and ids. A JSON integer is taken as it is; a JSON
// real only when it is whole and small enough that the double holds it exactly (|x| ≤ 2^53), so nothing
// ever arrives rounded. Anything else fails like a wrong kind.
std::optional<qint64> exactInteger(const Json& object, const std::string& key);

class Reader {
  public:
    explicit Reader(const Json& object) : object_(json_kind::requireObject(object)) {}

    void text(const char* key, std::optional<QString>& field) { field = json_kind::text(object_, key); }
    void textForm(const char* key, std::optional<QString>& field) {
        field = json_kind::textForm(object_, key);
    }
    void number(const char* key, std::optional<double>& field) { field = json_kind::number(object_, key); }
    void integer(const char* key, std::optional<qint64>& field) { field = json_kind::integer(object_, key); }
    void exact(const char* key, std::optional<qint64>& field) { field = exactInteger(object_, key); }
    void money(const char* key, std::optional<Money>& field) { field = Money::read(object_, key); }
    void any(const char* key, std::optional<Json>& field) { field = json_kind::any(object_, key); }
    void textList(const char* key, std::optional<QStringList>& field) {
        field = json_kind::textList(object_, key);
    }
    template <class R>
    void record(const char* key, std::optional<R>& field) {
        field = json_kind::record<R>(object_, key);
    }
    template <class R>
    void list(const char* key, std::optional<QList<R>>& field) {
        field = json_kind::list<R>(object_, key);
    }

    // Keys that are checked for their kind but not kept.
    void checkText(const char* key) { json_kind::text(object_, key); }
    void checkNumber(const char* key) { json_kind::number(object_, key); }
    void checkInteger(const char* key) { json_kind::integer(object_, key); }

    const Json& object() const { return object_; }
    static constexpr bool reading = true;

  private:
    const Json& object_;
};

class Writer {
  public:
    void text(const char* key, const std::optional<QString>& field) { out[key] = json_kind::value(field); }
    void textForm(const char* key, const std::optional<QString>& field) {
        out[key] = json_kind::value(field);
    }
    void number(const char* key, const std::optional<double>& field) { out[key] = json_kind::value(field); }
    void integer(const char* key, const std::optional<qint64>& field) { out[key] = json_kind::value(field); }
    void exact(const char* key, const std::optional<qint64>& field) { out[key] = json_kind::value(field); }
    void money(const char* key, const std::optional<Money>& field) { out[key] = toJson(field); }
    void any(const char* key, const std::optional<Json>& field) { out[key] = field ? *field : Json(); }
    void textList(const char* key, const std::optional<QStringList>& field) {
        out[key] = json_kind::value(field);
    }
    template <class R>
    void record(const char* key, const std::optional<R>& field) {
        out[key] = field ? field->toJson() : Json();
    }
    template <class R>
    void list(const char* key, const std::optional<QList<R>>& field) {
        if (!field) {
            out[key] = Json();
            return;
        }
        Json items = Json::array();
        for (const R& item : *field) items.push_back(item.toJson());
        out[key] = std::move(items);
    }

    void checkText(const char*) {}
    void checkNumber(const char*) {}
    void checkInteger(const char*) {}

    static constexpr bool reading = false;
    Json out = Json::object();
};

template <class R>
R read(const Json& object) {
    R record;
    Reader io(object);
    R::fields(record, io);
    return record;
}

// A whole answer body: one that is not a map is first made an envelope (code 500 with the reason), as the
// envelope itself is read.
template <class R>
R readAnswer(const Json& answer) {
    if (answer.is_object()) return read<R>(answer);
    return read<R>(BaseResponse::_normalizeResponse(answer));
}

template <class R>
Json write(const R& record) {
    Writer io;
    R::fields(record, io);
    return std::move(io.out);
}

}  // namespace record_io

// Declares a record's reader, mirror, key list and equality (inside the record's struct).
#define TLR_RECORD_IO_MEMBERS(R)         \
    static R fromJson(const Json& json); \
    Json toJson() const;                 \
    template <class Self, class Io>      \
    static void fields(Self& r, Io& io); \
    bool operator==(const R&) const = default;

// Defines R::fromJson (one record object) and R::toJson through R::fields.
#define TLR_RECORD_IO_JSON(R)            \
    R R::fromJson(const Json& json) {    \
        return record_io::read<R>(json); \
    }                                    \
    Json R::toJson() const {             \
        return record_io::write(*this);  \
    }
