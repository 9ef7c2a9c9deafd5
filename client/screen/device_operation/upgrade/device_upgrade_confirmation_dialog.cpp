/*
 * Shows the upgrade packages offered for a set of phones as collapsible groups on the left and, on
 * the right, the phones the service lists for the chosen package, then sends the upgrade request
 * once the agreement is ticked. The open group index and the chosen package live in the shared
 * DeviceUpgradeNotifier. Every change there, and every tick of the agreement box, rebuilds the
 * group list and asks UpgradePhoneQuery again with the phone ids, the package and the agreement.
 * The query's own changed signal only switches the right-hand stack between spinner, failure text
 * and list, and re-evaluates the confirm button. Cancel and a successful confirm both set closing_
 * before refreshing the holder, so _redraw ignores any change that the refresh announces while the
 * dialog is being dismissed.
 */
#include "screen/device_operation/upgrade/device_upgrade_confirmation_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_upgrade_notifier.h"
#include "provider/user_action.h"
#include "screen/account/account_links.h"
#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"
#include "screen/device_operation/upgrade/upgrade_phone_lists.h"
#include "screen/device_operation/upgrade/upgrade_phone_query.h"
#include "screen/device_operation/upgrade/upgrade_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;
namespace rows = upgrade_rows;

// Gives each of the two time-column titles the same fixed 160-pixel width and centres the text.
QLabel* fixedColumn(const QString& text, const QString& colour, QWidget* parent) {
    auto* label = rows::text(text, 13, false, colour, parent);
    label->setFixedWidth(160);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Builds both columns once. Afterwards only the content inside groupList_ and the page shown in
// phoneArea_ change. The frame's close callback goes through _cancel, the same path as the cancel
// button.
DeviceUpgradeConfirmationDialog::DeviceUpgradeConfirmationDialog(StateContainer& container,
                                                                 QList<UpgradeGroup> groups, QStringList ids,
                                                                 QWidget* parent)
    : LumoDialogBox(rows::stepFrame(u"选择升级套餐"_s, [this] { _cancel(); }), new QWidget, parent),
      holder_(container.get<DeviceUpgradeNotifier>()),
      groups_(std::move(groups)),
      ids_(std::move(ids)) {
    auto* columns = new QHBoxLayout(body());
    columns->setContentsMargins(24, 16, 24, 24);
    columns->setSpacing(24);

    auto* leftHolder = new QWidget(body());
    leftHolder->setFixedWidth(300);
    auto* left = new QVBoxLayout(leftHolder);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(12);
    left->addWidget(
        rows::text(u"请选择需升级套餐"_s, 14, true, lumo_palette::dialogTitle.name(), leftHolder));
    auto* frame = rows::bordered(leftHolder);
    // _redraw swaps the whole content of this scroll area on every redraw.
    groupList_ = rows::scroller(frame);
    frame->layout()->addWidget(groupList_);
    left->addWidget(frame, 1);
    columns->addWidget(leftHolder);

    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->addWidget(rows::text(u"云手机列表"_s, 14, true, lumo_palette::dialogTitle.name(), body()));
    heading->addStretch(1);
    heading->addWidget(rows::text(u"注：已过滤不满足升级规则的云机"_s, 12, false,
                                  lumo_palette::secondaryText.name(), body()));
    right->addLayout(heading);

    auto* table = rows::bordered(body());
    // The cast relies on rows::bordered giving its frame a vertical box layout.
    auto* tableColumn = static_cast<QVBoxLayout*>(table->layout());
    auto* headerRow = rows::tableHeading(table, 0);
    for (const QString& title : {u"升级前时间"_s, u"升级后时间"_s}) {
        auto* column = fixedColumn(title, lumo_palette::dialogTitle.name(), table);
        column->setStyleSheet(column->styleSheet() + u"font-weight:bold;"_s);
        headerRow->addWidget(column);
    }

    // The pages are added in the order spinner, failure, list, and _redrawPhones picks one
    // according to the query phase.
    phoneArea_ = new QStackedWidget(table);
    spinner_ = new QWidget(phoneArea_);
    auto* spinnerColumn = new QVBoxLayout(spinner_);
    spinnerColumn->addWidget(
        new LumoRotatingSvg(u":/icons/loading.svg"_s, QSize(32, 32), lumo_palette::accent, spinner_), 0,
        Qt::AlignCenter);
    failure_ = rows::text(u"获取升级信息失败"_s, 14, false, lumo_palette::secondaryText.name(), phoneArea_);
    failure_->setAlignment(Qt::AlignCenter);
    listed_ = new QWidget(phoneArea_);
    auto* listedColumn = new QVBoxLayout(listed_);
    listedColumn->setContentsMargins(0, 0, 0, 0);
    listedColumn->setSpacing(0);
    // Owned by the dialog. _redrawPhones replaces its rows on every call.
    listedModel_ = new upgrade_phone_lists::ListedModel(this);
    phoneList_ = upgrade_phone_lists::rowsView(listedModel_, listed_);
    listedColumn->addWidget(phoneList_, 1);
    phoneArea_->addWidget(spinner_);
    phoneArea_->addWidget(failure_);
    phoneArea_->addWidget(listed_);
    tableColumn->addWidget(phoneArea_, 1);
    right->addWidget(table, 1);

    // The footer belongs to the listed phones: it goes with them while the query runs or has failed.
    auto* footer = new QWidget(listed_);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 12, 12, 12);
    footerRow->setSpacing(6);
    // Starts unticked, matching agreed_ = false, so confirm stays disabled until the user ticks
    // it.
    agreement_ = rows::box(false, nullptr, false, footer);
    connect(agreement_, &LumoCheckbox::changed, this, [this](std::optional<bool> value) {
        // A partial (nullopt) value counts as not agreed. The agreement is part of the query
        // request, so the full redraw and re-query run instead of only re-enabling the button.
        agreed_ = value.value_or(false);
        _redraw();
    });
    footerRow->addWidget(agreement_);
    footerRow->addWidget(rows::text(u"阅读并同意"_s, 13, false, lumo_palette::normalLabel.name(), footer));
    link_ = rows::text(u"《Tellura云手机用户协议》"_s, 13, false, lumo_palette::accent.name(), footer);
    link_->setCursor(Qt::PointingHandCursor);
    // eventFilter turns a mouse release on this label into opening the user agreement page.
    link_->installEventFilter(this);
    footerRow->addWidget(link_);
    footerRow->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, footer);
    cancel_->setFixedSize(88, 36);
    cancel_->setOnTap([this] { _cancel(); });
    confirm_ = new LumoTextButton(u"确定"_s, ButtonType::primary, footer);
    confirm_->setFixedSize(88, 36);
    confirm_->setOnTapAsync([this] { return _confirm(); });
    footerRow->addWidget(cancel_);
    footerRow->addSpacing(16);
    footerRow->addWidget(confirm_);
    listedColumn->addWidget(footer);
    columns->addLayout(right, 1);

    // Created after every widget it touches, because _redrawPhones reads phoneArea_, listedModel_
    // and confirm_.
    query_ = new UpgradePhoneQuery(this);
    connect(query_, &UpgradePhoneQuery::changed, this, &DeviceUpgradeConfirmationDialog::_redrawPhones);
    // Any holder change, such as a group opened or closed or a package picked, rebuilds the list
    // and re-queries.
    connect(&holder_, &NotifierBase::changed, this, &DeviceUpgradeConfirmationDialog::_redraw);
    // The first draw uses whatever the holder holds now. The single-shot below then picks a
    // default package.
    _redraw();
    // After the first frame: open the first group that offers packages and choose its first one.
    QTimer::singleShot(0, this, [this] {
        for (int i = 0; i < int(groups_.size()); ++i) {
            const QList<UpgradePackage> packages = groups_[i].packages();
            // Groups without packages are skipped. If no group has any packages, nothing is chosen
            // and no group opens.
            if (packages.isEmpty()) continue;
            // Example: with groups [A with no packages, B with p1 and p2], this calls
            // setSpuCategory(p1's categoryId, 1), which opens B with p1 chosen.
            holder_.setSpuCategory(packages.front().categoryId, i);
            return;
        }
    });
}

// The builder copies groups and ids into the dialog it creates. Only the container's address is
// captured, so the container must outlive the dialog.
void DeviceUpgradeConfirmationDialog::open(StateContainer& container, QList<UpgradeGroup> groups,
                                           QStringList ids) {
    StateContainer* scope = &container;
    LumoDialog::Builder builder = [scope, groups = std::move(groups), ids = std::move(ids)] {
        return static_cast<QWidget*>(new DeviceUpgradeConfirmationDialog(*scope, groups, ids));
    };
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag));
}

// Consumes a release on the agreement link and opens the agreement page. All other events go to
// the base class.
bool DeviceUpgradeConfirmationDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == link_ && event->type() == QEvent::MouseButtonRelease) {
        account_links::openAgreementPage(account_links::userAgreementPage);
        return true;
    }
    return LumoDialogBox::eventFilter(watched, event);
}

// Builds one group: a header row that toggles the group, plus one radio row per package, shown
// only when the holder's spuIndex equals index. Headers and package rows are appended to
// groupRows_ and packageRows_, which _redraw cleared first, so the lists follow drawing order.
QWidget* DeviceUpgradeConfirmationDialog::groupBlock(int index) {
    const DeviceUpgradeState& state = holder_.state();
    const UpgradeGroup& group = groups_[index];
    const QList<UpgradePackage> packages = group.packages();
    const bool open = state.spuIndex == index;
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Captured by value, so the header's tap handler keeps the first package even after the block
    // has been rebuilt.
    const std::optional<QString> firstPackage =
        packages.isEmpty() ? std::nullopt : packages.front().categoryId;
    auto* header = new rows::TapRow(40, 12, false, [this, index, firstPackage] {
        const int openIndex = holder_.state().spuIndex;
        const bool isOpen = openIndex == index;
        // Switching from one open group to another chooses the new group's first package; opening with
        // none open, or closing, keeps the chosen one.
        const std::optional<QString> package = openIndex == -1 || isOpen ? std::nullopt : firstPackage;
        // Example: with group 1 open, tapping group 2 sends (group 2's first package, 2). Tapping
        // group 2 again sends (nullopt, -1) and closes it. With no group open, tapping group 0
        // sends (nullopt, 0).
        holder_.setSpuCategory(package, isOpen ? -1 : index);
    });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(rows::picture(group.optImgUrl, header));
    headerRow->addWidget(
        rows::text(rows::named(group.spuName), 14, true, lumo_palette::dialogTitle.name(), header));
    headerRow->addStretch(1);
    headerRow->addWidget(rows::arrow(open, header));
    column->addWidget(header);
    groupRows_ << header;

    // A closed group shows only its header, so packageRows_ holds only the open group's rows.
    if (!open) return block;
    for (const UpgradePackage& package : packages) {
        const std::optional<QString>& categoryId = package.categoryId;
        const bool chosen = categoryId.value_or(QString()) == state.categoryId;
        auto* row =
            new rows::TapRow(40, 36, chosen, [this, categoryId] { holder_.setSpuCategory(categoryId); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* radio = new LumoCircleCheckbox(chosen, QString(), row);
        // The radio only displays the state. Clicks pass through to the TapRow, whose handler does
        // the choosing.
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(radio);
        line->addWidget(
            rows::text(rows::named(package.interiorName), 13, false, lumo_palette::normalLabel.name(), row));
        line->addStretch(1);
        line->addWidget(rows::rightArrow(row));
        column->addWidget(row);
        packageRows_ << row;
    }
    return block;
}

// Returns at once once closing_ is set, so holder changes during dismissal neither rebuild the
// list nor send the query.
void DeviceUpgradeConfirmationDialog::_redraw() {
    if (closing_) return;
    // The old pointers belong to the content about to be replaced, so they are dropped before
    // groupBlock refills both lists.
    groupRows_.clear();
    packageRows_.clear();
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < int(groups_.size()); ++i) {
        if (i > 0) column->addWidget(rows::line());
        column->addWidget(groupBlock(i));
    }
    column->addStretch(1);
    rows::replaceContent(groupList_, list);
    // Sent on every redraw, including ones caused by a group toggle or an agreement tick that
    // leave the package unchanged.
    query_->ask({ids_, holder_.state().categoryId, agreed_});
    // Called directly so the phone side and the confirm button follow the phase that ask leaves,
    // without waiting for changed.
    _redrawPhones();
    Q_EMIT redrawn();
}

// Confirm is enabled only when the box is ticked, the query is ready and it lists at least one
// phone. For example, ticked and ready with zero phones keeps it disabled.
void DeviceUpgradeConfirmationDialog::_redrawPhones() {
    switch (query_->phase()) {
        case UpgradePhoneQuery::Phase::loading:
            phoneArea_->setCurrentWidget(spinner_);
            break;
        case UpgradePhoneQuery::Phase::failed:
            phoneArea_->setCurrentWidget(failure_);
            break;
        case UpgradePhoneQuery::Phase::ready:
            phoneArea_->setCurrentWidget(listed_);
            break;
    }
    // Rows are set in every phase. While loading or failed, the list page holding them is simply
    // not the one shown.
    listedModel_->setRows(query_->phones());
    confirm_->setEnabled(agreed_ && query_->phase() == UpgradePhoneQuery::Phase::ready &&
                         !query_->phones().isEmpty());
}

// closing_ is set before the refresh so that the holder's change neither redraws nor re-queries.
// The dismiss passes false.
void DeviceUpgradeConfirmationDialog::_cancel() {
    closing_ = true;
    holder_.refresh();
    LumoDialog::dismiss(tag, false);
}

// Sends the phone ids from the query result rather than ids_, so only the phones listed for the
// chosen package are upgraded. The success callback checks the dialog through a QPointer because
// it may run after the dialog has gone. The holder comes from the container and is used without
// such a check.
QCoro::Task<> DeviceUpgradeConfirmationDialog::_confirm() {
    const QStringList ids = query_->phoneIds();
    const QString categoryId = holder_.state().categoryId;
    QPointer<DeviceUpgradeConfirmationDialog> self(this);
    DeviceUpgradeNotifier* holder = &holder_;
    std::function<QCoro::Task<ApiResponse<BaseResponse>>()> call = [ids, categoryId] {
        return device_module::setDeviceUpgrade(ids, categoryId);
    };
    std::function<QCoro::Task<>(const BaseResponse&)> onSuccess =
        [self, holder](const BaseResponse&) -> QCoro::Task<> {
        // The reset must not send the phone query again for a dialog that is closing.
        if (self) self->closing_ = true;
        holder->refresh();
        // The reminder keeps the failure icon: the upgrade is only under way.
        LumoDialog::showToast(u"请升级成功后主动刷新设备列表更新数据"_s, false);
        // The history dialog opens only while LumoDialog::host() returns something. The dismiss
        // runs either way.
        if (LumoDialog::host()) DevicesUpgradeHistoryDialog::open();
        LumoDialog::dismiss(tag, true);
        co_return;
    };
    // Awaited so that _confirm, and with it the confirm button's async tap, lasts until
    // user_action::run has finished with the request.
    auto run = user_action::run<BaseResponse>(u"正在升级云机..."_s, std::move(call), std::move(onSuccess));
    co_await std::move(run);
}
