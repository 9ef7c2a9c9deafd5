#pragma once

#include <QString>

class QWidget;

// Gives the widget the style sheet compiled in at `resourcePath`; a missing resource leaves the default look.
void applyStyleSheetResource(QWidget* widget, const QString& resourcePath);
