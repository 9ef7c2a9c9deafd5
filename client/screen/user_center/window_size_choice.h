#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <optional>

class StateContainer;

// The control-window size chosen on the settings page. It lives as long as the client's state
// container, so leaving the user centre and coming back keeps it; the settings record keeps it
// across runs as "index|width|height|flag".
class WindowSizeChoice {
  public:
    static constexpr int customIndex = 4;
    static constexpr int choiceCount = 5;
    // The four fixed sizes, choices 0 to 3.
    static constexpr std::array<QSize, 4> presets = {QSize(600, 1020), QSize(480, 720), QSize(320, 480),
                                                     QSize(435, 820)};
    static QString presetLabel(int index);

    explicit WindowSizeChoice(StateContainer&) {}

    // At most one flag is true: setting one true clears the others.
    void setFlag(int index, bool value);
    bool flag(int index) const { return listSelStatus.at(std::size_t(index)); }

    // What "resolutionRadio" restores: the custom size when its index is 4, then the index and whether
    // its flag is 1. Nothing for an empty text or one that is not four integers.
    struct Stored {
        int index = 0;
        bool ticked = false;
    };
    std::optional<Stored> readStored(const QString& text);

    std::array<bool, choiceCount> listSelStatus{};
    // Until the user types a custom size, a phone's own portrait proportions.
    int customWidth = 540;
    int customHeight = 960;
};
