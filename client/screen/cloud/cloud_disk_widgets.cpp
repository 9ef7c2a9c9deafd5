/*
 * Holds helpers shared by the cloud-disk page and the file picker: storage text, the select-all
 * box state and its tap, plus two widgets. CloudFilePictures caches file pictures by address. It
 * asks the picture cache at most once per address and emits loaded so rows can redraw.
 * CloudStorageBox shows used over total storage as text and a painted bar, refreshing from
 * DeviceCloudNotifier on every change.
 */
#include "screen/cloud/cloud_disk_widgets.h"
#include "screen/cloud/cloud_palette.h"

#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "provider/device_cloud_notifier.h"
#include "screen/commons/banner_image_cache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace cloud_disk_view {

using namespace Qt::StringLiterals;

QString storageText(double useDisk, double totalDisk, const QString& separator) {
    // Dividing by 1024 twice turns KiB into GB: 0 gives "0.00GB" and 10485760 gives "10.00GB".
    return QString::number(useDisk / 1024 / 1024, 'f', 2) + u"GB"_s + separator +
           QString::number(totalDisk / 1024 / 1024, 'f', 2) + u"GB"_s;
}

PickBox selectAllBoxOf(const DeviceCloudState& state) {
    const QStringList chosen = state.selectedFileIds();
    qsizetype unselected = 0;
    for (const UserFileData& file : state.userCloudFiles)
        if (!chosen.contains(file.id.value_or(QString()))) ++unselected;
    // Counts against every disk file, not the filtered list: with 3 files and 1 chosen, unselected
    // is 2, giving mixed; none chosen gives empty, all chosen gives ticked.
    const qsizetype all = state.userCloudFiles.size();
    // A disk with no files also reads as empty, so the box never shows ticked on an empty disk.
    if (all == 0 || unselected == all) return PickBox::empty;
    return unselected == 0 ? PickBox::ticked : PickBox::mixed;
}

void tapSelectAll(DeviceCloudNotifier& holder) {
    const DeviceCloudState& state = holder.state();
    // Any tick at all clears the whole disk, filtered-out files included, by passing every file
    // with false.
    if (selectAllBoxOf(state) != PickBox::empty) {
        holder.selectFiles(state.userCloudFiles, false);
        return;
    }
    const QStringList chosen = state.selectedFileIds();
    QList<UserFileData> unselected;
    for (const UserFileData& file : state.userCloudFiles)
        if (!chosen.contains(file.id.value_or(QString()))) unselected << file;
    holder.selectFiles(unselected, true);
}

QString plain(const std::optional<QString>& text) {
    return text.value_or(QString());
}

}  // namespace cloud_disk_view

QPixmap CloudFilePictures::robot(int side, qreal ratio) {
    return lumo_svg::render(QStringLiteral(":/svg/cloud_android.svg"), {side, side}, ratio);
}

QPixmap CloudFilePictures::picture(const UserFileData& file, int side, qreal ratio) {
    const QString address = file.imgUrl.value_or(QString());
    // Files without an address go straight to the robot and start no load.
    if (address.isEmpty()) return robot(side, ratio);
    if (const auto found = images_.constFind(address); found != images_.cend()) {
        // Scaled in device pixels, then tagged with the ratio: side 45 at ratio 2 fits within
        // 90×90 and shows as 45 logical pixels. The aspect ratio is kept, so a non-square picture
        // comes out smaller on one side.
        QPixmap shown = QPixmap::fromImage(
            found->scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        shown.setDevicePixelRatio(ratio);
        return shown;
    }
    // asked_ is filled before the load starts, so an address is requested once however often it is
    // drawn. An address whose load never delivers keeps showing the robot.
    if (!asked_.contains(address)) {
        asked_.insert(address);
        // The callback stores the image under its address and emits loaded; rows then call picture
        // again and hit images_.
        BannerImageCache::instance().deliver(this, address, [this, address](const QImage& image) {
            images_.insert(address, image);
            Q_EMIT loaded(address);
        });
    }
    return robot(side, ratio);
}

CloudStorageBox::CloudStorageBox(const QString& title, const QString& separator, const QString& picture,
                                 DeviceCloudNotifier& holder, QWidget* parent)
    : QWidget(parent), holder_(holder), separator_(separator) {
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // An empty path means no icon, and the heading then starts the row.
    if (!picture.isEmpty()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(QPixmap(picture).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(icon);
    }
    auto* heading = new QLabel(title, this);
    heading->setStyleSheet(lumo_sheet::text(cloud_palette::heading, 14));
    row->addWidget(heading);
    row->addStretch(1);
    figures_ = new QLabel(this);
    figures_->setTextFormat(Qt::PlainText);
    figures_->setStyleSheet(lumo_sheet::text(cloud_palette::greyText, 12));
    row->addWidget(figures_);
    column->addLayout(row);
    // bar_ is an empty placeholder that only reserves the 6-pixel strip; paintEvent draws the
    // track and the fill over its geometry.
    bar_ = new QWidget(this);
    bar_->setFixedHeight(6);
    column->addWidget(bar_);
    connect(&holder_, &NotifierBase::changed, this, &CloudStorageBox::_refresh);
    _refresh();
}

QString CloudStorageBox::shownText() const {
    return figures_->text();
}

void CloudStorageBox::_refresh() {
    const DeviceCloudState& state = holder_.state();
    figures_->setText(cloud_disk_view::storageText(state.useDisk, state.totalDisk, separator_));
    // A total of zero or less gives an empty bar instead of a division by zero. Otherwise the
    // ratio is clamped, so 1.5 of 10 gives 0.15 and a use above the total gives 1.
    fill_ = state.totalDisk > 0 ? std::clamp(state.useDisk / state.totalDisk, 0.0, 1.0) : 0.0;
    // update schedules paintEvent so the bar follows the new fill.
    update();
}

void CloudStorageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lumo_palette::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // bar_ is a child, so its geometry is already in this widget's coordinates.
    const QRectF track = QRectF(bar_->geometry());
    painter.setBrush(lumo_palette::hairLine);
    painter.drawRoundedRect(track, 3, 3);
    // A zero fill draws only the grey track.
    if (fill_ > 0) {
        painter.setBrush(lumo_palette::accent);
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fill_, track.height())), 3, 3);
    }
}
