/*
 * Builds the two pages of the renewal device picker: a list of groups, and a list of the phones in
 * the active group. Both are painted by delegates, and both read the current selection from
 * DeviceTradeNotifier. The group page rebuilds its model whenever the watched group query updates,
 * then fetches each non-empty group's phones in its own coroutine, tagged with a generation so
 * that stale replies are dropped. Taps arrive only on mouse release through PickerListView. A tap
 * on a box changes the selection through selectDevices, and other taps switch the active page,
 * which the phone page follows in _watch.
 */
#include "screen/payment/payment_group_list.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_svg.h"
#include "database/watched_device_list.h"
#include "database/watched_query.h"
#include "provider/device_trade_notifier.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/payment/renew_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// kBox is the side of a check box; kSide is the left inset of the box and the right inset of the
// arrow.
constexpr int kBox = 18;
constexpr int kSide = 12;

// Compares optional ids, so two devices that both have no id count as the same device.
bool hasId(const QList<Device>& devices, const std::optional<QString>& id) {
    return std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
}

QFont pixelFont(const QFont& base, int px, bool bold = false) {
    QFont font = base;
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

// By default d is −2.5, so the middle point (centre + 2.5, centre.y) is the rightmost and the
// chevron points right; left flips the sign.
void paintArrow(QPainter& p, const QPointF& centre, bool left = false) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(renew_palette::greyText, 1.5));
    const qreal d = left ? 2.5 : -2.5;
    p.drawPolyline(QList<QPointF>{centre + QPointF(d, -5), centre + QPointF(-d, 0), centre + QPointF(d, 5)});
    p.restore();
}

// A list whose rows are painted; a release on a row tells where it landed, the row's parts decide.
class PickerListView : public QListView {
  public:
    // Selection lives in the trade state, not in the view, hence NoSelection. Mouse tracking keeps
    // the State_MouseOver hover fill current. Uniform sizes match the fixed heights of the
    // delegates.
    explicit PickerListView(QWidget* parent) : QListView(parent) {
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::NoSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setMouseTracking(true);
        setUniformItemSizes(true);
    }
    std::function<void(const QModelIndex&, const QPoint&)> onRelease;

  protected:
    // Press and double-click are accepted without reaching QListView, so the view never acts on
    // them; only a release reaches onRelease.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        // A release below the last row gives an invalid index and is ignored.
        if (index.isValid() && onRelease) onRelease(index, at);
    }
};

class GroupDelegate : public QStyledItemDelegate {
  public:
    GroupDelegate(PaymentGroupModel* model, DeviceTradeNotifier& trade, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), trade_(trade) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every row has the same fixed height; 200 is only a width hint.
        return {200, PaymentGroupItem::rowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const PaymentGroupModel::Row& row = model_->row(index.row());
        const QRect r = option.rect;
        p->save();
        if (option.state & QStyle::State_MouseOver) p->fillRect(r, lumo_palette::highlight);
        const QRect box = PaymentGroupItem::boxRect(r);
        // Only groups with phones get a box: the tri-state box once loaded, and a 270° arc while
        // loading. QPainter angles are in sixteenths of a degree, and this arc starts at the top.
        // A failed row gets no box.
        if (row.info.deviceCount >= 1) {
            if (row.load == PaymentGroupModel::Load::loaded) {
                device_picker::paintBox(*p, box,
                                        PaymentGroupItem::boxOf(row.phones, trade_.state().selectedDevices));
            } else if (row.load == PaymentGroupModel::Load::loading) {
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(QPen(lumo_palette::mutedGrey, 2, Qt::SolidLine, Qt::RoundCap));
                p->drawArc(QRectF(box).adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
            }
        }
        // Text starts 9 px right of the box, even when no box was drawn, so names line up across
        // rows.
        int x = box.right() + 9;
        const PaymentGroupItem::Name name = PaymentGroupItem::splitName(row.info.group.name);
        const QFont bold = pixelFont(option.font, 14, true);
        // A failed row shows the error text instead of its name and count. The painter is restored
        // before the early return so that save and restore stay paired.
        if (row.load == PaymentGroupModel::Load::failed) {
            p->setFont(pixelFont(option.font, 12));
            p->setPen(renew_palette::timeRed);
            p->drawText(QRect(x, r.top(), r.right() - x - 24, r.height()), Qt::AlignVCenter,
                        u"加载设备数据出现错误"_s);
            p->restore();
            return;
        }
        if (name.tag) {
            const QFont small = pixelFont(option.font, 11, true);
            const QFontMetrics fm(small);
            // The chip is the tag's text width plus 10 (5 px each side) and 18 px high, centred on
            // the row.
            const QRect chip(x, r.center().y() - 9, fm.horizontalAdvance(*name.tag) + 10, 18);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(renew_palette::tagGround);
            p->drawRoundedRect(chip, 3, 3);
            p->setFont(small);
            p->setPen(renew_palette::tagText);
            p->drawText(chip, Qt::AlignCenter, *name.tag);
            x = chip.right() + 7;
        }
        p->setFont(bold);
        p->setPen(renew_palette::text);
        const QFontMetrics fm(bold);
        const QString shown = fm.elidedText(name.name, Qt::ElideRight, PaymentGroupItem::nameWidth);
        p->drawText(QRect(x, r.top(), PaymentGroupItem::nameWidth, r.height()), Qt::AlignVCenter, shown);
        // The count follows the elided name's actual width plus 2 px, not the fixed nameWidth, so
        // a short name keeps its "(n)" close.
        x += fm.horizontalAdvance(shown) + 2;
        p->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter,
                    PaymentGroupItem::countText(row.info.deviceCount));
        // The arrow's centre sits kSide + 3 = 15 px from the row's right edge.
        paintArrow(*p, QPointF(r.right() - kSide - 3, r.center().y()));
        p->restore();
    }

  private:
    PaymentGroupModel* model_;
    DeviceTradeNotifier& trade_;
};

}  // namespace

// ---- rows ----

PaymentGroupItem::Name PaymentGroupItem::splitName(const std::optional<QString>& groupName) {
    // A missing or empty name becomes the default label. The name splits at '*': "A*B*C" gives
    // name "A" and tag "B" and drops "C"; "AB" gives no tag; "*x" gives an empty name and tag "x".
    const QString whole = groupName.value_or(QString()).isEmpty() ? u"未命名分组"_s : *groupName;
    const QStringList parts = whole.split(u'*');
    if (parts.size() >= 2) return {parts.at(0), parts.at(1)};
    return {whole, std::nullopt};
}

QString PaymentGroupItem::countText(qint64 count) {
    return u"("_s + QString::number(count) + u")"_s;
}

// unselected counts phones whose id is not among the selected ones. For 3 phones, 1 unselected
// gives mixed and 0 gives ticked; an empty list gives 0 == 0 and so empty, because the ticked test
// needs at least one phone.
PickBox PaymentGroupItem::boxOf(const QList<Device>& phones, const QList<Device>& selected) {
    const auto unselected =
        std::count_if(phones.begin(), phones.end(), [&](const Device& d) { return !hasId(selected, d.id); });
    if (!phones.isEmpty() && unselected == 0) return PickBox::ticked;
    if (unselected == phones.size()) return PickBox::empty;
    return PickBox::mixed;
}

QRect PaymentGroupItem::boxRect(const QRect& row) {
    // The group box sits 1 px lower than the phone control of controlRect.
    return {row.left() + kSide, row.center().y() - kBox / 2 + 1, kBox, kBox};
}

PaymentDevicesItem::TimeLeft PaymentDevicesItem::timeLeftOf(const Device& device, const QDateTime& now) {
    // For authType 2 the text comes from isAuthorizedOperate (0 and 1 have a label, any other
    // value gives empty text) and is drawn in the granted colour; such phones never show a time.
    if (device.authType == 2) {
        const auto right = device.isAuthorizedOperate;
        return {right == 0 ? u"可查看"_s : right == 1 ? u"可控制"_s : QString(), renew_palette::granted};
    }
    const std::optional<QDateTime> end =
        device.endTime ? methods::parseDateTime(*device.endTime) : std::nullopt;
    // A phone with no end time, or one that does not parse, shows nothing, in grey.
    if (!end) return {QString(), renew_palette::greyText};
    // Whole units, cut toward zero: a phone past its end shows nothing, in red.
    const qint64 seconds = now.secsTo(*end);
    // 10 days left gives "剩余10天" in green. 3 days gives red. 5000 s gives "剩余1小时". 90 s gives
    // "剩余1分钟". Under a minute gives empty red text.
    const qint64 days = seconds / 86400;
    if (days >= 1)
        return {u"剩余"_s + QString::number(days) + u"天"_s,
                days >= 7 ? renew_palette::timeGreen : renew_palette::timeRed};
    if (seconds / 3600 >= 1)
        return {u"剩余"_s + QString::number(seconds / 3600) + u"小时"_s, renew_palette::timeRed};
    if (seconds / 60 >= 1)
        return {u"剩余"_s + QString::number(seconds / 60) + u"分钟"_s, renew_palette::timeRed};
    return {QString(), renew_palette::timeRed};
}

QString PaymentDevicesItem::nameOf(const Device& device) {
    // A missing or empty name is shown as this fixed string.
    return device.name.value_or(QString()).isEmpty() ? u"VeverAveror"_s : *device.name;
}

PaymentDevicesItem::Control PaymentDevicesItem::controlOf(const Device& device,
                                                          const QList<Device>& selected) {
    // The first selected device decides which categoryId may join. With nothing selected, any own
    // phone gets a box.
    if (device.authType == 2) return Control::granted;
    if (selected.isEmpty() || selected.first().categoryId == device.categoryId) return Control::checkBox;
    return Control::blocked;
}

bool PaymentDevicesItem::isSelected(const Device& device, const QList<Device>& selected) {
    return hasId(selected, device.id);
}

QRect PaymentDevicesItem::controlRect(const QRect& row) {
    return {row.left() + kSide, row.center().y() - kBox / 2, kBox, kBox};
}

// ---- group list ----

void PaymentGroupModel::setGroups(QList<DeviceGroupInfo> groups) {
    // The whole list is replaced, so the model is reset. Rows with no devices are marked loaded at
    // once, since there is nothing to fetch; isLoaded then does not wait for them and no arc is
    // drawn.
    beginResetModel();
    rows_.clear();
    for (DeviceGroupInfo& info : groups) {
        Row row{std::move(info), Load::loading, {}};
        if (row.info.deviceCount < 1) row.load = Load::loaded;
        rows_ << std::move(row);
    }
    endResetModel();
}

void PaymentGroupModel::setPhones(const QString& groupId, std::optional<QList<Device>> phones) {
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].info.group.id != groupId) continue;
        // Every row with this group id is updated. nullopt marks the row failed and leaves it with
        // no phones; dataChanged repaints each row.
        rows_[i].load = phones ? Load::loaded : Load::failed;
        rows_[i].phones = phones.value_or(QList<Device>());
        Q_EMIT dataChanged(index(i), index(i));
    }
}

int PaymentGroupModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PaymentGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole)
        return PaymentGroupItem::splitName(rows_.at(index.row()).info.group.name).name;
    return {};
}

PaymentGroupList::PaymentGroupList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new PickerListView(this);
    view_ = view;
    model_ = new PaymentGroupModel(this);
    view_->setModel(model_);
    auto& trade = container_.get<DeviceTradeNotifier>();
    // The delegate is parented to the view, so both are destroyed together.
    view_->setItemDelegate(new GroupDelegate(model_, trade, view_));
    view->onRelease = [this](const QModelIndex& index, const QPoint& at) { _pressed(index, at); };
    column->addWidget(view_);

    // groups_ holds the query for as long as the list lives. A value that is already present is
    // built into the model at once, not only on the next update.
    groups_ = trade.state().deviceGroupsInfo();
    connect(groups_.get(), &WatchedQueryBase::updated, this, [this] { _rebuild(); });
    if (groups_->value()) _rebuild();
    // A change of the trade state only needs a repaint, since boxes are computed from
    // selectedDevices while painting.
    connect(&trade, &NotifierBase::changed, this, [this] { view_->viewport()->update(); });
}

PaymentGroupList::~PaymentGroupList() = default;

QRect PaymentGroupList::boxRect(int row) const {
    return PaymentGroupItem::boxRect(view_->visualRect(model_->index(row)));
}

bool PaymentGroupList::isLoaded() const {
    // Failed rows count as done; only rows still loading, or a query without a value, hold this at
    // false.
    if (!groups_->value()) return false;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->row(i).load == PaymentGroupModel::Load::loading) return false;
    return true;
}

void PaymentGroupList::_rebuild() {
    if (!groups_->value()) return;
    model_->setGroups(*groups_->value());
    // Each rebuild bumps the generation, so replies from fetches of an earlier rebuild are dropped
    // instead of writing old phones into the new rows.
    const int generation = ++generation_;
    const DeviceTradeState state = container_.get<DeviceTradeNotifier>().state();
    for (int i = 0; i < model_->rowCount(); ++i) {
        const DeviceGroupInfo& info = model_->row(i).info;
        if (info.deviceCount < 1) continue;
        QPointer<PaymentGroupList> self(this);
        // The coroutine lambda captures nothing and takes everything by value, so its frame holds
        // its own copies after the temporary lambda is gone. The QPointer becomes null if the list
        // is destroyed first.
        spawn(this,
              [](QPointer<PaymentGroupList> self, DeviceTradeState state, QString id,
                 int generation) -> QCoro::Task<> {
                  std::optional<QList<Device>> phones;
                  // Any exception from the fetch leaves phones empty, which marks the row failed.
                  try {
                      phones = co_await state.getDevicesInGroup(id);
                  } catch (...) {
                      phones.reset();
                  }
                  if (self && self->generation_ == generation) self->model_->setPhones(id, std::move(phones));
              }(self, state, info.group.id, generation));
    }
}

void PaymentGroupList::_pressed(const QModelIndex& index, const QPoint& at) {
    const PaymentGroupModel::Row row = model_->row(index.row());
    auto& trade = container_.get<DeviceTradeNotifier>();
    const bool onBox =
        PaymentGroupItem::boxRect(view_->visualRect(index)).adjusted(-4, -4, 4, 4).contains(at);
    if (onBox && row.info.deviceCount >= 1) {
        // A box tap on a loading or failed group does nothing and does not open the group either.
        if (row.load != PaymentGroupModel::Load::loaded) return;
        const QList<Device>& selected = trade.state().selectedDevices;
        const PickBox next = device_picker::nextOf(PaymentGroupItem::boxOf(row.phones, selected));
        // When the next state is ticked, only the phones not yet chosen are added; otherwise all
        // of the group's phones are removed.
        if (next == PickBox::ticked) {
            QList<Device> unselected;
            for (const Device& d : row.phones)
                if (!hasId(selected, d.id)) unselected << d;
            spawn(this, trade.selectDevices(unselected, true));
        } else {
            spawn(this, trade.selectDevices(row.phones, false));
        }
        return;
    }
    // A tap elsewhere opens the group page only for a group with devices.
    if (row.info.deviceCount > 0) trade.switchActivePage(row.info.group.id);
}

// ---- phone list ----

class PaymentPhoneModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    void setPhones(QList<Device> phones) {
        // Every new list resets the model, so row indices from before are invalid.
        beginResetModel();
        phones_ = std::move(phones);
        endResetModel();
    }
    const QList<Device>& phones() const { return phones_; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(phones_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid() && index.row() < phones_.size())
            return PaymentDevicesItem::nameOf(phones_.at(index.row()));
        return {};
    }

  private:
    QList<Device> phones_;
};

namespace {

class PhoneDelegate : public QStyledItemDelegate {
  public:
    PhoneDelegate(PaymentPhoneModel* model, DeviceTradeNotifier& trade, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), trade_(trade) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, PaymentDevicesItem::rowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Device& device = model_->phones().at(index.row());
        const QList<Device>& selected = trade_.state().selectedDevices;
        const QRect r = option.rect;
        p->save();
        if (option.state & QStyle::State_MouseOver) p->fillRect(r, lumo_palette::highlight);
        const QRect control = PaymentDevicesItem::controlRect(r);
        p->setRenderHint(QPainter::Antialiasing);
        // controlOf picks what is drawn left of the name: a box, a grey square or the alarm icon.
        switch (PaymentDevicesItem::controlOf(device, selected)) {
            case PaymentDevicesItem::Control::checkBox:
                device_picker::paintBox(
                    *p, control,
                    PaymentDevicesItem::isSelected(device, selected) ? PickBox::ticked : PickBox::empty);
                break;
            case PaymentDevicesItem::Control::blocked:
                p->setPen(Qt::NoPen);
                p->setBrush(renew_palette::blockedSquare);
                p->drawRect(control);
                break;
            case PaymentDevicesItem::Control::granted:
                p->drawPixmap(control, lumo_svg::render(u":/images/expire_alarm.svg"_s, control.size(),
                                                        p->device()->devicePixelRatioF()));
                break;
        }
        int x = control.right() + 9;
        p->setPen(Qt::NoPen);
        p->setBrush(device.authType == 2 ? renew_palette::granted : renew_palette::timeGreen);
        // A 4 px dot, granted colour for granted phones, green otherwise, drawn just below the
        // row's centre line.
        p->drawEllipse(QRect(x, r.center().y() - 1, 4, 4));
        x += 4 + 8;
        const QFont font = pixelFont(option.font, 13);
        p->setFont(font);
        const QFontMetrics fm(font);
        p->setPen(renew_palette::text);
        p->drawText(
            QRect(x, r.top(), PaymentDevicesItem::nameWidth, r.height()), Qt::AlignVCenter,
            fm.elidedText(PaymentDevicesItem::nameOf(device), Qt::ElideRight, PaymentDevicesItem::nameWidth));
        // The time column starts after the fixed name width plus 12, so times line up across rows.
        x += PaymentDevicesItem::nameWidth + 12;
        // The time left is computed against the current time while painting, so its text changes
        // only when the row is repainted.
        const PaymentDevicesItem::TimeLeft left = PaymentDevicesItem::timeLeftOf(device);
        p->setPen(left.color);
        p->drawText(QRect(x, r.top(), PaymentDevicesItem::timeWidth, r.height()), Qt::AlignVCenter,
                    fm.elidedText(left.text, Qt::ElideRight, PaymentDevicesItem::timeWidth));
        p->restore();
    }

  private:
    PaymentPhoneModel* model_;
    DeviceTradeNotifier& trade_;
};

}  // namespace

PaymentDeviceList::PaymentDeviceList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(kSide, 8, kSide, 8);
    // The stretch pushes the back link to the right edge of the header.
    header->addStretch(1);
    back_ = new QLabel(u"<  返回分组"_s, this);
    back_->setCursor(Qt::PointingHandCursor);
    QFont font = back_->font();
    font.setPixelSize(13);
    font.setBold(true);
    back_->setFont(font);
    QPalette palette = back_->palette();
    palette.setColor(QPalette::WindowText, renew_palette::link);
    back_->setPalette(palette);
    // QLabel has no click signal, so eventFilter catches the release on the link.
    back_->installEventFilter(this);
    header->addWidget(back_);
    column->addLayout(header);
    column->addWidget(new Line(this));

    auto* view = new PickerListView(this);
    view_ = view;
    model_ = new PaymentPhoneModel(this);
    view_->setModel(model_);
    auto& trade = container_.get<DeviceTradeNotifier>();
    view_->setItemDelegate(new PhoneDelegate(model_, trade, view_));
    view->onRelease = [this](const QModelIndex& index, const QPoint& at) { _pressed(index, at); };
    column->addWidget(view_, 1);

    // Each trade change may switch the active group, so _watch runs before the repaint.
    connect(&trade, &NotifierBase::changed, this, [this] {
        _watch();
        view_->viewport()->update();
    });
    _watch();
}

PaymentDeviceList::~PaymentDeviceList() = default;

QList<Device> PaymentDeviceList::phones() const {
    return model_->phones();
}

QRect PaymentDeviceList::controlRect(int row) const {
    return PaymentDevicesItem::controlRect(view_->visualRect(model_->index(row)));
}

bool PaymentDeviceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == back_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // With no argument, the trade notifier is asked to switch back to the group page; the
        // event is consumed.
        container_.get<DeviceTradeNotifier>().switchActivePage();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentDeviceList::_watch() {
    const DeviceTradeState& state = container_.get<DeviceTradeNotifier>().state();
    // The group list has no phones of its own; the last group's stay while the picker slides back.
    if (state.activeGroupId.isEmpty() || state.activeGroupId == watchedGroup_) return;
    // The model is emptied first, so the previous group's phones are not shown under the new group
    // while its list loads.
    watchedGroup_ = state.activeGroupId;
    model_->setPhones({});
    phones_ = state.devicesInGroup();
    connect(phones_.get(), &WatchedDeviceList::updated, this, [this, watched = phones_.get()] {
        // Replies from a list that phones_ no longer holds are ignored, and so is an update that
        // has no value yet.
        if (watched == phones_.get() && phones_->value()) model_->setPhones(*phones_->value());
    });
}

void PaymentDeviceList::_pressed(const QModelIndex& index, const QPoint&) {
    // A copy of the device is taken, not a reference into the model.
    const Device device = model_->phones().at(index.row());
    // Granted phones have no box, so taps on them do nothing.
    if (device.authType == 2) return;
    auto& trade = container_.get<DeviceTradeNotifier>();
    // A phone of another model is refused by the selection rules.
    const bool selected = PaymentDevicesItem::isSelected(device, trade.state().selectedDevices);
    // The tap toggles the phone: it is added when not selected and removed when it is.
    spawn(this, trade.selectDevices({device}, !selected));
}
