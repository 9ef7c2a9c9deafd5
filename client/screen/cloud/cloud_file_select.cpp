/*
 * Builds the cloud-file picker dialog: a storage box, action tiles, and a file list with type
 * tabs, all driven by DeviceCloudNotifier. CloudFileSelect owns the tiles and hides the batch ones
 * until files are selected and some phone is addressed. CloudFileScreen rebuilds its FileItem rows
 * whenever the filtered file list changes, and otherwise only updates their ticks. Rows and tiles
 * read the addressees at tap time and hand pushes, uninstalls and deletions to cloud_file_screen.
 * They pass the picker's phone id, so a picker opened for one phone targets only that phone.
 */
#include "screen/cloud/cloud_file_select.h"
#include "screen/cloud/cloud_palette.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "screen/cloud/cloud_disk_widgets.h"
#include "screen/cloud/cloud_file_screen.h"
#include "screen/cloud/cloud_file_upload.h"
#include "screen/cloud/file_upload_process_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The control selection of the device page and the phone records that say which may be operated.
struct Addressees {
    // Taken from a set, so the order is unspecified; push and remove order their targets by the
    // phone records instead.
    QStringList cloudIds;
    // The selected device records; operableTargets checks each of them against cloudIds.
    QList<Device> phones;
};

Addressees addressees(StateContainer& container) {
    const QSet<QString> chosen = container.get<DeviceManagerNotifier>().state().selectedDeviceCloudIds;
    return {QStringList(chosen.cbegin(), chosen.cend()),
            container.get<DeviceDataNotifier>().state().selectedDevices};
}

LumoTextButton* tile(const QString& text, QWidget* parent) {
    auto* made = new LumoTextButton(text, ButtonType::normal, parent);
    made->setFixedSize(76, 64);
    return made;
}

// One line cut with an ellipsis at the width the row gives it (and at most `cap` wide), so that a long name
// never widens the row past its buttons.
class ElidedLine : public QLabel {
  public:
    ElidedLine(QString text, std::optional<int> cap, QWidget* parent)
        : QLabel(parent), full_(std::move(text)), cap_(cap) {
        setTextFormat(Qt::PlainText);
        // Ignored horizontally: the text width never asks the layout for room, so the label takes
        // only what the row leaves.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Before the first resize the width is unknown, so the first refit uses only the cap, or
        // no limit when there is none.
        refit(cap_.value_or(QWIDGETSIZE_MAX));
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The width the layout gave, never above the cap: 300 wide with a cap of 160 elides at
        // 160.
        refit(std::min(width(), cap_.value_or(QWIDGETSIZE_MAX)));
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // A new font changes the text width, so the elision is redone.
        if (event->type() == QEvent::FontChange) refit(std::min(width(), cap_.value_or(QWIDGETSIZE_MAX)));
    }

  private:
    void refit(int room) {
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, room);
        // Setting the same text again is skipped, so an unchanged elision causes no needless
        // update.
        if (shown != text()) setText(shown);
    }

    // The whole text; text() holds only the elided form.
    QString full_;
    std::optional<int> cap_;
};

int pickerWidth() {
    const QWidget* host = LumoDialog::host();
    // Host width less 80, kept within 1000 to 1200: 1500 gives 1200, 900 gives 1000, and no host
    // gives 1000.
    return std::clamp(host ? host->width() - 80 : 1000, 1000, 1200);
}

}  // namespace

FileItem::FileItem(StateContainer& container, UserFileData file, QString phoneId, CloudFilePictures& pictures,
                   QWidget* parent)
    : QWidget(parent),
      container_(container),
      file_(std::move(file)),
      phoneId_(std::move(phoneId)),
      pictures_(pictures) {
    setFixedHeight(72);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    box_ = new PickBoxButton(this);
    // Starts empty; CloudFileScreen sets the real tick through setSelected.
    box_->setValue(PickBox::empty);
    row->addWidget(box_);
    picture_ = new QLabel(this);
    picture_->setFixedSize(45, 45);
    row->addWidget(picture_);
    row->addWidget(_buildFileTypeName(), 1);
    // Apps get "安装" and "卸载" in the primary style, and other files get "推送" and "删除" in the normal
    // style.
    const bool app = cloud_file_screen::isApp(file_);
    const ButtonType style = app ? ButtonType::primary : ButtonType::normal;
    first_ = new LumoTextButton(app ? u"安装"_s : u"推送"_s, style, this);
    first_->setFixedSize(72, 30);
    second_ = new LumoTextButton(app ? u"卸载"_s : u"删除"_s, style, this);
    second_->setFixedSize(72, 30);
    row->addWidget(first_);
    row->addWidget(second_);

    DeviceCloudNotifier& holder = container_.get<DeviceCloudNotifier>();
    // A ticked box deselects this file and any other value selects it; the shown tick then follows
    // from the notifier change through setSelected.
    connect(box_, &PickBoxButton::pressed, this,
            [this, &holder] { holder.selectFiles({file_}, box_->value() != PickBox::ticked); });
    // Reads the addressees at tap time so the current device selection is used; a non-empty
    // phoneId_ overrides them in push.
    first_->setOnTap([this] {
        const Addressees to = addressees(container_);
        HiDefend::spawn(
            cloud_file_screen::push(to.cloudIds, to.phones, {file_.id.value_or(QString())}, phoneId_));
    });
    second_->setOnTap([this, &holder] {
        const Addressees to = addressees(container_);
        // The task is made before the selection is touched, so its request is built from this
        // tap's addressees.
        auto removing = cloud_file_screen::remove(to.cloudIds, to.phones, {file_}, true, phoneId_);
        // Sent: a file that is not an app leaves the selection whatever the answer.
        if (!cloud_file_screen::isApp(file_)) holder.deleteSelectedSomeFile({file_.id.value_or(QString())});
        HiDefend::spawn(std::move(removing));
    });
    connect(&pictures_, &CloudFilePictures::loaded, this, [this](const QString& address) {
        // Only a row whose picture address matches redraws; the others keep theirs.
        if (file_.imgUrl == address) _showPicture();
    });
    // The first draw shows the robot, or the picture when it is already cached.
    _showPicture();
}

QString FileItem::shownName(const UserFileData& file) {
    const QString name = cloud_disk_view::plain(file.appName);
    // Apps show the name up to the first dot, so "demo.v2.apk" shows as "demo"; a name without a
    // dot stays whole.
    return cloud_file_screen::isApp(file) ? name.section(u'.', 0, 0) : name;
}

QWidget* FileItem::_buildFileTypeName() {
    auto* column = new QWidget(this);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 10, 0, 10);
    lines->setSpacing(2);
    const bool app = cloud_file_screen::isApp(file_);
    const QString name = shownName(file_);
    // App names are capped at 160 pixels; other names take the full width.
    name_ = new ElidedLine(name, app ? std::optional<int>(160) : std::nullopt, column);
    QFont nameFont = name_->font();
    nameFont.setPixelSize(14);
    nameFont.setBold(app);
    name_->setFont(nameFont);
    // The tooltip keeps the full name that elision may hide.
    name_->setToolTip(name);
    lines->addWidget(name_);
    if (app) {
        auto* store = new ElidedLine(cloud_disk_view::plain(file_.appStore), std::nullopt, column);
        store->setStyleSheet(lumo_sheet::text(cloud_palette::greyText, 12));
        lines->addWidget(store);
    }
    QString size = cloud_file_screen::sizeText(file_.storage.value_or(0));
    // Apps add the version after the size, as in "1.50MB  |  V2.0".
    if (app) size += u"  |  V"_s + file_.versionName.value_or(QString());
    size_ = new QLabel(size, column);
    size_->setTextFormat(Qt::PlainText);
    size_->setStyleSheet(lumo_sheet::text(cloud_palette::greyText, 12));
    // The stretch pushes the size line to the bottom of the 72-pixel row.
    lines->addStretch(1);
    lines->addWidget(size_);
    return column;
}

void FileItem::_showPicture() {
    // Asks at the widget's own pixel ratio; a picture still loading comes back as the robot, and
    // the loaded signal redraws it later.
    picture_->setPixmap(pictures_.picture(file_, 45, devicePixelRatioF()));
}

void FileItem::setSelected(bool selected) {
    // Only ticked or empty, so a single row never shows mixed.
    box_->setValue(selected ? PickBox::ticked : PickBox::empty);
}

CloudFileScreen::CloudFileScreen(StateContainer& container, QString phoneId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      holder_(container.get<DeviceCloudNotifier>()),
      phoneId_(std::move(phoneId)) {
    pictures_ = new CloudFilePictures(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 8);
    bar->setSpacing(8);
    selectAll_ = new PickBoxButton(this);
    bar->addWidget(selectAll_);
    // Tab position is the filter index passed to setFileTypeFilter and compared with
    // activeFileTypeIdx in _refresh.
    const QStringList names{u"全部"_s, u"应用"_s, u"文件"_s, u"图片"_s};
    for (int i = 0; i < names.size(); ++i) {
        auto* tab = new QPushButton(names.at(i), this);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFixedHeight(32);
        tab->setStyleSheet(
            u"QPushButton{border:none;padding:0 12px;color:%1;font-size:14px;}"
            "QPushButton:checked{color:%2;font-weight:bold;border-bottom:2px solid %2;}"_s.arg(
                cloud_palette::css(cloud_palette::tabText), cloud_palette::css(cloud_palette::accent)));
        connect(tab, &QPushButton::clicked, this, [this, i] { holder_.setFileTypeFilter(i); });
        tabs_ << tab;
        bar->addWidget(tab);
    }
    bar->addStretch(1);
    column->addLayout(bar);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(lumo_sheet::fill(cloud_palette::divider));
    column->addWidget(divider);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet(u"QScrollArea{background:white;}"_s);
    auto* list = new QWidget(scroll_);
    list->setObjectName(u"cloudFileRows"_s);
    list->setStyleSheet(u"#cloudFileRows{background:white;}"_s);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // A trailing stretch keeps the rows at the top while the list is short.
    rows_->addStretch(1);
    scroll_->setWidget(list);
    column->addWidget(scroll_, 1);

    connect(selectAll_, &PickBoxButton::pressed, this, [this] { cloud_disk_view::tapSelectAll(holder_); });
    connect(&holder_, &NotifierBase::changed, this, &CloudFileScreen::_refresh);
    // A reload request, as deleteFiles makes after a removal, refetches the file list.
    connect(&holder_, &DeviceCloudNotifier::reloadRequested, this, [this] { holder_.getUserCloudFiles(); });
    // Shows what the notifier already holds before the fetch below starts.
    _refresh();
    holder_.getUserCloudFiles();
}

QList<FileItem*> CloudFileScreen::items() const {
    QList<FileItem*> found;
    // The cast skips divider lines and the stretch, so only file rows are returned.
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* item = qobject_cast<FileItem*>(rows_->itemAt(i)->widget())) found << item;
    return found;
}

void CloudFileScreen::_refresh() {
    const DeviceCloudState& state = holder_.state();
    selectAll_->setValue(cloud_disk_view::selectAllBoxOf(state));
    // The tabs show the filter in force, also one set on the cloud-disk page.
    for (int i = 0; i < tabs_.size(); ++i) tabs_.at(i)->setChecked(i == state.activeFileTypeIdx);
    const QList<UserFileData> files = state.filteredCloudFiles();
    // Compared by value, so a change that leaves the filtered list equal, such as a new selection,
    // skips the rebuild and only updates ticks.
    if (files != shown_) {
        shown_ = files;
        // Rows go later: the tap that changed the list may come from one of them.
        for (FileItem* item : items()) {
            rows_->removeWidget(item);
            item->hide();
            item->deleteLater();
        }
        // The dividers still in the layout are deleted later too; then every layout item, the
        // stretch included, is taken out and freed, leaving an empty layout.
        for (int i = 0; i < rows_->count(); ++i) {
            if (QWidget* line = rows_->itemAt(i)->widget()) line->deleteLater();
        }
        while (rows_->count() > 0) delete rows_->takeAt(0);
        QWidget* list = scroll_->widget();
        for (qsizetype i = 0; i < files.size(); ++i) {
            // A divider goes only between rows: 3 files give file, line, file, line, file, then
            // the stretch.
            if (i > 0) {
                auto* line = new QWidget(list);
                line->setFixedHeight(1);
                line->setStyleSheet(lumo_sheet::fill(cloud_palette::rowLine));
                rows_->addWidget(line);
            }
            rows_->addWidget(new FileItem(container_, files.at(i), phoneId_, *pictures_, list));
        }
        rows_->addStretch(1);
    }
    const QStringList chosen = state.selectedFileIds();
    // Runs on every change, so ticks follow the selection even without a rebuild.
    for (FileItem* item : items()) item->setSelected(chosen.contains(item->file().id.value_or(QString())));
}

CloudFileSelect::CloudFileSelect(StateContainer& container, QString phoneId, QWidget* parent)
    : LumoDialogBox(
          [&container] {
              // The options come from a lambda called in place, because the base class needs them
              // before the constructor body runs.
              LumoDialogBox::Options options;
              options.headerHeight = 40;
              options.radius = LumoCorners::all(10);
              options.width = pickerWidth();
              options.height = 700;
              // Closing resets the shared file-type filter to 0 before dismissing with false.
              options.onClose = [&container] {
                  container.get<DeviceCloudNotifier>().setFileTypeFilter(0);
                  LumoDialog::dismiss(tag, false);
              };
              return options;
          }(),
          new QWidget, parent),
      container_(container),
      holder_(container.get<DeviceCloudNotifier>()),
      phoneId_(std::move(phoneId)) {
    // All content goes into the frame's body widget, which was passed to the base as a fresh
    // QWidget.
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(12);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    storage_ =
        new CloudStorageBox(u"免费云盘空间"_s, u" / "_s, u":/images/ic_storage.png"_s, holder_, body());
    // The fixed size keeps the storage box and the 76×64 tiles on one row.
    storage_->setFixedSize(500, 64);
    boxes->addWidget(storage_);
    add_ = tile(u"添加"_s, body());
    delete_ = tile(u"删除"_s, body());
    progress_ = tile(u"进度"_s, body());
    batchPush_ = tile(u"批量推送"_s, body());
    batchUninstall_ = tile(u"批量卸载"_s, body());
    for (LumoTextButton* each : {add_, delete_, progress_, batchPush_, batchUninstall_})
        boxes->addWidget(each);
    boxes->addStretch(1);
    column->addLayout(boxes);
    files_ = new CloudFileScreen(container_, phoneId_, body());
    column->addWidget(files_, 1);

    // The tile awaits the pick and upload; From::picker marks where the upload started from.
    add_->setOnTapAsync(
        [this] { return container_.get<CloudFilePicks>().pickAndUpload(cloud_file_upload::From::picker); });
    delete_->setOnTap([this] {
        const QStringList ids = holder_.state().selectedFileIds();
        // With nothing selected, only a toast shows.
        if (ids.isEmpty()) return LumoDialog::showToast(u"请选择需要删除的文件"_s, false);
        // With clearSelection false, only these ids leave the selection after the reload.
        HiDefend::spawn(cloud_file_screen::deleteFiles(holder_, ids, /*clearSelection=*/false));
    });
    progress_->setOnTap([] { FileUploadProcessDialog::open(); });
    // Pushes every selected file by id, to phoneId_ alone when it is set, else to the operable
    // chosen phones.
    batchPush_->setOnTap([this] {
        const Addressees to = addressees(container_);
        HiDefend::spawn(
            cloud_file_screen::push(to.cloudIds, to.phones, holder_.state().selectedFileIds(), phoneId_));
    });
    batchUninstall_->setOnTap([this] {
        const Addressees to = addressees(container_);
        // isSingle is false, so a batch never takes the disk-delete branch of remove.
        HiDefend::spawn(cloud_file_screen::remove(to.cloudIds, to.phones, holder_.state().selectedFiles,
                                                  false, phoneId_));
    });
    // The file selection and the device selection both decide the batch tiles, so a change to
    // either refreshes them.
    connect(&holder_, &NotifierBase::changed, this, &CloudFileSelect::_refreshTiles);
    connect(&container_.get<DeviceManagerNotifier>(), &NotifierBase::changed, this,
            &CloudFileSelect::_refreshTiles);
    _refreshTiles();
    // Starts updateCloudDisk as soon as the dialog is built, spawned with the dialog.
    spawn(this, holder_.updateCloudDisk());
}

void CloudFileSelect::open(StateContainer& container, QString phoneId) {
    // The builder copies the container address and the phone id, so it can build the dialog after
    // open returns.
    StateContainer* scope = &container;
    // The coroutine lambda captures nothing and takes the builder as a parameter, so the builder
    // lives in the coroutine frame rather than in a lambda object that ends with this statement.
    spawn(LumoDialog::host(), [](LumoDialog::Builder builder) -> QCoro::Task<> {
        co_await LumoDialog::show(std::move(builder), tag);
    }([scope, phoneId] { return static_cast<QWidget*>(new CloudFileSelect(*scope, phoneId)); }));
}

void CloudFileSelect::_refreshTiles() {
    const QList<UserFileData>& chosen = holder_.state().selectedFiles;
    const bool addressed = !phoneId_.isEmpty() ||
                           !container_.get<DeviceManagerNotifier>().state().selectedDeviceCloudIds.isEmpty();
    // Batch tiles need a selection and an addressee, either the picker's own phone or chosen
    // devices.
    const bool batch = !chosen.isEmpty() && addressed;
    batchPush_->setVisible(batch);
    // Batch uninstall also needs at least one app among the selected files.
    batchUninstall_->setVisible(batch &&
                                std::any_of(chosen.cbegin(), chosen.cend(), cloud_file_screen::isApp));
}
