#include "commons/widgets/lumo_fitted_text.h"

#include "commons/methods.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

struct Laid {
    QStringList lines;
    qreal width = 0;
    qsizetype overflowStart = -1;  // where the last line that can show starts, when the text does not fit
};

// Lays out no more lines than the limit plus the one that shows the text does not fit.
Laid layOut(const QString& text, const QFont& font, qreal maxWidth, int maxLines) {
    Laid laid;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        starts << line.textStart();
        QString part = text.mid(line.textStart(), line.textLength());
        // Hard line breaks stay with the line they end; they must not be painted.
        while (part.endsWith(QLatin1Char('\n')) || part.endsWith(QChar::LineSeparator)) part.chop(1);
        laid.lines << part;
        laid.width = std::max(laid.width, line.naturalTextWidth());
        if (laid.lines.size() > maxLines) {
            laid.overflowStart = starts[maxLines - 1];
            break;
        }
    }
    layout.endLayout();
    return laid;
}

}  // namespace

LumoFittedText LumoFittedText::fit(const QString& text, qreal maxWidth, int maxLines, int startPx, int minPx,
                                   const QFont& base) {
    LumoFittedText result;
    result.font = base;
    if (text.trimmed().isEmpty() || maxWidth <= 0 || maxLines <= 0) return result;
    const QString shown = methods::boundedText(text).replace(QLatin1Char('\n'), QChar::LineSeparator);

    Laid laid;
    for (int px = std::max(startPx, minPx); px >= minPx; --px) {
        result.font.setPixelSize(px);
        laid = layOut(shown, result.font, maxWidth, maxLines);
        if (laid.overflowStart < 0) break;
    }
    if (laid.overflowStart >= 0) {
        // Still too long at the smallest size: keep the first lines and end the last kept one with an
        // ellipsis over everything that follows.
        const QFontMetricsF metrics(result.font);
        QStringList kept = laid.lines.mid(0, maxLines - 1);
        const QString rest = shown.mid(laid.overflowStart).remove(QChar::LineSeparator);
        kept << metrics.elidedText(rest, Qt::ElideRight, maxWidth);
        laid.lines = kept;
        laid.width = 0;
        for (const QString& line : kept) laid.width = std::max(laid.width, metrics.horizontalAdvance(line));
        laid.width = std::min(laid.width, maxWidth);
    }
    result.lines = laid.lines;
    const QFontMetricsF metrics(result.font);
    result.size = QSizeF(std::ceil(laid.width), std::ceil(metrics.height() * laid.lines.size()));
    return result;
}

void LumoFittedText::paint(QPainter& painter, const QRectF& area, bool centred) const {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    qreal y = area.top();
    for (const QString& line : lines) {
        const QRectF row(area.left(), y, area.width(), metrics.height());
        painter.drawText(row, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}
