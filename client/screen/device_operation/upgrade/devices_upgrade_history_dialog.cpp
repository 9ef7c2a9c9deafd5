/*
 * Shows the upgrade history as a paged record table, and separately a small dialog with the
 * upgrade rules. The data source turns a row range into a page request, and the controller drives
 * it starting from the first configured page size. The model renders each returned record as an
 * UpgradeRow through historyCell. Each dialog is opened without waiting and closed by dismissing
 * its tag.
 */
#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/user_action.h"
#include "screen/device_operation/upgrade/upgrade_history_rows.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Column keys match the UpgradeRow fields and the keys historyCell tests. The status column is 100
// wide, and the name column has no fixed width.
const QList<TableColumnConfig> devicesUpgradeHistoryColumns = {
    {u"oldProductName"_s, u"云手机名称"_s, std::nullopt, TableColumnSize::medium,
     Qt::AlignLeft | Qt::AlignVCenter},
    {u"upgradeStatus"_s, u"状态"_s, 100, TableColumnSize::medium, Qt::AlignCenter},
};

// Converts the row range to a page number and size. record_table::fetchPage then sends the
// request, checks it with user_action::accepted and takes the entries from the page data.
QCoro::Task<RecordTablePage> DevicesUpgradeHistoryDataSource::fetchRows(int firstRow, int count) {
    const auto [pageNum, pageSize] = upgrade_history::pageOf(firstRow, count);
    return record_table::fetchPage(
        this, device_module::getDeviceUpgradeHistory(pageNum, pageSize), &user_action::accepted<BaseResponse>,
        [](const BaseResponse& page) { return record_table::entriesOf(page.data); });
}

namespace {

// An upgrade as its row shows it.
struct UpgradeRow {
    QString oldProductName;
    Json upgradeStatus;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("oldProductName", r.oldProductName);
        io.value("upgradeStatus", r.upgradeStatus);
    }
};

// The status cell takes its text and colour from upgrade_history::statusLook. Any other key gives
// an empty cell.
RecordCell historyCell(const UpgradeRow& record, const TableColumnConfig& column) {
    if (column.key == u"upgradeStatus") {
        const auto look = upgrade_history::statusLook(record.upgradeStatus);
        return {look.text, look.colour};
    }
    if (column.key == u"oldProductName") return {record.oldProductName};
    return {};
}

}  // namespace

namespace {

LumoDialogBox::Options historyFrame() {
    LumoDialogBox::Options options;
    options.title = u"升级记录"_s;
    options.width = 684;
    options.height = 600;
    // Closing through the frame dismisses with false.
    options.onClose = [] { LumoDialog::dismiss(DevicesUpgradeHistoryDialog::tag, false); };
    return options;
}

QLabel* plainText(const QString& text, int px, const QColor& colour) {
    return lumo_theme::plainLabel(text, nullptr, px, false, colour);
}

}  // namespace

DevicesUpgradeHistoryDialog::DevicesUpgradeHistoryDialog(QWidget* parent)
    : LumoDialogBox(historyFrame(), new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);

    source_ = new DevicesUpgradeHistoryDataSource(this);
    // The controller starts at the first page size, and reload fetches the first page while the
    // dialog is being built.
    auto* controller = new RecordTableController(source_, pageSizes.first(), this);
    auto* model = new RecordTableModel(controller, devicesUpgradeHistoryColumns,
                                       record_table::recordCells<UpgradeRow>(historyCell), false, this);
    view_ = new RecordTableView(model, {.pageSizes = pageSizes}, body());
    column->addWidget(view_, 1);
    controller->reload();
}

void DevicesUpgradeHistoryDialog::open() {
    LumoDialog::Builder builder = [] { return static_cast<QWidget*>(new DevicesUpgradeHistoryDialog); };
    // Unlike the instructions dialog, this one is also dismissed by a click on the mask.
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/true));
}

namespace {

LumoDialogBox::Options instructionsFrame() {
    LumoDialogBox::Options options;
    options.title = u"升级说明"_s;
    options.width = 600;
    options.height = 160;
    options.headerHeight = 64;
    options.headerColor = Qt::transparent;
    options.onClose = [] { LumoDialog::dismiss(DevicesUpgradeInstructionsDialog::tag); };
    return options;
}

}  // namespace

DevicesUpgradeInstructionsDialog::DevicesUpgradeInstructionsDialog(QWidget* parent)
    : LumoDialogBox(instructionsFrame(), new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(36, 0, 36, 16);
    // The same rules text that the select dialog shows under its table.
    auto* text = plainText(DevicesUpgradeInstructionsDialog::rules, 13, lumo_palette::fieldText);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}

void DevicesUpgradeInstructionsDialog::open() {
    LumoDialog::Builder builder = [] { return static_cast<QWidget*>(new DevicesUpgradeInstructionsDialog); };
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag));
}
