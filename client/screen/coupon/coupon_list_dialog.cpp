/*
 * A pop-up that announces the coupons the poller holds: a header image, a panel with a title, a
 * scrolling list of coupon rows and a note, a picture button and a close button. Everything is
 * placed by hand from fixed sizes. The list grows with each row up to three; beyond that the whole
 * dialog stays at kMaxHeight and the list scrolls. Each change to couponData rebuilds and
 * re-places the rows, or dismisses the dialog when the data is empty. The use button opens the
 * shop's purchase page for a signed-in user, and both buttons dismiss the dialog by its tag.
 */
#include "screen/coupon/coupon_list_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/activity/banner_routes.h"
#include "screen/shop_kit/coupon_palette.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderHeight = 60;
constexpr int kPanelInset = 12;
constexpr int kPanelPadding = 12;
constexpr int kTitleHeight = 24;
constexpr int kInnerGap = 8;
constexpr int kNoteHeight = 20;
constexpr int kButtonGap = 14;
constexpr QSize kButtonSize{200, 38};
constexpr int kBottom = 8;
constexpr int kMaxHeight = 420;
constexpr int kAmountWidth = 68;

// The picture button under the panel.
class PictureButton : public QAbstractButton {
  public:
    explicit PictureButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("立即使用"));
        setCursor(Qt::PointingHandCursor);
        setFont(lumo_theme::font(16, true));
        setFixedSize(kButtonSize);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The SVG is rendered at the button's size and the screen's pixel ratio, and the label is
        // drawn centred over it.
        painter.drawPixmap(
            0, 0,
            lumo_svg::render(QStringLiteral(":/images/coupon_list_button.svg"), size(), devicePixelRatioF()));
        painter.setPen(coupon_palette::popUpButtonText);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// heightFor(0) is the fixed part alone: 60 + 24 + 24 + 16 + 20 + 14 + 38 + 8 = 204. So more than
// three coupons give the list 420 − 204 = 216. Two coupons give two row heights plus one gap.
int listHeight(int coupons) {
    if (coupons <= 0) return 0;
    if (coupons > 3) return kMaxHeight - CouponListDialog::heightFor(0);
    return coupon_palette::popUpRowHeight * coupons + coupon_palette::popUpRowGap * (coupons - 1);
}

}  // namespace

namespace coupon_list_dialog {

CouponItem::CouponItem(const CouponInfo& coupon, int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    const CouponTexts texts = CouponTexts::of(coupon);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 10, 0);
    row->setSpacing(10);
    amount_ = new CouponAmountView(texts, coupon_palette::red, 20, 12, this);
    amount_->setFixedWidth(kAmountWidth);
    row->addWidget(amount_);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addStretch();
    // Coupons of type 3 show the threshold before the scope on the second line.
    const QString second =
        coupon.couponType == 3 ? texts.threshold + QStringLiteral(" | ") + texts.scope : texts.scope;
    lines_ = {lumo_theme::plainLabel(texts.name, this, 14, true, coupon_palette::title),
              lumo_theme::plainLabel(second, this, 11, false, coupon_palette::grey),
              lumo_theme::plainLabel(texts.validity, this, 11, false, coupon_palette::grey)};
    for (QLabel* line : lines_) {
        // The Ignored horizontal policy keeps long texts from widening the row.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(line);
    }
    column->addStretch();
    row->addLayout(column, 1);
}

QStringList CouponItem::lines() const {
    QStringList out;
    for (QLabel* line : lines_) out << line->text();
    return out;
}

void CouponItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    coupon_pieces::paintStretched(painter, rect(), QStringLiteral(":/images/coupon_list_item.svg"), 6);
}

}  // namespace coupon_list_dialog

// The result is the fixed 204 plus the list's height, so one coupon gives 204 + popUpRowHeight.
// More than three give exactly kMaxHeight, which matches listHeight's 216.
int CouponListDialog::heightFor(int coupons) {
    if (coupons > 3) return kMaxHeight;
    const int fixed = kHeaderHeight + 2 * kPanelPadding + kTitleHeight + 2 * kInnerGap + kNoteHeight +
                      kButtonGap + kButtonSize.height() + kBottom;
    return fixed + listHeight(coupons);
}

CouponListDialog::CouponListDialog(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    // The background is translucent because the painted ground starts halfway down the header, and
    // the corners outside it stay clear.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* title =
        lumo_theme::plainLabel(QStringLiteral("恭喜获得优惠券"), this, 18, true, coupon_palette::popUpTitle);
    title->setObjectName(QStringLiteral("couponListTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(kPanelInset + kPanelPadding, kHeaderHeight + kPanelPadding,
                       dialogWidth - 2 * (kPanelInset + kPanelPadding), kTitleHeight);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(coupon_palette::thinScrollStyle());
    // The stretch stays last, and rows are inserted before it, so they stack from the top.
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(coupon_palette::popUpRowGap);
    rows_->addStretch();
    scroll_->setWidget(list);

    auto* note = lumo_theme::plainLabel(QStringLiteral("券已到账，立即可用哦！"), this, 13, false,
                                        coupon_palette::popUpNote);
    note->setObjectName(QStringLiteral("couponListNote"));
    note->setAlignment(Qt::AlignCenter);

    use_ = new PictureButton(this);
    use_->setObjectName(QStringLiteral("couponListUse"));
    connect(use_, &QAbstractButton::clicked, this, [this] { useNow(); });

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("couponListClose"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIconSize(QSize(24, 24));
    close->setIcon(QIcon(QStringLiteral(":/svg/dialog_promotion_close.svg")));
    close->setStyleSheet(lumo_sheet::flatToolButton());
    // The close button sits in the top-right corner over the header.
    close->setGeometry(dialogWidth - 32, 4, 28, 28);
    connect(close, &QToolButton::clicked, this, [] { LumoDialog::dismiss(QString::fromLatin1(tag)); });
    close_ = close;

    // The rows are built before place runs, because place sizes the list from items_.
    rebuild();
    // Placed after every rebuild: the list's height follows the number of coupons.
    auto place = [this, note] {
        const int listTop = kHeaderHeight + kPanelPadding + kTitleHeight + kInnerGap;
        const int rows = listHeight(int(items_.size()));
        scroll_->setGeometry(kPanelInset + kPanelPadding, listTop,
                             dialogWidth - 2 * (kPanelInset + kPanelPadding), rows);
        note->setGeometry(kPanelInset, listTop + rows + kInnerGap, dialogWidth - 2 * kPanelInset,
                          kNoteHeight);
        // The button's y is 104 + rows + 8 + 20 + 12 + 14, which leaves the panel's bottom padding
        // and kButtonGap between the note and the button.
        use_->move((dialogWidth - kButtonSize.width()) / 2,
                   listTop + rows + kInnerGap + kNoteHeight + kPanelPadding + kButtonGap);
        // The fixed size comes from heightFor, so the dialog grows or shrinks with the rows.
        setFixedSize(sizeHint());
        // Raised so the close button stays above the widgets placed after it.
        close_->raise();
    };
    place();
    connect(&container_.get<ScheduledTaskNotifier>(), &NotifierBase::changed, this, [this, place] {
        // Without coupons there is nothing to announce: a sign-in that restarts the poller empties them,
        // and its next list may fail.
        if (container_.get<ScheduledTaskNotifier>().state().couponData.isEmpty()) {
            LumoDialog::dismiss(QString::fromLatin1(tag));
            return;
        }
        rebuild();
        place();
        update();
    });
}

QSize CouponListDialog::sizeHint() const {
    return {dialogWidth, heightFor(int(items_.size()))};
}

// Old rows are taken out of the layout, hidden and deleted later. New rows are inserted at rising
// indexes ahead of the stretch, in the order of couponData.
void CouponListDialog::rebuild() {
    for (auto* item : items_) {
        rows_->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    int at = 0;
    for (const CouponInfo& coupon : container_.get<ScheduledTaskNotifier>().state().couponData) {
        auto* item =
            new coupon_list_dialog::CouponItem(coupon, coupon_palette::popUpRowHeight, scroll_->widget());
        rows_->insertWidget(at++, item);
        items_ << item;
    }
}

void CouponListDialog::useNow() {
    // A user who is not signed in only sees the dialog close.
    if (container_.get<UserDataNotifier>().state().isLoggedIn())
        spawn(&container_.get<HomePageNotifier>(),
              banner_routes::openShop(container_, QStringLiteral("purchase")));
    LumoDialog::dismiss(QString::fromLatin1(tag));
}

void CouponListDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int rows = listHeight(int(items_.size()));
    QPainterPath ground;
    // The ground starts at half the header's height, so the header image hangs over its top edge.
    ground.addRoundedRect(QRectF(0, kHeaderHeight / 2, dialogWidth, height() - kHeaderHeight / 2), 16, 16);
    painter.fillPath(ground, coupon_palette::popUpGround);
    painter.drawPixmap(0, 0,
                       lumo_svg::render(QStringLiteral(":/images/coupon_list_header.svg"),
                                        QSize(dialogWidth, kHeaderHeight), devicePixelRatioF()));
    // The panel's height is 12 + 24 + 8 + rows + 8 + 20 + 12 = 84 + rows, ending just below the
    // note's padding.
    const QRectF panel(kPanelInset, kHeaderHeight, dialogWidth - 2 * kPanelInset,
                       2 * kPanelPadding + kTitleHeight + 2 * kInnerGap + rows + kNoteHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(coupon_palette::popUpPanel);
    painter.drawRoundedRect(panel, 10, 10);
}
