#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours that tell a phone's state: the preview states and the marks of the phone pickers.
namespace phone_status_palette {

using lumo_palette::argb;

// Preview states.
inline constexpr QColor stateBad = lumo_palette::red;     // expired, failed, closed
inline constexpr QColor stateWaiting = argb(0xFFFF9800);  // busy, paused, streaming, kicked
inline constexpr QColor stateIdle = lumo_palette::mutedGrey;
inline constexpr QColor stateStarting = lumo_palette::blue;
inline constexpr QColor stateRunning = lumo_palette::green;
inline constexpr QColor maintenance = argb(0xFF59617D);

// Picker marks.
inline constexpr QColor markFrozen = argb(0xFF00AFFF);
inline constexpr QColor markAuthorized = lumo_palette::accent;
inline constexpr QColor markOperable = lumo_palette::vividOrange;
inline constexpr QColor markViewable = lumo_palette::noticeSuccess;
inline constexpr QColor markBlocked = lumo_palette::fieldError;  // a rule that keeps the phone out
inline constexpr QColor markUnavailable = lumo_palette::secondaryText;
inline constexpr QColor markAgentAllowed = lumo_palette::accent;  // bound to a proxy, yet selectable
inline constexpr QColor markMacro = argb(0xFFF4B029);             // has a timed restart, yet selectable

}  // namespace phone_status_palette
