#pragma once

#include "database/device.h"
#include "provider/stream_entry.h"
#include "provider/supplier_line.h"

#include <QString>

#include <optional>

namespace stream_credentials {

// The key a load's answers hold the phone under: its cloud id on aliyun, its id elsewhere. The phone's
// own supplier code decides; the load's line when it has none.
QString answerKey(SupplierLine line, const Device& phone);

// A phone's stream entry after a load on `line`: built from its answer when that is usable, else the
// entry it had when that still is, else failed. Paused on baiduyun and zebyun, starting elsewhere.
StreamEntry mergeEntry(SupplierLine line, const Device& phone, const std::optional<StreamEntry>& answer,
                       const std::optional<StreamEntry>& previous);

}  // namespace stream_credentials
