/*
 * Builds the SQL text and bound values for the phone list and for the group list with phone
 * counts, and turns a group row into a DeviceGroupInfo. It also gives the whole days left that
 * synchronisation uses. Each builder appends a `?` to the text and its value to `args` in the same
 * step, so the values follow the text's order: JOIN, then WHERE, then ORDER BY, then LIMIT.
 * Nothing is run here; the caller executes the returned SqlQuery.
 */
#include "database/device_queries.h"

#include <QDateTime>

namespace {

// An absent or whitespace-only text counts as not given, so "  " filters nothing.
bool given(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty();
}

// Anything but exactly "DESC" sorts ascending, including "desc" and an absent type.
QString direction(const std::optional<QString>& type) {
    return type && *type == QLatin1String("DESC") ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
}

// A contains-match on the name: the keyword is taken literally, its "%", "_" and "\" escaped.
QString likePattern(const QString& keyword) {
    // The backslash is doubled first, or the escapes added for % and _ would be doubled as well.
    // For example, "50%_a" becomes "%50\%\_a%".
    QString escaped = keyword;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

const QString kNameContains = QStringLiteral("d.\"name\" LIKE ? ESCAPE '\\'");

}  // namespace

namespace device_queries {

SqlQuery phones(const DeviceListQuery& query, const std::optional<QSet<QString>>& ids,
                std::optional<int> limit) {
    SqlQuery out;
    QStringList where;
    QStringList order;
    const bool byGroup = given(query.groupId);
    const bool byKeyword = given(query.keyword);

    QString from = QStringLiteral("SELECT d.* FROM devices d");
    if (!byGroup) {
        // The group table is joined only for ordering phones by their group. A LEFT JOIN keeps
        // phones without a matching group, whose g columns are then NULL.
        from += QStringLiteral(" LEFT JOIN device_groups g ON g.id = d.\"groupId\"");
        if (given(query.supplierCode)) {
            from += QStringLiteral(" AND g.supplierCode = ?");
            // This value is bound before any WHERE value because the JOIN comes first in the text,
            // so a supplier code is bound twice.
            out.args << *query.supplierCode;
        }
    }
    if (given(query.supplierCode)) {
        where << QStringLiteral("d.\"supplierCode\" = ?");
        out.args << *query.supplierCode;
    }
    if (ids) {
        // An empty set adds the always-false "0" instead of an empty IN list, so no row matches.
        if (ids->isEmpty()) {
            where << QStringLiteral("0");
        } else {
            QStringList marks;
            for (const QString& id : *ids) {
                marks << QStringLiteral("?");
                out.args << id;
            }
            where << QStringLiteral("d.\"id\" IN (%1)").arg(marks.join(QLatin1Char(',')));
        }
    }
    if (byKeyword) {
        where << kNameContains;
        out.args << likePattern(*query.keyword);
    }
    if (byGroup) {
        // A phone with a NULL groupId also counts as "none", because x.id = NULL never matches.
        if (*query.groupId == QLatin1String("none")) {
            where << QStringLiteral("NOT EXISTS (SELECT 1 FROM device_groups x WHERE x.id = d.\"groupId\")");
        } else if (*query.groupId != QLatin1String("all")) {
            where << QStringLiteral("d.\"groupId\" = ?");
            out.args << *query.groupId;
        }
    }

    // Order values are collected apart and appended after every WHERE value, because ORDER BY
    // follows WHERE in the text.
    SqlArgs orderArgs;
    if (byKeyword) {
        // Relevance rank for keyword "ab": "ab" gives 0, "abc" gives 1 (instr = 1 is a prefix test
        // without LIKE wildcards), and "cab" gives 2.
        order << QStringLiteral(
            "CASE WHEN d.\"name\" = ? THEN 0 WHEN instr(d.\"name\", ?) = 1 THEN 1 ELSE 2 END");
        orderArgs << *query.keyword << *query.keyword;
        order << QStringLiteral("d.\"name\" ASC") << QStringLiteral("length(d.\"name\") ASC");
    }
    if (!byGroup) {
        // SQLite sorts NULL lowest, so phones with no joined group come before all grouped ones.
        order << QStringLiteral("g.isDefault ASC");
        if (query.groupSortField == QLatin1String("grpName"))
            order << QStringLiteral("g.name") + direction(query.groupSortType);
        else if (query.groupSortField == QLatin1String("sort"))
            order << QStringLiteral("g.sort") + direction(query.groupSortType);
        order << QStringLiteral("g.createTime DESC") << QStringLiteral("g.id DESC");
    }
    // The column name goes into the text only after matching one of three fixed names. A name sort
    // is dropped under a keyword, which already orders by name.
    if (query.sortField == QLatin1String("endTime") || query.sortField == QLatin1String("sort") ||
        (query.sortField == QLatin1String("name") && !byKeyword))
        order << QStringLiteral("d.\"%1\"").arg(*query.sortField) + direction(query.sortType);
    // The ties end on the id, so the order is total and repeatable across calls.
    order << QStringLiteral("d.\"freezeStatus\" DESC") << QStringLiteral("d.\"endTime\" ASC")
          << QStringLiteral("d.\"id\" ASC");

    out.sql = from;
    if (!where.isEmpty()) out.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    out.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    out.args << orderArgs;
    // A limit of zero or less adds no LIMIT at all.
    if (limit && *limit >= 1) {
        out.sql += QStringLiteral(" LIMIT ?");
        out.args << qint64(*limit);
    }
    return out;
}

SqlQuery groups(const DeviceGroupListQuery& query) {
    SqlQuery out;
    // Keyword and supplier narrow only which phones are counted per group; every group is still
    // listed, with a count of 0 if none match.
    QStringList counted{QStringLiteral("d.\"groupId\" = g.id")};
    if (given(query.supplierCode)) {
        counted << QStringLiteral("d.\"supplierCode\" = ?");
        out.args << *query.supplierCode;
    }
    if (given(query.keyword)) {
        counted << kNameContains;
        out.args << likePattern(*query.keyword);
    }
    out.sql = QStringLiteral(
                  "SELECT g.id AS grpId, g.name AS grpName, g.sort AS sort, g.isDefault AS isDefault, "
                  "(SELECT count(*) FROM devices d WHERE %1) AS dvsCount FROM device_groups g")
                  .arg(counted.join(QStringLiteral(" AND ")));
    if (given(query.supplierCode)) {
        out.sql += QStringLiteral(" WHERE g.supplierCode = ?");
        // The supplier code binds a second time, after the subquery's values, because this WHERE
        // comes later in the text.
        out.args << *query.supplierCode;
    }
    QStringList order{QStringLiteral("g.isDefault ASC")};
    if (query.sortField == QLatin1String("grpName"))
        order << QStringLiteral("g.name") + direction(query.sortType);
    else if (query.sortField == QLatin1String("sort"))
        order << QStringLiteral("g.sort") + direction(query.sortType);
    order << QStringLiteral("g.createTime DESC") << QStringLiteral("g.id DESC");
    out.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return out;
}

DeviceGroupInfo groupInfoOf(const DeviceGroupInfoResult& row) {
    DeviceGroupInfo info;
    // A missing grpId becomes an empty id and a missing count becomes zero.
    info.group.id = row.grpId.value_or(QString());
    info.group.name = row.grpName;
    info.group.isDefault = row.isDefault;
    info.deviceCount = row.dvsCount.value_or(0);
    return info;
}

}  // namespace device_queries

namespace device_sync {

const QStringList& supplierLines() {
    static const QStringList lines = {QStringLiteral("baiduyun"), QStringLiteral("huaweiyun"),
                                      QStringLiteral("zijieyun"), QStringLiteral("aliyun"),
                                      QStringLiteral("zebyun")};
    return lines;
}

std::optional<qint64> daysLeft(const std::optional<QString>& now, const std::optional<QString>& endTime) {
    if (!now || !endTime) return std::nullopt;
    auto parse = [](QString text) {
        // The service writes "yyyy-MM-dd HH:mm:ss"; ISO 8601 wants the "T".
        if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    };
    const QDateTime from = parse(*now);
    const QDateTime to = parse(*endTime);
    if (!from.isValid() || !to.isValid()) return std::nullopt;
    constexpr qint64 kDayMs = 86'400'000;
    // Integer division truncates toward zero: 47 hours ahead gives 1, and 30 hours past gives -1.
    return from.msecsTo(to) / kDayMs;
}

}  // namespace device_sync
