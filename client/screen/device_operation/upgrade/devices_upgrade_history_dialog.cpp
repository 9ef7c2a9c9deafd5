#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/widgets/data_table_sort.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_scroller_button.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/commons/user_action.h"
#include "screen/device_operation/upgrade/upgrade_history_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

const QList<TableColumnConfig> devicesUpgradeHistoryColumns = {
    {u"oldProductName"_s, u"云手机名称"_s, std::nullopt, TableColumnSize::medium,
     Qt::AlignLeft | Qt::AlignVCenter},
    {u"upgradeStatus"_s, u"状态"_s, 100, TableColumnSize::medium, Qt::AlignCenter},
};

namespace {

Json cellOf(const Json& record, const QString& key) {
    return record.is_object() ? record.value(key.toStdString(), Json()) : Json();
}

QVariant sortValueOf(const Json& value) {
    if (value.is_number_integer()) return QVariant::fromValue(value.get<qint64>());
    if (value.is_number()) return QVariant::fromValue(value.get<double>());
    if (value.is_string()) return json_kind::toQString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>();
    return QVariant::fromValue(json_kind::toQString(value.dump()));
}

}  // namespace

DevicesUpgradeHistoryDataSource::DevicesUpgradeHistoryDataSource(QObject* parent)
    : PaginatorController(parent) {}

// A tap on the sorted column flips its direction; on another column it sorts by that one ascending; none
// (a page move) drops the sort and fetches the page again. Sorting only orders the rows held.
void DevicesUpgradeHistoryDataSource::refresh(std::optional<QString> key) {
    if (key == sortKey_) {
        if (!key) return;
        direction_ = direction_ == Direction::ascending ? Direction::descending : Direction::ascending;
        localSortPending_ = true;
    } else {
        sortKey_ = key;
        direction_ = key ? Direction::ascending : Direction::none;
        localSortPending_ = key.has_value();
    }
    fetch();
}

void DevicesUpgradeHistoryDataSource::fetch() {
    spawn(this, getRows(firstRow_, rowsPerPage_));
}

void DevicesUpgradeHistoryDataSource::moveToRow(int rowIndex) {
    firstRow_ = std::max(rowIndex, 0);
    sortKey_.reset();
    direction_ = Direction::none;
    localSortPending_ = false;
    Q_EMIT changed();
    fetch();
}

void DevicesUpgradeHistoryDataSource::setRowsPerPage(int rowsPerPage) {
    rowsPerPage_ = std::max(rowsPerPage, 1);
    sortKey_.reset();
    direction_ = Direction::none;
    localSortPending_ = false;
    firstRow_ = firstRow_ / rowsPerPage_ * rowsPerPage_;
    Q_EMIT changed();
    fetch();
}

QCoro::Task<> DevicesUpgradeHistoryDataSource::getRows(int firstRow, int count) {
    if (localSortPending_) {
        localSortPending_ = false;
        if (sortKey_) {
            const std::string key = sortKey_->toStdString();
            const bool ascending = direction_ != Direction::descending;
            std::stable_sort(records_.begin(), records_.end(), [&](const Json& a, const Json& b) {
                if (!a.is_object() || !b.is_object() || !a.contains(key) || !b.contains(key)) return false;
                return data_table_sort::compareTableSortValues(sortValueOf(a[key]), sortValueOf(b[key]),
                                                               ascending) < 0;
            });
        }
        Q_EMIT rowsChanged();
        co_return;
    }
    QPointer<DevicesUpgradeHistoryDataSource> self(this);
    const int generation = ++generation_;
    const auto [pageNum, pageSize] = upgrade_history::pageOf(firstRow, count);
    auto request = device_module::getDeviceUpgradeHistory(pageNum, pageSize);
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    if (!self || generation != generation_) co_return;
    try {
        const BaseResponse page = user_action::accepted(answer);
        total_ = int(std::clamp<qint64>(page.total.value_or(0), 0, std::numeric_limits<int>::max()));
        records_.clear();
        if (page.data && page.data->is_array())
            for (const Json& record : *page.data) records_ << record;
        failed_ = false;
    } catch (...) {
        failed_ = true;
    }
    Q_EMIT changed();
    Q_EMIT rowsChanged();
}

DevicesUpgradeHistoryModel::DevicesUpgradeHistoryModel(DevicesUpgradeHistoryDataSource& source,
                                                       QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    connect(&source_, &DevicesUpgradeHistoryDataSource::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
}

int DevicesUpgradeHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || source_.failed() ? 0 : int(source_.records().size());
}

int DevicesUpgradeHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(devicesUpgradeHistoryColumns.size());
}

QVariant DevicesUpgradeHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& record = source_.records()[index.row()];
    const TableColumnConfig& column = devicesUpgradeHistoryColumns[index.column()];
    const Json value = cellOf(record, column.key);
    const bool status = column.key == u"upgradeStatus";
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            if (status) return upgrade_history::statusLook(value).text;
            if (value.is_null()) return QString();
            return value.is_string() ? json_kind::toQString(value.get<std::string>())
                                     : json_kind::toQString(value.dump());
        case Qt::ForegroundRole:
            return status ? QVariant(upgrade_history::statusLook(value).colour)
                          : QVariant(lumo_palette::normalLabel);
        case Qt::TextAlignmentRole:
            return int(status ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QString DevicesUpgradeHistoryModel::sortPicture(int column) const {
    if (source_.sortKey() == devicesUpgradeHistoryColumns.value(column).key) {
        if (source_.direction() == DevicesUpgradeHistoryDataSource::Direction::ascending)
            return u":/svg/auth_sort_asc.svg"_s;
        if (source_.direction() == DevicesUpgradeHistoryDataSource::Direction::descending)
            return u":/svg/auth_sort_desc.svg"_s;
    }
    return u":/svg/auth_sort_init.svg"_s;
}

QVariant DevicesUpgradeHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= devicesUpgradeHistoryColumns.size())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return devicesUpgradeHistoryColumns[section].name;
        case Qt::DecorationRole:
            return QIcon(lumo_svg::render(sortPicture(section), QSize(12, 16), 2.0));
        case Qt::TextAlignmentRole:
            return int(devicesUpgradeHistoryColumns[section].alignment);
        default:
            return {};
    }
}

Qt::ItemFlags DevicesUpgradeHistoryModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

LumoDialogBox::Options historyFrame() {
    LumoDialogBox::Options options;
    options.title = u"升级记录"_s;
    options.width = 684;
    options.height = 600;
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
    model_ = new DevicesUpgradeHistoryModel(*source_, this);
    table_ = new QTableView(body());
    table_->setModel(model_);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(44);
    QHeaderView* header = table_->horizontalHeader();
    header->setFixedHeight(44);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setMinimumSectionSize(100);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, 100);
    header->setStyleSheet(
        u"QHeaderView::section{background:%1;border:none;border-bottom:1px solid %2;"
        u"padding:0 12px;font-weight:bold;color:%3;}"_s.arg(lumo_palette::dialogHeader.name(),
                                                            lumo_palette::hairLine.name(),
                                                            lumo_palette::dialogTitle.name()));
    table_->setStyleSheet(
        u"QTableView{background:%1;}QTableView::item{border-bottom:1px solid %2;"
        u"padding:0 12px;}"_s.arg(lumo_palette::white.name(), lumo_palette::hairLine.name()));
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { source_->refresh(devicesUpgradeHistoryColumns.value(section).key); });
    column->addWidget(table_, 1);

    empty_ = new QWidget(table_->viewport());
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* picture = new QLabel(empty_);
    picture->setPixmap(lumo_svg::render(u":/images/no_records.svg"_s, QSize(200, 200), devicePixelRatioF()));
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(picture, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(plainText(u"这里空空如也"_s, 14, lumo_palette::secondaryText), 0,
                           Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    empty_->hide();

    error_ = new QWidget(table_->viewport());
    auto* errorColumn = new QVBoxLayout(error_);
    errorColumn->addStretch(1);
    errorColumn->addWidget(plainText(u"请求出错，您可尝试重新加载数据"_s, 14, lumo_palette::secondaryText), 0,
                           Qt::AlignHCenter);
    retry_ = new LumoTextButton(u"点击重试"_s, ButtonType::primary, error_);
    retry_->setFixedSize(100, 32);
    retry_->setOnTap([this] { source_->fetch(); });
    errorColumn->addSpacing(12);
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    error_->hide();

    toTop_ = new LumoScrollerButton(table_->verticalScrollBar(), u"↑↑ 回到顶部 ↑↑"_s, table_);
    toLeft_ = new LumoScrollerButton(table_->horizontalScrollBar(), u"←← 回到左部 ←←"_s, table_);
    table_->installEventFilter(this);

    pager_ = new LumoDataTablePager(source_, pageSizes, nullptr, body());
    pager_->setFixedHeight(64);
    column->addWidget(pager_);

    connect(source_, &DevicesUpgradeHistoryDataSource::rowsChanged, this, [this] {
        error_->setVisible(source_->failed());
        empty_->setVisible(!source_->failed() && source_->records().isEmpty());
        placeOverlays();
    });
    source_->fetch();
}

void DevicesUpgradeHistoryDialog::open() {
    LumoDialog::Builder builder = [] { return static_cast<QWidget*>(new DevicesUpgradeHistoryDialog); };
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/true));
}

bool DevicesUpgradeHistoryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::Resize) placeOverlays();
    return LumoDialogBox::eventFilter(watched, event);
}

void DevicesUpgradeHistoryDialog::placeOverlays() {
    const QRect view = table_->viewport()->rect();
    empty_->setGeometry(view);
    error_->setGeometry(view);
    const QSize area = table_->size();
    for (auto [button, bottom] : {std::pair{toTop_, 12}, std::pair{toLeft_, 48}}) {
        button->adjustSize();
        button->move(area.width() - button->width() - 12, area.height() - button->height() - bottom);
        button->raise();
    }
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
    auto* text = plainText(DevicesUpgradeInstructionsDialog::rules, 13, lumo_palette::fieldText);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}

void DevicesUpgradeInstructionsDialog::open() {
    LumoDialog::Builder builder = [] { return static_cast<QWidget*>(new DevicesUpgradeInstructionsDialog); };
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag));
}
