/*
 * Shows the phones of one record in a paged table dialog. RecordPhonesSource turns a window of
 * rows into a page-number request through the caller's fetch, checks the answer with
 * user_action::accepted and maps the answer's data into rows. The dialog builds its source, a
 * controller, a model and a view in that order, then asks the controller to load. Every cell goes
 * through cellOf. It numbers a row by its place in the controller's current rows, and in the name
 * column it adds the phone's icon, which is requested once per address and kept in icons_.
 */
#include "screen/commons/record_phones_dialog.h"

#include "commons/widgets/lumo_dialog.h"
#include "provider/user_action.h"
#include "screen/commons/banner_image_cache.h"

#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconHeight = 20;

}  // namespace

RecordPhonesSource::RecordPhonesSource(Fetch fetch, QObject* parent)
    : RecordTableSource(parent), fetch_(std::move(fetch)) {}

// The page number is derived from the first row and the page size by record_table::pageNumber, and
// the fetch is handed that number with the same count.
QCoro::Task<RecordTablePage> RecordPhonesSource::fetchRows(int firstRow, int count) {
    return record_table::fetchPage(
        this, fetch_(record_table::pageNumber(firstRow, count), count), &user_action::accepted<BaseResponse>,
        [](const BaseResponse& envelope) { return record_table::mapsOf(envelope.data); });
}

QList<TableColumnConfig> RecordPhonesDialog::nameAndCodeColumns() {
    TableColumnConfig name{u"upName"_s, u"云手机名称"_s};
    name.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return {name, TableColumnConfig{u"upCode"_s, u"云手机ID"_s}};
}

// The options are built from the `params` argument because the base is constructed before params_
// takes it by move. The close handler copies the tag, so it does not depend on the moved Params.
RecordPhonesDialog::RecordPhonesDialog(Params params, QWidget* parent)
    : LumoDialogBox(
          [&] {
              Options options;
              options.title = params.title;
              options.width = params.width;
              options.height = params.height;
              options.onClose = [tag = params.tag] { LumoDialog::dismiss(tag); };
              return options;
          }(),
          new QWidget, parent),
      params_(std::move(params)) {
    // A source factory in Params takes precedence. Without one, a RecordPhonesSource is made over
    // `fetch`. Either way the dialog is its parent.
    source_ = params_.source ? params_.source(this) : new RecordPhonesSource(params_.fetch, this);
    QList<TableColumnConfig> columns;
    TableColumnConfig sequence{sequenceKey, u"序号"_s};
    sequence.width = 100;
    sequence.sortable = false;
    columns << sequence << params_.columns;
    // The controller starts with the first entry of pageSizes, which is 10.
    auto* controller = new RecordTableController(source_, pageSizes.first(), this);
    auto* model =
        new RecordTableModel(controller, columns,
                             record_table::recordCells<RecordPhoneRow>(
                                 [this](const RecordPhoneRow& phone, const TableColumnConfig& column,
                                        const Json& row) { return cellOf(phone, column, row); }),
                             false, this);
    // view_ is assigned only here. Until then cellOf treats a null view_ as an empty row list.
    view_ = new RecordTableView(model, {.pageSizes = pageSizes}, body());
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 8, 16, 0);
    layout->addWidget(view_);
    controller->reload();
}

// The tag and the outside-click flag are read before params is moved into the builder.
QCoro::Task<> RecordPhonesDialog::show(Params params) {
    const QString tag = params.tag;
    const bool outside = params.clickOutsideCloses;
    LumoDialog::Builder builder = [params = std::move(params)] {
        return static_cast<QWidget*>(new RecordPhonesDialog(params));
    };
    auto shown = LumoDialog::show(std::move(builder), tag, outside);
    co_await std::move(shown);
}

RecordCell RecordPhonesDialog::cellOf(const RecordPhoneRow& phone, const TableColumnConfig& column,
                                      const Json& row) {
    // The number comes from indexOf plus 1. The third row shown reads "3". A row not found among
    // the current rows gets indexOf -1 and reads "0".
    if (column.key == sequenceKey) {
        // Numbered over the rows of the answer as they are shown now, so a new page or a sort starts at 1.
        const QList<Json>& rows = view_ ? view_->controller()->rows() : QList<Json>();
        return {QString::number(rows.indexOf(row) + 1)};
    }
    RecordCell cell{record_table::textAt(phone, column.key)};
    // The icon appears only in the configured name column, only when nameIcon is set, and only for
    // a non-blank upIcon.
    if (column.key == params_.nameKey && params_.nameIcon) {
        const QString icon = phone.upIcon.trimmed();
        if (!icon.isEmpty()) cell.image = iconOf(icon);
    }
    return cell;
}

// The first request for an address stores a null pixmap, so later paints find it and do not
// request again. Until delivery the cell has no image. On delivery the image is scaled to 20 px
// high, stored, and the table viewport is repainted so the icon appears.
QPixmap RecordPhonesDialog::iconOf(const QString& address) {
    const auto known = icons_.constFind(address);
    if (known != icons_.constEnd()) return *known;
    icons_.insert(address, QPixmap());
    BannerImageCache::instance().deliver(this, address, [this, address](const QImage& image) {
        const QImage scaled = image.scaledToHeight(kIconHeight, Qt::SmoothTransformation);
        icons_.insert(address, QPixmap::fromImage(scaled));
        view_->table()->viewport()->update();
    });
    return {};
}
