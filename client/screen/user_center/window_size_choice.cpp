/*
 * Formats preset labels, keeps the size flags exclusive and parses the stored
 * "index|width|height|flag" text. readStored is the only member here that changes the custom size,
 * and it does so only when the stored index is the custom one.
 */
#include "screen/user_center/window_size_choice.h"

#include <QStringList>

QString WindowSizeChoice::presetLabel(int index) {
    const QSize size = presets.at(std::size_t(index));
    return QStringLiteral("%1*%2").arg(size.width()).arg(size.height());
}

void WindowSizeChoice::setFlag(int index, bool value) {
    if (index < 0 || index >= choiceCount) return;
    // setFlag(2, true) followed by setFlag(0, true) leaves only flag 0 true. A false value clears
    // just its own flag.
    if (value) listSelStatus.fill(false);
    listSelStatus[std::size_t(index)] = value;
}

std::optional<WindowSizeChoice::Stored> WindowSizeChoice::readStored(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 4) return std::nullopt;
    std::array<int, 4> values{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[std::size_t(i)] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // For "4|700|1200|1", the custom size becomes 700 by 1200, and the result is index 4, ticked.
    if (values[0] == customIndex) {
        customWidth = values[1];
        customHeight = values[2];
    }
    return Stored{values[0], values[3] == 1};
}
