/*
 * Builds the editor of a keep-alive plan: a table of the plan's kinds with a menu to add more, a
 * table of its apps, the phone picker on the right and a save button. What it shows comes from
 * DaemonPlanNotifier and DeviceTreeNotifier; edits go back to the plan notifier, whose changed
 * signal brings the widgets up to date through _onPlan. The apps table is a model, a view and a
 * delegate that share one geometry, actionRect, for painting and for testing clicks on the edit
 * and delete actions. saveBody turns the plan state and the selected phones into the body that
 * _save sends.
 */
#include "screen/keep_alive/daemon_plan_create.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/keep_alive/daemon_palette.h"
#include "screen/keep_alive/daemon_plan_dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

using namespace Qt::StringLiterals;

// The restart row needs most of the editor's width: the kinds table keeps its other columns narrow.
constexpr int kTypeWidth = 64;
// Width of the kinds table's action column, used by its header and by each row's action cell so
// they line up.
constexpr int kKindActionWidth = 64;
// Fixed width of the apps table's action column.
constexpr int kActionWidth = 140;
// Height of a kind row and of an app row.
constexpr int kRowHeight = 44;
constexpr int kHeaderHeight = 40;
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;
// Space between the edit and delete actions in an app row's action cell.
constexpr int kActionGap = 16;

const QString kAddIcon = u":/svg/daemon_add.svg"_s;
const QString kInfoIcon = u":/svg/daemon_info.svg"_s;
const QString kEditIcon = u":/svg/daemon_edit.svg"_s;
const QString kDeleteIcon = u":/svg/daemon_delete.svg"_s;
const QString kEditText = u"编辑"_s;
const QString kDeleteText = u"删除"_s;

// The record entries of the restart row in the order of its fields, with their maxima.
struct RestartEntry {
    // Key of the entry in the restart record, also the key of its field in restartFields_.
    const char* key;
    int maximum;
};
// Caps handed to the numeric fields; the first entry sits after 循环次数, the other three after 时间间隔
// with 时, 分 and 秒.
constexpr RestartEntry kRestartEntries[] = {{"times", 99}, {"hours", 71}, {"minutes", 59}, {"seconds", 59}};

QLabel* plainLabel(const QString& text, QWidget* parent, QColor color = daemon_palette::text, int px = 14,
                   bool bold = false) {
    auto* label = new QLabel(parent);
    // Plain text, so a name with markup characters shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setBold(bold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    // Never narrower than its text, so a squeezed row does not cut a heading or label.
    label->setMinimumWidth(label->sizeHint().width());
    return label;
}

QWidget* filled(QWidget* widget, QColor color) {
    // Without auto fill the palette's window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, color);
    widget->setPalette(colours);
    return widget;
}

// The header strip of the kinds table, in the columns of its rows.
QWidget* kindsHeader(QWidget* parent) {
    auto* header = filled(new QWidget(parent), daemon_palette::tableHeader);
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    // A left margin of 8 like the kind rows, so the header's columns sit over theirs.
    row->setContentsMargins(8, 0, 8, 0);
    auto* type = plainLabel(u"类型"_s, header);
    type->setFixedWidth(kTypeWidth);
    row->addWidget(type);
    row->addWidget(plainLabel(u"内容"_s, header), 1);
    auto* action = plainLabel(u"操作"_s, header);
    action->setFixedWidth(kKindActionWidth);
    action->setAlignment(Qt::AlignCenter);
    row->addWidget(action);
    return header;
}

// An integer of the record as its field shows it; none when it is no integer.
std::optional<qint64> integerOf(const Json& record, const char* key) {
    const Json* value = json_kind::find(record, key);
    // A missing entry or one stored as another JSON type, such as the text "5", gives none.
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<qint64>();
}

int actionWidth(const QFontMetrics& metrics, const QString& text) {
    // The icon, the gap and the text; e.g. a text 28 px wide gives 16 + 4 + 28 = 48.
    return kIconSize + kIconGap + metrics.horizontalAdvance(text);
}

// Paints the action cell of an app row: "编辑" then "删除", centred.
class AppActionsDelegate : public QStyledItemDelegate {
  public:
    // Keeps the view to ask it where each action lies, the same rectangles its clicks are tested
    // against.
    explicit AppActionsDelegate(DaemonAppsView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != DaemonAppsModel::actionColumn) {
            QStyleOptionViewItem plain = option;
            // Other columns paint as usual, minus the focus frame.
            plain.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        painter->save();
        painter->setPen(daemon_palette::tableLine);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->setFont(option.font);
        // The icons are rendered at the device pixel ratio so they stay sharp on scaled screens.
        const qreal ratio = painter->device()->devicePixelRatioF();
        for (auto [action, icon, text, color] :
             {std::tuple{DaemonAppsView::Action::edit, kEditIcon, kEditText, daemon_palette::link},
              std::tuple{DaemonAppsView::Action::remove, kDeleteIcon, kDeleteText,
                         daemon_palette::removeAction}}) {
            const QRect area = view_->actionRect(index.row(), action);
            // The icon sits at the left of the action's area, centred vertically one pixel low;
            // the text starts after the icon and the gap.
            const QRect iconRect(area.left(), area.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
            painter->drawPixmap(iconRect, lumo_svg::render(icon, iconRect.size(), ratio, color));
            painter->setPen(color);
            painter->drawText(area.adjusted(kIconSize + kIconGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              text);
        }
        painter->restore();
    }

  private:
    DaemonAppsView* view_;
};

// One line of text, cut with an ellipsis to the width it gets.
class ElidedText : public QWidget {
  public:
    ElidedText(QString text, QColor color, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), color_(color) {
        QFont small = font();
        small.setPixelSize(14);
        setFont(small);
        setToolTip(text_);
        // Ignored horizontally: the text never widens the row and gets whatever width the layout
        // leaves.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Cut to the current width; the tooltip keeps the whole text.
    QString shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

  private:
    QString text_;
    QColor color_;
};

}  // namespace

namespace daemon_plan {

bool isRestartRecord(const Json& settings) {
    // Any JSON object counts; its entries are not checked here.
    return settings.is_object();
}

Json saveBody(const DaemonPlanState& plan, const QStringList& phoneIds) {
    DaemonPlanBody body;
    body.id = plan.id;
    // Keep-alive is on exactly when the plan holds the daemon kind.
    body.isKeepAlive = plan.plans.contains(DaemonType::daemon);
    body.userProductIds = phoneIds;
    if (const Json* restart = plan.plans.find(DaemonType::restart)) {
        // Reads one restart entry; a missing entry, or a record that is no object, gives a null
        // JSON value.
        const auto entry = [restart](const char* key) {
            const Json* value = restart->is_object() ? json_kind::find(*restart, key) : nullptr;
            return value ? *value : Json();
        };
        body.timedReboot =
            DaemonPlanBody::TimedReboot{entry("times"), entry("hours"), entry("minutes"), entry("seconds")};
    }
    // Apps go in the order of the plan's entries.
    for (const auto& [packageName, appName] : plan.apps.entries())
        body.targetApps.append({packageName, appName});
    return body.toJson();
}

}  // namespace daemon_plan

void DaemonAppsModel::setApps(const DaemonApps& apps) {
    // Equal apps do nothing, so a plan change that leaves the apps alone does not reset the table.
    if (apps == apps_) return;
    beginResetModel();
    apps_ = apps;
    endResetModel();
}

int DaemonAppsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(apps_.size());
}

int DaemonAppsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant DaemonAppsModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives nothing.
    if (!index.isValid() || index.row() >= apps_.size()) return {};
    const auto& [packageName, appName] = apps_.entries().at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The action column has no text; the delegate paints it.
        if (index.column() == nameColumn) return appName;
        if (index.column() == packageColumn) return packageName;
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole) return daemon_palette::text;
    return {};
}

QVariant DaemonAppsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case nameColumn:
                return u"应用名称"_s;
            case packageColumn:
                return u"包名"_s;
            case actionColumn:
                return u"操作"_s;
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == actionColumn ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

DaemonAppsView::DaemonAppsView(QWidget* parent) : QTableView(parent) {
    // The delegate asks this view for the action rectangles, so it is handed the view itself.
    setItemDelegate(new AppActionsDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows are as high as the kind rows.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setStyleSheet(
        u"QTableView{background:%1;border:none;border-bottom:1px solid %2;}"
        u"QTableView::item{border-bottom:1px solid %2;padding-left:12px;}"
        u"QHeaderView::section{background:%3;border:none;padding-left:12px;color:%4;}"_s.arg(
            lumo_palette::css(lumo_palette::white), lumo_palette::css(daemon_palette::tableLine),
            lumo_palette::css(daemon_palette::tableHeader), lumo_palette::css(daemon_palette::text)));
}

QRect DaemonAppsView::actionRect(int row, Action action) const {
    if (!model()) return {};
    // The row's action cell in viewport coordinates, the same ones as mouse positions.
    const QRect cell = visualRect(model()->index(row, DaemonAppsModel::actionColumn));
    const QFontMetrics metrics(font());
    const int edit = actionWidth(metrics, kEditText);
    const int remove = actionWidth(metrics, kDeleteText);
    // Centres the pair in the cell; e.g. a 140-wide cell with both actions 48 wide gives left 14,
    // edit from 14 to 62 and delete from 78, relative to the cell.
    const int left = cell.left() + (cell.width() - edit - kActionGap - remove) / 2;
    if (action == Action::edit) return {left, cell.top(), edit, cell.height()};
    // Both areas span the full cell height, so a click above or below the text still hits.
    return {left + edit + kActionGap, cell.top(), remove, cell.height()};
}

void DaemonAppsView::mouseReleaseEvent(QMouseEvent* event) {
    // The base handling runs first; only left-button releases are tested.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || index.column() != DaemonAppsModel::actionColumn) return;
    for (Action action : {Action::edit, Action::remove}) {
        // A release in the gap or the margins hits neither area and emits nothing.
        if (actionRect(index.row(), action).contains(at)) Q_EMIT actionClicked(index.row(), action);
    }
}

DaemonPlanCreate::DaemonPlanCreate(StateContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      plans_(daemon_plan::daemonPlanProvider(container)),
      picks_(container.get<DeviceTreeNotifier>()) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(u"设置内容"_s, this, daemon_palette::text, 16, true));
    heading->addStretch(1);
    instructions_ = new DaemonIconLink(kInfoIcon, u"场景说明"_s, daemon_palette::link, this);
    connect(instructions_, &QAbstractButton::clicked, this, [] { DaemonPlanInstructionsDialog::open(); });
    heading->addWidget(instructions_);
    left->addLayout(heading);

    left->addWidget(kindsHeader(this));
    kindsColumn_ = new QVBoxLayout;
    kindsColumn_->setContentsMargins(0, 0, 0, 0);
    kindsColumn_->setSpacing(0);
    left->addLayout(kindsColumn_);
    // Made without a parent: it is the anchor of the add-type menu, which _rebuildAddTypeMenu
    // places in the row.
    addType_ = new DaemonIconLink(kAddIcon, u"添加类型"_s, daemon_palette::link);
    connect(addType_, &QAbstractButton::clicked, this, [this] {
        // Opens whichever menu is current, as the menu is replaced whenever the kinds that can be
        // added change.
        if (addTypeMenu_) addTypeMenu_->_showMenu(0);
    });
    addTypeHolder_ = new QWidget(this);
    addTypeRow_ = new QHBoxLayout(addTypeHolder_);
    addTypeRow_->setContentsMargins(0, 0, 0, 0);
    addTypeRow_->addStretch(1);
    // Also sets the holder's visibility by the kinds still available.
    _rebuildAddTypeMenu();
    left->addWidget(addTypeHolder_);

    left->addSpacing(8);
    left->addWidget(plainLabel(u"设置应用"_s, this, daemon_palette::text, 16, true));
    appsModel_ = new DaemonAppsModel(this);
    appsView_ = new DaemonAppsView(this);
    appsView_->setModel(appsModel_);
    appsView_->horizontalHeader()->setSectionResizeMode(DaemonAppsModel::nameColumn, QHeaderView::Stretch);
    appsView_->horizontalHeader()->setSectionResizeMode(DaemonAppsModel::packageColumn, QHeaderView::Stretch);
    appsView_->horizontalHeader()->setSectionResizeMode(DaemonAppsModel::actionColumn, QHeaderView::Fixed);
    appsView_->horizontalHeader()->resizeSection(DaemonAppsModel::actionColumn, kActionWidth);
    connect(appsView_, &DaemonAppsView::actionClicked, this, &DaemonPlanCreate::_onAppAction);
    left->addWidget(appsView_, 1);
    addApp_ = new DaemonIconLink(kAddIcon, u"添加应用"_s, daemon_palette::link, this);
    connect(addApp_, &QAbstractButton::clicked, this,
            [this] { spawn(this, DaemonPlanConfigApp::show(container_, true)); });
    left->addWidget(addApp_);
    middle->addLayout(left, 1);

    picker_ = new DevicesTreeCommon(picks_, false, this);
    picker_->setFixedWidth(300);
    middle->addWidget(picker_);
    root->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    save_ = new LumoTextButton(u"保存计划"_s, ButtonType::primary, this);
    save_->setFixedSize(88, 32);
    // The button takes the coroutine, so a tap runs the save asynchronously.
    save_->setOnTapAsync([this] { return _save(); });
    bottom->addWidget(save_);
    root->addLayout(bottom);

    connect(&plans_, &NotifierBase::changed, this, &DaemonPlanCreate::_onPlan);
    // A change of phones only affects whether saving is possible.
    connect(&picks_, &NotifierBase::changed, this, &DaemonPlanCreate::_refreshSave);
    // The first build, from the state as it is now; later changes arrive through _onPlan.
    _rebuildKinds();
    appsModel_->setApps(plans_.state().apps);
    _refreshSave();
    // Every showing brings the marks of the phones up to date; nothing waits for it.
    spawn(this, picks_.syncDevicesData());
}

NumericLumoTextField* DaemonPlanCreate::restartField(const char* entry) const {
    // Null when the plan has no restart row.
    return restartFields_.value(QString::fromLatin1(entry));
}

void DaemonPlanCreate::_onPlan() {
    const DaemonPlanState& state = plans_.state();
    QList<bool> shapes;
    for (const auto& [type, settings] : state.plans.entries()) {
        // The same test _buildKindRow uses to choose between the editors and the error label.
        shapes << (type == DaemonType::restart ? daemon_plan::isRestartRecord(settings)
                                               : settings.is_string());
    }
    // Not QList's own comparison: it hands memcmp the null data of a list that was never filled.
    if (!std::ranges::equal(state.plans.keys(), kindOrder_) || !std::ranges::equal(shapes, kindShapes_)) {
        // The kinds or their shapes changed, so all rows are made anew; otherwise the rows stay,
        // which keeps a restart field being typed in, and only their values are brought up to
        // date.
        _rebuildKinds();
    } else {
        _syncRestartFields();
    }
    // The menu is replaced only when the kinds that can still be added change.
    if (!std::ranges::equal(state.availableTypes(), menuTypes_)) _rebuildAddTypeMenu();
    appsModel_->setApps(state.apps);
    _refreshSave();
}

void DaemonPlanCreate::_refreshSave() {
    const DaemonPlanState& state = plans_.state();
    // Saving needs at least one kind, one app and one selected phone.
    save_->setEnabled(!state.plans.isEmpty() && !state.apps.isEmpty() &&
                      !picks_.state().selectedDevices.isEmpty());
}

void DaemonPlanCreate::_rebuildKinds() {
    for (QWidget* row : std::as_const(kindRows_)) {
        // Hidden at once so old and new rows never show together; deleted later, as a row may
        // still be handling its own click.
        row->hide();
        row->deleteLater();
    }
    kindRows_.clear();
    kindRemoves_.clear();
    kindErrors_.clear();
    // The fields belonged to the old rows; clearing them keeps restartField and _syncRestartFields
    // off those widgets.
    restartFields_.clear();
    kindOrder_.clear();
    kindShapes_.clear();
    for (const auto& [type, settings] : plans_.state().plans.entries()) {
        QWidget* row = _buildKindRow(type, settings);
        kindRows_.insert(type, row);
        kindOrder_ << type;
        // Recorded per row so _onPlan can tell when a kind's shape flips between fitting and not.
        kindShapes_ << !kindErrors_.contains(type);
        kindsColumn_->addWidget(row);
    }
}

QWidget* DaemonPlanCreate::_buildKindRow(DaemonType type, const Json& settings) {
    auto* row = new QWidget(this);
    row->setFixedHeight(kRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 4, 0);
    line->setSpacing(4);
    auto* label = plainLabel(daemon_type::labelOf(type), row);
    label->setFixedWidth(kTypeWidth);
    line->addWidget(label);

    const bool fits =
        type == DaemonType::restart ? daemon_plan::isRestartRecord(settings) : settings.is_string();
    // Settings of the wrong shape get 配置错误 instead of editors, and kindErrors_ marks the kind.
    if (!fits) {
        auto* error = plainLabel(u"配置错误"_s, row, daemon_palette::configError);
        kindErrors_.insert(type, error);
        line->addWidget(error, 1);
    } else if (type == DaemonType::daemon) {
        // The daemon kind's settings are text, shown on one line and cut to fit.
        auto* content = new ElidedText(json_kind::textOf(settings), daemon_palette::secondaryText, row);
        line->addWidget(content, 1);
    } else {
        const auto field = [&](const RestartEntry& entry) {
            LumoTextFieldParams params;
            params.width = 40;
            params.height = 28;
            // An empty field shows 0 as its hint; _onRestartField stores it as 0.
            params.hint = u"0"_s;
            params.padding = QMargins(2, 0, 2, 0);
            params.textAlignment = Qt::AlignCenter;
            const Json* value = json_kind::find(settings, entry.key);
            // An entry missing from the record starts empty.
            params.initialText = value ? json_kind::textOf(*value) : QString();
            const QString key = QString::fromLatin1(entry.key);
            // Each field writes its entry back into the plan as it changes; its valid flag is not
            // consulted.
            params.onChanged = [this, key](bool, const QString& text) { _onRestartField(key, text); };
            auto* input = new NumericLumoTextField(
                std::move(params), {NumericType::positiveInteger, NumericType::zero}, entry.maximum, row);
            restartFields_.insert(key, input);
            return input;
        };
        auto* fields = new QHBoxLayout;
        fields->setSpacing(3);
        fields->addWidget(plainLabel(u"循环次数"_s, row));
        fields->addWidget(field(kRestartEntries[0]));
        fields->addSpacing(6);
        fields->addWidget(plainLabel(u"时间间隔"_s, row));
        const QString units[] = {u"时"_s, u"分"_s, u"秒"_s};
        for (int i = 1; i < 4; ++i) {
            fields->addWidget(field(kRestartEntries[i]));
            fields->addWidget(plainLabel(units[i - 1], row));
        }
        fields->addStretch(1);
        line->addLayout(fields, 1);
    }

    auto* remove = new DaemonIconLink(kDeleteIcon, kDeleteText, daemon_palette::removeAction, row);
    kindRemoves_.insert(type, remove);
    connect(remove, &QAbstractButton::clicked, this, [this, type] {
        // The coroutine takes the container and kind as parameters, since a coroutine lambda's
        // captures do not live in its frame; the kind is removed only once the user confirms.
        spawn(this, [](StateContainer* container, DaemonType kind) -> QCoro::Task<> {
            auto asked = DaemonPlanRemove::ask(*container, DaemonPlanRemoveType::plan);
            if (!co_await std::move(asked)) co_return;
            daemon_plan::daemonPlanProvider(*container).removePlan(kind);
        }(&container_, type));
    });
    auto* actionCell = new QWidget(row);
    actionCell->setFixedWidth(kKindActionWidth);
    auto* actionLine = new QHBoxLayout(actionCell);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->addStretch(1);
    actionLine->addWidget(remove);
    actionLine->addStretch(1);
    line->addWidget(actionCell);
    return row;
}

void DaemonPlanCreate::_syncRestartFields() {
    const Json* record = plans_.state().plans.find(DaemonType::restart);
    // Nothing to sync when the plan has no restart kind.
    if (!record) return;
    for (const RestartEntry& entry : kRestartEntries) {
        NumericLumoTextField* input = restartFields_.value(QString::fromLatin1(entry.key));
        if (!input) continue;
        // An emptied field stands for 0: it stays empty while the record holds 0.
        if (integerOf(*record, entry.key) == input->text().toLongLong()) continue;
        // Reached only when the values differ, so a field showing 05 while the record holds 5
        // keeps its text; otherwise the record's text replaces it, or the field empties when the
        // entry is missing.
        const Json* value = json_kind::find(*record, entry.key);
        input->setText(value ? json_kind::textOf(*value) : QString());
    }
}

void DaemonPlanCreate::_rebuildAddTypeMenu() {
    // Remembered so _onPlan can tell when the offer changes.
    menuTypes_ = plans_.state().availableTypes();
    QList<LumoMenuItem> items;
    for (DaemonType type : menuTypes_) {
        auto* label = plainLabel(daemon_type::labelOf(type), nullptr);
        label->setAlignment(Qt::AlignCenter);
        // Each entry adds its kind to the plan; the notifier's change then rebuilds the rows and
        // this menu.
        items << LumoMenuItem{label, true, [this, type] { plans_.addPlan(type); }};
    }
    if (addTypeMenu_) {
        // The anchor moves to the new menu; the old one may be running the entry's action right now.
        addTypeMenu_->hide();
        addTypeMenu_->_hideMenu(0);
        addTypeMenu_->deleteLater();
    }
    addTypeMenu_ = new LumoPopupMenu(addType_, std::move(items), -1, u"daemonPlanAddType"_s, {.width = 120},
                                     addTypeHolder_);
    // At index 0, to the left of the row's stretch.
    addTypeRow_->insertWidget(0, addTypeMenu_);
    // With every kind already in the plan the add link is hidden.
    addTypeHolder_->setVisible(!menuTypes_.isEmpty());
}

void DaemonPlanCreate::_onRestartField(const QString& entry, const QString& text) {
    const Json* held = plans_.state().plans.find(DaemonType::restart);
    if (!held) return;
    // A record that is no object starts over as an empty object, so the edit leaves only this
    // entry in it.
    Json record = held->is_object() ? *held : Json::object();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Text that is no number, the empty field above all, is stored as 0: "" gives 0 and "12" gives
    // 12. The change then comes back through _onPlan, which finds the field already matching.
    record[json_kind::toStd(entry)] = ok ? value : 0;
    plans_.updatePlan(std::move(record), DaemonType::restart);
}

void DaemonPlanCreate::_onAppAction(int row, DaemonAppsView::Action action) {
    const auto& entries = appsModel_->apps().entries();
    // The row comes from a click on the view and is checked against the model's list before use.
    if (row < 0 || row >= entries.size()) return;
    // Copied, as the coroutines below outlive this call and the model's list may change meanwhile.
    const auto [packageName, appName] = entries.at(row);
    if (action == DaemonAppsView::Action::edit) {
        spawn(this, DaemonPlanConfigApp::show(container_, false, packageName, appName));
        return;
    }
    // Like removing a kind: parameters rather than captures, and the app is removed only after the
    // user confirms.
    spawn(this, [](StateContainer* container, QString package) -> QCoro::Task<> {
        auto asked = DaemonPlanRemove::ask(*container, DaemonPlanRemoveType::app);
        if (!co_await std::move(asked)) co_return;
        daemon_plan::daemonPlanProvider(*container).removeApp(package);
    }(&container_, packageName));
}

QCoro::Task<> DaemonPlanCreate::_save() {
    // Pointers to the notifiers, not to this widget, go into the follow-up.
    DaemonPlanNotifier* plans = &plans_;
    DeviceTreeNotifier* picks = &picks_;
    // The body is built from the state at the moment of the tap.
    const Json body = daemon_plan::saveBody(plans->state(), picks->state().selectedDeviceIdList());
    auto action = user_action::run<BaseResponse>(
        u"正在保存守护计划..."_s, [body] { return device_module::saveDaemonPlan(body); },
        [plans, picks](const BaseResponse&) -> QCoro::Task<> {
            // After the save the editor starts empty: the plan is reset, the tree is set back to
            // the daemon type and its phones synced, and only then does the success toast show.
            plans->init();
            picks->init(DeviceTreeType::daemon);
            auto sync = picks->syncDevicesData();
            co_await std::move(sync);
            LumoDialog::showToast(u"保存成功"_s, true);
        });
    co_await std::move(action);
}
