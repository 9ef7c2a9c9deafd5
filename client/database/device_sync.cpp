#include "database/device_sync.h"

#include "commons/log/tlr_logs.h"
#include "database/cache_tables.h"
#include "database/record_fields.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <limits>
#include <string_view>
#include <unordered_map>

namespace {

enum class Kind { text, integer, real };

struct Column {
    int index;
    Kind kind;
};

// Column index and kind of every phone key, from the record's own field list.
const std::unordered_map<std::string_view, Column>& phoneColumns() {
    static const std::unordered_map<std::string_view, Column> columns = [] {
        std::unordered_map<std::string_view, Column> out;
        int index = 0;
        const Device empty{};
        record_fields::eachField(empty, [&](const char* key, const auto& field) {
            using T = typename std::decay_t<decltype(field)>::value_type;
            const Kind kind = std::is_same_v<T, QString>  ? Kind::text
                              : std::is_same_v<T, double> ? Kind::real
                                                          : Kind::integer;
            out.emplace(std::string_view(key), Column{index++, kind});
        });
        return out;
    }();
    return columns;
}

const QString& insertPhoneStatement() {
    static const QString sql = [] {
        QStringList quoted, marks;
        for (const QString& name : Devices::columnNames()) {
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO \"devices\" (%1) VALUES (%2)")
            .arg(quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }();
    return sql;
}

// A prepared statement of its own for the insert loop, binding the answer's UTF-8 texts in place.
class RawStatement {
  public:
    RawStatement(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement_, nullptr);
        if (rc != SQLITE_OK) throw SQLite::Exception(db, rc);
    }
    ~RawStatement() { sqlite3_finalize(statement_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    void run() {
        const int rc = sqlite3_step(statement_);
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        if (rc != SQLITE_DONE) throw SQLite::Exception(db_, rc);
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Parses the service's date-times, remembering the last text: one answer repeats its `now` on
// every phone and most phones share a handful of end times.
class DateCache {
  public:
    std::optional<qint64> daysLeft(const std::string& now, const std::string& endTime) {
        if (now != now_ || endTime != endTime_) {
            now_ = now;
            endTime_ = endTime;
            days_ = device_sync::daysLeft(QString::fromStdString(now), QString::fromStdString(endTime));
        }
        return days_;
    }

  private:
    std::string now_, endTime_;
    std::optional<qint64> days_;
};

const std::string* textValue(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

namespace device_sync {

void insertGroups(SqlSession& session, const Json& records) {
    if (!records.is_array()) throw JsonKindError("list", "list", json_kind::kindName(records));
    SqlBatch batch;
    for (const Json& record : records)
        batch.insert(DeviceGroups::tableName, DeviceGroups::columnNames(),
                     DeviceGroup::fromJson(record).toColumns());
    batch.run(session);
}

PhoneInsertOutcome insertPhones(SqlSession& session, const Json& records) {
    if (!records.is_array()) throw JsonKindError("list", "list", json_kind::kindName(records));
    const auto& columns = phoneColumns();
    RawStatement insert(session.database().getHandle(), insertPhoneStatement());
    sqlite3_stmt* statement = insert.get();
    PhoneInsertOutcome out;
    QList<QList<Device>> expiring(supplierLines().size());
    DateCache dates;
    std::size_t position = 0;
    qsizetype untimed = 0;

    for (const Json& record : records) {
        const std::string at = "list[" + std::to_string(position++) + "]";
        if (!record.is_object()) throw JsonKindError(at, "map", json_kind::kindName(record));
        const std::string* code = nullptr;
        const std::string* id = nullptr;
        std::optional<qint64> status, authType;
        for (auto it = record.begin(); it != record.end(); ++it) {
            const Json& value = it.value();
            if (it.key() == "status" && value.is_number_integer()) status = value.get<qint64>();
            const auto column = columns.find(it.key());
            if (column == columns.end() || value.is_null()) continue;
            const int position = column->second.index + 1;
            switch (column->second.kind) {
                case Kind::text: {
                    if (!value.is_string()) throw JsonKindError(it.key(), "text", json_kind::kindName(value));
                    const std::string& text = value.get_ref<const std::string&>();
                    sqlite3_bind_text(statement, position, text.data(), int(text.size()), SQLITE_STATIC);
                    if (column->second.index == 0) id = &text;
                    if (it.key() == "code") code = &text;
                    break;
                }
                case Kind::integer: {
                    if (!value.is_number_integer() ||
                        (value.is_number_unsigned() &&
                         value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())))
                        throw JsonKindError(it.key(), "integer", json_kind::kindName(value));
                    const qint64 number = value.get<qint64>();
                    sqlite3_bind_int64(statement, position, number);
                    if (it.key() == "authType") authType = number;
                    break;
                }
                case Kind::real:
                    if (!value.is_number())
                        throw JsonKindError(it.key(), "number", json_kind::kindName(value));
                    sqlite3_bind_double(statement, position, value.get<double>());
                    break;
            }
        }
        insert.run();

        if (code) {
            const QString text = QString::fromStdString(*code);
            out.switching.codes.insert(text);
            if (status == 16) out.switching.replacingCodes.insert(text);
        }
        if (status == 17 && id) out.switching.maintenanceIds.insert(QString::fromStdString(*id));

        const std::string* now = textValue(record, "now");
        const std::string* endTime = textValue(record, "endTime");
        const std::optional<qint64> days = now && endTime ? dates.daysLeft(*now, *endTime) : std::nullopt;
        if (!days) {
            ++untimed;
            continue;
        }
        const bool granted = authType == 2;
        if (granted) {
            if (*days < 3) ++out.expiry.deviceAuthedNum;
            continue;
        }
        if (*days > 6) continue;
        ++out.expiry.deviceExpireNum;
        const std::string* line = textValue(record, "supplierCode");
        const qsizetype lineIndex =
            line ? supplierLines().indexOf(QString::fromStdString(*line)) : qsizetype(-1);
        if (lineIndex >= 0) expiring[lineIndex] << Device::fromJson(record);
    }
    // One line per answer: a service that stops sending times would otherwise write one per phone.
    if (untimed > 0)
        TlrLogs::warn(QStringLiteral("%1 phone(s) without a usable end time left out of the expiry counts")
                          .arg(untimed),
                      QStringLiteral("database"));
    for (qsizetype i = 0; i < expiring.size(); ++i)
        if (!expiring[i].isEmpty()) out.expiry.mapDeviceExpire.push_back({supplierLines()[i], expiring[i]});
    return out;
}

}  // namespace device_sync
