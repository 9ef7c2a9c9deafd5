/*
 * Colours for the orders list and the order pay page. Most are aliases of the shared lumo_palette,
 * so these pages follow the app's common tints, and only a few badge and status colours are
 * defined here. Every value is constexpr, so this header can be included anywhere without a
 * definition elsewhere.
 */
#pragma once

#include "commons/widgets/lumo_palette.h"

// The colours of the orders page and the order pay page.
namespace order_palette {

using lumo_palette::argb;

// Page, card, header and tab tints are taken straight from the shared palette.
inline constexpr QColor pageGround = lumo_palette::pageGround;
inline constexpr QColor card = lumo_palette::white;
inline constexpr QColor headerBand = lumo_palette::softGround;
inline constexpr QColor headerText = lumo_palette::subtleText;
inline constexpr QColor rowText = lumo_palette::normalLabel;
inline constexpr QColor tabSelected = lumo_palette::accent;
inline constexpr QColor tabText = lumo_palette::black;
inline constexpr QColor tabShadow = lumo_palette::softShadow;
inline constexpr QColor freeOrange = lumo_palette::vividOrange;
// The countdown, the unpaid status and the pay page amount all share lumo_palette::amountRed.
inline constexpr QColor countdownRed = lumo_palette::amountRed;

// "交易状态"
inline constexpr QColor statusUnpaid = lumo_palette::amountRed;
inline constexpr QColor statusCancelled = lumo_palette::secondaryText;
inline constexpr QColor statusPaid = lumo_palette::newBadgeText;
// The timed-out status uses the same accent as the selected tab and the pay page's time text.
inline constexpr QColor statusTimedOut = lumo_palette::accent;
inline constexpr QColor statusSucceeded = argb(0xFF00B578);

// "业务类型" badges: text on a pale ground.
inline constexpr QColor buyText = lumo_palette::newBadgeText, buyGround = lumo_palette::newBadgeGround;
// Each business type has a pair: the text colour and the paler ground it sits on.
inline constexpr QColor renewalText = argb(0xFF00A9FF), renewalGround = argb(0xFFA2DDFF);
inline constexpr QColor upgradeText = argb(0xFF00C897), upgradeGround = argb(0xFFA0F0D0);
inline constexpr QColor offlineBuyText = argb(0xFF9C27B0), offlineBuyGround = argb(0xFFE1BEE7);
inline constexpr QColor offlineRenewText = argb(0xFF673AB7), offlineRenewGround = argb(0xFFD1C4E9);
inline constexpr QColor activityBuyText = lumo_palette::deepOrange, activityBuyGround = argb(0xFFFFCCBC);
inline constexpr QColor activityRenewalText = argb(0xFFE91E63), activityRenewalGround = argb(0xFFF8BBD0);
inline constexpr QColor batchBuyText = argb(0xFF9C3FFE), batchBuyGround = argb(0xFFE8E1FF);
inline constexpr QColor batchRenewalText = lumo_palette::bulkBadgeTo, batchRenewalGround = argb(0xFFE1B0D0);
// The unknown pair uses the shared muted grey on the shared grey ground.
inline constexpr QColor unknownText = lumo_palette::mutedGrey, unknownGround = lumo_palette::greyGround;

// The order pay page.
inline constexpr QColor amountPanel = lumo_palette::softGround;
inline constexpr QColor amountRed = lumo_palette::amountRed;
inline constexpr QColor timeBlue = lumo_palette::accent;
inline constexpr QColor qrFrame = lumo_palette::normalBorder;
// The QR placeholder and the refresh shadow belong only to the pay page.
inline constexpr QColor qrPlaceholder = argb(0xFFC8C8C8);
inline constexpr QColor refreshShadow = lumo_palette::shadow;

}  // namespace order_palette
