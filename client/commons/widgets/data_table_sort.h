#pragma once

#include <QVariant>

namespace data_table_sort {

// Orders two cell values for a table column. Absent values (invalid or null variants, blank texts, "null")
// go last ascending and first descending; numbers and numeric texts compare as numbers; date-times
// (QDateTime or ISO 8601 text, a blank allowed between date and time) by their milliseconds; durations
// (std::chrono) by their microseconds; everything else by its text, code unit by code unit.
int compareTableSortValues(const QVariant& left, const QVariant& right, bool ascending);

}  // namespace data_table_sort
