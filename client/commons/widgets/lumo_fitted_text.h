#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// Text that shrinks in 1 px steps from its starting size down to a floor until it fits a width and a
// number of lines, and is cut with an ellipsis when it still does not fit. Only the lines that can show are
// laid out, and a text of any length is first bounded, so a huge one costs no more than a short one.
struct LumoFittedText {
    QFont font;
    QStringList lines;
    QSizeF size;

    static LumoFittedText fit(const QString& text, qreal maxWidth, int maxLines, int startPx, int minPx,
                              const QFont& base);
    bool isEmpty() const { return lines.isEmpty(); }
    // Paints the lines from the top of the area, each line centred or left-aligned in it.
    void paint(QPainter& painter, const QRectF& area, bool centred) const;
};
