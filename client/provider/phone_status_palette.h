#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours that tell a phone's state: the preview states and the marks of the phone pickers.
namespace phone_status_palette {

using lumo_palette::argb;

// Preview states.
inline constexpr QColor stateBad = argb(0xFFF44336);      // expired, failed, closed
inline constexpr QColor stateWaiting = argb(0xFFFF9800);  // busy, paused, streaming, kicked
inline constexpr QColor stateIdle = lumo_palette::mutedGrey;
inline constexpr QColor stateStarting = argb(0xFF2196F3);
inline constexpr QColor stateRunning = argb(0xFF4CAF50);
inline constexpr QColor maintenance = argb(0xFF59617D);

// Picker marks.
inline constexpr QColor markFrozen = argb(0xFF00AFFF);
inline constexpr QColor markAuthorized = lumo_palette::accent;
inline constexpr QColor markOperable = argb(0xFFFF480A);
inline constexpr QColor markViewable = argb(0xFF00BE32);
inline constexpr QColor markBlocked = argb(0xFFFF0000);  // a rule that keeps the phone out
inline constexpr QColor markUnavailable = lumo_palette::secondaryText;
inline constexpr QColor markAgentAllowed = lumo_palette::accent;  // bound to a proxy, yet selectable
inline constexpr QColor markMacro = argb(0xFFF4B029);             // has a timed restart, yet selectable

}  // namespace phone_status_palette
