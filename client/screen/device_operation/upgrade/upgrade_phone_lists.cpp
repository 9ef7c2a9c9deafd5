/*
 * Backs the phone lists of both upgrade steps with two flat table models, one delegate that paints
 * every cell itself, and a factory that puts a model under a bare QTableView. ChoiceModel shows a
 * single column of names, each with a tick whose state comes from the set of chosen ids passed to
 * setRows. ListedModel shows a name and two day columns. rowsView fixes every column after the
 * first at the time width and installs a filter that sizes the first column from the viewport on
 * each resize, so the delegate, the filter and the factory all rely on the constants below.
 */
#include "screen/device_operation/upgrade/upgrade_phone_lists.h"

#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_palette.h"
#include "screen/device_operation/upgrade/upgrade_rows.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace upgrade_phone_lists {

using namespace Qt::StringLiterals;

namespace {

// Height of every row, applied through the fixed vertical header.
constexpr int kRowHeight = 45;
// Width of each column after the first; with ListedModel's three columns the name column gets the
// viewport width minus 320.
constexpr int kTimeColumn = 160;
// Left and right padding of the first column's text; other columns use the full cell.
constexpr int kInset = 16;
// Side of the painted tick box.
constexpr int kMark = 17;

// Gives the first column whatever width the fixed time columns leave, as the view's own stretching goes
// by its hidden header.
class FitFirstColumn : public QObject {
  public:
    // Parented to the view, so the filter goes when the view does.
    explicit FitFirstColumn(QTableView* view) : QObject(view), view_(view) {
        view->viewport()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // Example: a 900-wide viewport over a three-column model leaves 900 - 2 × 160 = 580
            // for the name, and a viewport narrower than the fixed columns gives 0 rather than a
            // negative width.
            const int fixed = (view_->model()->columnCount() - 1) * kTimeColumn;
            view_->setColumnWidth(0, std::max(view_->viewport()->width() - fixed, 0));
        }
        // The event is not consumed, so the viewport still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

  private:
    QTableView* view_;
};

// A non-empty name wins; otherwise the nickname is used, or "未命名" when that is missing or empty
// too.
QString phoneName(const Device& d) {
    if (d.name && !d.name->isEmpty()) return *d.name;
    return upgrade_rows::named(d.nickName);
}

}  // namespace

void ChoiceModel::setRows(QList<Device> phones, QSet<QString> chosen) {
    // With an equal phone list only the chosen set is swapped and the column is reported as
    // changed, so the view is not reset and keeps its scroll position; any other list resets the
    // whole model.
    if (phones == phones_) {
        chosen_ = std::move(chosen);
        // Guarded because an empty list has no last row to name.
        if (!phones_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(phones_.size()) - 1, 0));
        return;
    }
    beginResetModel();
    phones_ = std::move(phones);
    chosen_ = std::move(chosen);
    endResetModel();
}

bool ChoiceModel::isChosen(int row) const {
    // A phone with no id is looked up as an empty string.
    return row >= 0 && row < phones_.size() && chosen_.contains(phones_[row].id.value_or(QString()));
}

int ChoiceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(phones_.size());
}

int ChoiceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant ChoiceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= phones_.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return phoneName(phones_[index.row()]);
        case Qt::CheckStateRole:
            // Every valid cell reports a check state, so RowDelegate always draws a box for this
            // model.
            return isChosen(index.row()) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

Qt::ItemFlags ChoiceModel::flags(const QModelIndex& index) const {
    // Ticking goes through the upgrade holder, not through the model.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    // Draws the bottom hair line, then a tick box when the cell has a check state, then the text
    // elided to the space that is left.
    const QRect row = option.rect;
    painter->save();
    painter->setPen(lumo_palette::hairLine);
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    QRect text = index.column() == 0 ? row.adjusted(kInset, 0, -kInset, 0) : row;
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        // The box is centred on the row: for a 45-high row at y = 0 the centre is 22, so the box
        // runs from 14 to 30.
        const QRect mark(text.left(), row.center().y() - kMark / 2, kMark, kMark);
        LumoCheckbox::paintBox(*painter, mark, check.value<Qt::CheckState>() == Qt::Checked);
        // The text starts 7 pixels right of the box.
        text.setLeft(mark.right() + 7);
    }
    const QVariant colour = index.data(Qt::ForegroundRole);
    // ChoiceModel gives no foreground colour, so its names fall back to the normal label colour.
    painter->setPen(colour.isValid() ? colour.value<QColor>() : lumo_palette::normalLabel);
    QFont font = option.font;
    font.setPixelSize(14);
    painter->setFont(font);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    painter->drawText(
        text, alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    // Restores the pen and font changed above, as the painter is shared with other cells.
    painter->restore();
}

void ListedModel::setRows(QList<UpgradePhone> phones) {
    // Always a full reset, unlike ChoiceModel::setRows.
    beginResetModel();
    phones_ = std::move(phones);
    endResetModel();
}

int ListedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(phones_.size());
}

int ListedModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ListedModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= phones_.size()) return {};
    const UpgradePhone& phone = phones_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return upgrade_rows::named(phone.name && !phone.name->isEmpty() ? phone.name
                                                                                : phone.nickName);
            // Column 1 holds the days before the upgrade and column 2 the days after; a missing
            // value shows as empty text.
            return (index.column() == 1 ? phone.daysBeforeUpgrade : phone.daysAfterUpgrade)
                .value_or(QString());
        case Qt::ForegroundRole:
            // Names in the normal label colour, day counts in the accent colour.
            return index.column() == 0 ? lumo_palette::normalLabel : lumo_palette::accent;
        case Qt::TextAlignmentRole:
            return int(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        default:
            return {};
    }
}

// Enabled only: cells cannot be selected or edited.
Qt::ItemFlags ListedModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QTableView* rowsView(QAbstractItemModel* model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // Fixed mode keeps every row at kRowHeight whatever its content.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* columns = view->horizontalHeader();
    // A zero minimum lets FitFirstColumn shrink the first column to nothing.
    columns->setMinimumSectionSize(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    // Column 0 is skipped here; its width comes from FitFirstColumn.
    for (int c = 1; c < model->columnCount(); ++c) columns->resizeSection(c, kTimeColumn);
    new FitFirstColumn(view);
    view->setItemDelegate(new RowDelegate(view));
    view->setStyleSheet(u"QTableView{background:%1;}"_s.arg(lumo_palette::white.name()));
    return view;
}

}  // namespace upgrade_phone_lists
