#pragma once

#include "commons/widgets/lumo_palette.h"

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;
class QWidget;

// The client-wide look of the stock controls (check boxes, radio buttons, tool and push buttons) and
// the client's font. Installed once at start-up.
namespace lumo_theme {

QFont font(int pixelSize = 14, bool bold = false);
QString styleSheet();
void apply(QApplication& app);

// One line in the client's font; its text is never read as markup, as it often comes from the service.
QLabel* plainLabel(const QString& text, QWidget* parent, int px = 14, bool bold = false,
                   QColor colour = lumo_palette::normalLabel);

}  // namespace lumo_theme
