/*
 * Runs the batch model change of cloud phones through two dialogs: a random one that sends one
 * request chosen by supplier line, and a custom one that lists the line's brands as folding cards
 * and sends the chosen model. launch gathers the operable selection and fetches the active line's
 * brand list under a loading overlay. It then spawns the custom dialog with phone ids, or cloud
 * ids on zebyun. The custom dialog keeps its choice in DeviceManagerNotifier state: _choose writes
 * it, the notifier's changed signal drives _refresh, and _confirm reads it back before _send. Fold
 * state is local, and at most one card shows its list.
 */
#include "screen/device_operation/model_change/model_change_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/json/query_string.h"
#include "commons/methods.h"
#include "commons/network/request/utils/device_command_module.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/operation_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

const QString kSending = u"正在发送操作指令..."_s;
const QString kLoading = u"正在加载中..."_s;
const QString kChange = u"更换"_s;
const QString kFailed = u"操作失败"_s;
const QString kNothingChosen = u"请选择需要操作的云机"_s;
// Card heights: the folded height holds only the header row, and the unfolded height also holds
// the divider and the scrolling model list.
constexpr int kFolded = 36;
constexpr int kUnfolded = 166;
// Minimum height of the outer scroll area over all the cards.
constexpr int kListHeight = 360;

// Read afresh on each call; the custom dialog reads it once at construction and keeps it in line_.
SupplierLine activeLine(StateContainer& container) {
    return container.get<DeviceDataNotifier>().state().supplierCode;
}

// Only productIds is set; every other field of the request keeps its default.
RequestBatchManager batchOf(QStringList ids) {
    RequestBatchManager request;
    request.productIds = std::move(ids);
    return request;
}

// "操作失败", then "：" and the service's message trimmed when its refusal carries one; any other error as
// the client words it.
QString failureOf(std::exception_ptr error) {
    // A null error skips the rethrow and reaches failureText unchanged.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        // When failureKind() is set, the service's message is dropped and only the fixed text
        // shows.
        return methods::withMessage(kFailed, failure.failureKind() ? std::nullopt : failure.msg());
    } catch (...) {
    }
    return user_action::failureText(error);
}

QString brandFailure(const std::optional<QString>& msg) {
    return methods::withMessage(u"获取品牌数据失败"_s, msg);
}

// Each line sends a different field of the model: zijieyun its propertyName, aliyun its templateId
// with mode 2, zebyun its paasBrandId, and any other line its id. An absent field is sent as an
// empty string.
QCoro::Task<ApiResponse<BaseResponse>> customRequest(SupplierLine line, const MobileBrandList& model,
                                                     const QStringList& phones) {
    switch (line) {
        case SupplierLine::zijieyun:
            return device_module::changeDeviceBrandZijie(model.propertyName.value_or(QString()), phones);
        case SupplierLine::aliyun:
            return device_module::changeDeviceBrandAli(model.templateId.value_or(QString()), phones, 2);
        case SupplierLine::zebyun:
            // zebyun takes the phones as one comma-joined query value, e.g. ["a","b"] becomes
            // podIds "a,b".
            return device_module::changeDeviceBrandZeb(QueryParams{
                {u"podIds"_s, phones.join(u',')}, {u"brandId"_s, model.paasBrandId.value_or(QString())}});
        default:
            break;
    }
    RequestChangeBrand change;
    change.mbId = model.id.value_or(QString());
    change.upIds = phones;
    return device_module::changeDeviceBrand(std::move(change));
}

// zijieyun has its own endpoint; every other line uses the shared one keyed by its supplier code.
QCoro::Task<ApiResponse<DeviceBrandResponse>> brandListOf(SupplierLine line) {
    if (line == SupplierLine::zijieyun) return device_module::deviceInfoListZijie();
    return device_module::deviceInfoList(supplierCodeOf(line));
}

// The arrow of a card: points down while folded, up while unfolded.
class FoldArrow : public QToolButton {
  public:
    explicit FoldArrow(QWidget* parent) : QToolButton(parent) {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
    }
    void setUnfolded(bool unfolded) {
        unfolded_ = unfolded;
        // Schedules a repaint so the new direction shows.
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(lumo_palette::secondaryText, 1.5));
        const QPointF c = QRectF(rect()).center();
        // The sign of d flips the V. With the centre at (12,12) and the card folded, the points
        // are (7,9.5), (12,14.5) and (17,9.5), so the tip is lower. Unfolded, the tip is higher.
        const qreal d = unfolded_ ? -2.5 : 2.5;
        p.drawPolyline(QList<QPointF>{c + QPointF(-5, -d), c + QPointF(0, d), c + QPointF(5, -d)});
    }

  private:
    bool unfolded_ = false;
};

// A model row: a press anywhere on it chooses the model.
class ModelRow : public QWidget {
  public:
    ModelRow(std::function<void()> onPress, QWidget* parent) : QWidget(parent), onPress_(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Fires only on a left-button release inside the row, so a press that is dragged off the
        // row chooses nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onPress_();
    }

  private:
    std::function<void()> onPress_;
};

}  // namespace

namespace model_change {

// Keeps the order of DeviceDataNotifier's selectedDevices. A device is kept only when it has an
// id, is in DeviceManagerNotifier's selectedDeviceIds and isOperable passes.
OperableSelection operableSelection(StateContainer& container) {
    const QSet<QString> chosen = container.get<DeviceManagerNotifier>().state().selectedDeviceIds;
    OperableSelection selection;
    for (const Device& device : container.get<DeviceDataNotifier>().state().selectedDevices) {
        if (!device.id || !chosen.contains(*device.id) || !isOperable(device)) continue;
        selection.ids << *device.id;
        // A missing cloud id still appends an empty string, so ids and cloudIds stay
        // index-aligned.
        selection.cloudIds << device.cloudId.value_or(QString());
    }
    return selection;
}

QString modelIdentity(const MobileBrandList& model, SupplierLine line) {
    // Used to match a model against the chosen one. Any other line than zebyun compares by id, and
    // a missing value becomes an empty string.
    return (line == SupplierLine::zebyun ? model.paasBrandId : model.id).value_or(QString());
}

std::optional<QString> modelLabel(const MobileBrandList& model, SupplierLine line) {
    // zijieyun rows show the property name, which is also what that line sends; other lines show
    // the brand name.
    return line == SupplierLine::zijieyun ? model.propertyName : model.brandName;
}

QCoro::Task<> launch(StateContainer& container) {
    const OperableSelection selection = operableSelection(container);
    if (selection.isEmpty()) {
        LumoDialog::showToast(OperationDialog::noOperablePhones, false);
        co_return;
    }
    const SupplierLine line = activeLine(container);
    StateContainer* scope = &container;
    // Held for the rest of the coroutine, through the failure toast and the spawn.
    const user_action::LoadingGuard loading(kLoading);
    try {
        auto request = brandListOf(line);
        ApiResponse<DeviceBrandResponse> answer = co_await std::move(request);
        // An incomplete response carries no service code or message, only the fixed brand-list
        // failure text.
        if (!answer.isCompleted()) throw AppException(std::nullopt, brandFailure(std::nullopt));
        // A missing body or a failure code is raised with whatever code and message the body has,
        // so both reach the toast below.
        if (!answer.data || !answer.data->code.succeeded())
            throw AppException(answer.data ? answer.data->code : std::nullopt,
                               brandFailure(answer.data ? answer.data->msg : std::nullopt));
        // Chosen here so the dialog's phones_ already fits the line that customRequest will use.
        const QStringList phones = line == SupplierLine::zebyun ? selection.cloudIds : selection.ids;
        // Spawned rather than awaited, so launch ends as soon as the dialog is started, not when
        // it closes.
        HiDefend::spawn(DeviceBatchCustomConfirmationDialog::show(*scope, std::move(*answer.data), phones));
    } catch (...) {
        // Covers both exceptions thrown above and any error from the request itself.
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
}

}  // namespace model_change

DeviceBatchRandomConfirmationDialog::DeviceBatchRandomConfirmationDialog(
    StateContainer& container, std::shared_ptr<QRandomGenerator> random, QWidget* parent)
    : OperationDialog(container, {tag, u"确认随机更换机型"_s, 220}, parent), random_(std::move(random)) {
    setMessage(
        u"您的云手机品牌型号会随机从华为、OPPO、VIVO、小米、三星品牌中随机生成，更换机型会重启云手机。"_s);
    addButtons(true, kChange);
    // The async tap hands back _confirm's task, so the button's action lasts until the send
    // sequence ends.
    confirmButton()->setOnTapAsync([this] { return _confirm(); });
}

QCoro::Task<std::optional<QVariant>> DeviceBatchRandomConfirmationDialog::show(
    StateContainer& container, std::shared_ptr<QRandomGenerator> random) {
    return open([&container, random] { return new DeviceBatchRandomConfirmationDialog(container, random); },
                tag);
}

QCoro::Task<> DeviceBatchRandomConfirmationDialog::_confirm() {
    // The selection is read at confirm time, so changes made while the dialog is open count. An
    // empty one leaves the dialog open with a toast.
    const model_change::OperableSelection selection = model_change::operableSelection(container_);
    if (selection.isEmpty()) {
        LumoDialog::showToast(kNothingChosen, false);
        co_return;
    }
    const SupplierLine line = activeLine(container_);
    // Each lambda captures copies of the ids, and the zebyun one a copy of the shared generator,
    // so the call does not read the dialog's members.
    Call call;
    switch (line) {
        case SupplierLine::zijieyun:
            call = [ids = selection.ids] { return device_module::batchMangerZijieRandom(ids); };
            break;
        case SupplierLine::aliyun:
            // aliyun's random change uses the same endpoint as its custom change, with an empty
            // template and mode 1 instead of 2.
            call = [ids = selection.ids] { return device_module::changeDeviceBrandAli(QString(), ids, 1); };
            break;
        case SupplierLine::zebyun:
            // zebyun addresses phones by cloud id; random.get() is null when show was called
            // without a generator.
            call = [cloudIds = selection.cloudIds, random = random_] {
                return device_module::changeDeviceBrandZebRandom(batchOf(cloudIds), random.get());
            };
            break;
        default:
            // Any other line goes through the batch endpoint with the random-model operation and
            // the line's supplier code.
            call = [ids = selection.ids, code = supplierCodeOf(line)] {
                return device_module::batchManger(batchOf(ids), BatchOperation::randomModel, code);
            };
            break;
    }
    // Awaited so that _confirm, and with it the button's tap, completes only when the sequence
    // does.
    auto sequence = confirmSequence(tag, kSending, std::move(call), {}, true);
    co_await std::move(sequence);
}

DeviceBatchCustomConfirmationDialog::DeviceBatchCustomConfirmationDialog(StateContainer& container,
                                                                         DeviceBrandResponse brands,
                                                                         QStringList phones, QWidget* parent)
    : OperationDialog(container, {tag, u"确认自定义更换机型"_s, 500}, parent),
      brands_(std::move(brands)),
      phones_(std::move(phones)),
      line_(activeLine(container)) {
    // Clears any earlier choice before the changed connection below exists, so this reset does not
    // run _refresh on a half-built dialog.
    container_.get<DeviceManagerNotifier>().setMobileBrandList(std::nullopt);
    messageLabel()->hide();
    const QList<DeviceBrandData> groups = brands_.data.value_or(QList<DeviceBrandData>());
    // Every card starts folded. With no groups the list is empty and isUnfolded(0) still answers
    // false.
    unfolded_ = QList<bool>(groups.size(), false);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listing = new QWidget(scroll);
    auto* column = new QVBoxLayout(listing);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The card index g equals the group index in brands_.data, which _toggle, _choose and _refresh
    // all rely on.
    for (int g = 0; g < groups.size(); ++g) {
        const DeviceBrandData& group = groups[g];
        const QList<MobileBrandList> models = group.mobileBrandList.value_or(QList<MobileBrandList>());
        Card card;
        card.frame = new QFrame(listing);
        card.frame->setObjectName(u"brandCard"_s);
        auto* cardColumn = new QVBoxLayout(card.frame);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(0);
        card.header = new QWidget(card.frame);
        // Two pixels under the folded frame height, so the header fits inside a folded card.
        card.header->setFixedHeight(kFolded - 2);
        auto* headerRow = new QHBoxLayout(card.header);
        headerRow->setContentsMargins(12, 0, 8, 0);
        headerRow->setSpacing(4);
        const QString name = group.brandName.value_or(QString());
        // A group with a missing or empty name gets a placeholder title.
        auto* title = new QLabel(name.isEmpty() ? u"未命名分组"_s : name, card.header);
        // Shows the group's model count, e.g. "(3)" for three models.
        auto* count = new QLabel(u"("_s + QString::number(models.size()) + u")"_s, card.header);
        count->setStyleSheet(lumo_sheet::text(operation_palette::greyText));
        auto* arrow = new FoldArrow(card.header);
        card.arrow = arrow;
        headerRow->addWidget(title);
        headerRow->addWidget(count);
        headerRow->addStretch(1);
        headerRow->addWidget(arrow);
        cardColumn->addWidget(card.header);
        // Only the arrow toggles the card; a press on the header elsewhere does nothing.
        connect(arrow, &QToolButton::clicked, this, [this, g] { _toggle(g); });

        card.list = new QWidget(card.frame);
        auto* listColumn = new QVBoxLayout(card.list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(0);
        auto* divider = new QFrame(card.list);
        divider->setFixedHeight(1);
        divider->setStyleSheet(lumo_sheet::fill(operation_palette::divider));
        listColumn->addWidget(divider);
        // An unfolded card has 166 − 34 − 1 = 131 px under its header and divider, about four 32
        // px rows. This scroll area lets longer groups scroll inside the card.
        auto* modelScroll = new QScrollArea(card.list);
        modelScroll->setWidgetResizable(true);
        modelScroll->setFrameShape(QFrame::NoFrame);
        modelScroll->setStyleSheet(u"background:transparent;"_s);
        auto* modelList = new QWidget(modelScroll);
        auto* modelColumn = new QVBoxLayout(modelList);
        modelColumn->setContentsMargins(12, 0, 12, 0);
        modelColumn->setSpacing(0);
        for (int m = 0; m < models.size(); ++m) {
            auto* row = new ModelRow([this, g, m] { _choose(g, m); }, modelList);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            const QString label = model_change::modelLabel(models[m], line_).value_or(QString());
            auto* radio = new LumoCircleCheckbox(false, label.isEmpty() ? u"未知异常"_s : label, row);
            // The checkbox ignores the mouse, so presses reach the ModelRow and go through
            // _choose.
            radio->setAttribute(Qt::WA_TransparentForMouseEvents);
            rowLayout->addWidget(radio);
            rowLayout->addStretch(1);
            modelColumn->addWidget(row);
            // rows and radios follow the order of the group's models, so index m in _refresh is
            // the same model.
            card.rows << row;
            card.radios << radio;
        }
        modelColumn->addStretch(1);
        modelScroll->setWidget(modelList);
        listColumn->addWidget(modelScroll, 1);
        cardColumn->addWidget(card.list, 1);
        column->addWidget(card.frame);
        cards_ << card;
    }
    column->addStretch(1);
    scroll->setWidget(listing);
    // The frame's column keeps its spare height under the content; the list takes it instead.
    scroll->setMinimumHeight(kListHeight);
    scroll->viewport()->setAutoFillBackground(false);
    listing->setAutoFillBackground(false);
    content()->addWidget(scroll, 1);
    addButtons(true, kChange);
    // A plain tap: _confirm returns at once and spawns the send.
    confirmButton()->setOnTap([this] { _confirm(); });
    // Any change to the device-manager state reruns _refresh, including the choice made by
    // _choose.
    connect(&container_.get<DeviceManagerNotifier>(), &NotifierBase::changed, this,
            &DeviceBatchCustomConfirmationDialog::_refresh);
    // The first pass folds every card and disables confirm, since the choice was cleared above.
    _refresh();
}

QCoro::Task<std::optional<QVariant>> DeviceBatchCustomConfirmationDialog::show(StateContainer& container,
                                                                               DeviceBrandResponse brands,
                                                                               QStringList phones) {
    return open(
        [&container, brands = std::move(brands), phones = std::move(phones)] {
            return new DeviceBatchCustomConfirmationDialog(container, brands, phones);
        },
        tag);
}

bool DeviceBatchCustomConfirmationDialog::isUnfolded(int group) const {
    // Only the group toggled last can be open, and only while its flag is still set.
    return group == lastToggled_ && unfolded_.value(group);
}

// Opening a card closes every other one, while closing a card leaves the rest as they are. With
// three groups, _toggle(1) gives [f,t,f], then _toggle(2) gives [f,f,t], and _toggle(2) again
// gives all false.
void DeviceBatchCustomConfirmationDialog::_toggle(int group) {
    lastToggled_ = group;
    unfolded_[group] = !unfolded_[group];
    if (unfolded_[group]) {
        for (int g = 0; g < unfolded_.size(); ++g)
            if (g != group) unfolded_[g] = false;
    }
    _refresh();
}

void DeviceBatchCustomConfirmationDialog::_choose(int group, int model) {
    // Set before the state change below, because that change runs _refresh at once and the
    // highlight must already see the new group.
    chosenGroup_ = group;
    // Cards exist only for groups in brands_.data, so a row press always finds the data.
    const auto models = brands_.data->at(group).mobileBrandList.value_or(QList<MobileBrandList>());
    container_.get<DeviceManagerNotifier>().setMobileBrandList(models.at(model));
}

void DeviceBatchCustomConfirmationDialog::_refresh() {
    // chosenId is empty when nothing is chosen; the radio comparison below is also gated on
    // has_value.
    const std::optional<MobileBrandList>& chosen =
        container_.get<DeviceManagerNotifier>().state().mobileBrandList;
    const QString chosenId = chosen ? model_change::modelIdentity(*chosen, line_) : QString();
    const QList<DeviceBrandData> groups = brands_.data.value_or(QList<DeviceBrandData>());
    for (int g = 0; g < cards_.size(); ++g) {
        Card& card = cards_[g];
        const bool open = isUnfolded(g);
        card.frame->setFixedHeight(open ? kUnfolded : kFolded);
        card.list->setVisible(open);
        // Every arrow is the FoldArrow created in the constructor.
        static_cast<FoldArrow*>(card.arrow)->setUnfolded(open);
        // Highlights the card the choice was made in, while the radios below check any row whose
        // identity matches.
        const bool highlighted = chosen.has_value() && g == chosenGroup_;
        card.frame->setStyleSheet(operation_palette::choiceCardStyle(u"QFrame#brandCard"_s, highlighted));
        const auto models = groups.at(g).mobileBrandList.value_or(QList<MobileBrandList>());
        for (int m = 0; m < card.radios.size(); ++m)
            card.radios[m]->setValue(chosen.has_value() &&
                                     model_change::modelIdentity(models.at(m), line_) == chosenId);
    }
    // Confirm stays disabled while a send is in flight, so a second tap cannot start another.
    confirmButton()->setEnabled(chosen.has_value() && !sending_);
}

void DeviceBatchCustomConfirmationDialog::_confirm() {
    // Copied, not referenced, because the state can change while _send runs.
    const std::optional<MobileBrandList> chosen =
        container_.get<DeviceManagerNotifier>().state().mobileBrandList;
    if (!chosen || sending_) return;
    // A zijieyun model is sent by its property name; one without it cannot be sent at all.
    if (line_ == SupplierLine::zijieyun && chosen->propertyName.value_or(QString()).isEmpty()) {
        LumoDialog::showToast(kFailed, false);
        return;
    }
    sending_ = true;
    // Runs before the send starts, so the button is disabled at once.
    _refresh();
    // The send task is tied to this dialog.
    spawn(this, _send(*chosen));
}

QCoro::Task<> DeviceBatchCustomConfirmationDialog::_send(MobileBrandList model) {
    // Copied before the first suspension.
    const SupplierLine line = line_;
    // The zijieyun change runs under the overlay; the other lines send without one.
    user_action::LoadingGuard loading(line == SupplierLine::zijieyun ? kLoading : QString());
    std::exception_ptr failure;
    try {
        auto request = customRequest(line, model, phones_);
        // An exception from the request or from the check in accepted is kept in failure.
        user_action::accepted(co_await std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // The overlay is closed before the dialog is dismissed and before either toast.
    loading.close();
    // Dismissed on both outcomes, with the flag telling whether it succeeded.
    LumoDialog::dismiss(tag, !failure);
    if (failure) {
        LumoDialog::showToast(failureOf(failure), false);
        co_return;
    }
    // Only zijieyun and aliyun get the text announcing a restart; other lines get the plain
    // success text.
    const bool restarts = line == SupplierLine::zijieyun || line == SupplierLine::aliyun;
    LumoDialog::showToast(restarts ? successText : u"操作成功"_s, true);
}
