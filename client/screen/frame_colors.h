#pragma once

#include <QColor>

// Colours of the window frame, the left bar and the title bar.
namespace frame_colors {

inline const QColor accent{0xFF266EFE};  // blue: active tab, frame border
inline const QColor leftBarBackground{0xFF2B2E36};
inline const QColor leftBarText{0xFFE6E8EC};
inline const QColor titleBarBackground{0xFFF2F3F5};
inline const QColor titleBarText{0xFF333333};
inline const QColor hover{0xFFF4F3F8};
inline const QColor surface{0xFFFFFFFF};

}  // namespace frame_colors
