/*
 * Sets the screen resolution of cloud phones picked in a device tree to one of two sizes. The
 * picks live in the DeviceTreeNotifier of the given container. The constructor builds the layout,
 * wires holder changes to _refresh, and after the first event-loop turn runs _open. _open
 * initialises and syncs the tree, preselects the given ids, then marks itself ready. _confirm maps
 * the chosen size to a dictionary code and sends it for the picked ids, while _cancel drops the
 * picks and closes.
 */
#include "screen/device_operation/resolution/device_resolution_config_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_action.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/commons/operation_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// A size to choose: a press anywhere on the box chooses it.
class ChoiceBox : public QFrame {
  public:
    ChoiceBox(std::function<void()> onPress, QWidget* parent) : QFrame(parent), onPress_(std::move(onPress)) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(300, 48);
        // The name is matched by the QFrame#choice selector that _refresh styles the boxes with.
        setObjectName(u"choice"_s);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onPress_();
    }

  private:
    std::function<void()> onPress_;
};

LumoDialogBox::Options frameOptions(std::function<void()> onClose) {
    LumoDialogBox::Options options;
    // Closing from the frame also goes through _cancel, so the picks are dropped there too.
    options.onClose = std::move(onClose);
    options.title = u"调整云机分辨率"_s;
    options.width = 1000;
    options.height = 600;
    return options;
}

// "设置失败" and the service's reason when it gave one; any other error as the client words it.
QString settingFailure(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& failure) {
        // The message is trimmed, so whitespace alone counts as no reason. For example, "  busy "
        // gives "设置失败：busy".
        const QString msg = failure.failureKind() ? QString() : failure.msg().value_or(QString()).trimmed();
        return msg.isEmpty() ? u"设置失败"_s : u"设置失败："_s + msg;
    } catch (...) {
    }
    return user_action::failureText(error);
}

}  // namespace

QString DeviceResolutionConfigDialog::dictCodeFor(const Json& dictionary, const QString& label) {
    // Anything but an array yields an empty code.
    if (!dictionary.is_array()) return {};
    for (const Json& entry : dictionary) {
        // Entries are checked in order, so a non-object entry before the match throws, while
        // entries after the match are never inspected.
        json_kind::requireObject(entry);
        if (json_kind::textForm(entry, "dictLabel") != label) continue;
        return json_kind::textForm(entry, "dictCode").value_or(QString());
    }
    return {};
}

DeviceResolutionConfigDialog::DeviceResolutionConfigDialog(StateContainer& container, Json dictionary,
                                                           QSet<QString> preselected, QWidget* parent)
    : LumoDialogBox(frameOptions([this] { _cancel(); }), new QWidget, parent),
      container_(container),
      holder_(container.get<DeviceTreeNotifier>()),
      dictionary_(std::move(dictionary)),
      preselected_(std::move(preselected)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    auto* note = new QLabel(u"调整后自动重启云手机，耗时1~5分钟，请耐心等待"_s, body());
    note->setStyleSheet(lumo_sheet::text(operation_palette::warning));
    column->addWidget(note);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(24);
    picker_ = new DevicesTreeCommon(holder_, false, body());
    picker_->setFixedWidth(300);
    middle->addWidget(picker_);
    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    auto* heading = new QLabel(u"选择云机分辨率"_s, body());
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    right->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // These texts are only for display; the dictionary lookup uses firstLabel and secondLabel.
    const QString labels[2] = {u"720*1280(默认)"_s, u"1080*1920"_s};
    for (int i = 0; i < 2; ++i) {
        // The box with index 0 is the first size, so pressing it calls _choose(true).
        auto* box = new ChoiceBox([this, i] { _choose(i == 0); }, body());
        auto* boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(16, 0, 16, 0);
        // Box 0 starts checked, matching first_ being true.
        marks_[i] = new LumoCircleCheckbox(i == 0, labels[i], box);
        marks_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        boxRow->addWidget(marks_[i]);
        boxRow->addStretch(1);
        choices_[i] = box;
        row->addWidget(box);
    }
    row->addStretch(1);
    right->addLayout(row);
    right->addStretch(1);
    middle->addLayout(right, 1);
    column->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setFixedSize(88, 32);
    cancel_->setOnTap([this] { _cancel(); });
    confirm_ = new LumoTextButton(u"确认调整"_s, ButtonType::primary, body());
    confirm_->setFixedSize(120, 32);
    confirm_->setOnTapAsync([this] { return _confirm(); });
    buttons->addWidget(cancel_);
    buttons->addSpacing(16);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // A change in the picks reruns _refresh, which enables confirm once any phone is picked.
    connect(&holder_, &NotifierBase::changed, this, &DeviceResolutionConfigDialog::_refresh);
    _refresh();
    // After the first frame, as the picker is then on screen.
    QTimer::singleShot(0, this, [this] { spawn(this, _open()); });
}

QCoro::Task<> DeviceResolutionConfigDialog::show(StateContainer& container, Json dictionary,
                                                 QSet<QString> preselected) {
    StateContainer* scope = &container;
    // The builder copies the dictionary and preselected ids into each dialog it builds.
    LumoDialog::Builder builder = [scope, dictionary = std::move(dictionary), preselected] {
        auto* dialog = new DeviceResolutionConfigDialog(*scope, dictionary, preselected);
        return static_cast<QWidget*>(dialog);
    };
    // Awaited, so show completes only when the dialog has closed.
    auto shown = LumoDialog::show(std::move(builder), tag);
    co_await std::move(shown);
}

QCoro::Task<> DeviceResolutionConfigDialog::_open() {
    // The dialog can be closed and deleted during the awaits. It is checked after each one, and
    // holder and preselected are kept in locals so no member is read after that.
    QPointer<DeviceResolutionConfigDialog> self(this);
    DeviceTreeNotifier* holder = &holder_;
    const QSet<QString> preselected = preselected_;
    // Resets the tree to the resolution type before devices are synced.
    holder->init(DeviceTreeType::resolutionRatio);
    auto sync = holder->syncDevicesData();
    co_await std::move(sync);
    if (!self) co_return;
    // With no preselected ids, the preselect step is skipped and the dialog becomes ready right
    // after the sync.
    if (!preselected.isEmpty()) {
        auto preselect = holder->preselectCheckableDevices(preselected);
        co_await std::move(preselect);
        if (!self) co_return;
    }
    ready_ = true;
    Q_EMIT ready();
}

void DeviceResolutionConfigDialog::_refresh() {
    for (int i = 0; i < 2; ++i) {
        // Box i is chosen when its index matches first_. With first_ false, box 0 is unchecked and
        // box 1 is checked.
        const bool chosen = (i == 0) == first_;
        marks_[i]->setValue(chosen);
        choices_[i]->setStyleSheet(operation_palette::choiceCardStyle(u"QFrame#choice"_s, chosen));
    }
    // A size is always chosen, so only an empty pick list disables confirm.
    confirm_->setEnabled(!holder_.state().selectedDevices.isEmpty());
}

void DeviceResolutionConfigDialog::_choose(bool first) {
    // Choosing the size already chosen does nothing.
    if (first == first_) return;
    first_ = first;
    _refresh();
}

void DeviceResolutionConfigDialog::_cancel() {
    // Drops the picks before closing.
    holder_.init(DeviceTreeType::resolutionRatio);
    LumoDialog::dismiss(tag);
}

QCoro::Task<> DeviceResolutionConfigDialog::_confirm() {
    user_action::LoadingGuard loading(u"正在设置云机分辨率..."_s);
    QStringList ids;
    QString code;
    try {
        // Reading the ids or looking up the code can throw. The toast is shown and the dialog
        // stays open; a label with no entry yields an empty code, which is sent as it is.
        ids = holder_.state().selectedDeviceIdList();
        code = dictCodeFor(dictionary_, first_ ? firstLabel : secondLabel);
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto request = device_module::setResolution(ids, code);
        user_action::accepted(co_await std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // The overlay closes before either toast. A failure keeps the dialog open, while success
    // dismisses it and then shows the toast.
    loading.close();
    if (failure) {
        LumoDialog::showToast(settingFailure(failure), false);
        co_return;
    }
    LumoDialog::dismiss(tag);
    LumoDialog::showToast(u"设置分辨率成功"_s, true);
}
