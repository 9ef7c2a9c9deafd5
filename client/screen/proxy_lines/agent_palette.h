/*
 * Maps the proxy-line tables' colours onto the shared palette; removal links share the error
 * colour with faulty status, and inert links the secondary text colour.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the proxy-line tables.
namespace agent_palette {

inline constexpr QColor statusWorking = lumo_palette::noticeSuccess;
inline constexpr QColor statusUnknown = lumo_palette::secondaryText;
inline constexpr QColor statusFaulty = lumo_palette::fieldError;
inline constexpr QColor link = lumo_palette::accent;
inline constexpr QColor removeLink = lumo_palette::fieldError;
inline constexpr QColor inertLink = lumo_palette::secondaryText;

}  // namespace agent_palette
