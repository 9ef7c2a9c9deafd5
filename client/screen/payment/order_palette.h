/*
 * Named colour constants for the orders page and the order pay page, built with
 * lumo_palette::argb. Because they are inline constexpr, every file that includes this header
 * shares one definition, and the constants can be used in constant expressions. Badge colours come
 * in text and ground pairs.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the orders page and the order pay page.
namespace order_palette {

using lumo_palette::argb;

inline constexpr QColor pageGround = argb(0xFFF3F4F7);
inline constexpr QColor card = argb(0xFFFFFFFF);
inline constexpr QColor headerBand = argb(0xFFF5F6FA);
inline constexpr QColor headerText = argb(0xFF666666);
inline constexpr QColor rowText = argb(0xFF333333);
// tabSelected, statusTimedOut and timeBlue hold the same value but are separate constants, so
// changing one leaves the others as they are.
inline constexpr QColor tabSelected = argb(0xFF266EFE);
inline constexpr QColor tabText = argb(0xFF000000);
inline constexpr QColor tabShadow = argb(0x1F000000);
inline constexpr QColor freeOrange = argb(0xFFFF480A);
// countdownRed repeats the value of statusUnpaid and amountRed, and each of them is changed on its
// own.
inline constexpr QColor countdownRed = argb(0xFFFF3B30);

// "交易状态"
inline constexpr QColor statusUnpaid = argb(0xFFFF3B30);
inline constexpr QColor statusCancelled = argb(0xFF999999);
inline constexpr QColor statusPaid = argb(0xFFFF9F00);
inline constexpr QColor statusTimedOut = argb(0xFF266EFE);
inline constexpr QColor statusSucceeded = argb(0xFF00B578);

// "业务类型" badges: text on a pale ground.
inline constexpr QColor buyText = argb(0xFFFF9F00), buyGround = argb(0xFFFFEB95);
// Each business type declares its text and ground on one line, so the two colours of a badge are
// edited together.
inline constexpr QColor renewalText = argb(0xFF00A9FF), renewalGround = argb(0xFFA2DDFF);
inline constexpr QColor upgradeText = argb(0xFF00C897), upgradeGround = argb(0xFFA0F0D0);
inline constexpr QColor offlineBuyText = argb(0xFF9C27B0), offlineBuyGround = argb(0xFFE1BEE7);
inline constexpr QColor offlineRenewText = argb(0xFF673AB7), offlineRenewGround = argb(0xFFD1C4E9);
inline constexpr QColor activityBuyText = argb(0xFFFF5722), activityBuyGround = argb(0xFFFFCCBC);
inline constexpr QColor activityRenewalText = argb(0xFFE91E63), activityRenewalGround = argb(0xFFF8BBD0);
inline constexpr QColor batchBuyText = argb(0xFF9C3FFE), batchBuyGround = argb(0xFFE8E1FF);
inline constexpr QColor batchRenewalText = argb(0xFFCD1AFE), batchRenewalGround = argb(0xFFE1B0D0);
inline constexpr QColor unknownText = argb(0xFF9E9E9E), unknownGround = argb(0xFFF5F5F5);

// The order pay page.
inline constexpr QColor amountPanel = argb(0xFFF5F6FA);
inline constexpr QColor amountRed = argb(0xFFFF3B30);
inline constexpr QColor timeBlue = argb(0xFF266EFE);
inline constexpr QColor qrFrame = argb(0xFFE6E6E6);
inline constexpr QColor qrPlaceholder = argb(0xFFC8C8C8);
// refreshShadow differs from tabShadow only in its top byte.
inline constexpr QColor refreshShadow = argb(0x33000000);

}  // namespace order_palette
