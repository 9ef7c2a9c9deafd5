/*
 * Shows the user's orders as a two-tab table inside a stacked layout. The stack's first page is
 * the list, and its second, when present, is a payment page for one unpaid order. Each tab switch
 * or finished list request rebuilds the header from allColumns or waitColumns and the rows from
 * the last order-list answer, then fitColumns widens the short-text columns. Every cell carries
 * its column title as its object name, which is how the rows and fitColumns find matching cells.
 * Unpaid rows run their own countdown. Paying opens UserOrderQrCodePage, whose close and done
 * callbacks return to the list, and a confirmed state or a cancel refetches the list.
 */
#include "screen/orders/user_order_page.h"

#include "commons/async/hi_defend.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_rounded_panel.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_pay_type_notifier.h"
#include "provider/scheduled_task_notifier.h"
#include "provider/user_action.h"
#include "screen/orders/order_palette.h"
#include "screen/orders/user_order_qr_code_page.h"
#include "screen/orders/user_order_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace op = order_palette;

namespace {

constexpr int kRowHeight = 50;
constexpr int kHeaderHeight = 30;
constexpr QSize kTabSwitch{300, 40};
// Seconds an unpaid order stays payable after its creation time; WaitOrderItem counts down to the
// creation time plus this.
constexpr qint64 kPayWindowSeconds = 300;

// A column: a fixed width, or shares of what the fixed ones leave.
struct Column {
    QString title;
    int width;  // 0: by shares
    int shares;
};

Column columnOf(const QString& title) {
    static const QHash<QString, std::pair<int, int>> sizes = {
        {QStringLiteral("业务类型"), {120, 0}}, {QStringLiteral("订单编号"), {160, 0}},
        {QStringLiteral("云手机套餐"), {0, 2}}, {QStringLiteral("加速包套餐"), {0, 2}},
        {QStringLiteral("购买时间"), {140, 0}}, {QStringLiteral("操作"), {180, 0}},
    };
    // Any title not in the table, such as 数量 or 金额, becomes a one-share column, and fitColumns
    // gives exactly these columns a minimum width from their texts. 云手机套餐, with 2 shares,
    // stretches twice as much as a one-share column.
    const auto size = sizes.value(title, {0, 1});
    return {title, size.first, size.second};
}

void addCell(QHBoxLayout* row, QWidget* cell, const QString& title) {
    const Column column = columnOf(title);
    // The object name is the column title; cell() and fitColumns find cells by this name.
    cell->setObjectName(title);
    if (column.width > 0) {
        cell->setFixedWidth(column.width);
        row->addWidget(cell);
    } else {
        // With an Ignored horizontal policy the cell's size hint plays no part, so the share alone
        // decides its width and long text is elided by OrderCell rather than widening the row.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cell->setMinimumWidth(0);
        row->addWidget(cell, column.shares);
    }
}

QHBoxLayout* rowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    // The header and the rows use the same margins and spacing, so their cells line up column by
    // column.
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    return layout;
}

bool leftAligned(const QString& title) {
    // Only the two package columns are left-aligned; any other title, and the empty title most row
    // cells pass, gives centred text.
    return title == QStringLiteral("云手机套餐") || title == QStringLiteral("加速包套餐");
}

OrderCell* textCell(const QString& title, const QString& text, QColor colour, int weight, QWidget* parent) {
    return new OrderCell(text, colour, weight,
                         (leftAligned(title) ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, parent);
}

QColor freeColour(const QString& text) {
    // A free amount of exactly "0" is drawn in plain black, anything else in freeOrange.
    return text == QLatin1String("0") ? QColor(lumo_palette::black) : QColor(op::freeOrange);
}

// The cells both tabs share, from "云手机套餐" to "金额".
void addSharedCells(QHBoxLayout* row, const UserOrderData& order, QWidget* parent) {
    // A missing name shows as an empty cell.
    const QString name = order.name.value_or(QString());
    addCell(row, textCell(QStringLiteral("云手机套餐"), name, op::rowText, QFont::Normal, parent),
            QStringLiteral("云手机套餐"));
    // The package cells pass their title so textCell left-aligns them; the other shared cells pass
    // an empty title and are centred.
    addCell(row,
            textCell(QStringLiteral("加速包套餐"), buildAccelerateSkuName(order.name, order.accelerateOrder),
                     op::rowText, QFont::Normal, parent),
            QStringLiteral("加速包套餐"));
    addCell(row, textCell({}, user_order_texts::goodsCount(order), op::rowText, QFont::Normal, parent),
            QStringLiteral("数量"));
    addCell(row, textCell({}, user_order_texts::acceleratorCount(order), op::rowText, QFont::Normal, parent),
            QStringLiteral("加速包数量"));
    // Each free text is read once, so the same string sets both the cell's text and its colour.
    const QString freeTime = user_order_texts::freeTime(order);
    addCell(row, textCell({}, freeTime, freeColour(freeTime), QFont::Normal, parent),
            QStringLiteral("赠送时长"));
    const QString freePhones = user_order_texts::freePhones(order);
    addCell(row, textCell({}, freePhones, freeColour(freePhones), QFont::Normal, parent),
            QStringLiteral("赠送云手机"));
    addCell(row, textCell({}, user_order_texts::amount(order), op::rowText, QFont::Normal, parent),
            QStringLiteral("金额"));
}

// Returns the direct children of rows that are of type W; a null container, as before the first
// rebuildRows, gives an empty list. The stretch added by rebuildRows is a layout item, not a child
// widget, so it never appears.
template <class W>
QList<W*> rowsOf(QWidget* rows) {
    QList<W*> found;
    if (!rows) return found;
    for (QObject* child : rows->children())
        if (auto* row = qobject_cast<W*>(child)) found << row;
    return found;
}

}  // namespace

// --- cells ---

OrderCell::OrderCell(const QString& text, QColor colour, int weight, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour), weight_(weight), alignment_(alignment) {
    // The tooltip is set once from the constructor's text, so the whole text can be read even
    // where the painted one is elided.
    setToolTip(text);
}

void OrderCell::setText(const QString& text) {
    // Equal text skips the repaint.
    if (text_ == text) return;
    text_ = text;
    update();
}

QFont OrderCell::paintFont() const {
    QFont font = this->font();
    // Painting and measuring share this font, 13 px with the cell's weight, so textWidth matches
    // what paintEvent draws.
    font.setPixelSize(13);
    font.setWeight(QFont::Weight(weight_));
    return font;
}

int OrderCell::textWidth() const {
    // Rounds the fractional advance up and adds 1 px, so a cell given this as its minimum width
    // does not elide; an advance of 40.2 gives 42.
    return int(std::ceil(QFontMetricsF(paintFont()).horizontalAdvance(text_))) + 1;
}

QString OrderCell::shownText() const {
    // Elides against the cell's current width; text that fits comes back unchanged.
    return QFontMetrics(paintFont()).elidedText(text_, Qt::ElideRight, width());
}

void OrderCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(paintFont());
    painter.setPen(colour_);
    painter.drawText(rect(), int(alignment_), shownText());
}

OrderTypeBadge::OrderTypeBadge(const std::optional<QString>& orderType, QWidget* parent) : QWidget(parent) {
    const user_order_texts::Look look = user_order_texts::orderType(orderType);
    text_ = look.label;
    textColour_ = look.text;
    ground_ = look.ground;
}

void OrderTypeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    const int textWidth = painter.fontMetrics().horizontalAdvance(text_);
    // The badge is the text plus 8 px on each side and 22 px tall, but never wider than the cell
    // less 4 px. A 48 px text in a 120 px cell gives a 64 px badge, which is then centred in the
    // cell.
    const QRectF badge = QRectF(0, 0, qMin(width() - 4, textWidth + 16), 22).translated(0, 0);
    const QRectF centred = badge.translated(QRectF(rect()).center() - badge.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground_);
    painter.drawRoundedRect(centred, 4, 4);
    painter.setPen(textColour_);
    // When the cell caps the badge, the label is elided to the badge's width.
    painter.drawText(centred, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(text_, Qt::ElideRight, int(centred.width())));
}

// --- rows ---

OrderItem::OrderItem(const UserOrderData& order, QWidget* parent) : QWidget(parent) {
    setFixedHeight(kRowHeight);
    auto* row = rowLayout(this);
    badge_ = new OrderTypeBadge(order.orderType, this);
    // Cells go in the order of UserOrderPage::allColumns, which the header follows, so the two
    // must stay in step.
    addCell(row, badge_, QStringLiteral("业务类型"));
    addCell(row, textCell({}, order.orderNo.value_or(QString()), op::rowText, QFont::DemiBold, this),
            QStringLiteral("订单编号"));
    addSharedCells(row, order, this);
    addCell(row, textCell({}, order.createTime.value_or(QString()), op::rowText, QFont::Normal, this),
            QStringLiteral("购买时间"));
    const user_order_texts::Look status = user_order_texts::orderStatus(order.orderStatus);
    // The status cell takes both its label and its colour from the look for orderStatus.
    addCell(row, textCell({}, status.label, status.text, QFont::Bold, this), QStringLiteral("交易状态"));
}

OrderCell* OrderItem::cell(const QString& column) const {
    return findChild<OrderCell*>(column, Qt::FindDirectChildrenOnly);
}

WaitOrderItem::WaitOrderItem(const UserOrderData& order, std::function<void()> onPay,
                             std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(kRowHeight);
    auto* row = rowLayout(this);
    // Cell order follows UserOrderPage::waitColumns; this row has no type badge.
    addCell(row, textCell({}, order.orderNo.value_or(QString()), op::rowText, QFont::Normal, this),
            QStringLiteral("订单编号"));
    addSharedCells(row, order, this);
    addCell(row, textCell({}, order.createTime.value_or(QString()), op::rowText, QFont::Normal, this),
            QStringLiteral("购买时间"));
    // Starts empty; showLeft fills it before the constructor returns, whichever path the
    // constructor takes.
    left_ = textCell({}, {}, op::countdownRed, QFont::Bold, this);
    addCell(row, left_, QStringLiteral("支付剩余时间"));

    auto* actions = new QWidget(this);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    cancel_ = new LumoTextButton(QStringLiteral("取消订单"), ButtonType::normal, actions);
    cancel_->setFixedSize(80, 30);
    cancel_->setOnTap(std::move(onCancel));
    pay_ = new LumoTextButton(QStringLiteral("去支付"), ButtonType::primary, actions);
    pay_->setFixedSize(72, 30);
    pay_->setOnTap(std::move(onPay));
    // Stretches on both sides centre the two buttons in the fixed 180 px 操作 column.
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(pay_);
    buttons->addStretch(1);
    addCell(row, actions, QStringLiteral("操作"));

    const QString createTime = order.createTime.value_or(QString());
    // Tries the plain date-time form first and falls back to ISO 8601.
    QDateTime created = QDateTime::fromString(createTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!created.isValid()) created = QDateTime::fromString(createTime, Qt::ISODate);
    if (!created.isValid()) {
        // Without a creation time there is no window left to pay in.
        TlrLogs::warn(QStringLiteral("Order %1 has an unreadable creation time; shown as expired")
                          .arg(order.orderNo.value_or(QString())));
        expire();
        return;
    }
    const QDateTime now = timings<OrderPageTimings>().now();
    // Integer division truncates toward zero. An order 4 min 59.9 s old gives -4 and still counts
    // down, while one exactly 5 min old gives -5 and expires at once.
    if (now.msecsTo(created) / 60000 <= -5) {
        expire();
        return;
    }
    // timeOut_ is set only on this path, and handler checks it before counting.
    timeOut_ = created.addSecs(kPayWindowSeconds);
    // The time left shows from the start, not from the first tick; only a tick expires the row.
    const qint64 left = qMax<qint64>(now.msecsTo(timeOut_) / 1000, 0);
    // 125 s left gives 2 minutes and 5 seconds, shown as 剩余2分5秒.
    minutes_ = int(left / 60);
    seconds_ = int(left % 60);
    showLeft();
    if (!timer_) {
        // Ticks every tickMs milliseconds from OrderPageTimings; as a child of the row, the timer
        // is destroyed with the row.
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &WaitOrderItem::handler);
        timer_->start(timings<OrderPageTimings>().tickMs);
    }
}

OrderCell* WaitOrderItem::cell(const QString& column) const {
    return findChild<OrderCell*>(column, Qt::FindDirectChildrenOnly);
}

void WaitOrderItem::handler() {
    if (!timeOut_.isValid()) return;
    // Recomputes from the clock on each tick instead of decrementing, so late or skipped ticks do
    // not drift.
    const qint64 left = timings<OrderPageTimings>().now().msecsTo(timeOut_) / 1000;
    // Zero or less expires the row: the timer stops, 0分0秒 is shown and the pay button is hidden.
    if (left <= 0) {
        expire();
        return;
    }
    expired_ = false;
    minutes_ = int(left / 60);
    seconds_ = int(left % 60);
    showLeft();
}

void WaitOrderItem::expire() {
    expired_ = true;
    minutes_ = 0;
    seconds_ = 0;
    if (timer_) {
        timer_->stop();
        // deleteLater rather than delete, since expire can run from inside this timer's own
        // timeout signal; clearing timer_ makes isTicking false.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    showLeft();
}

void WaitOrderItem::showLeft() {
    left_->setText(QStringLiteral("剩余%1分%2秒").arg(minutes_).arg(seconds_));
    // Only the pay button depends on expiry; cancel stays visible on an expired row.
    pay_->setVisible(!expired_);
}

// --- tab switch ---

OrderTabButton::OrderTabButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Each tab takes half of the 300 x 40 switch, 150 x 40.
    setFixedSize(kTabSwitch.width() / 2, kTabSwitch.height());
}

void OrderTabButton::setCurrent(bool current) {
    if (current_ == current) return;
    current_ = current;
    update();
}

void OrderTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (current_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(op::tabSelected);
        // Inset by 2 px and rounded by 18, half the 36 px inner height, so the selected tab is a
        // full pill inside TabPill.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 18, 18);
    }
    QFont font = this->font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(current_ ? QColor(lumo_palette::white) : QColor(op::tabText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

// The white pill behind the two tabs, with a light shadow.
class TabPill : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pill sits 1 px from the top and 3 px from the bottom to leave room for the shadow,
        // drawn 2 px lower and first. The card colour then covers all of the shadow but its lower
        // edge, and a radius of half the height rounds both ends fully.
        const QRectF pill = QRectF(rect()).adjusted(2, 1, -2, -3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(op::tabShadow);
        painter.drawRoundedRect(pill.translated(0, 2), pill.height() / 2, pill.height() / 2);
        painter.setBrush(op::card);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
};

}  // namespace

// --- page ---

const QStringList UserOrderPage::allColumns = {
    QStringLiteral("业务类型"),   QStringLiteral("订单编号"),   QStringLiteral("云手机套餐"),
    QStringLiteral("加速包套餐"), QStringLiteral("数量"),       QStringLiteral("加速包数量"),
    QStringLiteral("赠送时长"),   QStringLiteral("赠送云手机"), QStringLiteral("金额"),
    QStringLiteral("购买时间"),   QStringLiteral("交易状态")};
// These are the header titles per tab, in the order OrderItem and WaitOrderItem add their cells.
// The wait tab drops 业务类型 and 交易状态 and ends with the countdown and the action buttons.
const QStringList UserOrderPage::waitColumns = {
    QStringLiteral("订单编号"),     QStringLiteral("云手机套餐"), QStringLiteral("加速包套餐"),
    QStringLiteral("数量"),         QStringLiteral("加速包数量"), QStringLiteral("赠送时长"),
    QStringLiteral("赠送云手机"),   QStringLiteral("金额"),       QStringLiteral("购买时间"),
    QStringLiteral("支付剩余时间"), QStringLiteral("操作")};

UserOrderPage::UserOrderPage(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("userOrderPage"));
    // Index 0 of the stack is the list; pay pages are added to it later and made current.
    stack_ = new QStackedLayout(this);

    listPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(listPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* pill = new TabPill(listPage_);
    pill->setFixedSize(kTabSwitch);
    auto* halves = new QHBoxLayout(pill);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    allTab_ = new OrderTabButton(QStringLiteral("全部"), pill);
    waitTab_ = new OrderTabButton(QStringLiteral("待支付"), pill);
    // The page starts on tab 0, matching tab_'s initial value.
    allTab_->setCurrent(true);
    halves->addWidget(allTab_);
    halves->addWidget(waitTab_);
    connect(allTab_, &QAbstractButton::clicked, this, [this] { selectTab(0); });
    connect(waitTab_, &QAbstractButton::clicked, this, [this] { selectTab(1); });
    column->addWidget(pill, 0, Qt::AlignLeft);

    auto* card = new LumoRoundedPanel(op::card, 8, listPage_);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 8, 0, 8);
    cardColumn->setSpacing(0);
    header_ = new QWidget(card);
    header_->setObjectName(QStringLiteral("orderHeader"));
    header_->setFixedHeight(kHeaderHeight);
    // WA_StyledBackground lets the object-name style sheet paint the header band on a plain
    // QWidget.
    header_->setAttribute(Qt::WA_StyledBackground, true);
    header_->setStyleSheet(
        QStringLiteral("#orderHeader { background: %1; }").arg(lumo_palette::css(op::headerBand)));
    // The header gets the same row layout as the rows; rebuildHeader fills it.
    rowLayout(header_);
    cardColumn->addWidget(header_);
    scroll_ = new QScrollArea(card);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Columns share the card's width, so there is no horizontal scrolling.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the card's white, whatever the window's style gives scroll areas.
    scroll_->setStyleSheet(lumo_sheet::clearScrollArea());
    cardColumn->addWidget(scroll_, 1);
    column->addWidget(card, 1);
    stack_->addWidget(listPage_);

    // The first build has no answer yet and shows an empty table; _getOrder fills it when the list
    // arrives.
    rebuildHeader();
    rebuildRows();
    _getOrder();
}

UserOrderPage::~UserOrderPage() = default;

UserOrderQrCodePage* UserOrderPage::payPage() const {
    return payPage_;
}

void UserOrderPage::selectTab(int index) {
    tab_ = index;
    allTab_->setCurrent(index == 0);
    waitTab_->setCurrent(index == 1);
    // Switching tabs refetches the list as well as rebuilding, so each tab shows fresh data.
    rebuildHeader();
    rebuildRows();
    _getOrder();
}

QStringList UserOrderPage::headerTitles() const {
    QStringList titles;
    // The header's only OrderCell children are the ones rebuildHeader creates, in column order.
    for (auto* cell : header_->findChildren<OrderCell*>(QString(), Qt::FindDirectChildrenOnly))
        titles << cell->text();
    return titles;
}

QList<OrderItem*> UserOrderPage::orderItems() const {
    return rowsOf<OrderItem>(rows_);
}

QList<WaitOrderItem*> UserOrderPage::waitOrderItems() const {
    return rowsOf<WaitOrderItem>(rows_);
}

void UserOrderPage::rebuildHeader() {
    auto* layout = static_cast<QHBoxLayout*>(header_->layout());
    // Deleting each taken widget and its layout item empties the header before the new tab's
    // titles go in.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& title : tab_ == 0 ? allColumns : waitColumns)
        addCell(layout, textCell(title, title, op::headerText, QFont::Normal, header_), title);
}

void UserOrderPage::rebuildRows() {
    // The old rows go with their countdowns.
    rows_ = new QWidget;
    rows_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    const QList<UserOrderData> orders =
        response_ && response_->data ? *response_->data : QList<UserOrderData>();
    for (const UserOrderData& order : orders) {
        if (tab_ == 0) {
            rowsLayout_->addWidget(new OrderItem(order, rows_));
        } else if (order.orderStatus == 0.0) {
            // The pay callback copies the whole order and the cancel callback only its id, empty
            // if missing. Both start their coroutine through spawn with the page as context.
            rowsLayout_->addWidget(new WaitOrderItem(
                order, [this, order] { spawn(this, pay(order)); },
                [this, id = order.id.value_or(QString())] { spawn(this, _cancelOrder(id)); }, rows_));
        }
    }
    // The trailing stretch keeps the rows at the top when there are few of them.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rows_);
    // Runs after the new rows are in place, since it measures every row's cells.
    fitColumns();
}

// The one-share columns hold short texts (counts, free time, amounts, states) that must be read whole: each
// is at least as wide as its widest text, in the header and in every row alike so the columns stay in line,
// and the package columns give up what that takes.
void UserOrderPage::fitColumns() {
    // The header is measured with the rows so its titles fit too; a title such as 加速包数量 can be
    // wider than every count under it.
    QList<QWidget*> rows{header_};
    for (QObject* child : rows_->children())
        if (auto* row = qobject_cast<QWidget*>(child)) rows << row;
    for (const QString& title : tab_ == 0 ? allColumns : waitColumns) {
        const Column column = columnOf(title);
        // Fixed columns and the two-share package columns are skipped.
        if (column.width > 0 || column.shares != 1) continue;
        QList<OrderCell*> cells;
        int widest = 0;
        for (QWidget* row : rows) {
            // Cells are matched by object name among each row's direct children; a row without the
            // column adds nothing.
            if (auto* cell = row->findChild<OrderCell*>(title, Qt::FindDirectChildrenOnly)) {
                cells << cell;
                widest = std::max(widest, cell->textWidth());
            }
        }
        for (OrderCell* cell : cells) cell->setMinimumWidth(widest);
    }
}

void UserOrderPage::_getOrder() {
    QPointer<UserOrderPage> self(this);
    // The coroutine takes the page as a parameter instead of a capture. The lambda object is gone
    // once _getOrder returns, while parameters are copied into the coroutine frame.
    auto loading = [](QPointer<UserOrderPage> page) -> QCoro::Task<> {
        auto running = user_action::run<UserOrderResponse>(
            QStringLiteral("正在加载订单数据..."), [] { return payment_module::orderList(); }, {},
            [](std::exception_ptr error) {
                return user_action::failureText(QStringLiteral("加载失败"), error);
            });
        const std::optional<UserOrderResponse> answer = co_await std::move(running);
        // A failed or empty request, or a page deleted meanwhile, leaves the current rows
        // untouched.
        if (!page || !answer) co_return;
        page->response_ = *answer;
        // Rebuilding replaces every row, so each countdown starts again from the clock.
        page->rebuildRows();
    };
    spawn(this, loading(self));
}

QCoro::Task<> UserOrderPage::_cancelOrder(QString id) {
    QPointer<UserOrderPage> self(this);
    auto running = user_action::run<BaseResponse>(
        QStringLiteral("取消中..."), [id] { return payment_module::orderCancel(id); }, {},
        [](std::exception_ptr error) { return user_action::failureText(QStringLiteral("取消失败"), error); });
    const std::optional<BaseResponse> answer = co_await std::move(running);
    // A failed request, or a page deleted during it, ends here with no toast and no reload.
    if (!answer || !self) co_return;
    LumoDialog::showToast(QStringLiteral("取消成功."), true);
    // A successful cancel starts the coupon scheduled task and then reloads the list.
    container_.get<ScheduledTaskNotifier>().startTask({ScheduledTask::coupon});
    _getOrder();
}

QCoro::Task<> UserOrderPage::pay(UserOrderData order) {
    QPointer<UserOrderPage> self(this);
    auto& payTypes = container_.get<DevicePayTypeNotifier>();
    // Pay types are fetched only when the notifier has none yet, so the pay page can start from
    // them.
    if (payTypes.state().payTypes.isEmpty()) {
        auto fetching = payTypes.getPayTypeInfo();
        co_await std::move(fetching);
        if (!self) co_return;
    }
    // The order is stored only after the wait and the self check, so a page deleted meanwhile is
    // never written to.
    payOrder_ = std::move(order);
    showPayPage();
}

void UserOrderPage::showPayPage() {
    // An empty payOrder_ gives a toast and a return to the list.
    if (!payOrder_) {
        LumoDialog::showToast(QStringLiteral("无法获取订单数据，请稍后重试"), false);
        closePayPage();
        return;
    }
    // Any earlier pay page is deleted first; if deleteLater already removed it, the QPointer is
    // null and this does nothing.
    delete payPage_;
    showPay_ = true;
    const QString orderNo = payOrder_->orderNo.value_or(QString());
    payPage_ = new UserOrderQrCodePage(
        container_, *payOrder_, [this] { QTimer::singleShot(0, this, [this] { closePayPage(); }); },
        [this, orderNo] { spawn(this, _getOrderState(orderNo)); }, this);
    stack_->addWidget(payPage_);
    stack_->setCurrentWidget(payPage_);
}

void UserOrderPage::closePayPage() {
    // Resets the pay state and shows the list before the page goes. deleteLater lets a call that
    // started inside the page finish first, and the QPointer clears itself once the page is
    // deleted.
    payOrder_.reset();
    showPay_ = false;
    stack_->setCurrentWidget(listPage_);
    if (payPage_) payPage_->deleteLater();
}

QCoro::Task<> UserOrderPage::_getOrderState(QString orderNo) {
    QPointer<UserOrderPage> self(this);
    auto running = user_action::run<BaseResponse>(
        QStringLiteral("获取订单状态..."), [orderNo] { return payment_module::getSvrOrderState(orderNo); },
        {},
        [](std::exception_ptr error) {
            return user_action::failureText(QStringLiteral("获取订单状态失败"), error);
        });
    const std::optional<BaseResponse> answer = co_await std::move(running);
    // A failed check keeps the pay page open.
    if (!answer || !self) co_return;
    // Any successful answer counts as paid: a toast, a return to the list, then a reload.
    LumoDialog::showToast(QStringLiteral("支付成功"), true);
    closePayPage();
    _getOrder();
}
