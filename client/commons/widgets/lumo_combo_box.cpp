/*
 * Builds a text field with a drop-down list of suggestions. The constructor wraps a
 * NormalLumoTextField and adds an arrow button as its suffix. The arrow toggles the list: opening
 * builds a rounded panel with a scroll area of LumoComboRow rows and hands it to LumoPopupLayer
 * under the field, and closing releases the layer and deletes the panel later. Rows call back into
 * the combo through friend access: hovering sets hovered_, a release selects the item, and the
 * remove icon spawns _remove. open_ and panel_ are separate, so the list can be open without a
 * panel.
 */
#include "commons/widgets/lumo_combo_box.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_field_style.h"
#include "commons/widgets/lumo_popup_layer.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "commons/widgets/lumo_theme.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace style = lumo_field_style;

namespace {

// Gives "#rrggbb" without alpha, for inline colour styles in the rich text.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

}  // namespace

// One suggestion: the item with its matches marked, then the remove icon.
class LumoComboRow : public QWidget {
  public:
    // index is the row's position in items_ when the list was opened. Rows are rebuilt on every
    // opening, so the index stays in step with items_.
    LumoComboRow(LumoComboBox* combo, int index, const QString& item, QWidget* parent)
        : QWidget(parent), combo_(combo), index_(index), item_(item) {
        setFixedHeight(style::comboRowHeight);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(style::comboRowPaddingX, 0, style::comboRowPaddingX, 0);
        row->setSpacing(8);
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("comboItemText"));
        label_->setTextFormat(Qt::RichText);
        label_->setFont(lumo_theme::font(style::textPx));
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label_, 1);
        remove_ = new LumoFieldIconButton(LumoComboBox::removeIcon,
                                          QSize(style::comboRemoveIconSize, style::comboRemoveIconSize),
                                          style::hint, this);
        remove_->setObjectName(QStringLiteral("comboItemRemove"));
        row->addWidget(remove_, 0, Qt::AlignVCenter);
        // The lambda captures copies of the combo and the item, and uses combo_ as its context.
        // _remove closes the list, which deletes this row later, so nothing refers to the row
        // itself.
        QObject::connect(remove_, &QAbstractButton::clicked, combo_,
                         [combo = combo_, item = item_] { HiDefend::spawn(combo->_remove(item)); });
        refresh();
    }

    void refresh() {
        // Marks the matches again against the text typed now.
        label_->setText(LumoComboBox::highlightedText(item_, combo_->field()->text()));
        update();
    }

    bool isHighlighted() const {
        // A row is marked when hovered, or when the field holds exactly this item
        // (case-sensitive), so the chosen item stays marked.
        return combo_->hoveredIndex() == index_ || combo_->field()->text() == item_;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Unmarked rows paint nothing, and the panel's white shows through.
        if (!isHighlighted()) return;
        QPainter painter(this);
        painter.fillRect(rect(), lumo_palette::highlight);
    }
    void enterEvent(QEnterEvent* event) override {
        combo_->_setHovered(index_);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        // Clears the hover only if it still points here. Entering the next row may already have
        // set another index before this leave arrives.
        if (combo_->hoveredIndex() == index_) combo_->_setHovered(std::nullopt);
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release after dragging out of the row selects nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            combo_->_select(item_);
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

  private:
    LumoComboBox* combo_;
    int index_;
    QString item_;
    QLabel* label_ = nullptr;
    LumoFieldIconButton* remove_ = nullptr;
};

// The layer calls _closeList when it closes the list itself.
LumoComboBox::LumoComboBox(Params params, QWidget* parent)
    : QWidget(parent),
      onRemove_(std::move(params.onRemove)),
      layer_(new LumoPopupLayer(this, [this] { _closeList(); })),
      items_(std::move(params.items)) {
    // The suffix has no parent yet; it goes to the field through fieldParams.suffix.
    auto* suffix = new QWidget;
    auto* suffixRow = new QHBoxLayout(suffix);
    suffixRow->setContentsMargins(style::comboArrowGap, 0, 0, 0);
    arrow_ = new LumoFieldIconButton(arrowDown, QSize(12, 8), std::nullopt, suffix);
    arrow_->setObjectName(QStringLiteral("comboArrow"));
    suffixRow->addWidget(arrow_);

    LumoTextFieldParams fieldParams;
    fieldParams.initialText = std::move(params.initialText);
    fieldParams.validationRules = std::move(params.validationRules);
    fieldParams.inputFormatters = std::move(params.inputFormatters);
    fieldParams.onChanged = std::move(params.onChanged);
    fieldParams.clearIcon = LumoTextField::clearCross;
    fieldParams.suffix = suffix;
    field_ = new NormalLumoTextField(std::move(fieldParams), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(field_);

    connect(arrow_, &QAbstractButton::clicked, this, &LumoComboBox::_toggle);
    // The list follows the text only while it is open; typing never opens it.
    connect(field_, &LumoTextField::changed, this, [this] {
        if (open_) _refreshRows();
    });
}

LumoComboBox::~LumoComboBox() {
    // The panel lives in the window or in the dialog entry, not in this control.
    delete panel_;
}

QList<QWidget*> LumoComboBox::rows() const {
    return rows_;
}

// Example: item "Apple pie" with typed "p" matches at 1, 2 and 6, giving "A", bold "p", bold "p",
// "le ", bold "p", "ie" inside the text-colour span. Each piece is escaped on its own, so a "<" in
// the item cannot break the tags. The bold parts keep the item's own case.
QString LumoComboBox::highlightedText(const QString& item, const QString& typed) {
    const QString plain = QStringLiteral("<span style=\"color:%1;\">%2</span>");
    if (typed.isEmpty()) return plain.arg(css(style::text), item.toHtmlEscaped());
    QString marked;
    qsizetype from = 0;
    bool found = false;
    // Searching resumes after each match, so matches never overlap: "aaa" with "aa" marks only the
    // first two letters.
    for (qsizetype at = item.indexOf(typed, 0, Qt::CaseInsensitive); at >= 0;
         at = item.indexOf(typed, from, Qt::CaseInsensitive)) {
        found = true;
        marked += item.mid(from, at - from).toHtmlEscaped();
        marked += QStringLiteral("<b style=\"color:%1;\">%2</b>")
                      .arg(css(style::matchHighlight), item.mid(at, typed.size()).toHtmlEscaped());
        from = at + typed.size();
    }
    // With no match the item comes back escaped but without the colour span.
    if (!found) return item.toHtmlEscaped();
    marked += item.mid(from).toHtmlEscaped();
    return plain.arg(css(style::text), marked);
}

void LumoComboBox::_toggle() {
    if (open_) {
        _closeList();
    } else {
        _openList();
    }
}

void LumoComboBox::_openList() {
    if (open_) {
        // An open list only re-marks its rows.
        _refreshRows();
        return;
    }
    QWidget* box = field_->box();
    QWidget* window = box ? box->window() : nullptr;
    // Positioning gives up when there is no box or window, the box is a window itself, or it is
    // hidden.
    if (!box || !window || window == box || !box->isVisible()) {
        // The list stays "open" without content, so the arrow still closes it.
        qDebug().noquote() << QStringLiteral("定位失败: ") + QStringLiteral("the field is not on screen");
        _setOpen(true);
        return;
    }
    QWidget* layer = LumoPopupLayer::layerFor(box);
    const QPoint topLeft = box->mapTo(layer, QPoint(0, 0));
    // The space between the bottom of the field and the bottom of the layer decides the cap.
    // Beyond comboListMaxHeight the maximum applies; otherwise the bottom reserve is subtracted,
    // never going below zero.
    const int below = layer->height() - topLeft.y() - box->height();
    const int cap = below > style::comboListMaxHeight ? style::comboListMaxHeight
                                                      : std::max(0, below - style::comboListBottomReserve);

    // The panel is parented to the layer rather than this control, so it can overlap the widgets
    // beside and below the field.
    auto* panel = new LumoRoundedPanel(lumo_palette::white, style::comboListRadius, layer);
    panel->setObjectName(QStringLiteral("comboListPanel"));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(lumo_palette::comboShadow);
    panel->setGraphicsEffect(shadow);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(panel);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // Transparent scroll area and viewport let the rounded panel's white fill and corners show.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       " QScrollArea > QWidget > QWidget { background: transparent; }"));
    panelLayout->addWidget(scroll_);
    auto* content = new QWidget;
    auto* rowsLayout = new QVBoxLayout(content);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // Rows are rebuilt from items_, and the hover is reset because indices start again at zero.
    rows_.clear();
    hovered_.reset();
    for (int i = 0; i < items_.size(); ++i) {
        auto* row = new LumoComboRow(this, i, items_[i], content);
        rowsLayout->addWidget(row);
        rows_.append(row);
    }
    // The stretch keeps the rows packed at the top if the viewport is taller than they are.
    rowsLayout->addStretch(1);
    scroll_->setWidget(content);

    // The height is the item count times the row height, bounded by the cap: three items give
    // three row heights. No items give a zero-height panel that still counts as open.
    const int height = std::min(static_cast<int>(items_.size()) * style::comboRowHeight, cap);
    // The rectangle is given in this control's coordinates, directly under the box and as wide as
    // it.
    const QPoint under = box->mapTo(this, QPoint(0, box->height()));
    layer_->show(panel, QRect(under, QSize(box->width(), height)));
    panel_ = panel;
    _setOpen(true);
}

void LumoComboBox::_closeList() {
    // The layer is released even when the list is open without a panel.
    if (!open_ && !panel_) return;
    layer_->release();
    rows_.clear();
    hovered_.reset();
    // The scroll area belongs to the panel and goes with it.
    scroll_ = nullptr;
    if (panel_) {
        panel_->hide();
        // Deferred: the press that closes the list may come from one of its own rows.
        panel_->deleteLater();
        panel_ = nullptr;
    }
    _setOpen(false);
}

void LumoComboBox::_refreshRows() {
    for (QWidget* row : std::as_const(rows_)) static_cast<LumoComboRow*>(row)->refresh();
}

void LumoComboBox::_select(const QString& item) {
    // setText emits changed, which refreshes the rows of the open list before the list closes.
    field_->setText(item);
    _closeList();
}

// item is taken by value because the row that started the removal may be deleted while onRemove_
// is awaited.
QCoro::Task<> LumoComboBox::_remove(QString item) {
    QPointer<LumoComboBox> self(this);
    // The list is closed first, so it is not shown while the caller decides.
    _closeList();
    const std::optional<bool> answer = co_await onRemove_(item);
    if (!self) co_return;
    // Removes only the first equal entry. A field that held the removed item is cleared.
    if (answer != false) {
        items_.removeOne(item);
        if (field_->text() == item) field_->clear();
    }
    // Reopens with the current items, whether or not the item was removed.
    _openList();
}

void LumoComboBox::_setHovered(std::optional<int> index) {
    if (hovered_ == index) return;
    hovered_ = index;
    // Every row repaints because both the old and the new hovered row change, and each row works
    // out its own highlight.
    for (QWidget* row : std::as_const(rows_)) row->update();
}

void LumoComboBox::_setOpen(bool open) {
    // The arrow icon and openChanged change only on a real transition.
    if (open_ == open) return;
    open_ = open;
    arrow_->setIconPath(open_ ? arrowUp : arrowDown);
    Q_EMIT openChanged(open_);
}
