/*
 * Wraps SQLite's C interface for the database thread. SqlSession caches prepared SqlStatements by
 * their text; a statement binds SqlArgs, steps, then resets and clears its bindings. SqlRow reads
 * the current row of a running statement through an SqlResultColumns made once per forEachRow run,
 * which maps names to indices, remembers resolved name lists and keeps each column's last text.
 * SqlBatch only records statement texts and argument lists, sharing equal texts and insert shapes,
 * and run replays them in order through the session. A statement is busy between binding and
 * finish, which is how prepare avoids handing out one that is still stepping.
 */
#include "database/sql_session.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QThread>

#include <cstring>

// Column names of one result and the name lists already resolved against them.
class SqlResultColumns {
  public:
    // If two result columns share a name, the later index wins, since QHash::insert replaces the
    // earlier one.
    explicit SqlResultColumns(sqlite3_stmt* statement) {
        const int count = sqlite3_column_count(statement);
        byName.reserve(count);
        for (int i = 0; i < count; ++i)
            byName.insert(QString::fromUtf8(sqlite3_column_name(statement, i)), i);
        // One slot per column, so text() can index by column without a bounds lookup.
        lastText.resize(std::size_t(count));
    }

    struct Resolved {
        QStringList names;
        QString prefix;
        QList<int> indices;
    };
    // The last text read from each column. Lists of phones repeat most of their texts from row to
    // row (line, goods, times, addresses); handing out the same string saves an allocation per field.
    struct LastText {
        std::string utf8;
        std::optional<qint64> integer;  // when `text` holds a stored integer's digits
        QString text;
    };
    QHash<QString, int> byName;
    std::vector<Resolved> resolved;
    std::vector<LastText> lastText;
};

// Bit i selects tableColumns[i]: present 0b101 over (a, b, c) gives a, c.
QStringList SqlColumns::names(const QStringList& tableColumns) const {
    QStringList out;
    for (qsizetype i = 0; i < tableColumns.size(); ++i)
        if (present & (quint64(1) << i)) out << tableColumns[i];
    return out;
}

// ---- SqlRow

int SqlRow::columnCount() const {
    return sqlite3_column_count(statement_);
}

int SqlRow::indexOf(const QString& name) const {
    return columns_.byName.value(name, -1);
}

// A linear scan of earlier resolutions of the same names and prefix; a prefix "d" with name "id"
// looks up "d.id".
const QList<int>& SqlRow::indicesOf(const QStringList& names, const QString& prefix) const {
    for (const auto& r : columns_.resolved)
        if (r.prefix == prefix && r.names == names) return r.indices;
    QList<int> indices;
    indices.reserve(names.size());
    for (const QString& name : names)
        indices << indexOf(prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name);
    columns_.resolved.push_back({names, prefix, std::move(indices)});
    return columns_.resolved.back().indices;
}

// A negative index (a name absent from the result) reads as NULL, so map() rejects a row whose key
// column is missing entirely.
bool SqlRow::isNull(int index) const {
    return index < 0 || sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

std::optional<QString> SqlRow::text(int index) const {
    if (index < 0) return std::nullopt;
    sqlite3_stmt* s = statement_;
    switch (sqlite3_column_type(s, index)) {
        case SQLITE_NULL:
            return std::nullopt;
        // The same digits SQLite would give, without it converting the stored value in place.
        case SQLITE_INTEGER: {
            // The cached string is handed out again while the same integer repeats; clearing utf8
            // and setting integer makes a later text in this column compare unequal.
            SqlResultColumns::LastText& last = columns_.lastText[std::size_t(index)];
            const qint64 value = sqlite3_column_int64(s, index);
            if (last.integer != value) {
                last.integer = value;
                last.utf8.clear();
                last.text = QString::number(value);
            }
            return last.text;
        }
        default:
            break;
    }
    // The other types, real numbers and blobs among them, are read through SQLite's text
    // conversion.
    const char* data = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    const std::size_t size = std::size_t(sqlite3_column_bytes(s, index));
    SqlResultColumns::LastText& last = columns_.lastText[std::size_t(index)];
    // The QString is rebuilt only when the bytes differ or the last value was an integer; stored
    // 12 followed by text "12" rebuilds once.
    if (last.integer || last.utf8.size() != size || std::memcmp(last.utf8.data(), data, size) != 0) {
        last.integer.reset();
        last.utf8.assign(data, size);
        last.text = QString::fromUtf8(data, qsizetype(size));
    }
    return last.text;
}

std::optional<qint64> SqlRow::integer(int index) const {
    if (index < 0) return std::nullopt;
    sqlite3_stmt* s = statement_;
    switch (sqlite3_column_type(s, index)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return sqlite3_column_int64(s, index);
        // A text counts only when QByteArray::toLongLong parses it, so "42" gives 42 while "4.2"
        // falls through to the error below; real numbers and blobs throw as well.
        case SQLITE_TEXT: {
            bool ok = false;
            const qint64 value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, index)),
                                            sqlite3_column_bytes(s, index))
                                     .toLongLong(&ok);
            if (ok) return value;
            break;
        }
        default:
            break;
    }
    throw SqlValueError(std::string("column \"") + sqlite3_column_name(s, index) +
                        "\" does not hold an integer");
}

std::optional<double> SqlRow::real(int index) const {
    if (index < 0) return std::nullopt;
    sqlite3_stmt* s = statement_;
    switch (sqlite3_column_type(s, index)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            // Integers are widened to double; unlike integer(), texts are not parsed and throw.
            return sqlite3_column_double(s, index);
        default:
            break;
    }
    throw SqlValueError(std::string("column \"") + sqlite3_column_name(s, index) +
                        "\" does not hold a number");
}

// ---- SqlStatement

// SQLite's own statement handle: the values of tens of thousands of 46-column rows are read with
// no wrapper object per value.
SqlStatement::SqlStatement(SQLite::Database& database, const QString& sql) : database_(database) {
    const QByteArray text = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(database.getHandle(), text.constData(), int(text.size()), &statement_, nullptr);
    if (rc != SQLITE_OK) {
        // Whatever handle the failed prepare produced is finalized before throwing, since the
        // destructor does not run for a constructor that throws.
        sqlite3_finalize(statement_);
        throw SQLite::Exception(database.getHandle(), rc);
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(statement_);
}

void SqlStatement::bind(const SqlArgs& args) {
    for (int i = 0; i < args.size(); ++i) {
        // SQLite parameters are 1-based.
        const int position = i + 1;
        const int rc = std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::nullptr_t>) {
                    return sqlite3_bind_null(statement_, position);
                } else if constexpr (std::is_same_v<V, qint64>) {
                    return sqlite3_bind_int64(statement_, position, v);
                } else if constexpr (std::is_same_v<V, double>) {
                    return sqlite3_bind_double(statement_, position, v);
                } else {
                    const QByteArray utf8 = v.toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed when
                    // the lambda returns.
                    return sqlite3_bind_text(statement_, position, utf8.constData(), int(utf8.size()),
                                             SQLITE_TRANSIENT);
                }
            },
            args[i]);
        if (rc != SQLITE_OK) throw SQLite::Exception(database_.getHandle(), rc);
    }
}

bool SqlStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any code other than a row or completion (busy, constraint, I/O) becomes an exception.
    throw SQLite::Exception(database_.getHandle(), rc);
}

void SqlStatement::finish() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    busy_ = false;
}

// finish runs on both the normal and the throwing path, so the statement is always reset, unbound
// and no longer busy afterwards.
qint64 SqlStatement::execute(const SqlArgs& args) {
    busy_ = true;
    try {
        bind(args);
        while (step()) {
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // The count is the connection's change count for the statement just completed.
    return sqlite3_changes64(database_.getHandle());
}

void SqlStatement::forEachRow(const SqlArgs& args, const std::function<void(const SqlRow&)>& onRow) {
    busy_ = true;
    try {
        bind(args);
        SqlResultColumns columns(statement_);
        // One SqlRow is reused for every row; it reads whatever row the last step produced.
        const SqlRow row(statement_, columns);
        qsizetype rows = 0;
        while (step()) {
            onRow(row);
            ++rows;
        }
        // Set only after a complete run, so a throwing callback leaves the previous count for
        // select's reservation.
        lastRowCount_ = rows;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- SqlSession

SqlSession::SqlSession(SQLite::Database& database) : database_(database) {}

SqlSession::~SqlSession() = default;

std::shared_ptr<SqlStatement> SqlSession::prepare(const QString& sql) {
    // Dynamic statement texts come from a small set of fixed fragments; the bound keeps a session
    // that meets many of them from holding every one forever.
    constexpr qsizetype kMaxCached = 128;
    auto make = [&] { return std::make_shared<SqlStatement>(database_, sql); };
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        if (!it.value()->busy_) return it.value();
        // The cached one is stepping (the same statement run from inside its own row callback).
        return make();
    }
    // At the limit every idle entry is dropped while busy ones stay; callers' shared_ptrs keep
    // dropped statements alive until they let go.
    if (cache_.size() >= kMaxCached) {
        for (auto i = cache_.begin(); i != cache_.end();)
            i = i.value()->busy_ ? std::next(i) : cache_.erase(i);
    }
    return cache_.insert(sql, make()).value();
}

qint64 SqlSession::execute(const QString& sql, const SqlArgs& args) {
    return prepare(sql)->execute(args);
}

void SqlSession::forEachRow(const QString& sql, const SqlArgs& args,
                            const std::function<void(const SqlRow&)>& onRow) {
    prepare(sql)->forEachRow(args, onRow);
}

std::optional<qint64> SqlSession::integerValue(const QString& sql, const SqlArgs& args) {
    std::optional<qint64> value;
    bool first = true;
    forEachRow(sql, args, [&](const SqlRow& row) {
        // Only the first row is read, but the loop still steps through every row of the result.
        if (first) value = row.integer(0);
        first = false;
    });
    return value;
}

// ---- SqlBatch

int SqlBatch::textIndex(const QString& sql) {
    // Equal texts share one index, so run prepares each distinct text once.
    auto it = textIndex_.constFind(sql);
    if (it != textIndex_.constEnd()) return it.value();
    texts_ << sql;
    textIndex_.insert(sql, int(texts_.size() - 1));
    return int(texts_.size() - 1);
}

void SqlBatch::execute(const QString& sql, SqlArgs args, const QString& writtenTable) {
    steps_.push_back({textIndex(sql), std::move(args)});
    writes_.insert(writtenTable);
}

void SqlBatch::insert(const QString& table, const QStringList& tableColumns, SqlColumns columns) {
    // Texts are cached per table and presence mask: two records that both omit the same columns
    // share one INSERT text.
    QHash<quint64, int>& shapes = insertText_[table];
    auto it = shapes.constFind(columns.present);
    int text = 0;
    if (it != shapes.constEnd()) {
        text = it.value();
    } else {
        const QStringList names = columns.names(tableColumns);
        QStringList quoted, marks;
        for (const QString& name : names) {
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        text = textIndex(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                             .arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        shapes.insert(columns.present, text);
    }
    steps_.push_back({text, std::move(columns.values)});
    writes_.insert(table);
}

void SqlBatch::run(SqlSession& session) const {
    // Statements are prepared lazily, at most once per distinct text; if a step throws, the run
    // stops with the earlier steps already executed.
    std::vector<std::shared_ptr<SqlStatement>> prepared(texts_.size());
    for (const Step& step : steps_) {
        std::shared_ptr<SqlStatement>& statement = prepared[step.text];
        if (!statement) statement = session.prepare(texts_[step.text]);
        statement->execute(step.args);
    }
}
