#include "commons/widgets/lumo_fitted_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

struct Laid {
    QStringList lines;
    qreal width = 0;
};

Laid layOut(const QString& text, const QFont& font, qreal maxWidth) {
    Laid laid;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        QString part = text.mid(line.textStart(), line.textLength());
        // Hard line breaks stay with the line they end; they must not be painted.
        while (part.endsWith(QLatin1Char('\n')) || part.endsWith(QChar::LineSeparator)) part.chop(1);
        laid.lines << part;
        laid.width = std::max(laid.width, line.naturalTextWidth());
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
    const QString shown = QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);

    Laid laid;
    for (int px = std::max(startPx, minPx); px >= minPx; --px) {
        result.font.setPixelSize(px);
        laid = layOut(shown, result.font, maxWidth);
        if (laid.lines.size() <= maxLines) break;
    }
    if (laid.lines.size() > maxLines) {
        // Still too long at the smallest size: keep the first lines and end the last kept one with an
        // ellipsis over everything that follows.
        const QFontMetricsF metrics(result.font);
        QStringList kept = laid.lines.mid(0, maxLines - 1);
        const QString rest = laid.lines.mid(maxLines - 1).join(QString());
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
