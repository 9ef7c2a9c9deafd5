/*
 * Shows every coupon in the poller's couponData as a card on a scrolling grid. Cards are placed by
 * hand in relayout, which runs whenever the grid resizes or a card's height changes. rebuild
 * replaces the cards only when the coupon list differs. Fold state is kept by collectId in
 * unfolded_ and passed to each new card, so it survives a rebuild. A card's fold line calls the
 * list's toggle, which tells the card to animate its height; every animation step emits
 * heightChanging, and the list relayouts so the cards below follow. The use button opens the shop
 * page chosen from the coupon's applyOrder.
 */
#include "screen/coupon/all_coupon_list.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/home_page_notifier.h"
#include "screen/activity/banner_routes.h"
#include "screen/shop_kit/coupon_palette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPanelPadding = 16;

// One line of the client's font cut with an ellipsis to its width; the full text stays the text.
class ElidedLabel : public QLabel {
  public:
    // The Ignored horizontal policy lets the layout make the label narrower than its text. The
    // height is fixed to one line of the font.
    ElidedLabel(const QString& text, int px, bool bold, QColor colour, QWidget* parent)
        : QLabel(text, parent), colour_(colour) {
        setFont(lumo_theme::font(px, bold));
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height());
    }

  protected:
    // QLabel's own painting is replaced so the text is cut to the current width on every paint.
    // text() still returns the full string.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(colour_);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

  private:
    QColor colour_;
};

// The scope text followed by the fold arrow; a tap folds or unfolds the card.
class FoldLine : public QAbstractButton {
  public:
    FoldLine(const QString& scope, bool unfolded, QWidget* parent) : QAbstractButton(parent), up_(unfolded) {
        setText(scope);
        setFont(lumo_theme::font(12));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(fontMetrics().height() + 2);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setUp(bool up) {
        up_ = up;
        update();
    }
    bool isUp() const { return up_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(coupon_palette::grey);
        constexpr int arrow = 10;
        // The text width leaves 10 px for the arrow and 6 px for the gap before it.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - arrow - 6);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // The arrow starts 6 px after the drawn text, or at x = 1 when no text fits.
        const qreal x = shown.isEmpty() ? 1 : fontMetrics().horizontalAdvance(shown) + 6;
        const qreal mid = height() / 2.0;
        QPen pen(coupon_palette::grey, 1.4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The chevron's ends sit at mid − dy and its middle point at mid + dy. With the card
        // unfolded, dy is −2.5, so for a height of 18 (mid 9) the ends are at 11.5 and the point
        // at 6.5: it points up.
        const qreal dy = up_ ? -2.5 : 2.5;
        painter.drawLine(QPointF(x, mid - dy), QPointF(x + arrow / 2.0, mid + dy));
        painter.drawLine(QPointF(x + arrow / 2.0, mid + dy), QPointF(x + arrow, mid - dy));
    }

  private:
    bool up_;
};

// A 76 × 28 pill with a white fill and an outline; the radius of 14 is half the height.
class OutlinedButton : public QAbstractButton {
  public:
    OutlinedButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setFont(lumo_theme::font(13));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(76, 28);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(coupon_palette::useButton);
        painter.setBrush(lumo_palette::white);
        // The half-pixel inset keeps the 1 px outline inside the widget's bounds.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Lays the cards out whenever its width changes.
class GridArea : public QWidget {
  public:
    std::function<void()> onResize;

  protected:
    // The scroll area resizes this widget to its viewport, so every width change reaches onResize
    // and lays the cards out again.
    void resizeEvent(QResizeEvent*) override {
        if (onResize) onResize();
    }
};

}  // namespace

// A missing applyOrder becomes −1, so it and any value other than 0, 1 or 2 read "全部".
QString couponSceneText(const std::optional<qint64>& applyOrder) {
    switch (applyOrder.value_or(-1)) {
        case 0:
            return QStringLiteral("禁用");
        case 1:
            return QStringLiteral("续费");
        case 2:
            return QStringLiteral("购买");
        default:
            return QStringLiteral("全部");
    }
}

AllCouponItem::AllCouponItem(const CouponInfo& coupon, int width, bool unfolded, std::function<void()> onFold,
                             std::function<void()> onUse, QWidget* parent)
    : QWidget(parent), coupon_(coupon), unfolded_(unfolded) {
    const CouponTexts texts = CouponTexts::of(coupon);
    setFixedWidth(width);

    auto* left = new QWidget(this);
    left_ = left;
    // The left part ignores the mouse, so presses there reach the card.
    left->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(4, 0, 4, 0);
    leftColumn->setSpacing(2);
    leftColumn->addStretch();
    amount_ = new CouponAmountView(texts, lumo_palette::white, 30, 15, left);
    leftColumn->addWidget(amount_, 0, Qt::AlignHCenter);
    QLabel* kind = lumo_theme::plainLabel(texts.kind, left, 12, false, lumo_palette::white);
    kind->setAlignment(Qt::AlignCenter);
    leftColumn->addWidget(kind);
    leftColumn->addStretch();

    auto* middle = new QWidget(this);
    middle_ = middle;
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(6);
    middleColumn->addStretch();
    middleColumn->addWidget(new ElidedLabel(texts.name, 16, true, coupon_palette::title, middle));
    middleColumn->addWidget(new ElidedLabel(texts.validity, 12, false, coupon_palette::grey, middle));
    auto* fold = new FoldLine(texts.scope, unfolded, middle);
    fold->setObjectName(QStringLiteral("couponFold"));
    // The card never flips its own state. The callback lets the list decide, and the list calls
    // setUnfolded.
    connect(fold, &QAbstractButton::clicked, this, [onFold = std::move(onFold)] {
        if (onFold) onFold();
    });
    middleColumn->addWidget(fold);
    middleColumn->addStretch();
    fold_ = fold;

    // Only a coupon usable nowhere ("禁用") goes without the button; one that names no orders reads "全部".
    if (coupon.applyOrder != 0) {
        use_ = new OutlinedButton(QStringLiteral("立即使用"), this);
        use_->setObjectName(QStringLiteral("couponUse"));
        connect(use_, &QAbstractButton::clicked, this, [onUse = std::move(onUse)] {
            if (onUse) onUse();
        });
    }

    scene_ = new QLabel(this);
    scene_->setObjectName(QStringLiteral("couponScene"));
    // The label is rich text so it can show two colours. The scene text is escaped before it is
    // placed in the markup.
    scene_->setTextFormat(Qt::RichText);
    scene_->setFont(lumo_theme::font(13));
    scene_->setText(
        QStringLiteral("<span style=\"color:%1\">使用场景：</span><span style=\"color:%2\">%3</span>")
            .arg(coupon_palette::title.name(), coupon_palette::orange.name(),
                 couponSceneText(coupon.applyOrder).toHtmlEscaped()));
    scene_->setVisible(unfolded);

    animation_.setDuration(coupon_palette::foldMs);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step fixes the height to the new value and emits heightChanging, so the list
    // can move the cards below in the same step.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setFixedHeight(value.toInt());
        Q_EMIT heightChanging();
    });
    // The scene line stays visible while the card folds and is hidden only when the animation
    // ends, so it is cut off gradually as the card shrinks.
    connect(&animation_, &QVariantAnimation::finished, this, [this] { scene_->setVisible(unfolded_); });
    // The starting height is set directly, without animation.
    setFixedHeight(settledHeight());
}

// The layout is placed by hand. For a width of 432: the left part is 108 wide, the button sits at
// x = 432 − 14 − 76 = 342, and the middle runs from 122 to 330, which is 208 wide. The scene line
// sits below the card with a 14 px inset on each side.
void AllCouponItem::resizeEvent(QResizeEvent*) {
    const int card = coupon_palette::pageCardHeight;
    left_->setGeometry(0, 0, width() / 4, card);
    int right = width() - 14;
    if (use_) {
        right -= use_->width();
        use_->move(right, (card - use_->height()) / 2);
        right -= 12;
    }
    const int middleLeft = width() / 4 + 14;
    middle_->setGeometry(middleLeft, 0, std::max(0, right - middleLeft), card);
    scene_->setGeometry(14, card, std::max(0, width() - 28), coupon_palette::sceneLineHeight);
}

int AllCouponItem::settledHeight() const {
    return coupon_palette::pageCardHeight + (unfolded_ ? coupon_palette::sceneLineHeight : 0);
}

// A request for the current state is ignored. On unfolding, the scene line is shown first so the
// growing height reveals it. The animation starts from the current height, so reversing halfway
// continues from where the card is.
void AllCouponItem::setUnfolded(bool unfolded) {
    if (unfolded == unfolded_) return;
    unfolded_ = unfolded;
    static_cast<FoldLine*>(fold_)->setUp(unfolded);
    if (unfolded) scene_->show();
    animation_.stop();
    animation_.setStartValue(height());
    animation_.setEndValue(settledHeight());
    animation_.start();
}

void AllCouponItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The unfolded background is drawn only while the card is taller than the card image, that is
    // while it unfolds or stays unfolded.
    if (height() > coupon_palette::pageCardHeight) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(coupon_palette::unfoldedGround);
        painter.drawRoundedRect(QRectF(rect()), coupon_palette::cardRadius, coupon_palette::cardRadius);
    }
    coupon_pieces::paintStretched(painter, QRectF(0, 0, width(), coupon_palette::pageCardHeight),
                                  QStringLiteral(":/images/coupon_select_list_item1.svg"),
                                  coupon_palette::cardRadius);
}

// The column count is the whole number of column widths that fit, with at least 1; the gaps are
// taken out and the rest is shared. With a column width of 432 and a gap of 16, as the class
// comment gives, a width of 900 yields 2 columns of (900 − 16) / 2 = 442. A width of 0 yields one
// column of width 0, which rebuild raises to 1.
AllCouponList::Columns AllCouponList::columnsFor(int width) {
    const int count = std::max(1, width / coupon_palette::pageColumnWidth);
    return {count, (width - coupon_palette::pageGap * (count - 1)) / count};
}

AllCouponList::AllCouponList(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("allCouponList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The style sheet makes both the scroll area and its viewport white.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    auto* grid = new GridArea;
    grid->onResize = [this] { relayout(); };
    grid_ = grid;
    scroll_->setWidget(grid_);
    layout->addWidget(scroll_);
    // The cards are built once from the current data before the list subscribes to later changes.
    rebuild();
    connect(&container_.get<ScheduledTaskNotifier>(), &NotifierBase::changed, this, [this] { rebuild(); });
}

void AllCouponList::rebuild() {
    const QList<CouponInfo> coupons = container_.get<ScheduledTaskNotifier>().state().couponData;
    QList<CouponInfo> shown;
    for (AllCouponItem* item : items_) shown << item->coupon();
    // An unchanged, non-empty list keeps its cards, so running animations and card widgets survive
    // repeated notifications. An empty list always goes through the rebuild.
    if (shown == coupons && !items_.isEmpty()) return;
    // Old cards are hidden at once and deleted later.
    for (AllCouponItem* item : items_) {
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    const int width = columnsFor(grid_->width()).cardWidth;
    for (const CouponInfo& coupon : coupons) {
        // Coupons without a collectId all use the empty string, so they share one fold state.
        const QString id = coupon.collectId.value_or(QString());
        auto* item = new AllCouponItem(
            coupon, std::max(1, width), unfolded_.contains(id), [this, id] { toggle(id); },
            [this, coupon] { use(coupon); }, grid_);
        connect(item, &AllCouponItem::heightChanging, this, [this] { relayout(); });
        item->show();
        items_ << item;
    }
    relayout();
}

// remove returns false when the id was absent, and the id is then added, so each call flips the
// state. Every card with that id follows.
void AllCouponList::toggle(const QString& collectId) {
    if (!unfolded_.remove(collectId)) unfolded_.insert(collectId);
    for (AllCouponItem* item : items_)
        if (item->coupon().collectId.value_or(QString()) == collectId)
            item->setUnfolded(unfolded_.contains(collectId));
}

void AllCouponList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lumo_palette::white);
    painter.drawRoundedRect(QRectF(rect()), coupon_palette::cardRadius, coupon_palette::cardRadius);
}

// Cards are placed in rows of columns.count, and each row is as tall as its tallest card. For
// three cards in two columns with heights 100 and 140 in the first row and 100 in the second, and
// a gap of 16: the second row starts at 156 and the minimum height is 256.
void AllCouponList::relayout() {
    const Columns columns = columnsFor(grid_->width());
    int top = 0;
    for (int first = 0; first < items_.size(); first += columns.count) {
        int rowHeight = 0;
        for (int i = first; i < std::min<int>(first + columns.count, items_.size()); ++i) {
            AllCouponItem* item = items_[i];
            item->setFixedWidth(columns.cardWidth);
            item->move((i - first) * (columns.cardWidth + coupon_palette::pageGap), top);
            rowHeight = std::max(rowHeight, item->height());
        }
        top += rowHeight + coupon_palette::pageGap;
    }
    // The gap after the last row is removed, and the result never goes below 0.
    grid_->setMinimumHeight(std::max(0, top - coupon_palette::pageGap));
}

void AllCouponList::use(const CouponInfo& coupon) {
    // applyOrder 1 opens the renewal page; every other value opens the purchase page.
    const QString page = coupon.applyOrder == 1 ? QStringLiteral("renew") : QStringLiteral("purchase");
    spawn(&container_.get<HomePageNotifier>(), banner_routes::openShop(container_, page));
}
