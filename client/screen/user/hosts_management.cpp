/*
 * Shows the account's trusted login devices on the left and, for the selected one, its details and
 * recent login history on the right. The constructor builds the empty page and asks for the device
 * list; its answer fills devices_, moves this computer to the front, selects the first entry and
 * asks for that device's history. Every change of devices_, selected_ or history_ is followed by
 * rebuild, which throws away and recreates all rows and both detail columns from those three
 * fields. Removal goes through a confirmation dialog, then the service call, then a fresh list
 * request.
 */
#include "screen/user/hosts_management.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/methods.h"
#include "commons/network/request/session_signals.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/user_action.h"
#include "screen/user/user_pages_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace style = user_pages_style;

namespace hosts_management {

namespace {

// Reads a field as text whether the service sent it as a string or an integer; anything else, a
// missing key or a non-object gives an empty string.
QString textAt(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const Json value = map.value(key, Json());
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    return {};
}

// The answers of the list and history requests carry their envelope in the raw answer.
QCoro::Task<ApiResponse<BaseResponse>> asEnvelope(QCoro::Task<ApiResponse<Json>> request) {
    // A request that did not complete or came back without data becomes an error carrying its
    // message, or a default AppException when there is none.
    ApiResponse<Json> answer = co_await std::move(request);
    if (!answer.isCompleted() || !answer.data)
        co_return ApiResponse<BaseResponse>::error(answer.message.value_or(AppException()));
    co_return ApiResponse<BaseResponse>::completed(BaseResponse::fromJson(*answer.data));
}

// Anything but an array, including no data, yields an empty list.
QList<Json> listOf(const std::optional<Json>& data) {
    QList<Json> list;
    if (data && data->is_array())
        for (const Json& entry : *data) list << entry;
    return list;
}

}  // namespace

QString timeText(int mode, const QString& time, const QDateTime& now) {
    // Empty input stays empty, so rows without a time show no text.
    if (time.isEmpty()) return {};
    try {
        return methods::getTimeDescription(mode, time, now);
    } catch (const FormatError&) {
    }
    // The service also writes its times with a blank between date and time.
    if (const auto parsed = methods::parseDateTime(time))
        return methods::getTimeDescription(
            mode, parsed->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'), now);
    return time;
}

QString clientTypeLabel(const Json& clientType) {
    return session_signals::clientKindName(&clientType);
}

QString displayName(const Json& device) {
    const QString name = textAt(device, "deviceName");
    // Device names arrive base64-encoded and are decoded as UTF-8; a missing name shows as "未知设备".
    return name.isEmpty() ? QStringLiteral("未知设备") : methods::base64DecodeUtf8(name);
}

// Moves only the first matching device to the front and keeps the others in order, e.g. [A, B, C]
// with C matching gives [C, A, B]; an empty id leaves the list unchanged.
QList<Json> thisPcFirst(QList<Json> devices, const QString& deviceId) {
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (!deviceId.isEmpty() && textAt(devices[i], "deviceNo") == deviceId) {
            devices.move(i, 0);
            break;
        }
    }
    return devices;
}

}  // namespace hosts_management

using hosts_management::textAt;
using hosts_management::timeText;

namespace {

QLabel* badgeLabel(QWidget* parent) {
    auto* badge = style::label(QStringLiteral("当前设备"), 12, false, style::link, parent);
    badge->setObjectName(QStringLiteral("thisDeviceBadge"));
    // The border uses the same colour as the text, taken from the link colour.
    badge->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1; border-radius: 3px; padding: 1px 4px;")
            .arg(style::link.name()));
    return badge;
}

Json valueAt(const Json& map, const char* key) {
    return map.is_object() ? map.value(key, Json()) : Json();
}

QColor dotColor(const Json& device) {
    const Json online = valueAt(device, "isOnLine");
    // Online only when isOnLine is the integer 1; any other value, including a string, shows the
    // offline colour.
    return online.is_number_integer() && online.get<qint64>() == 1 ? style::online : style::offline;
}

QString placeOf(const Json& map, const char* province, const char* city) {
    // Province and city are joined with no separator; either may be empty.
    return textAt(map, province) + textAt(map, city);
}

}  // namespace

HostRow::HostRow(const Json& device, bool thisPc, bool selected, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(style::dot(dotColor(device), 8, this));
    name_ = style::label(hosts_management::displayName(device), 14, true, style::bodyText, this);
    name_->setObjectName(QStringLiteral("deviceName"));
    top->addWidget(name_);
    top->addWidget(style::line(true, this));
    top->addWidget(style::label(hosts_management::clientTypeLabel(valueAt(device, "clientType")), 13, false,
                                style::bodyText, this));
    top->addStretch();
    column->addLayout(top);
    column->addWidget(style::label(timeText(1, textAt(device, "lastTime")) + QLatin1Char(' ') +
                                       placeOf(device, "lastProvince", "lastCity"),
                                   12, false, style::greyText, this));
    row->addLayout(column, 1);
    // The row for this computer gets the badge and no remove link, so it cannot be removed from
    // here.
    if (thisPc) {
        badge_ = badgeLabel(this);
        row->addWidget(badge_);
    } else {
        // The link's activation is passed on as removeTapped; the page decides what to do with it.
        remove_ = style::linkLabel(QStringLiteral("移除"), QStringLiteral("remove"), 13, style::danger, this);
        remove_->setObjectName(QStringLiteral("removeLink"));
        connect(remove_, &QLabel::linkActivated, this, &HostRow::removeTapped);
        row->addWidget(remove_);
    }
}

QString HostRow::name() const {
    return name_->text();
}

void HostRow::mousePressEvent(QMouseEvent* event) {
    // The link lets the press through to the row; "移除" only asks for the removal.
    const bool onRemove = remove_ && remove_->geometry().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && !onRemove) Q_EMIT tapped();
    QWidget::mousePressEvent(event);
}

void HostRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Selection fill first, then the one-pixel divider along the bottom edge so it stays visible
    // on the selected row.
    if (selected_) painter.fillRect(rect(), style::selectedRow);
    painter.fillRect(QRect(0, height() - 1, width(), 1), style::divider);
}

HostsManagement::HostsManagement(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 20);
    page->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(style::label(QStringLiteral("登录设备管理"), 18, true));
    header->addWidget(
        style::label(QStringLiteral("  如发现可疑设备，可下线此设备，下线之后，账号会在对应的设备上退出登录"),
                     12, false, style::greyText));
    header->addStretch();
    page->addLayout(header);
    page->addWidget(style::line());

    auto* halves = new QHBoxLayout;
    halves->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->addWidget(style::label(QStringLiteral("当前登录设备"), 15, true));
    auto* listHolder = new QWidget;
    list_ = new QVBoxLayout(listHolder);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // The trailing stretch must stay the last item: rebuild removes everything before it and
    // inserts rows at their index ahead of it.
    list_->addStretch();
    left->addWidget(style::scrollArea(listHolder), 1);
    halves->addLayout(left, 1);

    detail_ = new QWidget;
    // The panel colour only shows with auto-fill on; without it the palette change has no effect.
    detail_->setAutoFillBackground(true);
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::Window, style::panel);
    detail_->setPalette(palette);
    auto* right = new QVBoxLayout(detail_);
    right->setContentsMargins(16, 16, 16, 16);
    right->addWidget(style::label(QStringLiteral("设备信息"), 15, true));
    detailColumn_ = new QVBoxLayout;
    right->addLayout(detailColumn_);
    right->addSpacing(12);
    right->addWidget(style::label(QStringLiteral("设备活动详情"), 15, true));
    right->addWidget(style::label(QStringLiteral("仅记录当前账号在该设备上最近7天内的登录活动"), 12, false,
                                  style::greyText));
    historyColumn_ = new QVBoxLayout;
    historyColumn_->setSpacing(0);
    right->addLayout(historyColumn_);
    right->addStretch();
    halves->addWidget(detail_, 1);
    page->addLayout(halves, 1);

    // With no devices yet, this shows the headings with empty columns until the list answer
    // arrives.
    rebuild();
    spawn(this, _getUserClientList());
}

bool HostsManagement::isThisPc(const Json& device) const {
    // An empty device id of this computer never matches, so no row is marked as this PC then.
    return !Global::deviceId.isEmpty() && textAt(device, "deviceNo") == Global::deviceId;
}

QList<HostRow*> HostsManagement::rows() const {
    QList<HostRow*> shown;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* row = qobject_cast<HostRow*>(list_->itemAt(i)->widget())) shown << row;
    return shown;
}

QList<QPair<QString, QString>> HostsManagement::shownHistory() const {
    QList<QPair<QString, QString>> shown;
    for (int i = 0; i < historyColumn_->count(); ++i) {
        QWidget* row = historyColumn_->itemAt(i)->widget();
        if (!row) continue;
        const auto labels = row->findChildren<QLabel*>();
        // Only widgets with exactly two label children count, read as the time and the place of
        // one login.
        if (labels.size() == 2) shown << qMakePair(labels[0]->text(), labels[1]->text());
    }
    return shown;
}

QString HostsManagement::shownDetailName() const {
    if (!detailName_) return {};
    // The badge text is appended after a space only when the selected device is this computer.
    return detailName_->text() + (detailBadge_ ? QLatin1Char(' ') + detailBadge_->text() : QString());
}

namespace {

// Rows are rebuilt from their own press handlers: the old ones go once the event is done with them.
void discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace

void HostsManagement::rebuild() {
    // Everything but the last item, the stretch, is removed; widgets go through discard because a
    // row may be handling the press that caused this rebuild.
    while (list_->count() > 1) {
        QLayoutItem* item = list_->takeAt(0);
        discard(item->widget());
        delete item;
    }
    for (int i = 0; i < devices_.size(); ++i) {
        auto* row = new HostRow(devices_[i], isThisPc(devices_[i]), i == selected_);
        // The index is captured by value; that holds because each rebuild replaces every row, so a
        // row never outlives the order it was built from.
        connect(row, &HostRow::tapped, this, [this, i] { select(i); });
        connect(row, &HostRow::removeTapped, this, [this, i] { askRemoval(i); });
        list_->insertWidget(i, row);
    }

    const auto clear = [](QLayout* layout) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QLayout* inner = item->layout()) {
                // Nested layouts such as the name row are emptied one level deep so their widgets
                // are discarded too.
                while (QLayoutItem* nested = inner->takeAt(0)) {
                    discard(nested->widget());
                    delete nested;
                }
            }
            discard(item->widget());
            delete item;
        }
    };
    clear(detailColumn_);
    // Both pointed into the discarded widgets; resetting them keeps shownDetailName from reading
    // deleted labels.
    detailName_ = nullptr;
    detailBadge_ = nullptr;
    // Details are built only for a selected index inside the list, so an empty list leaves the
    // column blank.
    if (selected_ >= 0 && selected_ < devices_.size()) {
        const Json& device = devices_[selected_];
        auto* picture = new QLabel;
        picture->setPixmap(
            lumo_svg::render(QStringLiteral(":/svg/client_pc.svg"), QSize(64, 64), devicePixelRatioF()));
        detailColumn_->addWidget(picture);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        nameRow->addWidget(style::dot(dotColor(device), 8));
        detailName_ = style::label(hosts_management::displayName(device), 14, true);
        nameRow->addWidget(detailName_);
        if (isThisPc(device)) {
            detailBadge_ = badgeLabel(nullptr);
            nameRow->addWidget(detailBadge_);
        }
        nameRow->addStretch();
        detailColumn_->addLayout(nameRow);
        detailColumn_->addWidget(style::label(
            QStringLiteral("客户端: ") + hosts_management::clientTypeLabel(valueAt(device, "clientType")),
            13));
        detailColumn_->addWidget(
            style::label(QStringLiteral("首次登录: ") + timeText(1, textAt(device, "createTime")), 13));
    }

    clear(historyColumn_);
    for (const Json& entry : history_) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->addWidget(style::label(timeText(2, textAt(entry, "createTime")), 13));
        line->addStretch();
        line->addWidget(style::label(placeOf(entry, "province", "city"), 13, false, style::greyText));
        historyColumn_->addWidget(row);
        // Each history row is followed by its own divider line.
        historyColumn_->addWidget(style::line());
    }
}

void HostsManagement::select(int index) {
    // Pressing the row already selected does nothing, so no second history request is sent for it.
    if (index == selected_ || index < 0 || index >= devices_.size()) return;
    selected_ = index;
    // The rows shown belong to the device selected before: they go at once, not when the answer comes.
    history_.clear();
    rebuild();
    spawn(this, _getSelectedLoginInfo(textAt(devices_[index], "id")));
}

void HostsManagement::askRemoval(int index) {
    if (index < 0 || index >= devices_.size()) return;
    // The dialog can outlive the page; the guarded pointer makes the confirmation do nothing once
    // the page is gone.
    QPointer<HostsManagement> self(this);
    // The id is taken now rather than the index, so a list reloaded while the dialog is open still
    // removes the device the user chose.
    const QString id = textAt(devices_[index], "id");
    HiDefend::spawn(LumoDialog::show(
        [self, id]() -> QWidget* {
            return new RemoveTrustHostConfirmationDialog([self, id] {
                if (self) spawn(self.data(), self->_removeTrustedDevice(id));
            });
        },
        RemoveTrustHostConfirmationDialog::tag));
}

QCoro::Task<> HostsManagement::_getUserClientList() {
    QPointer<HostsManagement> self(this);
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在加载当前用户信任设备数据..."),
        [] { return hosts_management::asEnvelope(user_module::getUserClientList()); },
        [self](const BaseResponse& answer) -> QCoro::Task<> {
            // A total of zero or less, or a missing total, leaves the current list, selection and
            // history as they are.
            if (answer.total.value_or(0) <= 0 || !self) co_return;
            self->devices_ =
                hosts_management::thisPcFirst(hosts_management::listOf(answer.data), Global::deviceId);
            // After thisPcFirst, index 0 is this computer whenever it is in the list, so it is
            // selected and its history is asked for first.
            self->selected_ = 0;
            self->history_.clear();
            self->rebuild();
            if (!self->devices_.isEmpty())
                spawn(self.data(), self->_getSelectedLoginInfo(textAt(self->devices_.front(), "id")));
        });
    co_await std::move(action);
}

QCoro::Task<> HostsManagement::_getSelectedLoginInfo(QString id) {
    QPointer<HostsManagement> self(this);
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正在加载所选设备登录历史数据..."),
        [id] { return hosts_management::asEnvelope(user_module::getClientLoginHistory(id)); },
        [self, id](const BaseResponse& answer) -> QCoro::Task<> {
            if (!self) co_return;
            // An answer for a device that is no longer the selected one is dropped.
            const bool current = self->selected_ >= 0 && self->selected_ < self->devices_.size() &&
                                 textAt(self->devices_[self->selected_], "id") == id;
            // A total of zero or less keeps the history that select or the list answer already
            // cleared.
            if (current && answer.total.value_or(0) > 0) {
                self->history_ = hosts_management::listOf(answer.data);
                self->rebuild();
            }
            co_return;
        });
    co_await std::move(action);
    // Emitted once the request has settled, whether or not the answer was used, as long as the
    // page still exists.
    if (self) Q_EMIT self->historyAnswered();
}

QCoro::Task<> HostsManagement::_removeTrustedDevice(QString id) {
    QPointer<HostsManagement> self(this);
    auto action = user_action::run<BaseResponse>(
        QStringLiteral("正移除信任设备..."), [id] { return user_module::removeTrustDevice(id); },
        [self](const BaseResponse&) -> QCoro::Task<> {
            LumoDialog::showToast(QStringLiteral("移除设备成功"), true);
            // The list is fetched again after a successful removal, which also resets the
            // selection to the first device.
            if (self) spawn(self.data(), self->_getUserClientList());
            co_return;
        });
    co_await std::move(action);
}

namespace {

LumoDialogBox::Options removalFrame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("确认移除设备");
    options.width = 380;
    options.height = 220;
    options.headerHeight = 40;
    // No close button: the dialog is left through its cancel or remove button.
    options.showClose = false;
    return options;
}

}  // namespace

RemoveTrustHostConfirmationDialog::RemoveTrustHostConfirmationDialog(std::function<void()> callback,
                                                                     QWidget* parent)
    : LumoDialogBox(removalFrame(), new QWidget, parent), callback_(std::move(callback)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 20);
    auto* text = style::label(
        QStringLiteral(
            "该设备上登录的本账号将被迫下线，该设备当前对云手机所有操作会被中断，可能会导致数据丢失。"),
        14);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    auto* cancel = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal);
    cancel->setFixedSize(120, 32);
    // Cancel only dismisses by tag; the callback is never run.
    cancel->setOnTap([] { LumoDialog::dismiss(tag); });
    auto* remove = new LumoTextButton(QStringLiteral("移除"), ButtonType::primary);
    remove->setObjectName(QStringLiteral("confirmRemoval"));
    remove->setFixedSize(120, 32);
    remove->setOnTap([this] { _confirm(); });
    row->addWidget(cancel);
    row->addWidget(remove);
    row->addStretch();
    column->addLayout(row);
}

void RemoveTrustHostConfirmationDialog::_confirm() {
    // Closing deletes this dialog; the callback is kept aside first.
    auto callback = callback_;
    LumoDialog::dismiss(tag);
    // The callback runs after the dialog is gone, so the removal request starts with no dialog
    // left open.
    if (callback) callback();
}
