#pragma once

#include "commons/widgets/lumo_palette.h"

// Colours and sizes of the purchase pages' bottom bar and its amount detail.
namespace order_bar_palette {

using lumo_palette::argb;

inline constexpr QColor amount = argb(0xFFFF5A1F);  // every amount, the summary's and the detail's
inline constexpr QColor gift = argb(0xFFFF8A00);    // the gift text next to the stepper
inline constexpr QColor label = argb(0xFF666666);   // "购买数量：", "应付金额：", "查看明细"
inline constexpr QColor detailLabel = argb(0xFF333333);  // the detail's labels and plain values
inline constexpr QColor detailClose = argb(0xFF999999);
inline constexpr QColor backdrop = argb(0x4D000000);  // black at 30 % under the detail bubble
inline constexpr QColor barGround = argb(0xFFFFFFFF);
inline constexpr QColor bubbleGround = argb(0xFFFFFFFF);
inline constexpr QColor bubbleShadow = argb(0x1F000000);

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
