/*
 * Turns style-option state bits into the overlay's flags, and those flags into an optional fill
 * colour.
 */
#include "screen/commons/check_box_default_overlay.h"

#include <QStyle>
#include <QStyleOption>

std::optional<QColor> CheckBoxDefaultOverlay::resolve(States states) const {
    // Hover or focus is tested first, so a hovered checked box gets the translucent colour rather
    // than the full one.
    if (states & (hovered | focused)) {
        QColor translucent = color_;
        translucent.setAlpha(0xCC);
        return translucent;
    }
    // Pressed or checked without hover or focus gives the colour at its own alpha; with no flags
    // set, the result is empty.
    if (states & (pressed | selected)) return color_;
    return std::nullopt;
}

CheckBoxDefaultOverlay::States CheckBoxDefaultOverlay::statesOf(const QStyleOption& option) {
    States states;
    if (option.state & QStyle::State_MouseOver) states |= hovered;
    if (option.state & QStyle::State_HasFocus) states |= focused;
    if (option.state & QStyle::State_Sunken) states |= pressed;
    if (option.state & QStyle::State_On) states |= selected;
    return states;
}
