#pragma once

#include <QFont>
#include <QString>

class QApplication;

// The client-wide look of the stock controls (check boxes, radio buttons, tool and push buttons) and
// the client's font. Installed once at start-up.
namespace lumo_theme {

QFont font(int pixelSize = 14, bool bold = false);
QString styleSheet();
void apply(QApplication& app);

}  // namespace lumo_theme
