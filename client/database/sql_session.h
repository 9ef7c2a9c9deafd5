#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace SQLite {
class Database;
}  // namespace SQLite

// A value handed to SQLite as a bound parameter. Values never become part of a statement's text.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString>;
using SqlArgs = QList<SqlValue>;
// Names of the tables a statement reads or writes; watched queries are matched against them.
using SqlTables = QSet<QString>;

inline SqlValue sqlValue(const std::optional<QString>& v) {
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
inline SqlValue sqlValue(const std::optional<qint64>& v) {
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
inline SqlValue sqlValue(const std::optional<double>& v) {
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

// A stored value that a record field cannot take (a text in an integer field, a row without its key).
class SqlValueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The opening steps found a file whose tables are not the ones this client writes.
class SqlSchemaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The values a record writes for an insert or update: `present` has bit i set for column i of the
// table's column list when that column is written; `values` holds the written values in column order.
struct SqlColumns {
    quint64 present = 0;
    SqlArgs values;

    QStringList names(const QStringList& tableColumns) const;
};

class SqlResultColumns;

// One result row, valid only inside the callback that receives it (on the database thread).
class SqlRow {
  public:
    SqlRow(sqlite3_stmt* statement, SqlResultColumns& columns) : statement_(statement), columns_(columns) {}

    int columnCount() const;
    // -1 when the result has no column of that name.
    int indexOf(const QString& name) const;
    // The positions of `names` (each prefixed with `prefix` and "." when a prefix is given), -1 for
    // absent ones. Resolved once per result, so mapping thousands of rows costs no name lookups.
    const QList<int>& indicesOf(const QStringList& names, const QString& prefix = {}) const;

    bool isNull(int index) const;
    // The stored value's text form (an integer 1024 gives "1024"); an absent column or NULL gives none.
    std::optional<QString> text(int index) const;
    // A stored integer or decimal text; anything else is a SqlValueError.
    std::optional<qint64> integer(int index) const;
    // Any stored number.
    std::optional<double> real(int index) const;

  private:
    sqlite3_stmt* statement_;
    SqlResultColumns& columns_;
};

template <class T>
using SqlRowMapper = std::function<T(const SqlRow&)>;

// A prepared statement of the session, reused across executions (bindings are cleared after each).
class SqlStatement {
  public:
    SqlStatement(SQLite::Database& database, const QString& sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Runs the statement with `args` bound in order and gives the number of rows it changed.
    qint64 execute(const SqlArgs& args = {});
    void forEachRow(const SqlArgs& args, const std::function<void(const SqlRow&)>& onRow);
    // How many rows the last run gave: the same query run again mostly gives about as many.
    qsizetype lastRowCount() const { return lastRowCount_; }

  private:
    friend class SqlSession;
    void bind(const SqlArgs& args);
    void finish();

    bool step();

    SQLite::Database& database_;
    sqlite3_stmt* statement_ = nullptr;
    bool busy_ = false;
    qsizetype lastRowCount_ = 0;
};

// The open connection as the database thread sees it. Only code running on that thread (the work
// handed to AppDatabase) ever touches it.
class SqlSession {
  public:
    explicit SqlSession(SQLite::Database& database);
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // The cached prepared statement for `sql` (a fresh one while the cached one is still stepping).
    std::shared_ptr<SqlStatement> prepare(const QString& sql);

    qint64 execute(const QString& sql, const SqlArgs& args = {});
    void forEachRow(const QString& sql, const SqlArgs& args, const std::function<void(const SqlRow&)>& onRow);
    // The first column of the first row, as an integer (none for no row or NULL).
    std::optional<qint64> integerValue(const QString& sql, const SqlArgs& args = {});

    template <class T>
    QList<T> select(const QString& sql, const SqlArgs& args, const SqlRowMapper<T>& map) {
        // Room for as many rows as the last run gave, so a list of thousands of records is not
        // copied over and over while it grows; what a shorter result leaves unused is given back.
        const std::shared_ptr<SqlStatement> statement = prepare(sql);
        QList<T> out;
        out.reserve(statement->lastRowCount());
        statement->forEachRow(args, [&](const SqlRow& row) { out.emplaceBack(map(row)); });
        if (out.capacity() > 2 * out.size() + 16) out.squeeze();
        return out;
    }

    SQLite::Database& database() { return database_; }

  private:
    SQLite::Database& database_;
    QHash<QString, std::shared_ptr<SqlStatement>> cache_;
};

// Statements to run in one transaction, built on the UI thread and run on the database thread.
// Rows of the same shape share one statement text, which the session prepares once for the batch.
class SqlBatch {
  public:
    void execute(const QString& sql, SqlArgs args, const QString& writtenTable);
    // INSERT of the present columns of `columns`; absent columns keep their defaults.
    void insert(const QString& table, const QStringList& tableColumns, SqlColumns columns);

    const SqlTables& writes() const { return writes_; }
    qsizetype size() const { return qsizetype(steps_.size()); }
    bool isEmpty() const { return steps_.empty(); }

    void run(SqlSession& session) const;

  private:
    int textIndex(const QString& sql);

    struct Step {
        int text;
        SqlArgs args;
    };
    QStringList texts_;
    QHash<QString, int> textIndex_;
    QHash<QString, QHash<quint64, int>> insertText_;
    std::vector<Step> steps_;
    SqlTables writes_;
};
