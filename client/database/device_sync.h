#pragma once

#include "database/device_queries.h"
#include "database/sql_session.h"

// The writing half of a synchronisation, run on the database thread inside its transaction.
namespace device_sync {

// Inserts every group record of the service's answer; a record that does not convert fails all.
void insertGroups(SqlSession& session, const Json& records);

struct PhoneInsertOutcome {
    DeviceSwitching switching;
    DeviceExpiry expiry;
};

// Inserts every phone of the service's answer and counts expiries and swaps on the way.
PhoneInsertOutcome insertPhones(SqlSession& session, const QList<ListedPhone>& phones);
// The same from the answer's JSON list; an entry that does not read as a phone fails all.
PhoneInsertOutcome insertPhones(SqlSession& session, const Json& records);

}  // namespace device_sync
