/*
 * Draws the text tabs stacked down the left of pages and dialogs. TextSelectTab paints a rounded
 * 120 × 40 fill with centred text, darkened while pressed, and can add a shadow. TextTabList
 * stacks shadowed tabs, reports taps by index through tapped, and recolours them only when
 * setSelectedIndex is called. PageLeftTab is a shadowless tab that recolours only when its
 * selected state actually changes.
 */
#include "screen/commons/tab_buttons.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kTabWidth = 120;
constexpr int kTabHeight = 40;
constexpr qreal kRadius = 6;
constexpr int kTabGap = 16;
}  // namespace

TextSelectTab::TextSelectTab(const QString& text, QColor background, QColor textColor, bool shadow,
                             QWidget* parent)
    : QAbstractButton(parent), background_(background), textColor_(textColor), shadow_(shadow) {
    setText(text);
    // A tab with a shadow keeps room for it (spread 1, one pixel down) outside its 120 × 40 box.
    setFixedSize(kTabWidth + (shadow ? 2 : 0), kTabHeight + (shadow ? 2 : 0));
    setCursor(Qt::PointingHandCursor);
    setFont(lumo_theme::font(14));
}

void TextSelectTab::setColors(QColor background, QColor textColor) {
    background_ = background;
    textColor_ = textColor;
    update();
}

void TextSelectTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With a shadow the box moves 1 px right. The shadow shape is 1 px wider on each side and 2 px
    // lower than the box, which exactly fills the 122 × 42 widget.
    const QRectF box(shadow_ ? 1 : 0, 0, kTabWidth, kTabHeight);
    p.setPen(Qt::NoPen);
    if (shadow_) {
        p.setBrush(lumo_palette::tabShadow);
        p.drawRoundedRect(box.adjusted(-1, 0, 1, 2), kRadius + 1, kRadius + 1);
    }
    QColor fill = background_;
    // While the button is held down, the fill is darkened with a factor of 106, which makes it
    // slightly darker.
    if (isDown()) fill = fill.darker(106);
    p.setBrush(fill);
    p.drawRoundedRect(box, kRadius, kRadius);
    p.setPen(textColor_);
    p.drawText(box, Qt::AlignCenter, text());
}

TextTabList::TextTabList(const QStringList& texts, int selectedIndex, QWidget* parent)
    : QWidget(parent), selected_(selectedIndex) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTabGap - 2);  // the tab's shadow room below its box counts towards the gap
    for (int i = 0; i < texts.size(); ++i) {
        auto* tab = new TextSelectTab(texts[i], lumo_palette::tabIdle, lumo_palette::black, true, this);
        // A tap only emits the index. The highlighted tab changes only when the owner calls
        // setSelectedIndex.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { Q_EMIT tapped(i); });
        column->addWidget(tab);
        tabs_ << tab;
    }
    column->addStretch(1);
    // An index outside the list leaves every tab in its idle colours.
    setSelectedIndex(selectedIndex);
}

void TextTabList::setSelectedIndex(int index) {
    selected_ = index;
    for (int i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setColors(i == index ? lumo_palette::tabSelected : lumo_palette::tabIdle,
                            i == index ? lumo_palette::white : lumo_palette::black);
}

PageLeftTab::PageLeftTab(const QString& label, bool selected, QWidget* parent)
    : TextSelectTab(label, lumo_palette::pageTabIdle, lumo_palette::black, false, parent),
      selected_(!selected) {
    setSelected(selected);
}

// A repeated call with the current state returns without repainting.
void PageLeftTab::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setColors(selected ? lumo_palette::accent : lumo_palette::pageTabIdle,
              selected ? lumo_palette::white : lumo_palette::black);
}
