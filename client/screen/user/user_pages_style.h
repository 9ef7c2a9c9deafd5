#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QString>

// Colours and small builders shared by the account's pages and dialogs in this folder.
namespace user_pages_style {

inline constexpr QColor bodyText = lumo_palette::argb(0xFF333333);
inline constexpr QColor greyText = lumo_palette::argb(0xFF999999);
inline constexpr QColor link = lumo_palette::accent;
inline constexpr QColor danger = lumo_palette::argb(0xFFFF4D4F);
inline constexpr QColor online = lumo_palette::argb(0xFF00BE32);
inline constexpr QColor offline = lumo_palette::argb(0xFFC0C0C0);
inline constexpr QColor selectedRow = lumo_palette::argb(0xFFF0F5FF);
inline constexpr QColor panel = lumo_palette::argb(0xFFF7F8FA);
inline constexpr QColor card = lumo_palette::argb(0xFFF5F6F8);
inline constexpr QColor divider = lumo_palette::hairLine;
inline constexpr QColor pageBackground = lumo_palette::argb(0xFFF3F4F7);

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
