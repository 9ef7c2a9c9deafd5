#pragma once

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

// API records are JSON with their key order kept; 200 reads as an integer, 200.0 as a real.
using Json = nlohmann::ordered_json;

// A record reader met a value of another kind than its key requires. `key()` is the path from the
// outermost record ("list[2].group.id"), so a failure deep in an answer names where it happened.
class JsonKindError : public std::runtime_error {
  public:
    JsonKindError(std::string key, std::string expected, std::string found);
    const std::string& key() const { return key_; }
    const std::string& expected() const { return expected_; }
    const std::string& found() const { return found_; }
    JsonKindError nestedUnder(const std::string& outer) const;

  private:
    std::string key_, expected_, found_;
};

// Readers for the value kinds of API records. Each takes the enclosing object and a key; an absent key
// and null give an absent field, any other kind than the required one throws JsonKindError.
namespace json_kind {

const char* kindName(const Json& value);
// The text form of any value: texts unchanged, 12 → "12", 12.0 → "12.0", 1.5 → "1.5", true → "true",
// lists and maps as JSON.
QString textOf(const Json& value);
QString toQString(const std::string& utf8);
std::string toStd(const QString& text);

// The object a reader works on; a value that is not an object fails like a wrong kind.
const Json& requireObject(const Json& value, const std::string& key = {});
// The value under key, or nullptr when it is absent or null.
const Json* find(const Json& object, const std::string& key);

std::optional<QString> text(const Json& object, const std::string& key);
std::optional<qint64> integer(const Json& object, const std::string& key);
std::optional<double> number(const Json& object, const std::string& key);
std::optional<bool> boolean(const Json& object, const std::string& key);
std::optional<Json> any(const Json& object, const std::string& key);
std::optional<QString> textForm(const Json& object, const std::string& key);
std::optional<QStringList> textList(const Json& object, const std::string& key);
std::optional<QList<qint64>> integerList(const Json& object, const std::string& key);

// A nested record: R::fromJson(const Json&) reads it; its failures are reported under this key.
template <class R>
std::optional<R> record(const Json& object, const std::string& key) {
    const Json* value = find(requireObject(object), key);
    if (!value) return std::nullopt;
    if (!value->is_object()) throw JsonKindError(key, "map", kindName(*value));
    try {
        return R::fromJson(*value);
    } catch (const JsonKindError& e) {
        throw e.nestedUnder(key);
    }
}

template <class R>
std::optional<QList<R>> list(const Json& object, const std::string& key) {
    const Json* value = find(requireObject(object), key);
    if (!value) return std::nullopt;
    if (!value->is_array()) throw JsonKindError(key, "list", kindName(*value));
    QList<R> out;
    out.reserve(qsizetype(value->size()));
    std::size_t index = 0;
    for (const Json& element : *value) {
        const std::string at = key + "[" + std::to_string(index++) + "]";
        if (!element.is_object()) throw JsonKindError(at, "map", kindName(element));
        try {
            out.push_back(R::fromJson(element));
        } catch (const JsonKindError& e) {
            throw e.nestedUnder(at);
        }
    }
    return out;
}

// Writing: absent values become JSON null.
inline Json value(const std::optional<QString>& v) {
    return v ? Json(toStd(*v)) : Json();
}
template <class T>
Json value(const std::optional<T>& v) {
    return v ? Json(*v) : Json();
}
Json value(const std::optional<QStringList>& v);

}  // namespace json_kind
