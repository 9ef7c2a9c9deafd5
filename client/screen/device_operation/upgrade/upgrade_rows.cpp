/*
 * Builds the widgets both upgrade steps assemble their lists from: step frame options, clickable
 * rows, check boxes, arrows, remote pictures, labels, lines, bordered tables with a grey heading,
 * and a scroll area whose content is swapped on redraw. Each factory parents what it makes to the
 * widget it is given. bordered gives its frame a zero-spacing vertical layout, and tableHeading
 * appends to that layout, so a heading needs a frame made by bordered.
 */
#include "screen/device_operation/upgrade/upgrade_rows.h"

#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/commons/banner_image_cache.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace upgrade_rows {

using namespace Qt::StringLiterals;

LumoDialogBox::Options stepFrame(const QString& title, std::function<void()> onClose) {
    LumoDialogBox::Options options;
    // Only the close action, title and size are set; every other option keeps its default.
    options.onClose = std::move(onClose);
    options.title = title;
    options.width = 1000;
    options.height = 600;
    return options;
}

TapRow::TapRow(int height, int indent, bool highlighted, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    setObjectName(u"tapRow"_s);
    // The object-name selector limits the background to this frame, so child widgets keep their
    // own.
    setStyleSheet(u"QFrame#tapRow{background:%1;}"_s.arg(highlighted ? lumo_palette::highlight.name()
                                                                     : u"transparent"_s));
    // The indent goes on the left and a fixed 12 on the right.
    setContentsMargins(indent, 0, 12, 0);
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the row before release does not run the action, and an empty action is
    // never called.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

LumoCheckbox* box(std::optional<bool> value, QWidget* label, bool tristate, QWidget* parent) {
    auto* checkbox = new LumoCheckbox(value, label, tristate, parent);
    // A press on a disabled box must not reach the row under it.
    checkbox->setAttribute(Qt::WA_NoMousePropagation);
    return checkbox;
}

QLabel* arrow(bool open, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(16, 16);
    // Up arrow when open, down arrow when closed, both tinted in the secondary text colour.
    label->setPixmap(
        lumo_svg::render(open ? u":/icons/combo_drop_up_arrow.svg"_s : u":/icons/combo_drop_down_arrow.svg"_s,
                         QSize(16, 16), label->devicePixelRatioF(), lumo_palette::secondaryText));
    return label;
}

QLabel* rightArrow(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(14, 14);
    label->setPixmap(lumo_svg::render(u":/svg/upgrade_arrow_right.svg"_s, QSize(14, 14),
                                      label->devicePixelRatioF(), lumo_palette::secondaryText));
    return label;
}

QLabel* picture(const std::optional<Json>& url, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(18, 18);
    // Only a JSON string counts as an address; any other value leaves the label blank.
    const QString address =
        url && url->is_string() ? json_kind::toQString(url->get<std::string>()) : QString();
    if (address.isEmpty()) return label;
    // Scaling keeps the aspect ratio, so a picture that is not square ends up smaller than 18 on
    // one side.
    BannerImageCache::instance().deliver(label, address, [label](const QImage& image) {
        label->setPixmap(
            QPixmap::fromImage(image.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    return label;
}

QLabel* text(const QString& content, int px, bool bold, const QString& colour, QWidget* parent) {
    return lumo_theme::plainLabel(content, parent, px, bold, QColor(colour));
}

QString named(const std::optional<QString>& content) {
    // Example: an absent value and an empty string both give "未命名"; "A1" stays "A1".
    return content && !content->isEmpty() ? *content : u"未命名"_s;
}

QFrame* line(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFixedHeight(1);
    // The line is the frame's own background over its 1-pixel height.
    frame->setStyleSheet(u"background:%1;border:none;"_s.arg(lumo_palette::hairLine.name()));
    return frame;
}

QFrame* bordered(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"bordered"_s);
    frame->setStyleSheet(
        u"QFrame#bordered{border:1px solid %1;border-radius:4px;}"_s.arg(lumo_palette::normalBorder.name()));
    auto* column = new QVBoxLayout(frame);
    // The 1-pixel margins keep the content inside the border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    return frame;
}

QHBoxLayout* tableHeading(QFrame* table, int rightMargin) {
    auto* header = new QFrame(table);
    header->setFixedHeight(30);
    header->setStyleSheet(lumo_sheet::fill(lumo_palette::dialogHeader));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, rightMargin, 0);
    row->setSpacing(0);
    // The name title takes all the stretch, so titles the caller adds later sit at the right at
    // their natural width.
    row->addWidget(text(u"云机名称"_s, 13, true, lumo_palette::dialogTitle.name(), header), 1);
    // Relies on the table already having a layout, as bordered gives it.
    table->layout()->addWidget(header);
    return row;
}

QScrollArea* scroller(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    // Resizable, so the content follows the area's width.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(
        u"QScrollArea{background:white;border:none;}"
        u"QWidget#qt_scrollarea_viewport,QWidget#rowsContent{background:white;}"_s);
    return area;
}

void replaceContent(QScrollArea* area, QWidget* content) {
    // Read before the swap and set again after it, so a redraw does not throw the list back to the
    // top.
    const int offset = area->verticalScrollBar()->value();
    if (QWidget* old = area->takeWidget()) {
        // Hidden at once so the old content does not show while it waits for deletion.
        old->hide();
        old->deleteLater();
    }
    content->setObjectName(u"rowsContent"_s);
    area->setWidget(content);
    area->verticalScrollBar()->setValue(offset);
}

}  // namespace upgrade_rows
