#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours and sizes of the purchase pages' bottom bar and its amount detail.
namespace order_bar_palette {

inline constexpr QColor amount = lumo_palette::amountOrange;  // every amount, the summary's and the detail's
inline constexpr QColor gift = lumo_palette::brightOrange;    // the gift text next to the stepper
inline constexpr QColor label = lumo_palette::subtleText;  // "购买数量：", "应付金额：", "查看明细"
inline constexpr QColor detailLabel = lumo_palette::normalLabel;  // the detail's labels and plain values
inline constexpr QColor detailClose = lumo_palette::secondaryText;
inline constexpr QColor backdrop = lumo_palette::backdrop;  // black at 30 % under the detail bubble
inline constexpr QColor barGround = lumo_palette::white;
inline constexpr QColor bubbleGround = lumo_palette::white;
inline constexpr QColor bubbleShadow = lumo_palette::softShadow;

inline constexpr int barHeight = 68;
inline constexpr int bubbleWidth = 260;
inline constexpr int bubbleHeight = 166;
inline constexpr int bubbleHeightWithAccelerator = 196;
inline constexpr int bubbleHeaderHeight = 40;
inline constexpr int bubbleLineHeight = 30;
inline constexpr int bubbleGap = 8;  // between the bubble and the summary it belongs to
inline constexpr int wholeAmountPx = 26;
inline constexpr int decimalsPx = 14;

}  // namespace order_bar_palette
