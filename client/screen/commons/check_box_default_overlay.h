#pragma once

#include <QColor>
#include <QFlags>

#include <optional>

class QStyleOption;

// The fill of the client's standard check boxes (outline 0xFF999999, 1 px) by interaction state.
class CheckBoxDefaultOverlay {
  public:
    enum State { hovered = 0x1, focused = 0x2, pressed = 0x4, selected = 0x8 };
    Q_DECLARE_FLAGS(States, State)

    explicit CheckBoxDefaultOverlay(QColor color = QColor::fromRgba(0xFF266EFE)) : color_(color) {}

    // None: the check box keeps its default look.
    std::optional<QColor> resolve(States states) const;
    static States statesOf(const QStyleOption& option);

  private:
    QColor color_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CheckBoxDefaultOverlay::States)
