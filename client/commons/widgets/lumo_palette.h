#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

// The colours and measures of the client's own control set, in one place so that every control and
// the generated style sheet agree.
namespace lumo_palette {

constexpr QColor argb(std::uint32_t v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24));
}

// A colour as style sheets spell it.
inline QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name();
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Shared by every control of the kit.
inline constexpr QColor accent = argb(0xFF266EFE);             // checked, switched on, selected, primary
inline constexpr QColor idle = argb(0xFFDEDEDE);               // unchecked, switched off
inline constexpr QColor highlight = argb(0xFFF4F3F8);          // pointer hover, highlighted entries
inline constexpr QColor translucentAccent = argb(0xCC266EFE);  // hovered or focused check boxes
inline constexpr QColor white = argb(0xFFFFFFFF);
inline constexpr QColor black = argb(0xFF000000);
inline constexpr QColor controlBorder = argb(0xFFD8D8D8);
inline constexpr QColor secondaryText = argb(0xFF999999);  // arrows, hints
inline constexpr QColor hairLine = argb(0xFFEDEDED);
inline constexpr QColor caret = accent;
inline constexpr QColor shadow = argb(0x33000000);  // pop-ups, tooltips
inline constexpr QColor comboShadow = argb(0x3C000000);
inline constexpr QColor mutedGrey = argb(0xFF9E9E9E);  // disabled entries, spinners
inline constexpr QColor scrollerFill = argb(0x66000000);

// Material hues: the captcha's inks and the preview states.
inline constexpr QColor green = argb(0xFF4CAF50);
inline constexpr QColor blue = argb(0xFF2196F3);
inline constexpr QColor redAccent = argb(0xFFFF5252);
inline constexpr QColor teal = argb(0xFF009688);
inline constexpr QColor amber = argb(0xFFFFC107);
inline constexpr QColor deepPurpleAccent = argb(0xFF7C4DFF);
inline constexpr QColor mediumBlack = argb(0x8A000000);  // 54 % black
inline constexpr QColor blueGrey = argb(0xFF607D8B);
inline constexpr QColor brown = argb(0xFF795548);
inline constexpr QColor red = argb(0xFFF44336);

// Shared by the pages of several areas. An area palette names these (and every value above) as aliases,
// never spelling a value again, so that a colour changes in one place.
inline constexpr QColor strongText = argb(0xFF202020);  // headings, notes on a grey ground
inline constexpr QColor subtleText = argb(0xFF666666);  // idle tabs, table headings, notes
inline constexpr QColor pageGround = argb(0xFFF3F4F7);
inline constexpr QColor softGround = argb(0xFFF5F6FA);    // header bands, amount panels
inline constexpr QColor panelGround = argb(0xFFF7F8FA);   // table headings, amount boxes, panels
inline constexpr QColor noteGround = argb(0xFFF5F6F8);    // instruction boxes, cards
inline constexpr QColor greyGround = argb(0xFFF5F5F5);    // idle tabs, table headings
inline constexpr QColor chosenGround = argb(0xFFEFF3FF);  // a chosen card, chip or category
inline constexpr QColor choiceBorder = argb(0xFFDDE0EB);  // cards to choose from
inline constexpr QColor backdrop = argb(0x4D000000);      // black at 30 % under a bubble
inline constexpr QColor softShadow = argb(0x1F000000);
inline constexpr QColor amountRed = argb(0xFFFF3B30);    // amounts, countdowns, unpaid orders
inline constexpr QColor urgentRed = argb(0xFFFF4D4F);    // time running out, cancelling
inline constexpr QColor priceOrange = argb(0xFFFF6100);  // prices and coupon amounts
inline constexpr QColor vividOrange = argb(0xFFFF480A);  // ladder prices, free orders, operable phones
inline constexpr QColor amountOrange = argb(0xFFFF5A1F);
inline constexpr QColor brightOrange = argb(0xFFFF8A00);  // gifts, announcement titles
inline constexpr QColor warmOrange = argb(0xFFFF8A1F);
inline constexpr QColor deepOrange = argb(0xFFFF5722);
inline constexpr QColor newBadgeText = argb(0xFFFF9F00);  // a first purchase, a paid order
inline constexpr QColor newBadgeGround = argb(0xFFFFEB95);
inline constexpr QColor bulkBadgeFrom = argb(0xFF8D35FD);
inline constexpr QColor bulkBadgeTo = argb(0xFFCD1AFE);
inline constexpr QColor successGreen = argb(0xFF00B42A);

// Standard check boxes: the outline while no fill applies; the fills follow the accent.
inline constexpr QColor checkBoxOutline = secondaryText;

// Text buttons.
inline constexpr QColor primaryHover = argb(0xFF004CE3);
inline constexpr QColor normalBorder = argb(0xFFE6E6E6);
inline constexpr QColor normalLabel = argb(0xFF333333);
inline constexpr QColor normalDisabledFill = greyGround;
inline constexpr QColor disabledLabel = secondaryText;
inline constexpr QColor dangerFill = argb(0xFFFFE3E3);
inline constexpr QColor danger = argb(0xFFFF7272);
inline constexpr qreal disabledOpacity = 0.5;
inline constexpr qreal buttonRadius = 4;
inline constexpr qreal buttonBorderWidth = 0.6;
inline constexpr int buttonDefaultHeight = 40;

// Dialog frame.
inline constexpr QColor dialogHeader = pageGround;
inline constexpr QColor dialogTitle = argb(0xFF34383E);
inline constexpr QColor dialogCloseIcon = secondaryText;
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

// Text fields, combo box and captcha.
inline constexpr QColor fieldText = strongText;
inline constexpr QColor fieldHint = secondaryText;
inline constexpr QColor fieldError = argb(0xFFFF0000);
inline constexpr QColor fieldErrorShadow = argb(0x33FF0000);
inline constexpr QColor fieldMatch = argb(0xFF448AFF);
inline constexpr QColor captchaBackground = controlBorder;
inline constexpr std::array<QColor, 10> captchaColors = {
    black, green, blue, redAccent, teal, amber, deepPurpleAccent, mediumBlack, blueGrey, brown,
};
inline constexpr std::array<QColor, 7> captchaNoiseColors = {
    mediumBlack, mutedGrey, blueGrey, redAccent, teal, amber, brown,
};

// Right-click menus.
inline constexpr QColor menuOuterFill = shadow;
inline constexpr QColor menuShadow = argb(0x40000000);
inline constexpr QColor menuSeparator = argb(0xFFE0E0E0);
inline constexpr QColor menuDestructive = red;
inline constexpr QColor menuDisabled = mutedGrey;
inline constexpr QColor menuUnfocusedSelection = argb(0x4D2196F3);

// Bubbles.
inline constexpr QColor bubbleFill = argb(0xFFFFF6E1);
inline constexpr QColor bubbleBorder = argb(0xFFFFC770);
inline constexpr QColor bubbleText = argb(0xFF764500);
inline constexpr QColor noticeBubbleFill = argb(0xFFFFF7E6);
inline constexpr QColor noticeBubbleOutline = argb(0xFFFFD580);

// Shared screen pieces.
inline constexpr QColor numberButtonHover = argb(0xFFECEBF2);
inline constexpr QColor numberButtonPressed = argb(0xFFE2E1EA);
inline constexpr QColor submitFrom = argb(0xFFF11F38);
inline constexpr QColor submitTo = argb(0xFFFF744B);
inline constexpr QColor submitDisabledFrom = argb(0xFFF5A9B3);
inline constexpr QColor submitDisabledTo = argb(0xFFFFC9B8);
inline constexpr QColor submitShadow = argb(0x339E9E9E);
inline constexpr QColor tabSelected = argb(0xFF3B7CFF);
inline constexpr QColor tabIdle = highlight;
inline constexpr QColor pageTabIdle = argb(0xFFF4F4F8);
inline constexpr QColor tabShadow = argb(0x1A9E9E9E);

// Window frame: left bar, title bar, window buttons.
inline constexpr QColor leftBarBackground = argb(0xFF2B2E36);
inline constexpr QColor leftBarText = argb(0xFFE6E8EC);
inline constexpr QColor titleBarBackground = argb(0xFFF2F3F5);
inline constexpr QColor titleBarText = normalLabel;
inline constexpr QColor closeWindowHover = argb(0xFFE81123);

// Session notices and the account switcher.
inline constexpr QColor banRed = argb(0xFFF5484A);
inline constexpr QColor noticeText = argb(0xFF4A4A4A);
inline constexpr QColor noticeLink = accent;
inline constexpr QColor banDetailFill = argb(0xFFF2F7FF);
inline constexpr QColor banDetailBorder = argb(0xFFB6CFFF);
inline constexpr QColor accountBadgeFill = argb(0xFFFFEBD9);
inline constexpr QColor accountBadgeIcon = warmOrange;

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
