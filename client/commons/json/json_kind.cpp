/*
 * Reads typed values out of API record objects and turns wrong kinds into JsonKindError carrying
 * the key path. Every reader first insists the enclosing value is a map through requireObject,
 * then looks the key up with find, which treats null like a missing key, so both give an absent
 * field. List readers name the failing entry with an index ("tags[3]"), and nestedUnder prefixes
 * an outer key so a deep failure reads as "list[2].group.id". textOf gives a text form of any
 * value, handing reals to number_text.
 */
#include "commons/json/json_kind.h"

#include "commons/json/number_text.h"

#include <limits>

JsonKindError::JsonKindError(std::string key, std::string expected, std::string found)
    : std::runtime_error("JSON key \"" + key + "\": expected " + expected + ", found " + found),
      key_(std::move(key)),
      expected_(std::move(expected)),
      found_(std::move(found)) {}

JsonKindError JsonKindError::nestedUnder(const std::string& outer) const {
    // An empty inner key comes from requireObject's default key, meaning the nested value itself
    // was wrong, so the outer key alone names it; otherwise outer "group" and inner "id" give
    // "group.id".
    return JsonKindError(key_.empty() ? outer : outer + "." + key_, expected_, found_);
}

namespace json_kind {

// These names appear as the "found" part of error messages; signed and unsigned integers both read
// "integer" so the message does not depend on the sign.
const char* kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "map";
        case Json::value_t::array:
            return "list";
        case Json::value_t::string:
            return "text";
        case Json::value_t::boolean:
            return "boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer";
        case Json::value_t::number_float:
            return "real";
        default:
            return "other";
    }
}

QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

QString textOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return QStringLiteral("null");
        case Json::value_t::string:
            return toQString(value.get_ref<const std::string&>());
        case Json::value_t::boolean:
            return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        case Json::value_t::number_integer:
            return QString::number(value.get<qint64>());
        case Json::value_t::number_unsigned:
            return QString::number(value.get<quint64>());
        case Json::value_t::number_float:
            // Reals keep their decimal form, so 12.0 prints "12.0" and stays distinct from the
            // integer 12.
            return number_text::realToText(value.get<double>());
        default:
            // Maps, lists and any remaining kind are written as compact JSON text.
            return toQString(value.dump());
    }
}

const Json& requireObject(const Json& value, const std::string& key) {
    // Readers call this without a key, giving an error with an empty key that record and list
    // later name through nestedUnder.
    if (!value.is_object()) throw JsonKindError(key, "map", kindName(value));
    return value;
}

const Json* find(const Json& object, const std::string& key) {
    const auto it = object.find(key);
    // A null value counts as absent, so a reader never reports null as a wrong kind.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> text(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw JsonKindError(key, "text", kindName(*v));
    return toQString(v->get_ref<const std::string&>());
}

std::optional<qint64> integer(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    // This holds for unsigned values too; those above the qint64 maximum would wrap in
    // get<qint64>, so 9223372036854775808 fails as out of range, while a real such as 200.0 fails
    // as "real".
    if (v->is_number_integer()) {
        if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw JsonKindError(key, "integer", "integer out of range");
        return v->get<qint64>();
    }
    throw JsonKindError(key, "integer", kindName(*v));
}

std::optional<double> number(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    // Integers pass too and are returned converted to double.
    if (!v->is_number()) throw JsonKindError(key, "number", kindName(*v));
    return v->get<double>();
}

std::optional<bool> boolean(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) throw JsonKindError(key, "boolean", kindName(*v));
    return v->get<bool>();
}

std::optional<Json> any(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<QString> textForm(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    return textOf(*v);
}

std::optional<QStringList> textList(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    if (!v->is_array()) throw JsonKindError(key, "list", kindName(*v));
    QStringList out;
    std::size_t index = 0;
    for (const Json& element : *v) {
        // The failing entry is named by its position, e.g. "tags[1]" for the second entry.
        if (!element.is_string())
            throw JsonKindError(key + "[" + std::to_string(index) + "]", "text", kindName(element));
        out << toQString(element.get_ref<const std::string&>());
        ++index;
    }
    return out;
}

std::optional<QList<qint64>> integerList(const Json& object, const std::string& key) {
    const Json* v = find(requireObject(object), key);
    if (!v) return std::nullopt;
    if (!v->is_array()) throw JsonKindError(key, "list", kindName(*v));
    QList<qint64> out;
    std::size_t index = 0;
    for (const Json& element : *v) {
        // A whole real such as 3.0 in the list fails here, like any other non-integer entry.
        if (!element.is_number_integer())
            throw JsonKindError(key + "[" + std::to_string(index) + "]", "integer", kindName(element));
        out << element.get<qint64>();
        ++index;
    }
    return out;
}

// An absent list is written as null; a present one, empty included, as a JSON list of UTF-8
// strings.
Json value(const std::optional<QStringList>& v) {
    if (!v) return Json();
    Json out = Json::array();
    for (const QString& s : *v) out.push_back(toStd(s));
    return out;
}

}  // namespace json_kind
