/*
 * Shows the per-code outcome of one batch renewal. The constructor lays out a summary row, a table
 * over an in-memory record source and a close button, all inside a dialog box. After a configured
 * delay it requests the details and restarts the renewal picker. The returned rows fill the counts
 * and the table, and the copy button later reads the same rows. Both ways of closing dismiss the
 * dialog through LumoDialog by the shared tag.
 */
#include "screen/exchange_codes/exchange_result_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/record_table.h"
#include "provider/device_tree_notifier.h"
#include "screen/exchange_codes/exchange_devices_tree.h"
#include "screen/exchange_codes/exchange_palette.h"
#include "screen/exchange_codes/exchange_tables.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kDialogSize{800, 640};

// A code of a batch as its result row shows it.
struct ExchangeResultRow {
    QString goodsName, productCode, conversionMessage;
    std::optional<qint64> conversionStatus;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.text("goodsName", r.goodsName);
        io.text("productCode", r.productCode);
        io.text("conversionMessage", r.conversionMessage);
        io.integer("conversionStatus", r.conversionStatus);
    }

    // Only status 1 succeeds and only 2 fails. A missing or other status counts in neither total,
    // yet it shows as "失败" and is listed by failedCodes.
    bool succeeded() const { return conversionStatus == 1; }
    bool failed() const { return conversionStatus == 2; }
};

// Free functions over Json so they can go straight into std::count_if on the rows.
bool succeeded(const Json& row) {
    return record_table::rowOf<ExchangeResultRow>(row).succeeded();
}

bool failed(const Json& row) {
    return record_table::rowOf<ExchangeResultRow>(row).failed();
}

QList<TableColumnConfig> resultColumns() {
    return {
        {.key = u"exchangeType"_s, .name = u"兑换类型"_s, .size = TableColumnSize::small, .sortable = false},
        {.key = u"goodsName"_s, .name = u"兑换套餐"_s, .sortable = false},
        {.key = u"productCode"_s, .name = u"兑换码"_s, .sortable = false},
        {.key = u"conversionStatus"_s,
         .name = u"兑换状态"_s,
         .size = TableColumnSize::small,
         .sortable = false},
        {.key = u"conversionMessage"_s,
         .name = u"失败原因"_s,
         .size = TableColumnSize::large,
         .sortable = false}};
}

// With status 2 and message "x", the status cell is "失败" and the reason cell is "x", both in the
// failure colour. With status 1, they are "成功" and an empty reason in cellText.
exchange_tables::Cell resultCell(const ExchangeResultRow& row, const QString& key) {
    using exchange_tables::Cell;
    if (key == u"exchangeType")
        return exchange_tables::typeBadge(Json(1));  // every row of a batch is a renewal
    const bool ok = row.succeeded();
    const QColor statusColour = ok ? exchange_palette::cellText : exchange_palette::failure;
    if (key == u"conversionStatus") return Cell{.text = ok ? u"成功"_s : u"失败"_s, .colour = statusColour};
    if (key == u"conversionMessage")
        return Cell{.text = ok ? QString() : row.conversionMessage, .colour = statusColour};
    // goodsName, productCode and any other key take the row's text as is.
    return Cell{.text = record_table::textAt(row, key), .colour = exchange_palette::cellText};
}

QLabel* summaryLabel(const QString& text, QWidget* parent, const QColor& colour, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(lumo_sheet::text(colour));
    return label;
}

}  // namespace

ExchangeResultDialog::ExchangeResultDialog(StateContainer& container, QString batchOrdersNo, QWidget* parent)
    : QWidget(parent), container_(container), batchOrdersNo_(std::move(batchOrdersNo)) {
    setObjectName(tag);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(0);
    // "兑换成功：" n " / 次", then the same for the failures.
    const auto count = [&](const QString& title, const QColor& colour) {
        summary->addWidget(summaryLabel(title, body, exchange_palette::text));
        // Each count starts at "0" and is returned so that _showCounts can set it once the rows
        // arrive.
        QLabel* number = summaryLabel(u"0"_s, body, colour, true);
        summary->addWidget(number);
        summary->addWidget(summaryLabel(u" / 次"_s, body, exchange_palette::text));
        return number;
    };
    success_ = count(u"兑换成功："_s, exchange_palette::success);
    // An 80 px gap parts the two counts, and the stretch pushes the copy button to the right edge.
    summary->addSpacing(80);
    fail_ = count(u"兑换失败："_s, exchange_palette::failure);
    summary->addStretch(1);
    copy_ = exchange_tables::outlineButton(u"复制失败兑换码"_s, QSize(128, 36), body);
    copy_->setObjectName(u"copyFailedCodes"_s);
    connect(copy_, &QPushButton::clicked, this, &ExchangeResultDialog::_copyFailed);
    summary->addWidget(copy_);
    column->addLayout(summary);
    column->addSpacing(16);

    source_ = new MemoryRecordSource(this);
    table_ = exchange_tables::makeTable(source_, resultColumns(), &resultCell, body);
    column->addWidget(table_, 1);
    column->addSpacing(16);

    close_ = new LumoTextButton(u"关闭"_s, ButtonType::primary, body);
    close_->setObjectName(u"closeResult"_s);
    close_->setFixedSize(88, 36);
    // Both this button and the box's own close dismiss by the static tag, so neither needs a
    // pointer to the dialog.
    close_->setOnTap([] { LumoDialog::dismiss(tag); });
    column->addWidget(close_, 0, Qt::AlignHCenter);

    LumoDialogBox::Options options;
    options.title = u"批量兑换详情"_s;
    options.headerHeight = 40;
    options.width = kDialogSize.width();
    options.height = kDialogSize.height();
    options.onClose = [] { LumoDialog::dismiss(tag); };
    auto* box = new LumoDialogBox(options, body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    // Bound to this as context, so the timer does not fire once the dialog is destroyed.
    QTimer::singleShot(timings<ExchangeTimings>().detailsDelayMs, this, [this] {
        spawn(this, _exchangedDetails());
        // Not waiting for the details: the picker starts over and the phones are reloaded meanwhile.
        ExchangeDevicesTree::restart(container_.get<DeviceTreeNotifier>(), this);
    });
}

void ExchangeResultDialog::show(StateContainer& container, QString batchOrdersNo) {
    // The container pointer and the number are passed as coroutine arguments, so they live in the
    // coroutine frame; captures of a coroutine lambda would dangle once the temporary lambda is
    // gone.
    HiDefend::spawn([](StateContainer* scope, QString number) -> QCoro::Task<> {
        auto showing = LumoDialog::show(
            [scope, number] { return static_cast<QWidget*>(new ExchangeResultDialog(*scope, number)); }, tag);
        co_await std::move(showing);
    }(&container, std::move(batchOrdersNo)));
}

QCoro::Task<> ExchangeResultDialog::_exchangedDetails() {
    // Checked after the await, because the dialog may be closed and destroyed while the request
    // runs.
    QPointer<ExchangeResultDialog> self(this);
    auto loading = exchange_tables::loadRows(
        u"正在查询已批量续费兑换记录..."_s,
        [number = batchOrdersNo_] { return payment_module::getExchangeDetails(number); },
        u"查询兑换详情结果失败"_s, u"查询兑换详情失败: "_s);
    const std::optional<QList<Json>> rows = co_await std::move(loading);
    if (!self) co_return;
    // On failure the counts stay 0 and rows_ keeps what it had, which is empty on the only load.
    if (rows) {
        rows_ = *rows;
        // Statuses 1, 2, 1 and missing give 2 successes and 1 failure; the missing one is in
        // neither count.
        _successCount = int(std::count_if(rows_.begin(), rows_.end(), succeeded));
        _failCount = int(std::count_if(rows_.begin(), rows_.end(), failed));
        _showCounts();
    }
    // The spinner stops whatever came back; an empty table tells the rest (the toast said why).
    source_->setRows(rows_);
    // Set and signalled whether or not rows came back.
    loaded_ = true;
    Q_EMIT loaded();
}

void ExchangeResultDialog::_showCounts() {
    success_->setText(QString::number(_successCount));
    fail_->setText(QString::number(_failCount));
}

QStringList ExchangeResultDialog::failedCodes() const {
    QStringList codes;
    for (const Json& row : rows_) {
        const auto result = record_table::rowOf<ExchangeResultRow>(row);
        if (!result.succeeded()) codes << result.productCode;
    }
    return codes;
}

void ExchangeResultDialog::_copyFailed() {
    const QStringList codes = failedCodes();
    // Codes are joined by single spaces, so A and B copy as "A B". With no failures, empty text is
    // copied and the toast reports 0.
    QGuiApplication::clipboard()->setText(codes.join(u' '));
    LumoDialog::showNotify(u"已复制失败兑换码 "_s + QString::number(codes.size()) + u"个"_s,
                           NoticeType::success);
}
