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

// Inserts every phone record of the service's answer, straight from its JSON form (with the same
// kind checks as Device::fromJson), and counts expiries and swaps on the way.
PhoneInsertOutcome insertPhones(SqlSession& session, const Json& records);

}  // namespace device_sync
