/*
 * Lists the cached upgradable phones under the catalogue's provider entries and their SPUs. The
 * user ticks phones one at a time, by SPU or by entry, and the ticked ids go on to the package
 * query. All selection state (goods, open entry, open SPU, ticked devices) lives in
 * DeviceUpgradeNotifier, and every holder change redraws and re-reads the device cache.
 * _readPhones keeps the cache, grouped by SPU id, in phones_. It redraws only when that map
 * changes or on the first read, and drops results from a read that a newer one has overtaken.
 */
#include "screen/device_operation/upgrade/device_upgrade_select_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "database/app_database.h"
#include "provider/device_cache.h"
#include "provider/device_purchase_notifier.h"
#include "provider/device_upgrade_notifier.h"
#include "provider/user_action.h"
#include "screen/device_operation/upgrade/device_upgrade_confirmation_dialog.h"
#include "screen/device_operation/upgrade/device_upgrade_queries.h"
#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"
#include "screen/device_operation/upgrade/upgrade_phone_lists.h"
#include "screen/device_operation/upgrade/upgrade_rows.h"

#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;
namespace rows = upgrade_rows;

// Maps the tri-state check status to the checkbox value: partial becomes nullopt, otherwise the
// value is true only when checked.
std::optional<bool> boxValue(Qt::CheckState state) {
    if (state == Qt::PartiallyChecked) return std::nullopt;
    return state == Qt::Checked;
}

// Keeps one entry per phone, even for phones without an id.
QStringList idsOf(const QList<Device>& phones) {
    QStringList ids;
    for (const Device& d : phones) ids << d.id.value_or(QString());
    return ids;
}

// Example: 3 becomes "(3)".
QString countText(qsizetype count) {
    return u"("_s + QString::number(count) + u")"_s;
}

// Disabled when the row has no phones, so an empty entry or SPU cannot be ticked.
LumoCheckbox* groupBox(Qt::CheckState state, bool enabled, QWidget* parent) {
    auto* box = rows::box(boxValue(state), nullptr, true, parent);
    box->setEnabled(enabled);
    return box;
}

}  // namespace

DeviceUpgradeSelectDialog::DeviceUpgradeSelectDialog(StateContainer& container, QWidget* parent)
    : LumoDialogBox(rows::stepFrame(u"选择升级云手机"_s, [this] { _cancel(); }), new QWidget, parent),
      container_(container),
      holder_(container.get<DeviceUpgradeNotifier>()) {
    auto* columns = new QHBoxLayout(body());
    columns->setContentsMargins(24, 16, 24, 24);
    columns->setSpacing(24);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(
        rows::text(u"请选择要升级的云手机"_s, 14, true, lumo_palette::dialogTitle.name(), body()));
    auto* frame = rows::bordered(body());
    entries_ = rows::scroller(frame);
    frame->layout()->addWidget(entries_);
    left->addWidget(frame, 1);
    auto* leftHolder = new QWidget(body());
    leftHolder->setFixedWidth(300);
    leftHolder->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftHolder);

    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(rows::text(u"云手机列表"_s, 14, true, lumo_palette::dialogTitle.name(), body()));
    heading->addStretch(1);
    // eventFilter opens the instructions dialog when this label gets a mouse release.
    instructions_ = rows::text(u"升级说明"_s, 13, false, lumo_palette::accent.name(), body());
    instructions_->setCursor(Qt::PointingHandCursor);
    instructions_->installEventFilter(this);
    auto* info = new QLabel(body());
    info->setPixmap(lumo_svg::render(u":/svg/upgrade_info.svg"_s, QSize(14, 14), devicePixelRatioF(),
                                     lumo_palette::accent));
    heading->addWidget(info);
    heading->addSpacing(4);
    heading->addWidget(instructions_);
    right->addLayout(heading);

    auto* table = rows::bordered(body());
    auto* tableColumn = static_cast<QVBoxLayout*>(table->layout());
    rows::tableHeading(table, 16);
    phoneModel_ = new upgrade_phone_lists::ChoiceModel(this);
    phoneList_ = upgrade_phone_lists::rowsView(phoneModel_, table);
    phoneList_->setCursor(Qt::PointingHandCursor);
    // Toggles the clicked phone: the current isChosen value is passed as the remove flag, so a
    // ticked phone is removed and an unticked one is added.
    connect(phoneList_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        holder_.selectDevices({phoneModel_->phone(index.row())}, phoneModel_->isChosen(index.row()));
    });
    tableColumn->addWidget(phoneList_, 1);
    right->addWidget(table, 1);

    // The same rules text that the instructions dialog shows.
    auto* note = rows::text(DevicesUpgradeInstructionsDialog::rules, 12, false,
                            lumo_palette::secondaryText.name(), body());
    note->setWordWrap(true);
    right->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setFixedSize(88, 36);
    cancel_->setOnTap([this] { _cancel(); });
    next_ = new LumoTextButton(u"下一步"_s, ButtonType::primary, body());
    next_->setFixedSize(88, 36);
    next_->setOnTapAsync([this] { return _next(); });
    buttons->addWidget(cancel_);
    buttons->addSpacing(16);
    buttons->addWidget(next_);
    right->addLayout(buttons);
    columns->addLayout(right, 1);

    // Each holder change redraws at once with the phones already read, then re-reads the cache.
    // That read redraws again only if the phones differ.
    connect(&holder_, &NotifierBase::changed, this, [this] {
        _redraw();
        spawn(this, _readPhones());
    });
    _redraw();
    spawn(this, _readPhones());
    // After the first frame, so the overlay covers a dialog already on screen.
    QTimer::singleShot(0, this, [this] {
        // Tied to the holder, not the dialog: the load closes its overlay even when the dialog has gone.
        auto& purchase = container_.get<DevicePurchaseNotifier>();
        if (!purchase.state().good()) spawn(&purchase, purchase.syncGoodsInfo());
    });
}

QCoro::Task<> DeviceUpgradeSelectDialog::show(StateContainer& container) {
    StateContainer* scope = &container;
    LumoDialog::Builder builder = [scope] {
        return static_cast<QWidget*>(new DeviceUpgradeSelectDialog(*scope));
    };
    auto shown = LumoDialog::show(std::move(builder), tag);
    co_await std::move(shown);
}

bool DeviceUpgradeSelectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == instructions_ && event->type() == QEvent::MouseButtonRelease) {
        DevicesUpgradeInstructionsDialog::open();
        return true;
    }
    return LumoDialogBox::eventFilter(watched, event);
}

// An SPU with no cached phones gives an empty list.
QList<Device> DeviceUpgradeSelectDialog::phonesOfSpu(const QString& spuId) const {
    return phones_.value(spuId);
}

// Concatenates the phones of every SPU the holder lists for entry index, in the holder's order.
QList<Device> DeviceUpgradeSelectDialog::phonesOfEntry(int index) const {
    QList<Device> out;
    for (const QString& spuId : holder_.state().getSpuIds(index)) out << phonesOfSpu(spuId);
    return out;
}

// Each read takes the next number from reads_. A result is dropped if the dialog is gone or a
// later read started in the meantime.
QCoro::Task<> DeviceUpgradeSelectDialog::_readPhones() {
    QPointer<DeviceUpgradeSelectDialog> self(this);
    const int read = ++reads_;
    QList<std::pair<QString, QList<Device>>> grouped;
    try {
        auto reading = deviceCache(container_).getUpgradeDeviceListGroupBySpuId();
        grouped = co_await std::move(reading);
    } catch (...) {
        // An unreadable cache shows no phones, as before the first read.
    }
    // Example: reads 3 and 4 overlap and read 3 finishes last. Its read (3) differs from reads_
    // (4), so only read 4's result is kept.
    if (!self || read != reads_) co_return;
    QHash<QString, QList<Device>> phones;
    for (auto& [spuId, list] : grouped) phones.insert(spuId, std::move(list));
    // !loaded_ forces the first read to redraw even when it finds nothing, so isLoaded is true
    // before redrawn fires.
    const bool changed = phones != phones_ || !loaded_;
    phones_ = std::move(phones);
    loaded_ = true;
    if (changed) _redraw();
}

// Builds one provider entry. The header has a tri-state box over all its phones, the name, the
// phone count and an arrow. Only when goodIndex equals index does the entry add one row per SPU,
// each with its own box and count. Rows, boxes and counts are appended in drawing order, so
// spuRow(i) indexes the open entry's SPUs only.
QWidget* DeviceUpgradeSelectDialog::entryBlock(int index) {
    const DeviceUpgradeState& state = holder_.state();
    const GoodsInfoResponseData good = state.goods[index];
    const bool open = state.goodIndex == index;
    const QList<Device> phones = phonesOfEntry(index);
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new rows::TapRow(40, 12, false, [this, index] {
        // Tapping the open entry closes it (-1). Tapping any other entry opens it.
        holder_.setGoodIndex(holder_.state().goodIndex == index ? -1 : index);
    });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    const QStringList ids = idsOf(phones);
    auto* box = groupBox(state.getCheckStatus(ids), !phones.isEmpty(), header);
    // phones and ids are captured at build time. The redraw after each holder change rebuilds the
    // box with fresh ones.
    connect(box, &LumoCheckbox::changed, this, [this, index, phones, ids] {
        // Any tick, full or partial, makes the click a removal, and only an unchecked entry adds.
        // Example: with 2 of 5 phones ticked the state is partial, so all 5 are removed.
        const bool remove = holder_.state().getCheckStatus(ids) != Qt::Unchecked;
        // The first phone's SPU is passed along with the entry index to selectDevices.
        const QString firstSpu = phones.isEmpty() ? QString() : phones.first().spuId.value_or(QString());
        holder_.selectDevices(phones, remove, index, firstSpu);
    });
    headerRow->addWidget(box);
    headerRow->addWidget(
        rows::text(rows::named(good.supplierName), 14, true, lumo_palette::dialogTitle.name(), header));
    auto* count = rows::text(countText(phones.size()), 13, false, lumo_palette::secondaryText.name(), header);
    headerRow->addWidget(count);
    headerRow->addStretch(1);
    headerRow->addWidget(rows::arrow(open, header));
    column->addWidget(header);
    entryRows_ << header;
    entryBoxes_ << box;
    entryCounts_ << count;

    if (!open) return block;
    for (const Spus& spu : state.getSpuList(index)) {
        // Dereferenced without a check, so every SPU in the list must carry an id.
        const QString spuId = *spu.id;
        const QList<Device> spuPhones = phonesOfSpu(spuId);
        const QStringList spuIds = idsOf(spuPhones);
        auto* row =
            new rows::TapRow(40, 36, spuId == state.spuId, [this, spuId] { holder_.setSpuId(spuId); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* spuBox = groupBox(state.getCheckStatus(spuIds), !spuPhones.isEmpty(), row);
        connect(spuBox, &LumoCheckbox::changed, this, [this, index, spuId, spuPhones, spuIds] {
            // Same rule as the entry box: any tick among this SPU's phones makes the click a
            // removal.
            const bool remove = holder_.state().getCheckStatus(spuIds) != Qt::Unchecked;
            holder_.selectDevices(spuPhones, remove, index, spuId);
        });
        line->addWidget(spuBox);
        line->addWidget(rows::picture(spu.optImgUrl, row));
        line->addWidget(rows::text(rows::named(spu.name), 13, false, lumo_palette::normalLabel.name(), row));
        line->addWidget(
            rows::text(countText(spuPhones.size()), 13, false, lumo_palette::secondaryText.name(), row));
        line->addStretch(1);
        line->addWidget(rows::rightArrow(row));
        column->addWidget(row);
        spuRows_ << row;
        spuBoxes_ << spuBox;
    }
    return block;
}

// Rebuilds the left column from the holder state and the last read phones. It then fills the table
// with the phones of the holder's spuId, marking the ticked ones, and enables next only while some
// device is selected.
void DeviceUpgradeSelectDialog::_redraw() {
    const DeviceUpgradeState& state = holder_.state();
    entryRows_.clear();
    entryBoxes_.clear();
    entryCounts_.clear();
    spuRows_.clear();
    spuBoxes_.clear();

    auto* entries = new QWidget;
    auto* entryColumn = new QVBoxLayout(entries);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->setSpacing(0);
    for (int i = 0; i < state.goods.size(); ++i) {
        if (i > 0) entryColumn->addWidget(rows::line());
        entryColumn->addWidget(entryBlock(i));
    }
    entryColumn->addStretch(1);
    rows::replaceContent(entries_, entries);

    const QStringList chosen = state.selectedDeviceIds();
    // An spuId with no cached phones gives an empty table.
    phoneModel_->setRows(phonesOfSpu(state.spuId), QSet<QString>(chosen.begin(), chosen.end()));

    next_->setEnabled(!state.selectedDevices.isEmpty());
    Q_EMIT redrawn();
}

// Refreshes the holder, then dismisses with false.
void DeviceUpgradeSelectDialog::_cancel() {
    holder_.refresh();
    LumoDialog::dismiss(tag, false);
}

// The loading guard lasts for the whole query. On success this dialog is dismissed and the
// confirmation step opens with the same ids. Any failure, including an empty package list, is
// shown as a toast and leaves this dialog open.
QCoro::Task<> DeviceUpgradeSelectDialog::_next() {
    const user_action::LoadingGuard loading(u"正在查询可升级套餐数据..."_s);
    // Taken before the await and used after the dismiss, so opening the next step does not go
    // through this dialog's members.
    StateContainer* container = &container_;
    const QStringList ids = holder_.state().selectedDeviceIds();
    try {
        auto query = device_upgrade::queryPackageGroups(ids);
        QList<UpgradeGroup> groups = co_await std::move(query);
        LumoDialog::dismiss(tag, true);
        DeviceUpgradeConfirmationDialog::open(*container, std::move(groups), ids);
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
}
