/*
 * Writes one synchronisation's groups and phones into the cache tables and, while writing the
 * phones, gathers the code sets and expiry counts returned in a PhoneInsertOutcome. Groups go
 * through an SqlBatch, where each record becomes an INSERT of its present columns. Phones go
 * through one persistent prepared statement that names every column; PhoneBinder binds each
 * phone's fields in Device::fields order and the statement is stepped once per phone. DateCache
 * keeps the days-left computation from parsing the same pair of date texts again and again.
 */
#include "database/device_sync.h"

#include "commons/log/tlr_logs.h"
#include "database/cache_tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace {

// The text is built once, on first use, with every column of Devices::columnNames() and one
// placeholder each, so the fields Device::fields visits must match these columns in number and
// order.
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
        // SQLITE_PREPARE_PERSISTENT tells SQLite that this statement is kept and stepped once for
        // every phone of the answer.
        const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement_, nullptr);
        if (rc != SQLITE_OK) throw SQLite::Exception(db, rc);
    }
    ~RawStatement() { sqlite3_finalize(statement_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // Resets and clears bindings before checking the result, so even a failed step leaves every
    // parameter NULL; PhoneBinder relies on that to skip absent fields.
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

// Parses the service's date-times, remembering the last texts: one answer repeats its `now` on
// every phone and most phones share a handful of end times.
class DateCache {
  public:
    // Recomputes only when either text differs from the last pair; a failed parse (nullopt) is
    // kept too, so a repeated bad pair is not parsed again.
    std::optional<qint64> daysLeft(const QString& now, const QString& endTime) {
        if (!known_ || now != now_ || endTime != endTime_) {
            known_ = true;
            now_ = now;
            endTime_ = endTime;
            days_ = device_sync::daysLeft(now, endTime);
        }
        return days_;
    }

  private:
    bool known_ = false;
    QString now_, endTime_;
    std::optional<qint64> days_;
};

// Binds one phone's present fields in column order; absent ones stay NULL from the last clear.
class PhoneBinder {
  public:
    explicit PhoneBinder(sqlite3_stmt* statement) : statement_(statement) {}

    // SQLITE_STATIC lets SQLite read the field's UTF-16 buffer without copying it; this holds
    // because the device outlives the insert.run() of the same loop turn; the length is in bytes,
    // so 5 characters give 10.
    void text(const char*, const std::optional<QString>& field) {
        // The position advances even for an absent field, so parameter numbers stay 1-based and
        // aligned with the columns.
        ++position_;
        if (field)
            sqlite3_bind_text16(statement_, position_, field->utf16(), int(field->size() * sizeof(char16_t)),
                                SQLITE_STATIC);
    }
    void integer(const char*, const std::optional<qint64>& field) {
        ++position_;
        if (field) sqlite3_bind_int64(statement_, position_, *field);
    }
    void number(const char*, const std::optional<double>& field) {
        ++position_;
        if (field) sqlite3_bind_double(statement_, position_, *field);
    }

  private:
    sqlite3_stmt* statement_;
    int position_ = 0;
};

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

// Every entry is checked and converted before the first insert, so a bad entry (reported as e.g.
// "list[3]") fails the call with nothing written.
PhoneInsertOutcome insertPhones(SqlSession& session, const Json& records) {
    if (!records.is_array()) throw JsonKindError("list", "list", json_kind::kindName(records));
    QList<ListedPhone> phones;
    phones.reserve(qsizetype(records.size()));
    std::size_t position = 0;
    for (const Json& record : records) {
        const std::string at = "list[" + std::to_string(position++) + "]";
        if (!record.is_object()) throw JsonKindError(at, "map", json_kind::kindName(record));
        phones << ListedPhone::fromJson(record);
    }
    return insertPhones(session, phones);
}

PhoneInsertOutcome insertPhones(SqlSession& session, const QList<ListedPhone>& phones) {
    RawStatement insert(session.database().getHandle(), insertPhoneStatement());
    PhoneInsertOutcome out;
    // One bucket per supplier line, in supplierLines() order, which is the order mapDeviceExpire
    // gets.
    QList<QList<Device>> expiring(supplierLines().size());
    DateCache dates;
    qsizetype untimed = 0;

    for (const ListedPhone& phone : phones) {
        const Device& device = phone.device;
        PhoneBinder binder(insert.get());
        Device::fields(device, binder);
        insert.run();

        // Status 16 adds the code to replacingCodes as well; status 17 records the id for
        // maintenance.
        if (device.code) {
            out.switching.codes.insert(*device.code);
            if (phone.status == 16) out.switching.replacingCodes.insert(*device.code);
        }
        if (phone.status == 17 && device.id) out.switching.maintenanceIds.insert(*device.id);

        // A phone without both now and endTime, or whose texts do not parse, only adds to the
        // untimed count.
        const std::optional<qint64> days =
            device.now && device.endTime ? dates.daysLeft(*device.now, *device.endTime) : std::nullopt;
        if (!days) {
            ++untimed;
            continue;
        }
        // Phones with authType 2 count only toward deviceAuthedNum, and only with fewer than 3
        // days left (2 counts, 3 does not).
        if (device.authType == 2) {
            if (*days < 3) ++out.expiry.deviceAuthedNum;
            continue;
        }
        // Other phones count as expiring with 6 days or fewer (6 counts, 7 does not); one whose
        // supplierCode is missing or not a listed line still adds to deviceExpireNum but is in no
        // bucket.
        if (*days > 6) continue;
        ++out.expiry.deviceExpireNum;
        const qsizetype lineIndex = device.supplierCode ? supplierLines().indexOf(*device.supplierCode) : -1;
        if (lineIndex >= 0) expiring[lineIndex] << device;
    }
    // One line per answer: a service that stops sending times would otherwise write one per phone.
    if (untimed > 0)
        TlrLogs::warn(QStringLiteral("%1 phone(s) without a usable end time left out of the expiry counts")
                          .arg(untimed),
                      QStringLiteral("database"));
    // Lines with no expiring phone are left out of mapDeviceExpire.
    for (qsizetype i = 0; i < expiring.size(); ++i)
        if (!expiring[i].isEmpty()) out.expiry.mapDeviceExpire.push_back({supplierLines()[i], expiring[i]});
    return out;
}

}  // namespace device_sync
