#include "screen/shop_kit/payment_label.h"

#include <QLabel>

// Creates a QLabel with the given pixel size and weight and colours its text through the palette's
// WindowText role. The object name is set only when one is given.
QLabel* paymentLabel(const QString& text, int px, bool bold, const QColor& colour, QWidget* parent,
                     const QString& objectName) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    return label;
}
