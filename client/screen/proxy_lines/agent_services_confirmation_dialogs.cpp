/*
 * Builds the proxy-line remark dialog and the delete and unbind confirmations. Each is opened
 * through showTagged, which hands a builder to LumoDialog::show under the class's static tag and
 * awaits what that dialog is dismissed with. The remark dialog runs its save from both "确认" and
 * Enter in the field. Both confirmations share AgentServicesConfirmation's layout and _confirm,
 * which wraps the subclass's request() in OperationDialog::confirmSequence under the wording's
 * tag, so each subclass supplies only its wording and its request.
 */
#include "screen/proxy_lines/agent_services_confirmation_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/commons/operation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared width of the remark frame and the bare confirmation frame; only their heights differ (255
// and 240).
constexpr int kWidth = 450;

// The title bar's cross dismisses under the remark tag with false, the same result as "取消".
LumoDialogBox::Options remarkFrame(const QString& tag) {
    LumoDialogBox::Options options;
    options.title = u"设置备注"_s;
    options.width = kWidth;
    options.height = 255;
    options.onClose = [tag] { LumoDialog::dismiss(tag, false); };
    return options;
}

// No header and no close icon, so the two footer buttons are the only way to close these
// confirmations.
LumoDialogBox::Options bareFrame() {
    LumoDialogBox::Options options;
    options.headerHeight = 0;
    options.showClose = false;
    options.width = kWidth;
    options.height = 240;
    return options;
}

// The builder and tag are moved into LumoDialog::show and its result is passed on unchanged,
// giving each show() a task that completes when its dialog is dismissed.
QCoro::Task<std::optional<QVariant>> showTagged(LumoDialog::Builder builder, QString tag) {
    auto shown = LumoDialog::show(std::move(builder), std::move(tag));
    co_return co_await std::move(shown);
}

}  // namespace

// `tag` is a static member, so it can already be passed to remarkFrame while the base is being
// built. The label is fixed at 72 wide and the field takes the rest of the line.
AgentServiceRemarkDialog::AgentServiceRemarkDialog(QString id, QString remark, QWidget* parent)
    : LumoDialogBox(remarkFrame(tag), new QWidget, parent), id_(std::move(id)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* label = lumo_theme::plainLabel(u"备注内容"_s, body());
    label->setFixedWidth(72);
    line->addWidget(label);
    LumoTextFieldParams params;
    params.hint = u"请输入备注"_s;
    params.height = 40;
    params.initialText = remark;
    params.clearIcon = LumoTextField::clearCross;
    // Enter in the field starts the same save as "确认", spawned as a task tied to this dialog.
    params.onSubmitted = [this](const QString&) { spawn(this, _confirm()); };
    field_ = new NormalLumoTextField(params, body());
    line->addWidget(field_, 1);
    column->addLayout(line);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setFixedSize(98, 36);
    cancel_->setOnTap([this] { _cancel(); });
    confirm_ = new LumoTextButton(u"确认"_s, ButtonType::primary, body());
    confirm_->setFixedSize(98, 36);
    confirm_->setOnTapAsync([this] { return _confirm(); });
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// The builder captures id and remark by value, because it can run after this call has returned.
QCoro::Task<std::optional<QVariant>> AgentServiceRemarkDialog::show(QString id, QString remark) {
    return showTagged([id, remark] { return new AgentServiceRemarkDialog(id, remark); }, tag);
}

void AgentServiceRemarkDialog::_cancel() {
    LumoDialog::dismiss(tag, false);
}

// Id and trimmed text are copied before the first suspension, so the request lambda does not read
// the dialog. For example "  vip  " is saved as "vip", and an all-blank field is saved as an empty
// remark.
QCoro::Task<> AgentServiceRemarkDialog::_confirm() {
    const QString id = id_;
    const QString remark = field_->text().trimmed();
    auto sequence = OperationDialog::confirmSequence(
        tag, u"正在保存备注..."_s, [id, remark] { return device_module::setAgentServiceRemark(id, remark); },
        {}, true);
    co_await std::move(sequence);
}

// The message gets a 32 left margin so it lines up under the heading text: 22 for the icon plus 10
// of row spacing.
AgentServicesConfirmation::AgentServicesConfirmation(Wording wording, QWidget* parent)
    : LumoDialogBox(bareFrame(), new QWidget, parent), wording_(std::move(wording)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(0);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(10);
    auto* icon = new QLabel(body());
    icon->setPixmap(lumo_svg::render(u":/svg/agent_confirm_info.svg"_s, QSize(22, 22), devicePixelRatioF()));
    headingRow->addWidget(icon);
    heading_ = lumo_theme::plainLabel(wording_.heading, body(), 16, true, lumo_palette::dialogTitle);
    headingRow->addWidget(heading_, 1);
    column->addLayout(headingRow);
    column->addSpacing(16);
    message_ = lumo_theme::plainLabel(wording_.message, body(), 14, false, lumo_palette::normalLabel);
    message_->setWordWrap(true);
    message_->setContentsMargins(32, 0, 0, 0);
    column->addWidget(message_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setFixedSize(88, 32);
    // Captures the tag by value rather than `this`, so dismissing does not read the dialog's
    // members.
    cancel_->setOnTap([tag = wording_.tag] { LumoDialog::dismiss(tag, false); });
    confirm_ = new LumoTextButton(u"确认"_s, ButtonType::primary, body());
    confirm_->setFixedSize(88, 32);
    confirm_->setOnTapAsync([this] { return _confirm(); });
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
}

// The request is made only when confirmSequence calls the lambda. If the dialog is gone by then,
// the QPointer is null and an empty completed answer is returned instead of calling request() on a
// destroyed object.
QCoro::Task<> AgentServicesConfirmation::_confirm() {
    QPointer<AgentServicesConfirmation> self(this);
    auto sequence = OperationDialog::confirmSequence(
        wording_.tag, wording_.loadingText,
        [self]() -> QCoro::Task<ApiResponse<BaseResponse>> {
            if (!self) co_return ApiResponse<BaseResponse>::completed(BaseResponse{});
            auto asking = self->request();
            co_return co_await std::move(asking);
        },
        {}, true);
    co_await std::move(sequence);
}

// Fixed delete wording under the delete tag; the ids are kept for request().
AgentServicesRemoveConfirmationDialog::AgentServicesRemoveConfirmationDialog(QStringList proxyIds,
                                                                             QWidget* parent)
    : AgentServicesConfirmation(
          {tag, u"删除确认"_s,
           u"删除代理 IP 将解除所有绑定关系，已绑定云机的网络会被重置，可能导致网络异常，是否确认删除？"_s,
           u"正在删除代理..."_s},
          parent),
      proxyIds_(std::move(proxyIds)) {}

QCoro::Task<std::optional<QVariant>> AgentServicesRemoveConfirmationDialog::show(QStringList proxyIds) {
    return showTagged([proxyIds] { return new AgentServicesRemoveConfirmationDialog(proxyIds); }, tag);
}

// All the ids go to removeAgentServices in one request.
QCoro::Task<ApiResponse<BaseResponse>> AgentServicesRemoveConfirmationDialog::request() const {
    return device_module::removeAgentServices(proxyIds_);
}

// Fixed unbind wording under the unbind tag; both id lists are kept for request() to choose from.
AgentServicesUnbindConfirmationDialog::AgentServicesUnbindConfirmationDialog(QStringList proxyIds,
                                                                             QStringList phoneIds,
                                                                             QWidget* parent)
    : AgentServicesConfirmation(
          {tag, u"解绑确认"_s, u"解绑代理 IP 后，相关云机的网络代理服务将失效，是否确认解绑？"_s,
           u"正在解绑代理..."_s},
          parent),
      proxyIds_(std::move(proxyIds)),
      phoneIds_(std::move(phoneIds)) {}

QCoro::Task<std::optional<QVariant>> AgentServicesUnbindConfirmationDialog::show(QStringList proxyIds,
                                                                                 QStringList phoneIds) {
    return showTagged(
        [proxyIds, phoneIds] { return new AgentServicesUnbindConfirmationDialog(proxyIds, phoneIds); }, tag);
}

// Phone ids take precedence. With phones ["a"] and lines ["p"], only phone a is unbound and the
// proxy list is sent as nullopt. The proxy ids are sent only when the phone list is empty.
QCoro::Task<ApiResponse<BaseResponse>> AgentServicesUnbindConfirmationDialog::request() const {
    auto asking = phoneIds_.isEmpty() ? device_module::removeDevicesAgentServices(std::nullopt, proxyIds_)
                                      : device_module::removeDevicesAgentServices(phoneIds_, std::nullopt);
    ApiResponse<BaseResponse> answer = co_await std::move(asking);
    // The routine refuses two empty lists without asking the service; its reason is what the user
    // needs to read, unlike a transport failure, which the confirmation shows as an unknown error.
    if (!answer.isCompleted() && answer.message && !answer.message->failureKind()) {
        // The code is copied only when the refusal carries one; otherwise the completed answer has
        // only the message.
        BaseResponse refusal;
        refusal.msg = answer.message->msg();
        if (answer.message->code()) refusal.code = Json(*answer.message->code());
        co_return ApiResponse<BaseResponse>::completed(std::move(refusal));
    }
    co_return answer;
}
