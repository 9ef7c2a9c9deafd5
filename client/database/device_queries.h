#pragma once

#include "commons/json/json_kind.h"
#include "database/device.h"
#include "database/device_group.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The filters and orders of the phone lists. Every text is optional; a blank one is no filter.
// Sort fields outside the accepted sets ("endTime", "name", "sort" for phones; "grpName", "sort"
// for groups) add no order, and a direction is descending only when it is exactly "DESC".
struct DeviceListQuery {
    std::optional<QString> supplierCode;
    // "all": every group; "none": phones whose group is not in the cache; any other: that group.
    // Blank: phones of every group, ordered by their group first.
    std::optional<QString> groupId;
    std::optional<QString> keyword;
    std::optional<QString> sortField;
    std::optional<QString> sortType;
    std::optional<QString> groupSortField;
    std::optional<QString> groupSortType;
};

// The filters and order of the group list with phone counts.
struct DeviceGroupListQuery {
    std::optional<QString> keyword;
    std::optional<QString> sortField;
    std::optional<QString> sortType;
    std::optional<QString> supplierCode;
};

// A statement text with its bound values.
struct SqlQuery {
    QString sql;
    SqlArgs args;
};

namespace device_queries {

// `ids` filters by phone id when given (an empty set matches nothing); `limit` applies when >= 1.
SqlQuery phones(const DeviceListQuery& query, const std::optional<QSet<QString>>& ids = std::nullopt,
                std::optional<int> limit = std::nullopt);
SqlQuery groups(const DeviceGroupListQuery& query);
DeviceGroupInfo groupInfoOf(const DeviceGroupInfoResult& row);

}  // namespace device_queries

// A phone of the service's list as the cache stores it, with its swap status beside it. Reading checks
// the kinds of the answer's other keys as well, so an answer the cache cannot hold fails as a whole.
struct ListedPhone {
    Device device;
    std::optional<qint64> status;

    static ListedPhone fromJson(const Json& json) { return record_io::read<ListedPhone>(json); }

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.checkText("createTime");
        io.checkText("updateTime");
        Device::fields(r.device, io);
        io.integer("status", r.status);
    }
};

// One list the service answered during a synchronisation.
struct FetchedList {
    // False when the request failed or the service refused it.
    bool succeeded = false;
    // The records as the service sent them (a JSON array), when the answer carried a list.
    std::optional<Json> records;
    // A phone list already read from the answer; taken instead of `records` when present.
    std::optional<QList<ListedPhone>> phones;
};

// What the phone answer says about phones being swapped: the code of every phone, the codes of
// those being replaced (status 16) and the ids of those under maintenance (status 17).
struct DeviceSwitching {
    QSet<QString> codes;
    QSet<QString> replacingCodes;
    QSet<QString> maintenanceIds;
};

// Phones close to the end of their rental, over one phone answer.
struct DeviceExpiry {
    // Own phones with at most 6 whole days left (also those already past their end).
    qint64 deviceExpireNum = 0;
    // Phones granted to this account with fewer than 3 whole days left.
    qint64 deviceAuthedNum = 0;
    // Line code → its expiring own phones, only lines that have some, in the lines' fixed order.
    QList<std::pair<QString, QList<Device>>> mapDeviceExpire;

    bool operator==(const DeviceExpiry&) const = default;
};

struct DeviceSyncResult {
    // False when a list could not be fetched; the tables were left as they were.
    bool fetched = false;
    // Present when a phone list was received and stored.
    std::optional<DeviceSwitching> switching;
    std::optional<DeviceExpiry> expiry;
};

namespace device_sync {

// The five provider lines in their fixed order.
const QStringList& supplierLines();
// Whole days from `now` to `endTime` (both "yyyy-MM-dd HH:mm:ss" local times), truncated toward
// zero; none when either is missing or not a date-time.
std::optional<qint64> daysLeft(const std::optional<QString>& now, const std::optional<QString>& endTime);

}  // namespace device_sync
