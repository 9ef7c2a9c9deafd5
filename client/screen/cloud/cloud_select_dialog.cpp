/*
 * Builds two dialogs that act on the files chosen on the cloud disk: a phone picker that pushes
 * those files to the picked phones or uninstalls them, and a question that deletes them. Both open
 * through openUnderTag, which spawns a coroutine on the dialog host to show a freshly built dialog
 * under the class's tag, where a click on the mask closes it. Every button and close action ends
 * by dismissing that same tag. The chosen files come from DeviceCloudNotifier and the picked
 * phones from DeviceTreeNotifier, both looked up in the StateContainer the dialog was opened with.
 * The actual work is spawned through HiDefend and never awaited.
 */
#include "screen/cloud/cloud_select_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_tree_notifier.h"
#include "screen/cloud/cloud_file_screen.h"
#include "screen/commons/devices_tree_common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// The frame both dialogs share: a 40 px header and 10 px corners, with the size and the close
// action chosen per dialog.
LumoDialogBox::Options frame(QString title, int width, int height, std::function<void()> onClose) {
    LumoDialogBox::Options options;
    options.title = std::move(title);
    options.headerHeight = 40;
    options.radius = LumoCorners::all(10);
    options.width = width;
    options.height = height;
    options.onClose = std::move(onClose);
    return options;
}

// The builder and tag are moved into the capture-less coroutine's parameters, so they live in its
// frame as long as the show lasts. The caller returns at once.
void openUnderTag(const QString& tag, LumoDialog::Builder builder) {
    spawn(LumoDialog::host(), [](LumoDialog::Builder b, QString t) -> QCoro::Task<> {
        co_await LumoDialog::show(std::move(b), t, /*clickMaskDismiss=*/true);
    }(std::move(builder), tag));
}

}  // namespace

CloudSelectDialog::CloudSelectDialog(StateContainer& container, int mode, QWidget* parent)
    : LumoDialogBox(frame(u"选择云机"_s, 400, 600,
                          [&container] {
                              // The tree is re-initialised with DeviceTreeType::unset. The lambda
                              // holds the container by reference, so the container must outlive
                              // the dialog.
                              container.get<DeviceTreeNotifier>().init(DeviceTreeType::unset);
                              LumoDialog::dismiss(tag);
                          }),
                    new QWidget, parent),
      container_(container),
      mode_(mode) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    // The picker is bound to the same DeviceTreeNotifier that _confirm reads the selected devices
    // from.
    picker_ = new DevicesTreeCommon(container_.get<DeviceTreeNotifier>(), false, body());
    column->addWidget(picker_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Only pushMode gets the upload label; any other mode value gets the uninstall label.
    confirm_ = new LumoTextButton(mode_ == pushMode ? u"上传"_s : u"卸载"_s, ButtonType::primary, body());
    confirm_->setFixedSize(88, 32);
    confirm_->setOnTap([this] { _confirm(); });
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
}

void CloudSelectDialog::open(StateContainer& container, int mode) {
    StateContainer* scope = &container;
    // Only the container's address is captured, so the builder can be copied freely. The dialog
    // itself is created only when the builder runs.
    openUnderTag(tag, [scope, mode] { return static_cast<QWidget*>(new CloudSelectDialog(*scope, mode)); });
}

void CloudSelectDialog::_confirm() {
    const QList<Device> picked = container_.get<DeviceTreeNotifier>().state().selectedDevices;
    QStringList cloudIds;
    // A phone without a cloud id adds an empty string, so cloudIds stays index-aligned with
    // picked. For example, three picks with the second lacking an id give three entries, the
    // middle one empty.
    for (const Device& phone : picked) cloudIds << phone.cloudId.value_or(QString());
    const DeviceCloudState& cloud = container_.get<DeviceCloudNotifier>().state();
    // A push sends only the selected file ids, while an uninstall hands remove the selected file
    // records themselves.
    if (mode_ == pushMode) {
        HiDefend::spawn(cloud_file_screen::push(cloudIds, picked, cloud.selectedFileIds()));
    } else {
        HiDefend::spawn(cloud_file_screen::remove(cloudIds, picked, cloud.selectedFiles));
    }
    // The spawned task is not awaited, so the dialog closes as soon as the work has started.
    LumoDialog::dismiss(tag);
}

DeleteFileDialog::DeleteFileDialog(StateContainer& container, QWidget* parent)
    : LumoDialogBox(frame(u"删除应用"_s, 380, 225, [] { LumoDialog::dismiss(tag); }), new QWidget, parent),
      container_(container) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 24);
    auto* question = new QLabel(u"确认删除选中项吗？"_s, body());
    question->setAlignment(Qt::AlignCenter);
    column->addWidget(question, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setFixedSize(88, 32);
    // Cancel only dismisses; the disk selection stays as it was.
    cancel_->setOnTap([] { LumoDialog::dismiss(tag); });
    confirm_ = new LumoTextButton(u"确认"_s, ButtonType::primary, body());
    confirm_->setFixedSize(88, 32);
    confirm_->setOnTap([this] { _confirm(); });
    buttons->addWidget(cancel_);
    buttons->addSpacing(16);
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void DeleteFileDialog::open(StateContainer& container) {
    StateContainer* scope = &container;
    openUnderTag(tag, [scope] { return static_cast<QWidget*>(new DeleteFileDialog(*scope)); });
}

void DeleteFileDialog::_confirm() {
    DeviceCloudNotifier& cloud = container_.get<DeviceCloudNotifier>();
    const QStringList ids = cloud.state().selectedFileIds();
    // With no file selected, a toast appears and the dialog stays open.
    if (ids.isEmpty()) {
        LumoDialog::showToast(u"请选择需要删除的文件"_s, false);
        return;
    }
    // Dismissal comes before the delete starts. The delete asks for the selection to be cleared
    // afterwards.
    LumoDialog::dismiss(tag);
    HiDefend::spawn(cloud_file_screen::deleteFiles(cloud, ids, /*clearSelection=*/true));
}
