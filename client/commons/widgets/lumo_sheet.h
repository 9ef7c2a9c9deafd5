#pragma once

#include <QColor>
#include <QString>

// Style sheets of the shapes that many screens share, each spelt once. Colours go in as palette tokens and
// come out as lumo_palette::css spells them, so a translucent token keeps its alpha.
namespace lumo_sheet {

// Text in a colour, and at a pixel size where the font is not set otherwise.
QString text(const QColor& colour);
QString text(const QColor& colour, int px);

// A plain ground, as of a divider line or a band.
QString fill(const QColor& colour);

// A rounded box on its own ground, with a one-pixel outline where `border` is given. `selector` names the
// box ("#payAmountBox", "QFrame#chip") so that the widgets inside it keep their own look.
QString box(const QString& selector, const QColor& ground, int radius);
QString box(const QString& selector, const QColor& ground, int radius, const QColor& border);

// A tool button that shows only its icon; grounded in `hover` under the pointer where that is given.
QString flatToolButton();
QString flatToolButton(const QColor& hover);

// A scroll area whose viewport and content show the ground behind them.
QString clearScrollArea();

}  // namespace lumo_sheet
