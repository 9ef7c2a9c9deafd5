/*
 * Runs a start, stop or restart of chosen apps on the operable phones of the control selection,
 * and takes a package name typed by hand in a second small dialog. The main dialog builds its
 * widgets, then after a delay asks the service for the package task's result, retrying once. The
 * result goes into DeviceAppControlNotifier, whose changed signal drives `_rebuild` to refill the
 * table, count, chips and confirm button. Both dialogs write to that notifier: ticks, filter text
 * and the typed package all live there rather than in the widgets. Confirm collects cloud ids and
 * package names and sends one request, closing the dialog only on success.
 */
#include "screen/device_operation/app_control/device_app_operate_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_app_control_notifier.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/operation_dialog.h"
#include "screen/commons/operation_palette.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

constexpr int kChipMaxWidth = 140;
constexpr int kChipGap = 8;
constexpr int kChipAreaHeight = 60;

// A missing or blank reason gives the bare text; otherwise the trimmed reason follows a colon, so
// " busy " becomes "操作失败：busy".
QString failureText(const std::optional<QString>& reason) {
    const QString msg = reason.value_or(QString()).trimmed();
    return msg.isEmpty() ? u"操作失败"_s : u"操作失败："_s + msg;
}

QString failureText(const ApiResponse<BaseResponse>& answer) {
    // Only a completed answer that carries data contributes its message; anything else falls back
    // to the bare failure text.
    return failureText(answer.isCompleted() && answer.data ? answer.data->msg : std::nullopt);
}

// The service's reason of a refusal only; a transport failure stays unexplained, any other error is told
// as the client words it.
QString failureText(std::exception_ptr error) {
    try {
        // A null pointer skips the rethrow and falls through to the client's wording below.
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        // A set failure kind drops the message, so only the bare text is shown.
        return failureText(failure.failureKind() ? std::nullopt : failure.msg());
    } catch (...) {
    }
    return user_action::failureText(error);
}

// A clickable area: the dashed "手动填写包名" box.
class PressArea : public QFrame {
  public:
    // The callback is stored and fired from the release handler, not the press.
    PressArea(std::function<void()> onPress, QWidget* parent) : QFrame(parent), onPress_(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Fires only for a left-button release inside the frame, so pressing and then dragging out
        // cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onPress_();
    }

  private:
    std::function<void()> onPress_;
};

// Lays its chips out in rows, wrapping at its width.
class ChipFlow : public QWidget {
  public:
    using QWidget::QWidget;
    // Places direct children left to right. A chip wraps only when the row already holds one, so a
    // chip wider than the area still gets a row of its own. At width 300 with 140-wide chips, they
    // land at x 0 and 148; the third would end at 436, so it starts a new row at y = row height +
    // 8.
    void relayout() {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget* chip : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The width is capped at the chip maximum; the height bound of 1000 leaves heights
            // effectively uncapped.
            const QSize size = chip->sizeHint().boundedTo(QSize(kChipMaxWidth, 1000));
            if (x > 0 && x + size.width() > width()) {
                x = 0;
                y += rowHeight + kChipGap;
                rowHeight = 0;
            }
            chip->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + kChipGap;
            rowHeight = qMax(rowHeight, size.height());
        }
        // The minimum height grows with the rows so the surrounding scroll area can scroll to the
        // last one.
        setMinimumHeight(y + rowHeight);
    }

  protected:
    // Re-wraps on every resize, including the one the scroll area causes when it resizes this
    // widget.
    void resizeEvent(QResizeEvent*) override { relayout(); }
};

struct Texts {
    QString title;
    QString button;
};

// Any operation other than "stop" or "restart", including an empty one, gets the start texts.
Texts textsOf(const QString& operation) {
    if (operation == u"stop") return {u"停止应用"_s, u"停止"_s};
    if (operation == u"restart") return {u"重启应用"_s, u"重启"_s};
    return {u"启动应用"_s, u"启动"_s};
}

LumoDialogBox::Options frame(const QString& title, const QString& tag, int width, int height) {
    LumoDialogBox::Options options;
    options.title = title;
    options.width = width;
    options.height = height;
    // The frame's close button dismisses by tag, the same way the cancel buttons do.
    options.onClose = [tag] { LumoDialog::dismiss(tag); };
    return options;
}

// The cloud ids of the operable phones of the control selection, in the preview area's order; phones
// without a cloud id cannot be addressed and are left out.
QStringList operableCloudIds(StateContainer& container) {
    // The selection set filters the phones, while the preview list supplies their order.
    const QSet<QString> chosen = container.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    QStringList codes;
    for (const Device& device : container.get<DeviceDataNotifier>().state().selectedDevices) {
        if (!device.id || !chosen.contains(*device.id) || !isOperable(device)) continue;
        if (device.cloudId && !device.cloudId->isEmpty()) codes << *device.cloudId;
    }
    return codes;
}

}  // namespace

// The base initializer reads `operation` before `operation_` moves from it. `title_` and
// `buttonText_` then read `operation_`, which works only because the header declares `operation_`
// before them.
DeviceAppOperateDialog::DeviceAppOperateDialog(StateContainer& container, QString operation, Json taskIds,
                                               QWidget* parent)
    : LumoDialogBox(frame(textsOf(operation).title, tag, 1000, 600), new QWidget, parent),
      container_(container),
      holder_(container.get<DeviceAppControlNotifier>()),
      operation_(std::move(operation)),
      title_(textsOf(operation_).title),
      buttonText_(textsOf(operation_).button),
      taskIds_(std::move(taskIds)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(12);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(12);
    auto* installed = new QLabel(u"已安装应用"_s, body());
    QFont bold = installed->font();
    bold.setBold(true);
    installed->setFont(bold);
    tools->addWidget(installed);
    tools->addStretch(1);
    // The typed name reaches this dialog through the notifier's changed signal, not through a
    // return value.
    auto* add = new PressArea([this] { DeviceAppControlAddCustomDialog::open(container_); }, body());
    add->setObjectName(u"addCustom"_s);
    add->setStyleSheet(u"QFrame#addCustom{border:1px dashed %1;border-radius:4px;}"_s.arg(
        operation_palette::css(operation_palette::accent)));
    auto* addRow = new QHBoxLayout(add);
    addRow->setContentsMargins(10, 4, 10, 4);
    auto* addLabel = new QLabel(u"+ 手动填写包名"_s, add);
    addLabel->setStyleSheet(
        u"color:%1;border:none;"_s.arg(operation_palette::css(operation_palette::accent)));
    addRow->addWidget(addLabel);
    addCustom_ = add;
    tools->addWidget(add);
    LumoTextFieldParams params;
    params.width = 240;
    params.height = 32;
    params.hint = u"请输入包名"_s;
    params.clearIcon = LumoTextField::clearCross;
    auto* lens = new QLabel;
    lens->setPixmap(lumo_svg::render(u":/icons/picker_search.svg"_s, QSize(14, 14), devicePixelRatioF()));
    params.prefix = lens;
    // Empty text does not refresh the filter; `_rebuild` then shows the full list instead of the
    // filtered one.
    params.onChanged = [this](bool, const QString& text) {
        searchText_ = text;
        if (!text.isEmpty()) holder_.updateFilterAppControlData(text);
        _rebuild();
    };
    search_ = new NormalLumoTextField(params, body());
    tools->addWidget(search_);
    column->addLayout(tools);

    auto* tableArea = new QWidget(body());
    tableArea->setFixedHeight(320);
    auto* stack = new QStackedLayout(tableArea);
    // StackAll keeps the table visible under the spinner, and the spinner layer ignores the mouse
    // so the table stays clickable.
    stack->setStackingMode(QStackedLayout::StackAll);
    table_ = new QTableWidget(0, 3, tableArea);
    table_->setHorizontalHeaderLabels({QString(), u"应用名称"_s, u"包名"_s});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table_->setColumnWidth(0, 48);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Only the tick column reacts. The row stores the entry's index rather than the row number,
    // because a filtered table reorders rows.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0) return;
        holder_.updateSelectAppControlData(item->data(Qt::UserRole).toInt(),
                                           item->checkState() == Qt::Checked);
    });
    stack->addWidget(table_);
    auto* spinnerHolder = new QWidget(tableArea);
    spinnerHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    progress_ =
        new LumoRotatingSvg(u":/icons/loading.svg"_s, QSize(32, 32), lumo_palette::accent, spinnerHolder);
    spinnerLayout->addWidget(progress_, 0, Qt::AlignCenter);
    stack->addWidget(spinnerHolder);
    stack->setCurrentWidget(spinnerHolder);
    column->addWidget(tableArea);

    auto* countRow = new QHBoxLayout;
    count_ = new QLabel(body());
    auto* hint = new QLabel(u"温馨提示：关闭前请确保设备内已安装该应用"_s, body());
    hint->setStyleSheet(lumo_sheet::text(operation_palette::greyText));
    countRow->addWidget(count_);
    countRow->addSpacing(16);
    countRow->addWidget(hint);
    countRow->addStretch(1);
    column->addLayout(countRow);

    chipScroll_ = new QScrollArea(body());
    chipScroll_->setFixedHeight(kChipAreaHeight);
    chipScroll_->setFrameShape(QFrame::NoFrame);
    // With a resizable widget, the chip flow takes the viewport's width, and its resize handler
    // wraps the chips to it.
    chipScroll_->setWidgetResizable(true);
    chipScroll_->viewport()->setAutoFillBackground(false);
    chips_ = new ChipFlow(chipScroll_);
    chipScroll_->setWidget(chips_);
    chips_->setAutoFillBackground(false);
    column->addWidget(chipScroll_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setFixedSize(88, 32);
    cancel_->setOnTap([] { LumoDialog::dismiss(tag); });
    confirm_ = new LumoTextButton(buttonText_, ButtonType::primary, body());
    confirm_->setFixedSize(88, 32);
    confirm_->setOnTapAsync([this] { return _confirm(); });
    buttons->addWidget(cancel_);
    buttons->addSpacing(16);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Connected before the first rebuild, so any notifier change after construction refreshes the
    // dialog.
    connect(&holder_, &NotifierBase::changed, this, &DeviceAppOperateDialog::_rebuild);
    _rebuild();
    // The timers belong to the dialog: once it is closed no query goes out.
    QTimer::singleShot(timings<AppOperateTimings>().queryDelayMs, this, [this] { spawn(this, _query(1)); });
}

void DeviceAppOperateDialog::open(StateContainer& container, QString operation, Json taskIds) {
    StateContainer* scope = &container;
    // The builder captures the container's address and copies of the arguments; the dialog is
    // built only when LumoDialog shows it.
    LumoDialog::Builder builder = [scope, operation, taskIds] {
        return static_cast<QWidget*>(new DeviceAppOperateDialog(*scope, operation, taskIds));
    };
    // The show task is handed to HiDefend rather than awaited, so `open` returns at once.
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/true));
}

QStringList DeviceAppOperateDialog::chipTexts() const {
    QStringList texts;
    // Reads tooltips because a label's own text may be elided.
    for (QLabel* label : chips_->findChildren<QLabel*>()) texts << label->toolTip();
    return texts;
}

QCoro::Task<> DeviceAppOperateDialog::_query(int attempt) {
    // The dialog may be destroyed while the request is awaited; the guard detects that afterwards.
    QPointer<DeviceAppOperateDialog> self(this);
    auto request = device_module::getAppInstallPackageName(taskIds_);
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    // An answer for a dialog already closed is dropped.
    if (!self) co_return;
    // An answer counts as ready only when its data is a non-empty array; an empty array is treated
    // like a failure.
    const bool ready = answer.succeeded() && answer.data->data && answer.data->data->is_array() &&
                       !answer.data->data->empty();
    if (ready) {
        const Json items = *answer.data->data;
        // Applied through a zero-delay timer owned by the dialog, so the update runs from the
        // event loop and is dropped if the dialog goes away first.
        QTimer::singleShot(0, this, [this, items] {
            loading_ = false;
            holder_.updateAppControlData(items);
            _rebuild();
        });
        co_return;
    }
    // At most two queries are made. With the default 5000 ms delay, the second goes out about 10 s
    // after opening, and only a second failure ends loading.
    if (attempt == 1) {
        QTimer::singleShot(timings<AppOperateTimings>().queryDelayMs, this,
                           [this] { spawn(this, _query(2)); });
        co_return;
    }
    // Ends loading and rebuilds so the spinner hides, then tells the reason and suggests typing a
    // package by hand.
    loading_ = false;
    _rebuild();
    LumoDialog::showToast(failureText(answer), false);
    LumoDialog::showToast(u"您可以选择手动填写包名来操作应用！"_s);
}

void DeviceAppOperateDialog::_rebuild() {
    const DeviceAppControlState& s = holder_.state();
    // A non-empty search shows the notifier's filtered list; otherwise the full list is shown.
    const QList<AppControlEntry>& shown = searchText_.isEmpty() ? s.appControlData : s.filterAppControlData;
    {
        // Blocks itemChanged while ticks are set from state, so filling the table does not write
        // back into the notifier.
        const QSignalBlocker block(table_);
        table_->setRowCount(int(shown.size()));
        for (int row = 0; row < shown.size(); ++row) {
            const AppControlEntry& e = shown[row];
            auto* tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(s.isSelected(e.index) ? Qt::Checked : Qt::Unchecked);
            tick->setData(Qt::UserRole, e.index);
            table_->setItem(row, 0, tick);
            table_->setItem(row, 1, new QTableWidgetItem(e.applicationName.value_or(QString())));
            table_->setItem(row, 2, new QTableWidgetItem(e.packageName.value_or(QString())));
        }
    }
    // The spinner shows only while loading with nothing listed; an empty table after loading shows
    // none.
    progress_->setVisible(shown.isEmpty() && loading_);
    count_->setText(u"已选<span style='color:%1'>%2</span>项"_s.arg(
        operation_palette::css(operation_palette::accent), QString::number(s.selectAppControlData.size())));
    _rebuildChips();
    // Confirm needs at least one ticked app or a typed package.
    confirm_->setEnabled(!s.selectAppControlData.isEmpty() || !s.customPackageName.isEmpty());
}

void DeviceAppOperateDialog::_rebuildChips() {
    const DeviceAppControlState& s = holder_.state();
    // Deletes every chip and empties the removers, keeping `removers_` in step with chip order on
    // each rebuild.
    qDeleteAll(chips_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    removers_.clear();
    const auto addChip = [this](const QString& text, std::function<void()> onRemove) {
        auto* chip = new QFrame(chips_);
        chip->setObjectName(u"chip"_s);
        chip->setStyleSheet(lumo_sheet::box(u"QFrame#chip"_s, operation_palette::chip, 4));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 2, 4, 2);
        row->setSpacing(4);
        auto* label = new QLabel(chip);
        // The label is elided to 104 px (140 − 36), while the tooltip keeps the full text for
        // `chipTexts`.
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, kChipMaxWidth - 36));
        label->setToolTip(text);
        auto* remove = new QToolButton(chip);
        remove->setText(u"×"_s);
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
        row->addWidget(label);
        row->addWidget(remove);
        chip->setMaximumWidth(kChipMaxWidth);
        // A child added to an already visible parent stays hidden until shown explicitly.
        chip->show();
        removers_ << remove;
    };
    // A chip shows the app name, or the package name when the name is empty.
    for (const AppControlEntry& e : s.selectAppControlData) {
        const QString name = e.applicationName.value_or(QString());
        const int index = e.index;
        addChip(name.isEmpty() ? e.packageName.value_or(QString()) : name,
                [this, index] { holder_.updateSelectAppControlData(index, false); });
    }
    // The typed package's chip always comes after the ticked apps' chips.
    if (!s.customPackageName.isEmpty())
        addChip(s.customPackageName, [this] { holder_.updateCustomPackageName(QString()); });
    static_cast<ChipFlow*>(chips_)->relayout();
    // The chip row is hidden under the same condition that disables confirm.
    chipScroll_->setVisible(!s.selectAppControlData.isEmpty() || !s.customPackageName.isEmpty());
}

QCoro::Task<> DeviceAppOperateDialog::_confirm() {
    const QStringList codes = operableCloudIds(container_);
    // With no operable phone, the dialog only shows a toast and sends nothing.
    if (codes.isEmpty()) {
        LumoDialog::showToast(OperationDialog::noOperablePhones, false);
        co_return;
    }
    const DeviceAppControlState& s = holder_.state();
    QStringList packages;
    // Packages are sent in selection order, with the typed package last.
    for (const AppControlEntry& e : s.selectAppControlData) packages << e.packageName.value_or(QString());
    if (!s.customPackageName.isEmpty()) packages << s.customPackageName;
    // The title is copied before the await, so the success toast does not read a member across the
    // suspension.
    const QString title = title_;
    user_action::LoadingGuard loading(u"正在执行应用"_s + buttonText_ + u"..."_s);
    std::exception_ptr failure;
    // Both the request and its acceptance check run in the try, so either failure is captured and
    // the loading indicator closes before the toast.
    try {
        auto request = device_module::executeOperatingAppList(packages, operation_, codes);
        user_action::accepted(co_await std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    loading.close();
    if (failure) {
        LumoDialog::showToast(failureText(failure), false);
        co_return;
    }
    LumoDialog::showToast(title + u"执行完成"_s);
    // The dialog closes only on success; after a failure it stays open so the user can try again.
    LumoDialog::dismiss(tag);
}

// Confirm starts disabled and is enabled by the first edit of the field.
DeviceAppControlAddCustomDialog::DeviceAppControlAddCustomDialog(StateContainer& container, QWidget* parent)
    : LumoDialogBox(frame(u"填写应用包名"_s, tag, 380, 250), new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    LumoTextFieldParams params;
    params.hint = u"请输入需要应用管理的包名"_s;
    params.clearIcon = LumoTextField::clearCross;
    params.onChanged = [this](bool, const QString&) { confirm_->setEnabled(true); };
    field_ = new NormalLumoTextField(params, body());
    column->addWidget(field_);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel->setFixedSize(88, 32);
    cancel->setOnTap([] { LumoDialog::dismiss(tag); });
    confirm_ = new LumoTextButton(u"确认"_s, ButtonType::primary, body());
    confirm_->setFixedSize(88, 32);
    confirm_->setEnabled(false);
    auto* holder = &container.get<DeviceAppControlNotifier>();
    // The text replaces the notifier's single typed package, so a second entry replaces the first
    // chip rather than adding another.
    confirm_->setOnTap([this, holder] {
        holder->updateCustomPackageName(field_->text());
        LumoDialog::dismiss(tag);
    });
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// Opens the same way as the operation dialog: built lazily, not awaited, closed by a click
// outside.
void DeviceAppControlAddCustomDialog::open(StateContainer& container) {
    StateContainer* scope = &container;
    LumoDialog::Builder builder = [scope] {
        return static_cast<QWidget*>(new DeviceAppControlAddCustomDialog(*scope));
    };
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/true));
}
