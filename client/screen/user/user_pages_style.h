#pragma once

#include "screen/user/user_palette.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QString>

// Colours and small builders shared by the account's pages and dialogs in this folder.
namespace user_pages_style {

using user_palette::bodyText;
using user_palette::card;
using user_palette::danger;
using user_palette::divider;
using user_palette::greyText;
using user_palette::link;
using user_palette::offline;
using user_palette::online;
using user_palette::pageBackground;
using user_palette::panel;
using user_palette::selectedRow;

// A plain-text label (texts from the service are never read as markup).
QLabel* label(const QString& text, int px, bool bold = false, QColor color = bodyText,
              QWidget* parent = nullptr);
// A label that shows `text` as a link and reports presses through `linkActivated` with `target`.
QLabel* linkLabel(const QString& text, const QString& target, int px, QColor color = link,
                  QWidget* parent = nullptr);
// A thin line; vertical when `vertical`.
QWidget* line(bool vertical = false, QWidget* parent = nullptr);
// A scrolling area that shows what lies behind it (no grey page of its own) around `content`.
QScrollArea* scrollArea(QWidget* content, QWidget* parent = nullptr);
// A round dot of the given colour.
QWidget* dot(QColor color, int diameter, QWidget* parent = nullptr);

}  // namespace user_pages_style
