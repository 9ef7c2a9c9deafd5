#pragma once

#include <QString>

namespace number_text {

// The shortest text that reads back as the same double, laid out the way the service's own clients
// print numbers: integral values keep ".0" (12.0), magnitudes from 1e21 and below 1e-6 use an
// exponent (1e+21, 1.5e-7).
QString realToText(double value);

}  // namespace number_text
