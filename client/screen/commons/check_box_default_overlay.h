#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QFlags>

#include <optional>

class QStyleOption;

// The fill of the client's standard check boxes by interaction state; the theme's check box draws it.
class CheckBoxDefaultOverlay {
  public:
    enum State { hovered = 0x1, focused = 0x2, pressed = 0x4, selected = 0x8 };
    Q_DECLARE_FLAGS(States, State)

    explicit CheckBoxDefaultOverlay(QColor color = lumo_palette::accent) : color_(color) {}

    // None: the check box keeps its default look.
    std::optional<QColor> resolve(States states) const;
    static States statesOf(const QStyleOption& option);

  private:
    QColor color_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CheckBoxDefaultOverlay::States)
