/*
 * Checks how JSON answers are read, how deeply nested text may be before parsing refuses it, and
 * how query strings are encoded. The data-driven tests feed a table of rows to one method that
 * picks a reader by name and turns its outcome into one comparable string. Small local records
 * build on the `json_kind` readers, so a failure deep inside a list reports its full key path.
 * `Envelope` goes through `record_io` to read a response code and write it back out.
 */
#include "commons/json/envelope_code.h"
#include "commons/json/json_kind.h"
#include "commons/json/json_text.h"
#include "commons/json/query_string.h"
#include "commons/json/record_io.h"
#include "support/test_support.h"

#include <QTest>

using test_support::runTask;

namespace {

// Reads `id` as an integer, so a text id makes the reader throw a `JsonKindError` naming the key.
struct Inner {
    std::optional<qint64> id;
    static Inner fromJson(const Json& j) { return {json_kind::integer(j, "id")}; }
};

// Reads `items` as a list of `Inner`, so an error in one element carries the list key and index,
// as in `items[1].id`.
struct Outer {
    std::optional<QList<Inner>> items;
    static Outer fromJson(const Json& j) { return {json_kind::list<Inner>(j, "items")}; }
};

struct Envelope {
    EnvelopeCode code;
    std::optional<QString> msg;
    // Lists the fields once, with `Self` and `Io` as template parameters, so one description can
    // drive both `record_io::read` and `record_io::write`.
    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.code("code", r.code);
        io.text("msg", r.msg);
    }
};

}  // namespace

// Lets `QTest::addColumn` and `QFETCH` carry `std::optional<qint64>` in the `envelopeCode` table.
Q_DECLARE_METATYPE(std::optional<qint64>)

class JsonReadingTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void readerKinds_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("expected");  // text of the value, "<absent>" or "error:<key>"
        QTest::newRow("integer") << R"({"v":12})"
                                 << "integer"
                                 << "12";
        // A fraction is not an integer, and neither is `200.0`, even though it is whole: `integer`
        // goes by the JSON kind, not the value.
        QTest::newRow("integer refuses 1.5") << R"({"v":1.5})"
                                             << "integer"
                                             << "error:v";
        QTest::newRow("integer refuses 200.0") << R"({"v":200.0})"
                                               << "integer"
                                               << "error:v";
        QTest::newRow("integer refuses text") << R"({"v":"12"})"
                                              << "integer"
                                              << "error:v";
        // A null value and a missing key both read as absent instead of throwing.
        QTest::newRow("null is absent") << R"({"v":null})"
                                        << "integer"
                                        << "<absent>";
        QTest::newRow("missing is absent") << R"({})"
                                           << "text"
                                           << "<absent>";
        QTest::newRow("number takes 200.0") << R"({"v":200.0})"
                                            << "number"
                                            << "200";
        QTest::newRow("number takes 7") << R"({"v":7})"
                                        << "number"
                                        << "7";
        QTest::newRow("text refuses number") << R"({"v":7})"
                                             << "text"
                                             << "error:v";
        // `textForm` takes any scalar and keeps its written form, so `12.0` stays `12.0` instead
        // of becoming `12`.
        QTest::newRow("text form 12") << R"({"v":12})"
                                      << "textForm"
                                      << "12";
        QTest::newRow("text form 12.0") << R"({"v":12.0})"
                                        << "textForm"
                                        << "12.0";
        QTest::newRow("text form 1.5") << R"({"v":1.5})"
                                       << "textForm"
                                       << "1.5";
        QTest::newRow("text form true") << R"({"v":true})"
                                        << "textForm"
                                        << "true";
        QTest::newRow("text form text") << R"({"v":"abc"})"
                                        << "textForm"
                                        << "abc";
        QTest::newRow("nested failure names its key") << R"({"items":[{"id":1},{"id":"x"}]})"
                                                      << "outer"
                                                      << "error:items[1].id";
        QTest::newRow("nested list of wrong kind") << R"({"items":{"id":1}})"
                                                   << "outer"
                                                   << "error:items";
        // The top level is a list, not an object, so the error has no key and the expected text is
        // just `error:`.
        QTest::newRow("reader on a non-object") << R"([1,2])"
                                                << "text"
                                                << "error:";
    }

    void readerKinds() {
        QFETCH(QString, json);
        QFETCH(QString, reader);
        QFETCH(QString, expected);
        const Json j = Json::parse(json.toStdString());
        QString got;
        try {
            // Turns an optional into its text: text readers return the string as it is, numeric
            // readers go through `QString::number`, and an empty optional gives `<absent>`.
            auto show = [](const auto& opt) {
                if (!opt) return QStringLiteral("<absent>");
                if constexpr (std::is_same_v<std::decay_t<decltype(*opt)>, QString>)
                    return *opt;
                else
                    return QString::number(*opt);
            };
            // An unknown reader name leaves `got` empty, which can only fail the comparison.
            if (reader == "integer")
                got = show(json_kind::integer(j, "v"));
            else if (reader == "number")
                got = show(json_kind::number(j, "v"));
            else if (reader == "text")
                got = show(json_kind::text(j, "v"));
            else if (reader == "textForm")
                got = show(json_kind::textForm(j, "v"));
            else if (reader == "outer")
                got = QString::number(Outer::fromJson(j).items->size());
        } catch (const JsonKindError& e) {
            // The thrown key is the full path of the failing field, which is what the error rows
            // expect after the prefix.
            got = QStringLiteral("error:") + QString::fromStdString(e.key());
        }
        QCOMPARE(got, expected);
    }

    // Whatever an answer holds under "code", the record still reads; only an integer or a whole number is
    // a code, and the mirror writes the code it took.
    void envelopeCode_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<qint64>>("code");
        const std::optional<qint64> none;
        QTest::newRow("integer") << R"({"code":200,"msg":"ok"})" << std::optional<qint64>(200);
        QTest::newRow("whole real") << R"({"code":200.0})" << std::optional<qint64>(200);
        QTest::newRow("negative") << R"({"code":-1})" << std::optional<qint64>(-1);
        QTest::newRow("fraction") << R"({"code":200.5})" << none;
        QTest::newRow("text") << R"({"code":"200"})" << none;
        QTest::newRow("null") << R"({"code":null})" << none;
        QTest::newRow("missing") << R"({"msg":"ok"})" << none;
        QTest::newRow("flag") << R"({"code":true})" << none;
        QTest::newRow("map") << R"({"code":{"v":200}})" << none;
        // `1e19` is larger than the largest `qint64`, so no code is taken even though the value is
        // whole.
        QTest::newRow("real beyond any integer") << R"({"code":1e19})" << none;
        // This integer fits only in an unsigned 64-bit value, beyond `qint64`'s maximum, so it is
        // treated as no code.
        QTest::newRow("integer beyond qint64") << R"({"code":18446744073709551615})" << none;
    }

    void envelopeCode() {
        QFETCH(QString, json);
        QFETCH(std::optional<qint64>, code);
        const auto read = record_io::read<Envelope>(Json::parse(json.toStdString()));
        QCOMPARE(read.code.value(), code);
        // `succeeded()` must hold exactly when the code read equals `EnvelopeCode::success`; an
        // absent code never succeeds.
        QCOMPARE(read.code.succeeded(), code == EnvelopeCode::success);
        // Writing mirrors the read: a taken code is written as that integer, anything else as JSON
        // null, whatever the input held.
        QCOMPARE(record_io::write(read)["code"], code ? Json(*code) : Json());
    }

    void nestingLimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        const int limit = json_text::kMaxDepth;
        // Builds `depth` openers followed by as many closers; for example, depth 2 with `[` gives
        // `[[]]`.
        const auto nested = [](int depth, const char* open, const char* close) {
            return QByteArray(open).repeated(depth) + QByteArray(close).repeated(depth);
        };
        QTest::newRow("lists at the limit") << nested(limit, "[", "]") << true;
        QTest::newRow("lists one deeper") << nested(limit + 1, "[", "]") << false;
        // Nested maps need a value at the innermost key; with depth 2, `{"a":{"a":}}` becomes
        // `{"a":{"a":1}}`, since only the innermost `:` meets a closing brace.
        QTest::newRow("maps one deeper") << nested(limit + 1, "{\"a\":", "}").replace(":}", ":1}") << false;
        // Each repeat adds `[{\"` inside one string literal: the escaped quote keeps the string
        // open, so the brackets are text and add no depth.
        QTest::newRow("brackets inside texts")
            << "[\"" + QByteArray("[{\\\"").repeated(limit + 1) + "\"]" << true;
        QTest::newRow("not json") << QByteArray("[1,") << false;
    }
    // A text nested deeper than any answer is refused before anything is built of it.
    void nestingLimit() {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QCOMPARE(!json_text::parse(text.toStdString()).is_discarded(), reads);
    }

    // Rows cover form-style encoding: a blank becomes `+`, reserved characters are
    // percent-escaped, non-ASCII text goes out as percent-escaped UTF-8 bytes, and unreserved
    // characters stay as they are.
    void queryEncoding_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("blank as plus") << "q"
                                       << "a b" << true << QByteArray("q=a+b");
        QTest::newRow("reserved escaped") << "k"
                                          << "a&b=c/d+e" << true << QByteArray("k=a%26b%3Dc%2Fd%2Be");
        QTest::newRow("utf-8") << "name"
                               << "云" << true << QByteArray("name=%E4%BA%91");
        QTest::newRow("unreserved kept") << "x"
                                         << "A-z_0.9~" << true << QByteArray("x=A-z_0.9~");
        QTest::newRow("null value is a bare key") << "flag"
                                                  << "" << false << QByteArray("flag");
        QTest::newRow("empty value keeps =") << "e"
                                             << "" << true << QByteArray("e=");
    }

    void queryEncoding() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, hasValue);
        QFETCH(QByteArray, expected);
        // `hasValue` decides between an empty string and no value, and the two encode differently:
        // `e=` versus the bare `flag`.
        QueryParams params{{key, hasValue ? std::optional<QString>(value) : std::nullopt}};
        QCOMPARE(query_string::encode(params), expected);
    }

    // Pairs are joined with `&` in the order given, not sorted by key, and a key without a value
    // stays bare in the middle.
    void queryKeepsOrder() {
        const QueryParams params{{"b", "2"}, {"a", std::nullopt}, {"c", "3"}};
        QCOMPARE(query_string::encode(params), QByteArray("b=2&a&c=3"));
    }
};

QTEST_MAIN(JsonReadingTest)
#include "json_reading_test.moc"
