#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// A label of the payment screens in one size, weight and colour; rich text where the text has markup.
QLabel* paymentLabel(const QString& text, int px, bool bold, const QColor& colour, QWidget* parent,
                     const QString& objectName = {});
