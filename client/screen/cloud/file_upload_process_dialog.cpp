/*
 * Shows the upload list of TransferDataNotifier as rows in a scrolling dialog, one
 * UploadProgressItem per task. The dialog rebuilds on every change signal of the notifier, reusing
 * the row already shown for each file name and creating rows only for new names. Each row re-sums
 * its task's parts from the same state when refreshed. A row's cross asks the notifier to remove
 * the task, and when that change arrives, rebuild deletes the row. Both hold the notifier through
 * QPointer, so once it is gone rows show zero and their cross does nothing.
 */
#include "screen/cloud/file_upload_process_dialog.h"
#include "screen/cloud/cloud_palette.h"

#include "commons/async/hi_defend.h"
#include "commons/global.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/transfer_data_notifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Row geometry in pixels: rows are 60 high with 20 px side padding, names are cut at 270, the bar
// is 8 thick, and the 20 px cross keeps 16 px clear of the text and bar.
constexpr int kRowHeight = 60;
constexpr int kRowPaddingX = 20;
constexpr int kNameWidth = 270;
constexpr int kBarHeight = 8;
constexpr int kCancelSize = 20;
constexpr int kCancelGap = 16;
constexpr int kFooterHeight = 50;
constexpr QSize kCloseButtonSize{88, 32};
constexpr QColor kCancelRed = cloud_palette::cancelRed;
constexpr QColor kBarTrack = cloud_palette::barTrack;

// A default font at the given pixel size, made bold.
QFont boldFont(int px) {
    QFont font;
    font.setPixelSize(px);
    font.setBold(true);
    return font;
}

}  // namespace

// Because transfers_ is a QPointer, a row can outlive the notifier; refresh then sums nothing and
// the cross is ignored.
UploadProgressItem::UploadProgressItem(FileChannel task, TransferDataNotifier& transfers, QWidget* parent)
    : QWidget(parent), task_(std::move(task)), transfers_(&transfers) {
    setFixedHeight(kRowHeight);
    auto* cancel = new QToolButton(this);
    cancel->setAutoRaise(true);
    cancel_ = cancel;
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setToolTip(u"取消"_s);
    cancel_->setIcon(
        QIcon(lumo_svg::render(u":/svg/upload_cancel.svg"_s, QSize(kCancelSize, kCancelSize), 1.0)));
    cancel_->setIconSize(QSize(kCancelSize, kCancelSize));
    cancel_->setFixedSize(kCancelSize + 4, kCancelSize + 4);
    connect(cancel_, &QToolButton::clicked, this, [this] {
        // The row does not remove itself here; it goes when rebuild next runs without its task.
        if (transfers_) transfers_->removeUploadTask(task_);
    });
    // Filled in before the first paint, so a new row never shows stale numbers.
    refresh();
}

void UploadProgressItem::refresh() {
    double transferred = 0;
    double total = 0;
    if (transfers_) {
        // Parts are looked up by the task's file name; a name with no entry gives an empty list,
        // and both sums stay 0. For example, parts of 30/100 and 20/100 sum to 50/200, giving
        // fraction 0.25 and the text 25.00%.
        for (const FileProgressChannel& part : transfers_->state().uploadProgress.value(task_.fileName)) {
            transferred += part.transferredSize;
            total += part.totalSize;
        }
    }
    complete_ = false;
    // Both sums must be positive, so a task with a known size but nothing sent yet looks the same
    // as one with no parts at all.
    if (total > 0 && transferred > 0) {
        fraction_ = std::clamp(transferred / total, 0.0, 1.0);
        // Completion needs the two sums to be exactly equal. The clamp only affects the bar: more
        // bytes than the total still draw a full bar but do not count as complete.
        complete_ = transferred == total;
        text_ = complete_ ? u"上传完成！"_s : QString::number(transferred / total * 100, 'f', 2) + u"%"_s;
    } else {
        fraction_ = 0;
        text_ = u"0.00%"_s;
    }
    // Only a repaint is scheduled; the row's size is unchanged.
    update();
}

QSize UploadProgressItem::sizeHint() const {
    return {560, kRowHeight};
}

void UploadProgressItem::resizeEvent(QResizeEvent*) {
    // Keeps the cross 20 px from the right edge and centred vertically. paintEvent reads its x to
    // find where the text and bar must stop.
    cancel_->move(width() - kRowPaddingX - cancel_->width(), (height() - cancel_->height()) / 2);
}

void UploadProgressItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int right = cancel_->x() - kCancelGap;
    // A text band from y 10 to 32: the name is elided to 270 px on the left, and the percentage is
    // right-aligned in the same band.
    const QRect line(kRowPaddingX, 10, right - kRowPaddingX, 22);
    const QFont font = boldFont(14);
    painter.setFont(font);
    painter.setPen(lumo_palette::normalLabel);
    const QFontMetrics metrics(font);
    painter.drawText(QRect(line.left(), line.top(), kNameWidth, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(task_.appName, Qt::ElideRight, kNameWidth));
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, text_);

    // The track is drawn in full 8 px below the text band, and the filled part is drawn over it.
    const QRectF bar(line.left(), line.bottom() + 8, line.width(), kBarHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarTrack);
    painter.drawRoundedRect(bar, kBarHeight / 2.0, kBarHeight / 2.0);
    if (fraction_ > 0) {
        painter.setBrush(lumo_palette::accent);
        // The fill is never narrower than its own height, so a small fraction still shows a round
        // dot. For example, 1% of a 500 px bar would be 5 px but is drawn at 8.
        painter.drawRoundedRect(
            QRectF(bar.topLeft(),
                   QSizeF(std::max(bar.width() * fraction_, double(kBarHeight)), bar.height())),
            kBarHeight / 2.0, kBarHeight / 2.0);
    }
}

// The options come from an immediately invoked lambda because the base class needs them before the
// constructor body runs.
FileUploadProcessDialog::FileUploadProcessDialog(QWidget* parent)
    : LumoDialogBox(
          [] {
              Options options;
              options.title = u"上传进度"_s;
              options.width = 600;
              options.height = 600;
              options.onClose = [] { LumoDialog::dismiss(tag); };
              return options;
          }(),
          new QWidget, parent) {
    // Without Global::ref, transfers_ stays null, no change is ever connected and the list stays
    // empty.
    if (Global::ref) transfers_ = &Global::ref->get<TransferDataNotifier>();
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroller = new QScrollArea(body());
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette white = scroller->palette();
    white.setColor(QPalette::Window, lumo_palette::white);
    white.setColor(QPalette::Base, lumo_palette::white);
    scroller->setPalette(white);
    list_ = new QWidget;
    list_->setPalette(white);
    list_->setAutoFillBackground(true);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The stretch stays last: rebuild inserts rows from index 0 up, so they pack at the top.
    rows_->addStretch(1);
    scroller->setWidget(list_);
    scroller->viewport()->setPalette(white);
    scroller->viewport()->setAutoFillBackground(true);
    layout->addWidget(scroller, 1);

    auto* footer = new QWidget(body());
    footer->setFixedHeight(kFooterHeight);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kRowPaddingX, 0, kRowPaddingX, 12);
    footerRow->addStretch(1);
    closeText_ = new LumoTextButton(u"关闭"_s, ButtonType::primary, footer);
    closeText_->setFixedSize(kCloseButtonSize);
    closeText_->setOnTap([] { LumoDialog::dismiss(tag); });
    footerRow->addWidget(closeText_, 0, Qt::AlignBottom);
    layout->addWidget(footer);

    // The connection belongs to this dialog, so it ends when the dialog is destroyed.
    if (transfers_) connect(transfers_, &NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// The factory creates the dialog only when the show runs. The capture-less coroutine keeps its
// arguments in its frame.
void FileUploadProcessDialog::open(bool clickMaskDismiss) {
    spawn(LumoDialog::host(), [](LumoDialog::Builder builder, bool maskCloses) -> QCoro::Task<> {
        co_await LumoDialog::show(std::move(builder), tag, maskCloses);
    }([] { return new FileUploadProcessDialog; }, clickMaskDismiss));
}

// Walks the layout in display order; the stretch has no widget, so the cast skips it.
QList<UploadProgressItem*> FileUploadProcessDialog::items() const {
    QList<UploadProgressItem*> found;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* item = qobject_cast<UploadProgressItem*>(rows_->itemAt(i)->widget())) found << item;
    return found;
}

void FileUploadProcessDialog::rebuild() {
    const QList<FileChannel> tasks = transfers_ ? transfers_->state().uploadFileList : QList<FileChannel>();
    QHash<QString, UploadProgressItem*> kept;
    // Every row leaves the layout first, indexed by its task's file name, so the new order can be
    // built from scratch.
    for (UploadProgressItem* item : items()) {
        rows_->removeWidget(item);
        kept.insert(item->task().fileName, item);
    }
    int at = 0;
    for (const FileChannel& task : tasks) {
        // take removes reused rows from kept, so whatever remains afterwards has left the task
        // list. For example, with A and B shown and the tasks now B and C, B is reused at index 0,
        // C is created at index 1, and A stays in kept.
        UploadProgressItem* item = kept.take(task.fileName);
        // transfers_ is dereferenced only inside this loop, which runs only when tasks came from a
        // non-null notifier.
        if (!item) item = new UploadProgressItem(task, *transfers_, list_);
        rows_->insertWidget(at++, item);
        // Reused rows read their progress again here.
        item->refresh();
    }
    // A row may be dropped from inside its own cancel click.
    for (UploadProgressItem* gone : std::as_const(kept)) {
        gone->hide();
        gone->deleteLater();
    }

    const QList<UploadProgressItem*> shown = items();
    // The check runs on the rows just refreshed, so progress reported in this very change counts.
    const bool anyComplete = std::any_of(shown.cbegin(), shown.cend(),
                                         [](const UploadProgressItem* item) { return item->isComplete(); });
    // closing_ is set once and never cleared, so further changes before the queued call runs
    // cannot queue a second dismissal.
    if (anyComplete && !closing_) {
        closing_ = true;
        // Never from inside a state change or a paint: the dialog goes once the event loop is back.
        QMetaObject::invokeMethod(
            this, [] { LumoDialog::dismiss(tag); }, Qt::QueuedConnection);
    }
}
