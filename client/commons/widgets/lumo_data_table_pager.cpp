/*
 * Builds the paging row under a table from a PaginatorController: a row-count label, a
 * rows-per-page box, a row of numbered page buttons and a go-to-page box. The free functions in
 * data_table_pager hold the page arithmetic. LumoNumberPaginator paints and hit-tests its places
 * from that arithmetic and reports presses through pageChanged. LumoDataTablePager wires the
 * parts: controller changes refresh its page size and page number and then redraw, while user
 * choices go back to the controller as setRowsPerPage or moveToRow. The go-to-page box reaches the
 * controller only through a debounced call into the paginator, so its page moves also pass through
 * onPaginatorPageChanged.
 */
#include "commons/widgets/lumo_data_table_pager.h"

#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace data_table_pager {

// Rounds up in 64 bits so a rowCount near the int limit cannot overflow: 101 rows at 20 per page
// gives (101 + 19) / 20 = 6. No rows still counts as one page, so the paginator always has a page
// to show.
int pageCount(int rowCount, int pageSize) {
    if (rowCount < 1) return 1;
    const int size = std::max(pageSize, 1);
    return int((qint64(rowCount) + size - 1) / size);
}

// Divides the first visible row by the page size, so row 40 at 20 per page is page 2; a result at
// or beyond pageCount falls back to page 0.
int currentPage(int firstRowIndex, int rowsPerPage, int pageCount) {
    const int page = std::max(firstRowIndex, 0) / std::max(rowsPerPage, 1);
    return page < pageCount ? page : 0;
}

// The page numbers plus a previous and a next place, kept between 3 and 9: one page gives 3
// places, seven pages fill all 9, and more pages still give 9, with ellipses.
int pageButtonCount(int pageCount) {
    return std::clamp(pageCount + 2, 3, 9);
}

// Each place is 32 wide with a 6 pixel gap, and the last gap is dropped: 9 places take 9 * 38 - 6
// = 336 pixels.
int pageButtonsWidth(int buttonCount) {
    return buttonCount * 38 - 6;
}

// Returns at most numberPlaces entries, so each entry gets one number place. With 20 pages and
// current page 10 the result is 0, -1, 9, 10, 11, -1, 19.
QList<int> visiblePages(int pageCount, int currentPage, int numberPlaces) {
    QList<int> pages;
    if (pageCount <= numberPlaces) {
        for (int p = 0; p < pageCount; ++p) pages << p;
        return pages;
    }
    const int n = numberPlaces;  // 7 whenever pages are elided
    // Near the start, the first five pages come before one ellipsis and the last page; current
    // pages 0 to 3 take this branch.
    if (currentPage < n - 3) {
        for (int p = 0; p < n - 2; ++p) pages << p;
        pages << -1 << pageCount - 1;
    } else if (currentPage > pageCount - (n - 2)) {
        pages << 0 << -1;
        for (int p = pageCount - (n - 2); p < pageCount; ++p) pages << p;
    } else {
        // Otherwise a three-page window centred on the current page sits between two ellipses,
        // still seven entries in all.
        const int window = n - 4;
        const int first = currentPage - (window - 1) / 2;
        pages << 0 << -1;
        for (int p = first; p < first + window; ++p) pages << p;
        pages << -1 << pageCount - 1;
    }
    return pages;
}

}  // namespace data_table_pager

namespace {

// A place plus its gap gives the 38 pixel step that pageButtonsWidth also assumes.
constexpr int kPlaceWidth = 32;
constexpr int kPlaceGap = 6;
constexpr int kPaginatorMargin = 12;
constexpr int kButtonHeight = 36;

QLabel* pagerText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(lumo_theme::font(14));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, lumo_palette::normalLabel);
    label->setPalette(p);
    return label;
}

// Placeholders: %1 border, %2 text colour, %3 font family, %4 background of the chosen entry in
// the drop-down list, %5 white background.
QString pageSizeBoxStyle() {
    const QString border = lumo_palette::controlBorder.name();
    const QString text = lumo_palette::normalLabel.name();
    return QStringLiteral(
               "QComboBox { background: %5; border: 0.6px solid %1; border-radius: 3px; padding-left: 4px;"
               " color: %2; font-family: '%3'; font-size: 14px; }"
               "QComboBox::drop-down { border: none; width: 20px; }"
               "QComboBox::down-arrow { image: url(:/icons/pager_expand_more.svg); width: 20px; height: "
               "20px; }"
               "QComboBox QAbstractItemView { background: %5; border: 0.6px solid %1; color: %2;"
               " selection-background-color: %4; selection-color: %2; outline: 0; }")
        .arg(border, text, lumo_palette::fontFamily, lumo_palette::highlight.name(),
             lumo_palette::white.name());
}

}  // namespace

LumoNumberPaginator::LumoNumberPaginator(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kButtonHeight);
    setCursor(Qt::PointingHandCursor);
    // Starts with one page so places() and the fixed width are valid before the first real
    // setPages.
    setPages(1, 0);
}

int LumoNumberPaginator::places() const {
    return data_table_pager::pageButtonCount(pageCount_);
}

// A page count below 1 becomes 1 and a current page out of range is pulled to the nearest end. The
// fixed width follows the number of places, so the widget grows from 3 to 9 places as pages are
// added.
void LumoNumberPaginator::setPages(int pageCount, int currentPage) {
    pageCount_ = std::max(pageCount, 1);
    current_ = std::clamp(currentPage, 0, pageCount_ - 1);
    setFixedWidth(data_table_pager::pageButtonsWidth(places()) + 2 * kPaginatorMargin);
    update();
}

QList<int> LumoNumberPaginator::visiblePages() const {
    // The two chevron places hold no page numbers, hence places() minus 2.
    return data_table_pager::visiblePages(pageCount_, current_, places() - 2);
}

QRect LumoNumberPaginator::placeRect(int place) const {
    return QRect(kPaginatorMargin + place * (kPlaceWidth + kPlaceGap), 0, kPlaceWidth, kButtonHeight);
}

// Out-of-range pages are ignored; a valid page is stored, repainted and emitted even when it
// equals the current one.
void LumoNumberPaginator::navigateToPage(int page) {
    if (page < 0 || page >= pageCount_) return;
    current_ = page;
    update();
    Q_EMIT pageChanged(page);
}

// Finds the place under the pointer. Place 0 steps back and the last place steps forward, each
// only when not already at that end, while a number place maps to pages[place - 1]. An ellipsis
// (-1) or a press in a gap does nothing.
void LumoNumberPaginator::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QList<int> pages = visiblePages();
    const int total = places();
    for (int place = 0; place < total; ++place) {
        if (!placeRect(place).contains(event->position().toPoint())) continue;
        if (place == 0) {
            if (current_ > 0) navigateToPage(current_ - 1);
        } else if (place == total - 1) {
            if (current_ < pageCount_ - 1) navigateToPage(current_ + 1);
        } else if (const int page = pages.value(place - 1, -1); page >= 0) {
            navigateToPage(page);
        }
        return;
    }
}

void LumoNumberPaginator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(lumo_theme::font(14));
    const QList<int> pages = visiblePages();
    const int total = places();
    const QColor border = lumo_palette::controlBorder;
    for (int place = 0; place < total; ++place) {
        // Insets by half of the 0.6 pen so the stroke stays inside the place.
        const QRectF box = QRectF(placeRect(place)).adjusted(0.3, 0.3, -0.3, -0.3);
        const bool chevron = place == 0 || place == total - 1;
        // Chevrons get -2 so they never match current_ or the ellipsis value -1, yet still get a
        // white bordered box.
        const int page = chevron ? -2 : pages.value(place - 1, -1);
        const bool isCurrent = page == current_;
        // An ellipsis gets no box, only its text.
        if (page != -1) {
            p.setPen(QPen(isCurrent ? lumo_palette::accent : border, 0.6));
            p.setBrush(isCurrent ? lumo_palette::accent : lumo_palette::white);
            p.drawRoundedRect(box, 3, 3);
        }
        if (chevron) {
            const bool enabled = place == 0 ? current_ > 0 : current_ < pageCount_ - 1;
            QPen pen(enabled ? lumo_palette::normalLabel : lumo_palette::idle, 1.6, Qt::SolidLine,
                     Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QPointF c = box.center();
            // d flips the arrow: +1 puts the tip on the left for previous, -1 on the right for
            // next.
            const qreal d = place == 0 ? 1 : -1;
            QPainterPath arrow;
            arrow.moveTo(c + QPointF(2.5 * d, -5));
            arrow.lineTo(c + QPointF(-2.5 * d, 0));
            arrow.lineTo(c + QPointF(2.5 * d, 5));
            p.drawPath(arrow);
            continue;
        }
        p.setPen(isCurrent ? lumo_palette::white : lumo_palette::normalLabel);
        p.drawText(box, Qt::AlignCenter, page < 0 ? QStringLiteral("…") : QString::number(page + 1));
    }
}

// Places every part inside content_ rather than on the pager itself, so redraw can hide them all
// at once while the controller is not attached. The optional hint sits at the left and a stretch
// pushes the controls right; with no hint, a second stretch centres them. Box index i stands for
// pageSizes_[i].
LumoDataTablePager::LumoDataTablePager(PaginatorController* controller, QList<int> pageSizes, QWidget* hint,
                                       QWidget* parent)
    : QWidget(parent), controller_(controller), pageSizes_(std::move(pageSizes)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);

    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (hint) {
        hint->setParent(content_);
        row->addWidget(hint, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);

    count_ = pagerText(QString(), content_);
    count_->setObjectName(QStringLiteral("pagerCount"));
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addSpacing(6);

    sizes_ = new QComboBox(content_);
    sizes_->setObjectName(QStringLiteral("pagerPageSize"));
    sizes_->setFixedSize(88, 28);
    sizes_->setStyleSheet(pageSizeBoxStyle());
    for (int size : pageSizes_) sizes_->addItem(QString::number(size) + QStringLiteral("条/页"));
    row->addWidget(sizes_, 0, Qt::AlignVCenter);

    paginator_ = new LumoNumberPaginator(content_);
    row->addWidget(paginator_, 0, Qt::AlignVCenter);

    row->addWidget(pagerText(QStringLiteral("前往"), content_), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    LumoTextFieldParams pageBoxParams;
    pageBoxParams.width = 60;
    pageBoxParams.height = 28;
    pageBoxParams.hint = QStringLiteral("页码");
    pageBox_ = new NumericLumoTextField(std::move(pageBoxParams), {NumericType::positiveInteger},
                                        std::nullopt, content_);
    pageBox_->setObjectName(QStringLiteral("pagerPageBox"));
    row->addWidget(pageBox_, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(pagerText(QStringLiteral("页"), content_), 0, Qt::AlignVCenter);
    if (!hint) row->addStretch(1);

    // Without a controller, pageSize_ stays 1 and no change signal is ever received.
    if (controller_) {
        pageSize_ = std::max(controller_->rowsPerPage(), 1);
        connect(controller_, &PaginatorController::changed, this, &LumoDataTablePager::onControllerChanged);
    }
    connect(sizes_, &QComboBox::activated, this, &LumoDataTablePager::onPageSizeChosen);
    connect(paginator_, &LumoNumberPaginator::pageChanged, this, &LumoDataTablePager::onPaginatorPageChanged);
    // Only the text of the box's changed signal is used.
    connect(pageBox_, &LumoTextField::changed, this,
            [this](bool, const QString& text) { onPageBoxEdited(text); });
    redraw();
}

// Uses the pager's own pageSize_, which can differ from the controller's rows per page right after
// a size is chosen.
int LumoDataTablePager::pageCount() const {
    return data_table_pager::pageCount(controller_ ? controller_->rowCount() : 0, pageSize_);
}

// With no controller the page is 0.
int LumoDataTablePager::currentPage() const {
    if (!controller_) return 0;
    return data_table_pager::currentPage(controller_->firstRowIndex(), controller_->rowsPerPage(),
                                         pageCount());
}

int LumoDataTablePager::pageButtonCount() const {
    return data_table_pager::pageButtonCount(pageCount());
}

// Connected only when a controller exists, so controller_ is set here. The page number is re-read
// from the controller before redraw hands it to the paginator.
void LumoDataTablePager::onControllerChanged() {
    pageSize_ = std::max(controller_->rowsPerPage(), 1);
    pageNumber_ = currentPage();
    redraw();
}

// Indices outside pageSizes_ are ignored. The controller is told the new size only when attached
// and when it differs, and the pager redraws with the new pageSize_ either way.
void LumoDataTablePager::onPageSizeChosen(int index) {
    if (index < 0 || index >= pageSizes_.size()) return;
    pageSize_ = std::max(pageSizes_[index], 1);
    if (controller_ && controller_->isAttached() && pageSize_ != controller_->rowsPerPage())
        controller_->setRowsPerPage(pageSize_);
    redraw();
}

void LumoDataTablePager::onPaginatorPageChanged(int page) {
    pageNumber_ = page;
    if (!controller_ || !controller_->isAttached()) return;
    // Moves the controller to the first row of the page: page 3 at 20 rows per page is row 60.
    // Pages beyond the count and the page already shown are not sent.
    if (page < pageCount() && page != currentPage()) controller_->moveToRow(page * pageSize_);
}

// Accepts only a whole number from 1 to pageCount() that is not the page already shown. The go-to
// waits for the debouncer and then runs through the paginator, so its highlight and the controller
// move together.
void LumoDataTablePager::onPageBoxEdited(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number <= 0 || number > pageCount()) return;
    if (number == currentPage() + 1) return;
    // Every pager of the client is built without a key, hence the shared "null" suffix.
    Debouncer::instance().debounce(QStringLiteral("navigateToPagenull"),
                                   timings<DataTablePagerTimings>().navigateToPageMs, this,
                                   [this, number] { paginator_->navigateToPage(number - 1); });
}

// While not attached, the whole content is hidden and nothing else is refreshed.
void LumoDataTablePager::redraw() {
    const bool attached = controller_ && controller_->isAttached();
    content_->setVisible(attached);
    if (!attached) return;
    count_->setText(QStringLiteral("共") + QString::number(controller_->rowCount()) +
                    QStringLiteral("条数据"));
    // A pageSize_ that is not among the offered sizes gives index -1, which leaves the box with no
    // current entry.
    sizes_->setCurrentIndex(int(pageSizes_.indexOf(pageSize_)));
    paginator_->setPages(pageCount(), pageNumber_);
}
