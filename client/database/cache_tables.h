#pragma once

#include "database/device.h"
#include "database/device_group.h"
#include "database/sql_session.h"

#include <QList>
#include <QString>
#include <QStringList>

// The cache's tables: the columns each record is stored in, with their declared SQL types. The
// first column is the key; the records list their fields in the same order.
struct CacheColumn {
    const char* name;
    const char* declaration;
};

struct CacheTable {
    QString name;
    QList<CacheColumn> columns;

    QStringList columnNames() const;
    QStringList declarations() const;
    // CREATE TABLE IF NOT EXISTS with the key as primary key.
    QString createStatement() const;
};

// The table `devices`.
class Devices {
  public:
    static const QString tableName;
    static const CacheTable& table();
    static const QStringList& columnNames();
    static const QString& createStatement();
    // Reads a record from a result row by column name (prefixed with `tablePrefix` and "." when one
    // is given); a row without id is a SqlValueError.
    static Device map(const SqlRow& row, const QString& tablePrefix = {});
};

// The table `device_groups` and its index `idx-grp-name`.
class DeviceGroups {
  public:
    static const QString tableName;
    static const QString nameIndex;
    static const CacheTable& table();
    static const QStringList& columnNames();
    static const QString& createStatement();
    static const QString& createIndexStatement();
    static DeviceGroup map(const SqlRow& row, const QString& tablePrefix = {});
};
