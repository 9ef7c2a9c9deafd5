#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// The colours and measures of the client's own control set, in one place so that every control and
// the generated style sheet agree.
namespace lumo_palette {

constexpr QColor argb(std::uint32_t v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24));
}

// Shared by every control of the kit.
inline constexpr QColor accent = argb(0xFF266EFE);     // checked, switched on, selected, primary
inline constexpr QColor idle = argb(0xFFDEDEDE);       // unchecked, switched off
inline constexpr QColor highlight = argb(0xFFF4F3F8);  // pointer hover, highlighted entries
inline constexpr QColor white = argb(0xFFFFFFFF);
inline constexpr QColor controlBorder = argb(0xFFD8D8D8);
inline constexpr QColor secondaryText = argb(0xFF999999);  // arrows, hints

// Text buttons.
inline constexpr QColor primaryHover = argb(0xFF004CE3);
inline constexpr QColor normalBorder = argb(0xFFE6E6E6);
inline constexpr QColor normalLabel = argb(0xFF333333);
inline constexpr QColor normalDisabledFill = argb(0xFFF5F5F5);
inline constexpr QColor disabledLabel = argb(0xFF999999);
inline constexpr QColor dangerFill = argb(0xFFFFE3E3);
inline constexpr QColor danger = argb(0xFFFF7272);
inline constexpr qreal disabledOpacity = 0.5;
inline constexpr qreal buttonRadius = 4;
inline constexpr qreal buttonBorderWidth = 0.6;
inline constexpr int buttonDefaultHeight = 40;

// Dialog frame.
inline constexpr QColor dialogHeader = argb(0xFFF3F4F7);
inline constexpr QColor dialogTitle = argb(0xFF34383E);
inline constexpr QColor dialogCloseIcon = argb(0xFF999999);
inline constexpr int dialogHeaderHeight = 40;
inline constexpr int dialogTitlePx = 16;
inline constexpr int dialogCloseIconSize = 20;
inline constexpr int dialogCloseInset = 10;
inline constexpr qreal dialogRadius = 10;
inline constexpr int dialogWindowMarginX = 80;  // a frame is never wider than the window less this
inline constexpr int dialogWindowMarginY = 40;

// Overlay layer and its content boxes.
inline constexpr QColor mask = argb(0x75000000);
inline constexpr QColor overlayBox = argb(0xCC181C31);
inline constexpr int overlayBoxMaxWidth = 360;
inline constexpr int overlayBoxMinWidth = 200;
inline constexpr int overlayPaddingX = 30;
inline constexpr int overlayPaddingY = 20;
inline constexpr qreal overlayRadius = 10;
inline constexpr int overlayMaxLines = 9;
inline constexpr int loadingIconSize = 58;
inline constexpr int loadingTextGap = 8;
inline constexpr int toastIconSize = 44;
inline constexpr int toastIconGap = 20;

// Notices.
inline constexpr QColor noticeSuccess = argb(0xFF00BE32);
inline constexpr QColor noticeFailure = argb(0xFFFF2929);
inline constexpr QColor noticeWarning = argb(0xFFFFC001);
inline constexpr int noticeMargin = 16;
inline constexpr int noticePadding = 8;
inline constexpr qreal noticeRadius = 4;
inline constexpr int noticeIconSize = 22;
inline constexpr int noticeIconGap = 8;
inline constexpr int noticeMaxLines = 2;
inline constexpr int noticeMaxTextPx = 18;
inline constexpr qreal noticeGlowBlur = 8;
inline constexpr qreal noticeGlowSpread = 0.1;

// Divider line and rotating icon.
inline constexpr QColor divider = highlight;
inline constexpr int rotationPeriodMs = 1000;

// Text.
inline const QString fontFamily = QStringLiteral("Noto Sans CJK SC");
inline constexpr int defaultTextPx = 14;
inline constexpr int minAutoTextPx = 12;

// Theme of the stock controls.
inline constexpr qreal checkBoxRadius = 3;
inline constexpr qreal iconButtonRadius = 4;
inline constexpr qreal raisedButtonRadius = 3;
inline constexpr int raisedButtonPaddingX = 8;
inline constexpr int raisedButtonPaddingY = 2;

}  // namespace lumo_palette
