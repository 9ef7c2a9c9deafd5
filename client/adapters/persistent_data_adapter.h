#pragma once

#include "adapters/box_codec.h"
#include "commons/box/persistent_data.h"

// Stores `PersistentData` in the settings box as a record of type id 1: a field count, then per
// field its number (as a double) and its typed value.
class PersistentDataAdapter {
  public:
    static constexpr int typeId = 1;
    static constexpr quint8 fieldCount = 21;

    // The content after the record's type byte.
    static void write(box_codec::BoxWriter& writer, const PersistentData& record);
    static PersistentData read(box_codec::BoxReader& reader);
};
