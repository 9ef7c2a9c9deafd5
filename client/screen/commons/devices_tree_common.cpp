/*
 * Provides a phone picker that embeds in operation dialogs: a supplier-line selector, a debounced
 * search field, optional agent-bind filter tabs, a select-all box, and a two-level tree of groups
 * and phones. The tree can be swapped for a not-found message. The widget keeps no selection of
 * its own. Every change of the holder's state runs _onState, which refills the controls and, when
 * the query-defining key changes, makes new live queries in _watch. Each query update calls
 * _rebuild, which waits until all three queries have answered, then refills DevicePickerModel and
 * the box states. Clicks reach _applyBox or _toggle, which send the change back through the
 * holder, whose next changed signal repaints the boxes.
 */
#include "screen/commons/devices_tree_common.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/http.h"
#include "commons/network/request/http_failure.h"
#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_field.h"
#include "database/watched_device_list.h"
#include "database/watched_query.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/device_palette.h"
#include "screen/commons/phone_icon_cache.h"
#include "screen/commons/picker_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

using namespace Qt::StringLiterals;

// Height of every row, returned by the delegate's sizeHint; it matches the view's
// setUniformRowHeights.
constexpr int kRowHeight = 32;
// Indentation of phone rows under their group header, in pixels.
constexpr int kIndent = 24;
// Side of the pick box in pixels. The delegate's painting and DevicePickerView::boxRect both place
// it at left + 8 with this size, so the clickable area is the painted one.
constexpr int kBox = 18;
const QString kSearchTag = u"filterDevices"_s;
constexpr QColor kGreyCount = device_palette::emptyCount;
constexpr QColor kGreyTime = device_palette::greyText;
constexpr QColor kRed = device_palette::pickerUrgent;
constexpr QColor kText = device_palette::text;

// Phone rows are never mixed: a phone that is not checkable shows disabled whether or not its id
// is picked.
PickBox boolBox(bool checkable, bool picked) {
    if (!checkable) return PickBox::disabled;
    return picked ? PickBox::ticked : PickBox::empty;
}

// Paints group headers and phone rows; a view of thousands of phones draws only what is on screen.
class PickerDelegate : public QStyledItemDelegate {
  public:
    // picker_ is used only to fetch phone icons and may be null, in which case every icon shows
    // the placeholder.
    PickerDelegate(DevicesTreeCommon* picker, bool nickNameChips, QObject* parent)
        : QStyledItemDelegate(parent), picker_(picker), nickNameChips_(nickNameChips) {}

    // Width 100 is nominal; the height is what keeps all rows at kRowHeight.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, kRowHeight};
    }

    // Group rows get a box, an elided name, a " (n)" count and a chevron. Phone rows get a box, an
    // optional icon, the name, a right-aligned label and an optional nickname chip. Painter state
    // is saved and restored around all of it.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool group = index.data(DevicePickerModel::GroupRole).toBool();
        const auto box = PickBox(index.data(DevicePickerModel::BoxRole).toInt());
        p->save();
        // Only group headers that have at least one picked phone get the highlight background.
        if (group && index.data(DevicePickerModel::ShadedRole).toBool())
            p->fillRect(r, lumo_palette::highlight);
        // For a row at top 0 and height 32, center().y() is 15, so the box spans y 7 to 24 and x
        // from left + 8 to left + 25.
        const QRect boxRect(r.left() + 8, r.center().y() - kBox / 2 + 1, kBox, kBox);
        device_picker::paintBox(*p, boxRect, box);
        QFont font = option.font;
        font.setPixelSize(14);
        p->setFont(font);
        int x = boxRect.right() + 8;
        if (group) {
            const QString count =
                u" ("_s + QString::number(index.data(DevicePickerModel::CountRole).toInt()) + u")"_s;
            const QFontMetrics fm(font);
            const int arrowX = r.right() - 22;
            const int countWidth = fm.horizontalAdvance(count);
            const QString name =
                fm.elidedText(index.data().toString(), Qt::ElideRight, qMax(0, arrowX - 8 - x - countWidth));
            p->setPen(kText);
            p->drawText(QRect(x, r.top(), fm.horizontalAdvance(name), r.height()), Qt::AlignVCenter, name);
            x += fm.horizontalAdvance(name);
            // A group with no phones shown draws its count grey.
            p->setPen(index.data(DevicePickerModel::CountRole).toInt() == 0 ? kGreyCount : kText);
            p->drawText(QRect(x, r.top(), countWidth + 2, r.height()), Qt::AlignVCenter, count);
            const bool open = index.data(DevicePickerModel::ExpandedRole).toBool();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(lumo_palette::secondaryText, 1.5));
            const QPointF c(arrowX + 6, r.center().y());
            // The sign of d flips the chevron: when open, the middle point is above the ends
            // (points up); when closed, it points down.
            const qreal d = open ? -2.5 : 2.5;
            p->drawPolyline(QList<QPointF>{c + QPointF(-5, -d), c + QPointF(0, d), c + QPointF(5, -d)});
        } else {
            const QString iconAddress = index.data(DevicePickerModel::PhoneIconRole).toString();
            if (!iconAddress.isEmpty()) {
                // A missing entry (still loading) and a null pixmap (failed load) both fall back
                // to the rounded placeholder below.
                const std::optional<QPixmap> icon = picker_ ? picker_->phoneIcon(iconAddress) : std::nullopt;
                const QRect place(x, r.center().y() - 8, 18, 18);
                if (icon && !icon->isNull()) {
                    p->drawPixmap(place, *icon);
                } else {
                    p->setPen(Qt::NoPen);
                    p->setBrush(lumo_palette::idle);
                    p->drawRoundedRect(place, 3, 3);
                }
                // An 18 px icon plus a 6 px gap; rows without an icon address skip both.
                x += 18 + 6;
            }
            QFont small = font;
            small.setPixelSize(12);
            const QString label = index.data(DevicePickerModel::LabelRole).toString();
            const QFontMetrics sm(small);
            const int labelWidth = sm.horizontalAdvance(label);
            // The chip is painted first because its left edge decides where the right-aligned
            // label ends.
            const int labelRight =
                paintChip(p, r, index.data(DevicePickerModel::NickNameRole).toString(), small);
            const int labelLeft = labelRight - labelWidth;
            const bool hasIcon = !index.data(DevicePickerModel::IconRole).toString().isEmpty();
            // Leaves 16 px before the label when the rule carries an icon path, plus the usual 8
            // px gap.
            const int nameRight = labelLeft - 8 - (hasIcon ? 16 : 0);
            QString name = index.data().toString();
            QFontMetrics fm(font);
            // A name too wide at 14 px is redrawn at 12 px and elided at that size. A name that
            // fits keeps the larger font and is not elided.
            if (fm.horizontalAdvance(name) > nameRight - x) {
                font = small;
                fm = QFontMetrics(font);
                name = fm.elidedText(name, Qt::ElideRight, qMax(0, nameRight - x));
            }
            p->setFont(font);
            p->setPen(kText);
            p->drawText(QRect(x, r.top(), qMax(0, nameRight - x), r.height()), Qt::AlignVCenter, name);
            p->setFont(small);
            // The colour comes from LabelColorRole: the rule's colour, or red or grey by the time
            // left.
            p->setPen(index.data(DevicePickerModel::LabelColorRole).value<QColor>());
            p->drawText(QRect(labelLeft, r.top(), labelWidth + 1, r.height()),
                        Qt::AlignVCenter | Qt::AlignRight, label);
        }
        p->restore();
    }

    // Painted names may be elided, so the tooltip shows the full display text and the event counts
    // as handled.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            QToolTip::showText(event->globalPos(), index.data().toString(), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

  private:
    // Draws the nickname chip at the row's right end; gives where the row's text has to stop.
    int paintChip(QPainter* p, const QRect& r, const QString& nickName, const QFont& font) const {
        // Without chips, or for a phone with no nickname, the label may reach 8 px from the row's
        // right edge.
        if (!nickNameChips_ || nickName.isEmpty()) return r.right() - 8;
        const QFontMetrics fm(font);
        // The chip is the text width plus 6 px padding on each side, 18 px high and centred
        // vertically.
        const int width = fm.horizontalAdvance(nickName) + 12;
        const QRect chip(r.right() - 8 - width, r.center().y() - 9, width, 18);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(picker_palette::chipGround);
        p->drawRoundedRect(chip, 4, 4);
        p->setFont(font);
        p->setPen(picker_palette::chipText);
        p->drawText(chip, Qt::AlignCenter, nickName);
        p->restore();
        // Leaves an 8 px gap between the label and the chip.
        return chip.left() - 8;
    }

    DevicesTreeCommon* picker_;
    bool nickNameChips_;
};

// Joins every state field that decides what the live queries return. The U+001F separator keeps
// neighbouring fields from merging, so keyword "ab" with sort "c" differs from "a" with "bc". The
// database pointer is included as a number, so switching databases also changes the key.
QString lineKey(const DeviceTreeState& s) {
    return QStringList{supplierCodeOf(s.supplierCode),
                       s.searchKeyword,
                       QString::number(int(s.agentBindFilterType)),
                       s.sortField,
                       s.sortType,
                       s.groupSortField,
                       s.groupSortType,
                       QString::number(quintptr(s.database))}
        .join(QChar(0x1f));
}

// The keyword is HTML-escaped before it goes into the rich-text label, so markup in a search term
// is shown literally.
QString notFoundText(const QString& keyword) {
    return u"<div align='center'><span style='font-size:14px;color:%1'>未找到名称为“</span>"
           u"<span style='font-size:14px;color:%2'>%4</span>"
           u"<span style='font-size:14px;color:%1'>”的云手机</span><br/>"
           u"<span style='font-size:12px;color:%3'>您可修改或缩短搜索词重新搜索</span></div>"_s.arg(
               device_palette::css(device_palette::text), device_palette::css(device_palette::accent),
               device_palette::css(device_palette::greyText), keyword.toHtmlEscaped());
}

}  // namespace

namespace device_picker {

// Example: 3 phones with 1 picked gives unpicked = 2, which is neither 0 nor 3, so the box is
// mixed. A phone without an id is looked up as "".
PickBox boxOf(const QList<Device>& phones, const QSet<QString>& picked) {
    if (phones.isEmpty()) return PickBox::disabled;
    qsizetype unpicked = 0;
    for (const Device& d : phones)
        if (!picked.contains(d.id.value_or(QString()))) ++unpicked;
    if (unpicked == 0) return PickBox::ticked;
    if (unpicked == phones.size()) return PickBox::empty;
    return PickBox::mixed;
}

// Only _applyBox uses this, and only to ask whether the next value is ticked. So a click on an
// empty box picks, and a click on a ticked or mixed box unpicks everything.
PickBox nextOf(PickBox box) {
    switch (box) {
        case PickBox::empty:
            return PickBox::ticked;
        case PickBox::ticked:
            return PickBox::mixed;
        case PickBox::mixed:
            return PickBox::empty;
        case PickBox::disabled:
            return PickBox::disabled;
    }
    // Reached only for a value outside the enum; it is returned unchanged.
    return box;
}

// Example: "Shop*2" is shown as "Shop"; a name with no '*' is kept whole.
QString groupName(const QString& name) {
    const qsizetype star = name.indexOf(u'*');
    return star < 0 ? name : name.left(star);
}

void paintBox(QPainter& p, const QRect& r, PickBox value) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the antialiased 1 px outline on pixel centres, so it stays inside
    // r.
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    if (value == PickBox::disabled) {
        p.setPen(lumo_palette::idle);
        p.setBrush(lumo_palette::normalDisabledFill);
        p.drawRoundedRect(box, 3, 3);
    } else if (value == PickBox::empty) {
        p.setPen(lumo_palette::checkBoxOutline);
        p.setBrush(lumo_palette::white);
        p.drawRoundedRect(box, 3, 3);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(lumo_palette::accent);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(QPen(lumo_palette::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (value == PickBox::ticked) {
            QPainterPath tick;
            // The tick's three points are fractions of the box, so it scales with any rect passed
            // in.
            tick.moveTo(box.left() + box.width() * 0.25, box.center().y());
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.7);
            tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            // Mixed draws a horizontal dash inset 4.5 px from each side.
            p.drawLine(QPointF(box.left() + 4.5, box.center().y()),
                       QPointF(box.right() - 4.5, box.center().y()));
        }
    }
    p.restore();
}

// Both now and endTime are needed; without either the text is empty and not urgent. If getDuration
// throws, the result is the same empty value.
TimeLeft timeLeftOf(const Device& device) {
    if (!device.now || !device.endTime) return {};
    try {
        const methods::Duration left = methods::getDuration(*device.now, *device.endTime);
        // Whole days, truncated: 100 hours gives 4. For authType 2 that is not urgent (4 < 3 is
        // false); for other types it is urgent (4 < 7).
        const auto days = std::chrono::duration_cast<std::chrono::hours>(left).count() / 24;
        const bool granted = device.authType == 2;
        return {methods::formatDuration(left), days < (granted ? 3 : 7)};
    } catch (...) {
        return {};
    }
}

}  // namespace device_picker

// The internal id of a phone index is its group's row + 1; groups have 0.
DevicePickerModel::DevicePickerModel(QObject* parent) : QAbstractItemModel(parent) {}

// A full reset: groups keep their given order, and each phone is attached to the group whose id
// equals its groupId. Phones with no matching group are dropped. With duplicate group ids the
// later one wins the lookup, so the earlier gets no phones. attributes runs parallel to phones,
// index for index. picked_ and expanded_ survive the reset.
void DevicePickerModel::setContent(QList<DeviceGroupInfo> groups, const QList<Device>& phones,
                                   DeviceTreeType type, bool allowAgentBoundSelection) {
    beginResetModel();
    groups_.clear();
    QHash<QString, int> byId;
    for (DeviceGroupInfo& info : groups) {
        byId.insert(info.group.id, int(groups_.size()));
        groups_.append(Group{std::move(info), {}, {}});
    }
    for (const Device& d : phones) {
        const auto at = byId.constFind(d.groupId.value_or(QString()));
        if (at == byId.constEnd()) continue;
        Group& g = groups_[*at];
        g.phones.append(d);
        g.attributes.append(
            device_item_status::getDeviceItemCheckableAttribute(d, type, allowAgentBoundSelection));
    }
    endResetModel();
}

// An unchanged set returns early to avoid repainting thousands of rows. Only box and shading roles
// are reported, for all group headers and then for each group's phones.
void DevicePickerModel::setPicked(QSet<QString> picked) {
    if (picked == picked_) return;
    picked_ = std::move(picked);
    // Guards index(size − 1) below, which would be invalid with no groups.
    if (groups_.isEmpty()) return;
    Q_EMIT dataChanged(index(0, 0), index(int(groups_.size()) - 1, 0), {BoxRole, ShadedRole});
    for (int g = 0; g < groups_.size(); ++g) {
        if (groups_[g].phones.isEmpty()) continue;
        const QModelIndex parent = index(g, 0);
        Q_EMIT dataChanged(index(0, 0, parent), index(int(groups_[g].phones.size()) - 1, 0, parent),
                           {BoxRole});
    }
}

// Changes only the model's flag and ExpandedRole (the chevron). The tree's own expansion is set
// separately by _pressRow and _rebuild.
void DevicePickerModel::setExpanded(const QString& groupId, bool expanded) {
    if (expanded)
        expanded_.insert(groupId);
    else
        expanded_.remove(groupId);
    // Every group carrying this id is notified, because ids are not checked for uniqueness.
    for (int g = 0; g < groups_.size(); ++g)
        if (groups_[g].info.group.id == groupId) Q_EMIT dataChanged(index(g, 0), index(g, 0), {ExpandedRole});
}

// The pointer refers into groups_ and is valid only until the next setContent.
const Device* DevicePickerModel::device(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return nullptr;
    return &groups_.at(int(index.internalId()) - 1).phones.at(index.row());
}

const DeviceItemCheckableAttribute* DevicePickerModel::attribute(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return nullptr;
    return &groups_.at(int(index.internalId()) - 1).attributes.at(index.row());
}

// Groups are children of the root with internal id 0. A phone carries its group's row + 1.
// Example: row 4 of group 2 becomes createIndex(4, 0, 3).
QModelIndex DevicePickerModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row < groups_.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= groups_.size()) return {};
    if (row >= groups_.at(parent.row()).phones.size()) return {};
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

// Decodes the phone's internal id back to its group's row; groups and invalid indexes have the
// root as parent.
QModelIndex DevicePickerModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

// A phone has no children; a group has as many rows as phones attached to it by setContent.
int DevicePickerModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(groups_.size());
    if (parent.internalId() != 0) return 0;
    return int(groups_.at(parent.row()).phones.size());
}

int DevicePickerModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant DevicePickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == 0) {
        const Group& g = groups_.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole:
                // Groups display the name cut before '*', and an empty name when the group has
                // none.
                return device_picker::groupName(g.info.group.name.value_or(QString()));
            case GroupRole:
                return true;
            case BoxRole:
                return int(device_picker::boxOf(g.phones, picked_));
            case CountRole:
                return int(g.phones.size());
            case ShadedRole:
                // True when any phone in the group is picked, which the delegate uses to shade the
                // header.
                return std::any_of(g.phones.begin(), g.phones.end(), [&](const Device& d) {
                    return picked_.contains(d.id.value_or(QString()));
                });
            case ExpandedRole:
                return expanded_.contains(g.info.group.id);
            case IdRole:
                return g.info.group.id;
            default:
                return {};
        }
    }
    const Group& g = groups_.at(int(index.internalId()) - 1);
    const Device& d = g.phones.at(index.row());
    const DeviceItemCheckableAttribute& a = g.attributes.at(index.row());
    const bool hasLabel = a.label && !a.label->isEmpty();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const QString name = d.name.value_or(QString());
            // Phones with no name, or an empty one, show a fixed placeholder text.
            return name.isEmpty() ? u"未命名设备"_s : name;
        }
        case GroupRole:
            return false;
        case BoxRole:
            return int(boolBox(a.checkable, picked_.contains(d.id.value_or(QString()))));
        case IdRole:
            return d.id.value_or(QString());
        case LabelRole:
            // A non-empty rule label takes precedence; otherwise the rental time left, which is
            // empty without both times.
            return hasLabel ? *a.label : device_picker::timeLeftOf(d).text;
        case LabelColorRole:
            // A rule label with no colour of its own is grey. Time-left text is red only when
            // timeLeftOf calls it urgent.
            if (hasLabel) return a.color.value_or(kGreyTime);
            return device_picker::timeLeftOf(d).urgent ? kRed : kGreyTime;
        case IconRole:
            // A rule's icon path counts only alongside its label, matching the 16 px the delegate
            // reserves.
            return hasLabel ? a.iconPath.value_or(QString()) : QString();
        case PhoneIconRole:
            return d.icon.value_or(QString());
        case NickNameRole:
            return d.nickName.value_or(QString());
        default:
            return {};
    }
}

// The view draws through the delegate and handles clicks itself. There is no header, no branch
// decoration, no selection and no focus, and expansion cannot be changed by the user directly.
DevicePickerView::DevicePickerView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(kIndent);
    setUniformRowHeights(true);
    // Expansion changes only through setExpanded calls from the picker, never through Qt's
    // built-in toggles.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
}

// Must stay in step with the delegate's box placement so a click lands on what is painted.
QRect DevicePickerView::boxRect(const QModelIndex& index) const {
    const QRect r = visualRect(index);
    return QRect(r.left() + 8, r.center().y() - kBox / 2 + 1, kBox, kBox);
}

// Press and double-click are swallowed so QTreeView's default selection and expand handling never
// run; everything happens on release.
void DevicePickerView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void DevicePickerView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

// A release with the left button on a valid row becomes boxPressed when it falls inside the row's
// box, otherwise rowPressed.
void DevicePickerView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    if (boxRect(index).contains(event->position().toPoint()))
        Q_EMIT boxPressed(index);
    else
        Q_EMIT rowPressed(index);
}

PickBoxButton::PickBoxButton(QWidget* parent) : QWidget(parent) {
    // One pixel of margin on every side; paintEvent draws the box at (1, 1).
    setFixedSize(kBox + 2, kBox + 2);
    setCursor(Qt::PointingHandCursor);
}

// A disabled value also disables the widget, so it shows no pressed state for a set with no
// phones.
void PickBoxButton::setValue(PickBox value) {
    if (value == value_) return;
    value_ = value;
    setEnabled(value != PickBox::disabled);
    update();
}

void PickBoxButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    device_picker::paintBox(p, QRect(1, 1, kBox, kBox), value_);
}

// Fires only for a left-button release inside the button and while the value is not disabled.
void PickBoxButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && value_ != PickBox::disabled &&
        rect().contains(event->position().toPoint()))
        Q_EMIT pressed();
}

DevicesTreeCommon::DevicesTreeCommon(DeviceTreeNotifier& holder, bool showAgentFilter, QWidget* parent)
    : DevicesTreeCommon(holder, Options{.showAgentFilter = showAgentFilter}, parent) {}

// Builds a top row, optional filter tabs, then a panel with the select-all row over a stack of
// tree and not-found label. It ends with one _onState so the controls start from the holder's
// state.
DevicesTreeCommon::DevicesTreeCommon(DeviceTreeNotifier& holder, Options options, QWidget* parent)
    : QWidget(parent), holder_(holder), options_(options) {
    const bool showAgentFilter = options_.showAgentFilter;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    if (options_.leading) {
        // The leading widget is reparented to the picker, which then owns it.
        options_.leading->setParent(this);
        top->addWidget(options_.leading);
    }
    lineBox_ = new QComboBox(this);
    lineBox_->setFixedSize(options_.lineBoxWidth, options_.controlHeight);
    lineBox_->setPlaceholderText(u"暂无设备"_s);
    // With the spacer, the gap is the layout spacing on both sides plus the extra. searchGap 20
    // gives addSpacing(4), so 8 + 4 + 8 = 20. Any value from 9 to 16 clamps the extra to 0 and
    // yields 16.
    top->addWidget(lineBox_);
    // A spacer item takes the layout's spacing on both of its sides.
    if (options_.searchGap != top->spacing())
        top->addSpacing(std::max(0, options_.searchGap - 2 * top->spacing()));
    LumoTextFieldParams params;
    params.height = options_.controlHeight;
    params.hint = u"搜索云手机名称"_s;
    // The field starts from the holder's keyword, so a reopened picker shows the search already in
    // force.
    params.initialText = holder_.state().searchKeyword;
    params.clearIcon = LumoTextField::clearCross;
    auto* lens = new QLabel;
    lens->setPixmap(lumo_svg::render(u":/icons/picker_search.svg"_s, QSize(14, 14), devicePixelRatioF()));
    params.prefix = lens;
    // Each edit is handed to the shared Debouncer under one tag with searchDebounceMs and this as
    // owner. The filter call runs from its callback with the new keyword and no change of line.
    params.onChanged = [this](bool, const QString& text) {
        Debouncer::instance().debounce(
            kSearchTag, timings<DevicePickerTimings>().searchDebounceMs, this,
            [this, text] { spawn(this, holder_.filterDevices(text, std::nullopt)); });
    };
    search_ = new NormalLumoTextField(params, this);
    top->addWidget(search_, 1);
    column->addLayout(top);
    // activated fires only on user choice, not on the programmatic refill in _onState. Item data
    // that maps to no line is ignored.
    connect(lineBox_, &QComboBox::activated, this, [this](int index) {
        const auto line = supplierLineOf(lineBox_->itemData(index).toString());
        if (line) spawn(this, holder_.filterDevices(std::nullopt, *line));
    });

    if (showAgentFilter) {
        auto* tabRow = new QHBoxLayout();
        tabRow->setSpacing(0);
        // _onState checks tab i when int(agentBindFilterType) == i, so this order must follow the
        // enum's numeric order.
        const QList<std::pair<QString, AgentBindFilterType>> tabs{
            {u"全部"_s, AgentBindFilterType::all},
            {u"未绑定"_s, AgentBindFilterType::noAgent},
            {u"已绑定"_s, AgentBindFilterType::hasAgent}};
        for (const auto& [text, filter] : tabs) {
            auto* tab = new QPushButton(text, this);
            tab->setFixedHeight(36);
            tab->setCheckable(true);
            tab->setCursor(Qt::PointingHandCursor);
            tab->setStyleSheet(
                u"QPushButton{border:none;background:%1;color:%2;}"
                u"QPushButton:checked{background:%3;color:%4;}"_s.arg(
                    device_palette::css(device_palette::tabButtonIdle),
                    device_palette::css(device_palette::greyText),
                    device_palette::css(device_palette::accent), lumo_palette::css(lumo_palette::white)));
            connect(tab, &QPushButton::clicked, this, [this, filter, tab] {
                // Undoes the checked state Qt flips on click, leaving it as the current state
                // says. The tab that should be checked then follows the holder's next changed
                // signal through _onState.
                tab->setChecked(holder_.state().agentBindFilterType == filter);
                spawn(this, holder_.setAgentBindFilterType(filter));
            });
            tabRow->addWidget(tab, 1);
            tabs_ << tab;
        }
        column->addLayout(tabRow);
    }

    auto* panel = new QWidget(this);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    if (options_.bordered) {
        // The object-name selector keeps the border on the panel alone. The 1 px margins stop
        // children from covering it.
        panel->setObjectName(u"pickerList"_s);
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(u"#pickerList{border:1px solid %1;border-radius:4px;}"_s.arg(
            lumo_palette::css(picker_palette::listBorder)));
        panelColumn->setContentsMargins(1, 1, 1, 1);
    }
    panelColumn->setSpacing(0);
    auto* allRow = new QWidget(panel);
    allRow->setFixedHeight(36);
    auto* allLayout = new QHBoxLayout(allRow);
    // Left margin 7 plus the button's 1 px inset puts the select-all box 8 px from the edge, like
    // the boxes of the rows below.
    allLayout->setContentsMargins(7, 0, 8, 0);
    allLayout->setSpacing(8);
    selectAll_ = new PickBoxButton(allRow);
    selectAllText_ = new QLabel(allRow);
    selectAllText_->setTextFormat(Qt::RichText);
    allLayout->addWidget(selectAll_);
    allLayout->addWidget(selectAllText_, 1);
    panelColumn->addWidget(allRow);
    stack_ = new QStackedWidget(panel);
    view_ = new DevicePickerView(stack_);
    // The delegate and the model are parented to the view and go with it.
    view_->setItemDelegate(new PickerDelegate(this, options_.nickNameChips, view_));
    model_ = new DevicePickerModel(view_);
    view_->setModel(model_);
    notFound_ = new QLabel(stack_);
    notFound_->setAlignment(Qt::AlignCenter);
    notFound_->setTextFormat(Qt::RichText);
    // The view is added first, so it is the stack's initial page until a search finds nothing.
    stack_->addWidget(view_);
    stack_->addWidget(notFound_);
    panelColumn->addWidget(stack_, 1);
    column->addWidget(panel, 1);

    connect(selectAll_, &PickBoxButton::pressed, this, &DevicesTreeCommon::_pressSelectAll);
    connect(view_, &DevicePickerView::boxPressed, this, &DevicesTreeCommon::_pressBox);
    connect(view_, &DevicePickerView::rowPressed, this, &DevicesTreeCommon::_pressRow);
    connect(&holder_, &NotifierBase::changed, this, &DevicesTreeCommon::_onState);
    // A finished icon load repaints the viewport, so rows that drew the placeholder ask the cache
    // again.
    connect(&PhoneIconCache::instance(), &PhoneIconCache::loaded, view_->viewport(),
            qOverload<>(&QWidget::update));
    _onState();
}

DevicesTreeCommon::~DevicesTreeCommon() = default;

std::optional<QPixmap> DevicesTreeCommon::phoneIcon(const QString& address) {
    // Delegates to the shared PhoneIconCache, the only thing the delegate reaches the picker for.
    return PhoneIconCache::instance().icon(address);
}

bool DevicesTreeCommon::isLoaded() const {
    // phonesQuery_ is null until the first _watch. The three queries are always assigned together,
    // so checking one pointer is enough before dereferencing the others.
    return phonesQuery_ && phonesQuery_->value() && groupsQuery_->value() && totalQuery_->value();
}

void DevicesTreeCommon::_onState() {
    const DeviceTreeState& s = holder_.state();
    {
        // Blocks the combo's signals while it is cleared and refilled, so listeners see only the
        // final selection.
        const QSignalBlocker block(lineBox_);
        lineBox_->clear();
        for (const SupplierItem& item : s.supplierCodes)
            lineBox_->addItem(item.name + u"("_s + QString::number(item.count) + u")"_s,
                              supplierCodeOf(item.code));
        // If the current line is not among the items, findData gives −1, and the combo shows its
        // placeholder text.
        lineBox_->setCurrentIndex(lineBox_->findData(supplierCodeOf(s.supplierCode)));
    }
    for (qsizetype i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(int(s.agentBindFilterType) == int(i));
    // Tree type and the agent-bound flag change the per-phone checkable attributes, so they force
    // new queries and a rebuild too.
    const QString key = lineKey(s) + QChar(0x1f) + QString::number(int(s.deviceTreeType)) +
                        (s.allowAgentBoundSelection ? u"+"_s : u"-"_s);
    // Without a database the key is not stored, so the watch happens as soon as one appears.
    // Meanwhile only the boxes are refreshed.
    if (key != watchedKey_ && s.database) {
        watchedKey_ = key;
        _watch();
    } else {
        _refreshPicked();
    }
}

// Replaces all three queries. Each one's update leads to _rebuild, which does nothing until every
// query has a value.
void DevicesTreeCommon::_watch() {
    const DeviceTreeState& s = holder_.state();
    phonesQuery_ = s.devicesInGroup();
    groupsQuery_ = s.deviceGroupsInfo();
    totalQuery_ = s.deviceGroupsInfo(QString());
    connect(phonesQuery_.get(), &WatchedDeviceList::updated, this, &DevicesTreeCommon::_rebuild);
    connect(groupsQuery_.get(), &WatchedQueryBase::updated, this, &DevicesTreeCommon::_rebuild);
    connect(totalQuery_.get(), &WatchedQueryBase::updated, this, &DevicesTreeCommon::_rebuild);
}

void DevicesTreeCommon::_rebuild() {
    if (!isLoaded()) return;
    const DeviceTreeState& s = holder_.state();
    // Keeps its own copy of the shown phones for the select-all box, group clicks and not-found
    // detection.
    phones_ = *phonesQuery_->value();
    total_ = 0;
    // The total shown in the select-all label sums deviceCount over the groups of the total query,
    // independent of the search.
    for (const DeviceGroupInfo& g : *totalQuery_->value()) total_ += g.deviceCount;
    // Picks are set before the reset so the first paint after it already shows current boxes.
    model_->setPicked(s.selectedDeviceIds());
    model_->setContent(*groupsQuery_->value(), phones_, s.deviceTreeType, s.allowAgentBoundSelection);
    // A model reset drops the tree's expansion state, so each group is re-expanded from the
    // model's flag.
    for (int g = 0; g < model_->groupCount(); ++g) {
        const QModelIndex index = model_->groupIndex(g);
        view_->setExpanded(index, model_->isExpanded(index.data(DevicePickerModel::IdRole).toString()));
    }
    // The not-found page needs a keyword. An empty line without one still shows the empty tree.
    const bool notFound = !s.searchKeyword.isEmpty() && phones_.isEmpty();
    notFound_->setText(notFound ? notFoundText(s.searchKeyword) : QString());
    stack_->setCurrentWidget(notFound ? static_cast<QWidget*>(notFound_) : view_);
    _refreshPicked();
    Q_EMIT contentChanged();
}

void DevicesTreeCommon::_refreshPicked() {
    const DeviceTreeState& s = holder_.state();
    const QSet<QString> picked = s.selectedDeviceIds();
    model_->setPicked(picked);
    // The select-all box reflects only the shown phones, while the text counts every selected
    // device in the state.
    selectAll_->setValue(device_picker::boxOf(phones_, picked));
    selectAllText_->setText(u"全选（共%1台，已选<span style='color:%2'>%3</span>台）"_s.arg(
        QString::number(total_), device_palette::css(device_palette::accent),
        QString::number(s.selectedDevices.size())));
}

// A disabled set is ignored. From empty, only the phones not yet picked are sent to be picked.
// From ticked or mixed, the whole set is sent to be unpicked. Example: a group of 5 with 2 picked
// is mixed, so a click unpicks all 5.
void DevicesTreeCommon::_applyBox(PickBox current, const QList<Device>& set) {
    if (current == PickBox::disabled) return;
    const QSet<QString> picked = holder_.state().selectedDeviceIds();
    if (device_picker::nextOf(current) == PickBox::ticked) {
        QList<Device> unpicked;
        for (const Device& d : set)
            if (!picked.contains(d.id.value_or(QString()))) unpicked << d;
        spawn(this, holder_.selectDevices(unpicked, {.init = false, .status = true}));
    } else {
        spawn(this, holder_.selectDevices(set, {.init = false, .status = false}));
    }
}

// The current value is the button's, which _refreshPicked computed from phones_ and the state's
// picks.
void DevicesTreeCommon::_pressSelectAll() {
    _applyBox(selectAll_->value(), phones_);
}

// A group box acts on all of that group's phones. A phone box toggles the phone only when its rule
// allows checking.
void DevicesTreeCommon::_pressBox(const QModelIndex& index) {
    if (index.data(DevicePickerModel::GroupRole).toBool()) {
        _applyBox(PickBox(index.data(DevicePickerModel::BoxRole).toInt()), model_->groupPhones(index.row()));
        return;
    }
    if (const Device* d = model_->device(index); d && model_->attribute(index)->checkable) _toggle(*d);
}

void DevicesTreeCommon::_pressRow(const QModelIndex& index) {
    // A press on a group row, outside its box, flips expansion in both the model (for the chevron)
    // and the view.
    if (index.data(DevicePickerModel::GroupRole).toBool()) {
        const QString id = index.data(DevicePickerModel::IdRole).toString();
        const bool open = !model_->isExpanded(id);
        model_->setExpanded(id, open);
        view_->setExpanded(index, open);
        return;
    }
    const Device* d = model_->device(index);
    if (!d || !model_->attribute(index)->checkable) return;
    // Repeated clicks on one row within the throttle window count once.
    const QString tag = u"selectDevices"_s + d->id.value_or(QString());
    // Keyed by phone id, so throttling one phone never blocks another. Each accepted press starts
    // a fresh deadline.
    auto at = rowThrottle_.find(tag);
    if (at != rowThrottle_.end() && !at->hasExpired()) return;
    rowThrottle_.insert(tag, QDeadlineTimer(timings<DevicePickerTimings>().rowThrottleMs));
    _toggle(*d);
}

void DevicesTreeCommon::_toggle(const Device& device) {
    // Reads the holder's current picks rather than the model's copy, so the request is based on
    // the state the holder holds at that moment.
    const bool picked = holder_.state().selectedDeviceIds().contains(device.id.value_or(QString()));
    spawn(this, holder_.selectDevices(QList<Device>{device}, {.init = false, .status = !picked}));
}
