#pragma once

#include "commons/money.h"

#include <QString>

#include <optional>

// How the service wrote a number: as an integer, or with a decimal point (30 and 30.0 are the same
// value, shown differently). A number the service left out and the client reads as 0 counts as real.
enum class NumberKind { integer, real };

// A number as it came from the service: an integer without a point, any other number in its shortest
// decimal form with at least one decimal ("6.0", "6.5", "0.57").
namespace plain_number {

QString text(double value, NumberKind kind);
QString text(Money amount, NumberKind kind);
// An absent value is written as 0 of the real kind: "0.0".
QString text(const std::optional<double>& value, NumberKind kind);
QString text(const std::optional<Money>& amount, NumberKind kind);

}  // namespace plain_number
