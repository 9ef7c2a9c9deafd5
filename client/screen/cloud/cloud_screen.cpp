/*
 * Builds the cloud-disk page. The left column holds the storage box, the add-file button, the
 * upload-progress link and one filter bar per file type. The right panel holds a toolbar and a
 * wrapping grid of file tiles. All three parts read DeviceCloudNotifier and repaint when it
 * signals changed: the bars recount, the grid model refreshes and the select-all box resyncs. Taps
 * go back to the notifier as filter, selection, reload or push requests. The filter bars' labels,
 * counts and active flag sit in one function-local static list that every instance of the page
 * shares.
 */
#include "screen/cloud/cloud_screen.h"
#include "screen/cloud/cloud_palette.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_cloud_notifier.h"
#include "provider/device_data_notifier.h"
#include "provider/device_manager_notifier.h"
#include "provider/device_tree_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/cloud/cloud_disk_widgets.h"
#include "screen/cloud/cloud_file_screen.h"
#include "screen/cloud/cloud_file_upload.h"
#include "screen/cloud/cloud_select_dialog.h"
#include "screen/cloud/file_upload_process_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Each grid cell is the tile plus these gaps, and the tile is offset by half of each gap, so the
// spacing is split evenly around every tile.
constexpr int kHorizontalGap = 16;
constexpr int kVerticalGap = 12;
constexpr QColor kPageGround = cloud_palette::pageGround;
constexpr QColor kGreyText = cloud_palette::greyText;
constexpr QColor kNameText = cloud_palette::nameText;

// Pixel sizes keep text the same size in device-independent pixels whatever the font's point-size
// scaling.
QFont pixelFont(int px, bool bold = false) {
    QFont font;
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

}  // namespace

// The list position is the file-type index: 0 counts every file, and the other positions match
// UserFileData::fileType. Counts start at 0 and are filled in by CloudScreen::_refreshBars.
QList<CloudAppTypeInfo>& appTypeInfoList() {
    static QList<CloudAppTypeInfo> entries = {
        {u"全部"_s, 0, u":/svg/cloud_all.svg"_s, u":/svg/cloud_all_active.svg"_s, true},
        {u"应用"_s, 0, u":/svg/cloud_app.svg"_s, u":/svg/cloud_app_active.svg"_s, false},
        {u"文件"_s, 0, u":/svg/cloud_file.svg"_s, u":/svg/cloud_file_active.svg"_s, false},
        {u"图片"_s, 0, u":/svg/cloud_pic.svg"_s, u":/svg/cloud_pic_active.svg"_s, false},
    };
    return entries;
}

void setCloudLeftActive(int index) {
    QList<CloudAppTypeInfo>& entries = appTypeInfoList();
    // An index outside the list leaves no entry active.
    for (int i = 0; i < entries.size(); ++i) entries[i].active = i == index;
}

CloudLeftBar::CloudLeftBar(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
}

void CloudLeftBar::setEntry(const CloudAppTypeInfo& entry) {
    entry_ = entry;
    update();
}

QString CloudLeftBar::label() const {
    // Gives text such as "name(3)" from the entry's name and count.
    return entry_.name + u"("_s + QString::number(entry_.count) + u")"_s;
}

void CloudLeftBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (entry_.active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(cloud_palette::selectedTile);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QPixmap icon =
        lumo_svg::render(entry_.active ? entry_.activeIcon : entry_.icon, {20, 20}, devicePixelRatioF());
    // Centres the 20-pixel icon vertically: with the fixed height of 40 it lands at y = 10. The
    // text starts at x = 46, after the icon's 16 + 20 pixels and a 10-pixel gap.
    painter.drawPixmap(16, (height() - 20) / 2, icon);
    painter.setFont(pixelFont(14, entry_.active));
    painter.setPen(entry_.active ? kNameText : kGreyText);
    painter.drawText(QRect(46, 0, width() - 52, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

void CloudLeftBar::mouseReleaseEvent(QMouseEvent* event) {
    // The bar emits only when the release falls inside its rect, so pressing and dragging off it
    // cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(index_);
}

void CloudFileModel::setFiles(QList<UserFileData> files, QStringList selectedIds) {
    // When only the selection changed, the model sends dataChanged for SelectedRole over all rows
    // instead of resetting. An empty list emits nothing, since rows 0 to -1 are not valid.
    if (files == files_) {
        if (selectedIds == selectedIds_) return;
        selectedIds_ = std::move(selectedIds);
        if (!files_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(files_.size()) - 1), {SelectedRole});
        return;
    }
    beginResetModel();
    files_ = std::move(files);
    selectedIds_ = std::move(selectedIds);
    endResetModel();
}

int CloudFileModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(files_.size());
}

QVariant CloudFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= files_.size()) return {};
    const UserFileData& file = files_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return file.appName.value_or(QString());
        case SelectedRole:
            // Selection is membership of the file's id in selectedIds_. A file without an id is
            // looked up as an empty string.
            return selectedIds_.contains(file.id.value_or(QString()));
        default:
            return {};
    }
}

void CloudFileModel::pictureLoaded(const QString& address) {
    // Every row sharing the loaded address repaints, so duplicate pictures all refresh from one
    // load.
    for (int row = 0; row < files_.size(); ++row) {
        if (files_.at(row).imgUrl == address) Q_EMIT dataChanged(index(row), index(row));
    }
}

CloudFileItem::CloudFileItem(CloudFilePictures& pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

QRect CloudFileItem::tileRect(const QRect& cell) {
    // Places the fixed-size tile half a gap (8, 6) in from the cell's top-left corner.
    return {cell.topLeft() + QPoint(kHorizontalGap / 2, kVerticalGap / 2), QSize(tileWidth, tileHeight)};
}

QRect CloudFileItem::boxRect(const QRect& cell) {
    const QRect tile = tileRect(cell);
    // The 17-pixel box sits 10 pixels below the tile's top, and its right edge is 11 pixels in
    // from the tile's right edge.
    return {tile.right() - 27, tile.top() + 10, 17, 17};
}

QRect CloudFileItem::linkRect(const QRect& cell) {
    const QRect tile = tileRect(cell);
    // The link is the strip below y offset 124, just under the divider drawn at 123, and it runs
    // to the tile's bottom.
    return {tile.left(), tile.top() + 124, tile.width(), tile.height() - 124};
}

QString CloudFileItem::linkText(const UserFileData& file) {
    // Apps and other files get different link labels.
    return cloud_file_screen::isApp(file) ? u"安裝"_s : u"推送"_s;
}

QString CloudFileItem::detailText(const UserFileData& file) {
    QString text = cloud_file_screen::sizeText(file.storage.value_or(0));
    // For apps the size is followed by "  |  V" and the version name, which is empty if the
    // version is missing.
    if (cloud_file_screen::isApp(file)) text += u"  |  V"_s + file.versionName.value_or(QString());
    return text;
}

void CloudFileItem::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* model = qobject_cast<const CloudFileModel*>(index.model());
    // The delegate relies on CloudFileModel::file, so rows from any other model are left
    // unpainted.
    if (!model) return;
    const UserFileData& file = model->file(index.row());
    const QRect tile = tileRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(lumo_palette::hairLine, 1));
    painter->setBrush(lumo_palette::white);
    // The half-pixel inset puts the 1-pixel pen on pixel centres so the rounded border stays
    // sharp.
    painter->drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(tile.left() + 12, tile.top() + 12, pictures_.picture(file, 40, ratio));
    LumoCheckbox::paintBox(*painter, boxRect(option.rect), index.data(CloudFileModel::SelectedRole).toBool());

    // The text column leaves a 12-pixel margin on both sides, and every line is elided to this
    // width.
    const int inner = tile.width() - 24;
    const QFontMetrics nameMetrics(pixelFont(13, true));
    painter->setFont(pixelFont(13, true));
    painter->setPen(kNameText);
    painter->drawText(QRect(tile.left() + 12, tile.top() + 58, inner, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(cloud_disk_view::plain(file.appName), Qt::ElideRight, inner));
    painter->setFont(pixelFont(11));
    painter->setPen(kGreyText);
    const QFontMetrics small(pixelFont(11));
    // The store line at offset 78 is drawn only for apps that have a store name. The detail line
    // at 96 is always drawn.
    if (cloud_file_screen::isApp(file) && file.appStore) {
        painter->drawText(QRect(tile.left() + 12, tile.top() + 78, inner, 16),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          small.elidedText(*file.appStore, Qt::ElideRight, inner));
    }
    painter->drawText(QRect(tile.left() + 12, tile.top() + 96, inner, 16), Qt::AlignLeft | Qt::AlignVCenter,
                      small.elidedText(detailText(file), Qt::ElideRight, inner));
    painter->setPen(QPen(lumo_palette::hairLine, 1));
    painter->drawLine(tile.left() + 1, tile.top() + 123, tile.right() - 1, tile.top() + 123);
    painter->setFont(pixelFont(13));
    painter->setPen(lumo_palette::accent);
    painter->drawText(linkRect(option.rect), Qt::AlignCenter, linkText(file));
    painter->restore();
}

// Matches the grid size set on the list, so layout and painting agree on the cell.
QSize CloudFileItem::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {tileWidth + kHorizontalGap, tileHeight + kVerticalGap};
}

CloudFileList::CloudFileList(StateContainer& container, QWidget* parent)
    : QListView(parent), container_(container), holder_(container.get<DeviceCloudNotifier>()) {
    // Icon mode with left-to-right wrapping and Adjust resize lays the tiles out again whenever
    // the view's width changes.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setGridSize({CloudFileItem::tileWidth + kHorizontalGap, CloudFileItem::tileHeight + kVerticalGap});
    // Selection lives in DeviceCloudNotifier as selected ids, not in the view, so the view's own
    // selection is turned off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"QListView{background:transparent;}"_s);
    pictures_ = new CloudFilePictures(this);
    model_ = new CloudFileModel(this);
    setModel(model_);
    setItemDelegate(new CloudFileItem(*pictures_, this));
    // A loaded picture makes the model repaint the matching rows, and the delegate then draws the
    // cached picture.
    connect(pictures_, &CloudFilePictures::loaded, model_, &CloudFileModel::pictureLoaded);
    connect(&holder_, &NotifierBase::changed, this, &CloudFileList::_refresh);
    connect(&holder_, &DeviceCloudNotifier::reloadRequested, this, [this] { holder_.getUserCloudFiles(); });
    // Shows the notifier's current files at once, before the fetch started on the next line
    // returns.
    _refresh();
    holder_.getUserCloudFiles();
}

QRect CloudFileList::tileBox(int row) const {
    // The box and link rects are in viewport coordinates, as visualRect returns them.
    return CloudFileItem::boxRect(visualRect(model_->index(row)));
}

QRect CloudFileList::tileLink(int row) const {
    return CloudFileItem::linkRect(visualRect(model_->index(row)));
}

void CloudFileList::_refresh() {
    const DeviceCloudState& state = holder_.state();
    // setFiles decides whether this is a full reset or only a selection repaint.
    model_->setFiles(state.filteredCloudFiles(), state.selectedFileIds());
}

void CloudFileList::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first so the view keeps its normal release handling. Clicks outside
    // the box and the link do nothing.
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return;
    // The row's data is copied here, before the notifier is told anything.
    const UserFileData file = model_->file(index.row());
    if (CloudFileItem::boxRect(visualRect(index)).contains(at)) {
        // The box sends the inverse of the row's current selected state.
        holder_.selectFiles({file}, !index.data(CloudFileModel::SelectedRole).toBool());
    } else if (CloudFileItem::linkRect(visualRect(index)).contains(at)) {
        // The link addresses the device page's control selection, as the picker's row buttons do.
        const QSet<QString> chosen = container_.get<DeviceManagerNotifier>().state().selectedDeviceCloudIds;
        // The push is spawned and not awaited, so the click handler returns at once.
        HiDefend::spawn(cloud_file_screen::push(QStringList(chosen.cbegin(), chosen.cend()),
                                                container_.get<DeviceDataNotifier>().state().selectedDevices,
                                                {file.id.value_or(QString())}));
    }
}

CloudFileOperate::CloudFileOperate(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), holder_(container.get<DeviceCloudNotifier>()) {
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    selectAll_ = new PickBoxButton(this);
    row->addWidget(selectAll_);
    auto* all = new QLabel(u"全选"_s, this);
    row->addWidget(all);
    row->addSpacing(8);
    // Each toolbar button gets a 16-pixel icon, a fixed height of 32 and the given width, and is
    // added to the row in call order. The stretch therefore splits refresh and delete from push
    // and uninstall.
    const auto button = [this, row](const QString& text, const QString& icon, ButtonType type, int width) {
        auto* made = new LumoTextButton(text, type, this);
        made->setPicture(icon, {16, 16});
        made->setFixedSize(width, 32);
        row->addWidget(made);
        return made;
    };
    refresh_ = button(u"刷新"_s, u":/svg/cloud_refresh.svg"_s, ButtonType::normal, 80);
    delete_ = button(u"删除"_s, u":/svg/delete.svg"_s, ButtonType::normal, 80);
    row->addStretch(1);
    push_ = button(u"上传至云机"_s, u":/svg/cloud_upload_batch.svg"_s, ButtonType::primary, 120);
    uninstall_ = button(u"卸载"_s, u":/svg/cloud_unload.svg"_s, ButtonType::normal, 80);

    connect(selectAll_, &PickBoxButton::pressed, this, [this] { cloud_disk_view::tapSelectAll(holder_); });
    // Refresh and delete need a signed-in user; otherwise they only show a toast.
    refresh_->setOnTap([this] {
        if (!_signedIn()) return LumoDialog::showToast(u"请登录后操作"_s, false);
        holder_.requestReload();
    });
    delete_->setOnTap([this] {
        if (!_signedIn()) return LumoDialog::showToast(u"请登录后操作"_s, false);
        DeleteFileDialog::open(container_);
    });
    push_->setOnTap([this] {
        // Push and uninstall need at least one selected file before the device chooser opens.
        if (holder_.state().selectedFiles.isEmpty())
            return LumoDialog::showToast(u"请选择需要推送的文件"_s, false);
        _openChooser(CloudSelectDialog::pushMode);
    });
    uninstall_->setOnTap([this] {
        if (holder_.state().selectedFiles.isEmpty())
            return LumoDialog::showToast(u"请选择需要卸载的文件"_s, false);
        _openChooser(CloudSelectDialog::uninstallMode);
    });
    // The select-all box is derived from the whole state on each change, so it follows selections
    // made in the grid too.
    const auto refreshBox = [this] {
        selectAll_->setValue(cloud_disk_view::selectAllBoxOf(holder_.state()));
    };
    connect(&holder_, &NotifierBase::changed, this, refreshBox);
    refreshBox();
}

bool CloudFileOperate::_signedIn() const {
    return container_.get<UserDataNotifier>().state().isLoggedIn();
}

void CloudFileOperate::_openChooser(int mode) {
    // The device tree is initialised in netdisk mode before the chooser opens. For uninstall, the
    // selected device is cleared first.
    container_.get<DeviceTreeNotifier>().init(DeviceTreeType::netdisk);
    if (mode == CloudSelectDialog::uninstallMode) holder_.clearSelectedDevice();
    CloudSelectDialog::open(container_, mode);
}

CloudScreen::CloudScreen(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), holder_(container.get<DeviceCloudNotifier>()) {
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kPageGround);
    setPalette(ground);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    storage_ = new CloudStorageBox(u"空间"_s, u"/ "_s, QString(), holder_, this);
    storage_->setFixedWidth(220);
    left->addWidget(storage_);
    addFile_ = new LumoTextButton(u"添加文件"_s, ButtonType::primary, this);
    addFile_->setPicture(u":/svg/upload_add_file.svg"_s, {18, 18});
    addFile_->setFixedSize(220, 40);
    // The page upload uses From::page, so results appear as toasts without the file name.
    addFile_->setOnTapAsync(
        [this] { return container_.get<CloudFilePicks>().pickAndUpload(cloud_file_upload::From::page); });
    left->addWidget(addFile_);
    progress_ = new QLabel(u"上传进度"_s, this);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setCursor(Qt::PointingHandCursor);
    progress_->setStyleSheet(lumo_sheet::text(cloud_palette::accent, 13));
    // The label has no click signal of its own, so eventFilter turns its left-button release into
    // opening the progress dialog.
    progress_->installEventFilter(this);
    left->addWidget(progress_);
    for (int i = 0; i < appTypeInfoList().size(); ++i) {
        auto* bar = new CloudLeftBar(i, this);
        bar->setFixedWidth(220);
        // A tap sets the filter in the notifier, then updates the bars at once. The notifier's
        // changed signal also calls _refreshBars.
        connect(bar, &CloudLeftBar::tapped, this, [this](int index) {
            holder_.setFileTypeFilter(index);
            setCloudLeftActive(index);
            _refreshBars();
        });
        // bars_ is filled in list order, so bars_.at(i) pairs with appTypeInfoList()[i] in
        // _refreshBars.
        bars_ << bar;
        left->addWidget(bar);
    }
    left->addStretch(1);
    row->addLayout(left);

    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, lumo_palette::white);
    panel->setPalette(white);
    auto* right = new QVBoxLayout(panel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    toolbar_ = new CloudFileOperate(container_, panel);
    right->addWidget(toolbar_);
    auto* divider = new QWidget(panel);
    divider->setFixedHeight(1);
    divider->setStyleSheet(lumo_sheet::fill(cloud_palette::divider));
    right->addWidget(divider);
    grid_ = new CloudFileList(container_, panel);
    right->addWidget(grid_, 1);
    row->addWidget(panel, 1);

    connect(&holder_, &NotifierBase::changed, this, &CloudScreen::_refreshBars);
    _refreshBars();
}

void CloudScreen::_refreshBars() {
    const DeviceCloudState& state = holder_.state();
    // The bar shows the filter in force, also after the cloud-file picker changed it.
    setCloudLeftActive(state.activeFileTypeIdx);
    QList<CloudAppTypeInfo>& entries = appTypeInfoList();
    for (int i = 0; i < entries.size(); ++i) {
        int count = 0;
        // Counts come from all of userCloudFiles, not the filtered list. Files typed 1, 1 and 3
        // give counts 3, 2, 0 and 1. A file without fileType counts only under index 0.
        for (const UserFileData& file : state.userCloudFiles)
            if (i == 0 || (file.fileType && *file.fileType == i)) ++count;
        entries[i].count = count;
        bars_.at(i)->setEntry(entries.at(i));
    }
}

bool CloudScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == progress_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Left releases on the progress label are consumed here, and everything else goes to the
        // base filter.
        FileUploadProcessDialog::open(/*clickMaskDismiss=*/true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
