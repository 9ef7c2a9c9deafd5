/*
 * Shows the account switcher, a panel that lists an add row and one row per remembered account
 * except the first, the newest remembered login. The add row closes the switcher and opens the
 * login dialog. An account row runs the shared sign-in flow with that account's stored token and
 * this dialog as its page. busy_ guards a running switch against a second click and against Esc,
 * and a failed switch rebuilds the list from the remembered accounts.
 */
#include "screen/account/switch_user_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/global_data_notifier.h"
#include "provider/user_data_notifier.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/sign_in_flow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPlusDiameter = 35;
constexpr int kBadgeDiameter = 50;
constexpr int kBadgeIconSize = 30;
constexpr int kRowInset = 24;
// A slim strip above the list, only for the close cross.
constexpr int kCloseStripHeight = 32;

// The panel frame: a white strip for the close cross, the panel's size, and a close that dismisses
// the switcher by its tag.
LumoDialogBox::Options frame() {
    LumoDialogBox::Options options;
    options.headerHeight = kCloseStripHeight;
    options.headerColor = lumo_palette::white;
    options.width = SwitchUserDialog::panelWidth;
    options.height = SwitchUserDialog::panelHeight;
    options.onClose = [] { LumoDialog::dismiss(SwitchUserDialog::tag); };
    return options;
}

}  // namespace

SwitchUserRow::SwitchUserRow(QString account, QWidget* parent)
    : QAbstractButton(parent), account_(std::move(account)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(rowHeight);
    // paintEvent draws its own text from account_, not from this button text.
    setText(isAddRow() ? QStringLiteral("添加账号") : account_);
}

void SwitchUserRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isAddRow()) {
        // A 35-pixel circle centred in the row is drawn 1 pixel in, which keeps the 1.5-pixel pen
        // inside it; the plus has arms of 8 pixels each way.
        const QRectF circle((width() - kPlusDiameter) / 2.0, (height() - kPlusDiameter) / 2.0, kPlusDiameter,
                            kPlusDiameter);
        painter.setPen(QPen(lumo_palette::secondaryText, 1.5));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        const QPointF c = circle.center();
        painter.drawLine(QPointF(c.x() - 8, c.y()), QPointF(c.x() + 8, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 8), QPointF(c.x(), c.y() + 8));
        return;
    }
    const QRectF badge(kRowInset, (height() - kBadgeDiameter) / 2.0, kBadgeDiameter, kBadgeDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lumo_palette::accountBadgeFill);
    painter.drawEllipse(badge);
    const QSize iconSize(kBadgeIconSize, kBadgeIconSize);
    // The icon's mark alone: tinting the full icon would fill its whole rounded square.
    const QPixmap icon = lumo_svg::render(QStringLiteral(":/images/ic_appicon_mark.svg"), iconSize,
                                          devicePixelRatioF(), lumo_palette::accountBadgeIcon);
    painter.drawPixmap(
        QPointF(badge.center().x() - iconSize.width() / 2.0, badge.center().y() - iconSize.height() / 2.0),
        icon);
    painter.setPen(lumo_palette::black);
    painter.setFont(lumo_theme::font(16, true));
    // The text starts 16 pixels after the badge and stops kRowInset before the right edge.
    // badge.right() is 24 + 50 = 74, so the text runs from 90 over width − 114 pixels and is
    // elided at its end.
    const QRectF textRect(badge.right() + 16, 0, width() - badge.right() - 16 - kRowInset, height());
    painter.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(painter.font()).elidedText(account_, Qt::ElideRight, int(textRect.width())));
    // A 1-pixel line along the bottom of the row, inset 24 pixels on both sides.
    painter.fillRect(QRectF(kRowInset, height() - 1, width() - 2 * kRowInset, 1), lumo_palette::hairLine);
}

SwitchUserDialog::SwitchUserDialog(StateContainer& container, QWidget* parent)
    : LumoDialogBox(frame(), new QWidget, parent), container_(container) {
    setFixedSize(panelWidth, panelHeight);
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(body());
    // Only a 6-pixel bottom margin, so the rows reach the panel's side edges.
    outer->setContentsMargins(0, 0, 0, 6);
    auto* scroller = new QScrollArea(body());
    scroller->setFrameShape(QFrame::NoFrame);
    // Resizable, so the sheet takes the viewport's width and the rows stretch across it.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    auto* sheet = new QWidget;
    list_ = new QVBoxLayout(sheet);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    scroller->setWidget(sheet);
    // The scroll area paints its page by default; the panel's white shows through instead.
    sheet->setAutoFillBackground(false);
    outer->addWidget(scroller);
    _buildRows();
}

void SwitchUserDialog::open(StateContainer& container) {
    // Not awaited. The factory captures container by reference, so the container must outlive the
    // dialog.
    HiDefend::spawn(
        LumoDialog::show([&container]() -> QWidget* { return new SwitchUserDialog(container); }, tag));
}

QList<SwitchUserRow*> SwitchUserDialog::rows() const {
    QList<SwitchUserRow*> found;
    // The trailing stretch has no widget, so the cast fails for it and it is skipped.
    for (int i = 0; i < list_->count(); ++i) {
        if (auto* row = qobject_cast<SwitchUserRow*>(list_->itemAt(i)->widget())) found << row;
    }
    return found;
}

void SwitchUserDialog::_buildRows() {
    // Empties the list before each build and deletes the old rows along with their connections.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList accounts = container_.get<GlobalDataNotifier>().state().userList();
    // Row 0 adds an account; the newest remembered login is the one signed in last, so it is not offered.
    auto* add = new SwitchUserRow(QString(), list_->parentWidget());
    connect(add, &QAbstractButton::clicked, this, [this] {
        // The container is taken before the dismiss, so nothing of this dialog is read after it is
        // closed.
        StateContainer& container = container_;
        LumoDialog::dismiss(tag);
        account_dialogs::openLogin(container);
    });
    list_->addWidget(add);
    for (qsizetype i = 1; i < accounts.size(); ++i) {
        auto* row = new SwitchUserRow(accounts.at(i), list_->parentWidget());
        // Each row captures its own account text by value.
        connect(row, &QAbstractButton::clicked, this,
                [this, account = accounts.at(i)] { spawn(this, switchTo(account)); });
        list_->addWidget(row);
    }
    // The stretch keeps a short list at the top of the panel.
    list_->addStretch();
}

QCoro::Task<bool> SwitchUserDialog::switchTo(QString account) {
    // A click while a switch runs is ignored.
    if (busy_) co_return false;
    busy_ = true;
    QPointer<SwitchUserDialog> self(this);
    SignInFlow flow;
    flow.container = &container_;
    flow.page = this;
    flow.account = account;
    flow.loadingText = QStringLiteral("正在切换用户...");
    // The overlay appears before the previous user's state is cleared, so the switch is covered
    // from its first step.
    flow.loadingFirst = true;
    // No request is set, so the flow signs in with this stored token.
    flow.storedToken = settings::userToken(account);
    // With a message "m" the failure reads "获取用户信息失败: m"; with no message or an empty one it is
    // the bare text.
    flow.recordRefusalText = [](const std::optional<QString>& message) {
        return message && !message->isEmpty() ? QStringLiteral("获取用户信息失败: ") + *message
                                              : QStringLiteral("获取用户信息失败");
    };
    flow.afterRecord = [holders = &container_] { holders->get<UserDataNotifier>().getMessageUnreadNum(); };
    // Stored again, which makes the account the newest remembered login.
    flow.afterSync = [holders = &container_, account](const QString& token) {
        holders->get<GlobalDataNotifier>().update([&] { return settings::storeUserToken(account, token); });
    };
    flow.onSignedIn = [] { LumoDialog::showToast(QStringLiteral("更新用户数据成功"), true); };
    // A successful switch closes this switcher, not the login dialog.
    flow.closeTag = tag;
    auto task = sign_in_flow::run(std::move(flow));
    const bool signedIn = co_await std::move(task);
    // When the dialog is gone by now, neither busy_ nor the list is touched.
    if (!self) co_return signedIn;
    busy_ = false;
    // A failed switch forgot the account: the open list loses its row.
    if (!signedIn) _buildRows();
    co_return signedIn;
}

void SwitchUserDialog::showEvent(QShowEvent* event) {
    LumoDialogBox::showEvent(event);
    // Esc reaches the switcher rather than the page under the mask.
    setFocus(Qt::OtherFocusReason);
}

void SwitchUserDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // A running switch is under the loading overlay; leaving it halfway would leave the user signed out.
        if (!busy_) LumoDialog::dismiss(tag);
        return;
    }
    // Every other key goes to the base box.
    LumoDialogBox::keyPressEvent(event);
}
