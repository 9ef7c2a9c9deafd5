/*
 * Fixed ARGB colours for the proxy-line tables: three for a line's status and three for its link
 * actions.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the proxy-line tables.
namespace agent_palette {

using lumo_palette::argb;

inline constexpr QColor statusWorking = argb(0xFF00BE32);
inline constexpr QColor statusUnknown = argb(0xFF999999);
inline constexpr QColor statusFaulty = argb(0xFFFF0000);
inline constexpr QColor link = argb(0xFF266EFE);
inline constexpr QColor removeLink = argb(0xFFFF0000);
inline constexpr QColor inertLink = argb(0xFF999999);

}  // namespace agent_palette
