#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the customer-service page.
namespace customer_palette {

using lumo_palette::argb;

inline constexpr QColor boxShadow = argb(0x14000000);  // under the white boxes

}  // namespace customer_palette
