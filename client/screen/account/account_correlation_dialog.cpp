/*
 * Builds and opens the two-pane account frame. It is a fixed 880×500 widget that paints a picture
 * into its left part, clipped to a rounded outline, and lays the given page over the right 440
 * pixels. The openers in account_dialogs wrap a page builder, so LumoDialog creates the frame with
 * a fresh page under a tag. The register and second-verification pages come from plug points, and
 * they are refused when nothing is plugged.
 */
#include "screen/account/account_correlation_dialog.h"

#include "commons/async/hi_defend.h"
#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "provider/frame_plugs.h"
#include "screen/account/account_login.h"
#include "screen/account/account_update_password.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

const QString kPicture = QStringLiteral(":/images/background_multiple_login.svg");

void showFrame(std::function<QWidget*()> page, const QString& tag) {
    // The page is built only when LumoDialog calls the lambda, and the show task is spawned, so
    // the openers return without waiting for the dialog.
    HiDefend::spawn(LumoDialog::show(
        [page = std::move(page)]() -> QWidget* { return new AccountCorrelationDialog(page()); }, tag));
}

}  // namespace

AccountCorrelationDialog::AccountCorrelationDialog(QWidget* page, QWidget* parent)
    : QWidget(parent), page_(page) {
    setFixedSize(frameWidth, frameHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // Reparenting hands the page to the frame as a Qt child, so it is deleted with the frame.
    if (page_) page_->setParent(this);
}

QString AccountCorrelationDialog::tagOf(AccountFunctionType type) {
    switch (type) {
        case AccountFunctionType::phoneLogin:
            return QStringLiteral("loginDialog");
        case AccountFunctionType::register_:
            return QStringLiteral("registerDialog");
        case AccountFunctionType::updatePassword:
            return QStringLiteral("resetPasswordDialog");
    }
    // Reached only for a value outside the enum, giving an empty tag.
    return {};
}

void AccountCorrelationDialog::resizeEvent(QResizeEvent*) {
    // The page is pinned to the right edge: with the fixed 880 width it sits at x = 440 and fills
    // the full height.
    if (page_) page_->setGeometry(width() - pageWidth, 0, pageWidth, height());
}

void AccountCorrelationDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF left(0, 0, width() - pageWidth, height());
    QPainterPath outline = LumoCorners{radius, 0, 0, radius}.path(left);
    painter.setClipPath(outline);
    // A function-local static, so the SVG is parsed once and shared by every frame's paints.
    static QSvgRenderer picture(kPicture);
    // Stretched to the half's size, so its bottom-left corner stays where the half's is.
    picture.render(&painter, left);
}

namespace account_dialogs {

void openLogin(StateContainer& container) {
    // The container is captured by reference and used only when the page is built, so it must
    // still be alive when LumoDialog calls the builder.
    showFrame([&container]() -> QWidget* { return new AccountLogin(container); },
              AccountCorrelationDialog::tagOf(AccountFunctionType::phoneLogin));
}

Registration plugLoginDialog(StateContainer& container) {
    // The plugged opener captures the container by reference, so the container has to outlive the
    // returned handle.
    return container.get<FramePlugs>().openLoginDialog.plug([&container] { openLogin(container); });
}

bool open(StateContainer& container, AccountFunctionType type) {
    if (type == AccountFunctionType::phoneLogin) {
        openLogin(container);
        return true;
    }
    if (type == AccountFunctionType::updatePassword) {
        showFrame([&container]() -> QWidget* { return new AccountUpdatePassword(container); },
                  AccountCorrelationDialog::tagOf(type));
        return true;
    }
    // The registration page is not built here; it comes from whatever area plugged
    // AccountPages::registerPage.
    PlugPoint<QWidget*()>& builder = container.get<AccountPages>().registerPage;
    if (!builder.isPlugged()) {
        builder();  // tells the log that the page is missing
        return false;
    }
    // The plug point is captured by reference, so the page is built from whatever is plugged at
    // the moment LumoDialog calls the builder.
    showFrame([&builder] { return builder(); }, AccountCorrelationDialog::tagOf(type));
    return true;
}

bool openSecondVerify(StateContainer& container, SecondVerifyOrder order) {
    auto& builder = container.get<AccountPages>().secondVerifyPage;
    if (!builder.isPlugged()) {
        builder(order);  // tells the log that the page is missing
        return false;
    }
    // The order is captured by value, so the page gets it as it was when the frame was opened.
    showFrame([&builder, order] { return builder(order); }, QStringLiteral("verificationDialog"));
    return true;
}

}  // namespace account_dialogs

LumoDialogBox::Options accountPageFrame(std::function<void()> onClose) {
    LumoDialogBox::Options options;
    options.headerHeight = 46;
    options.headerColor = Qt::transparent;
    options.borderColor = lumo_palette::white;
    options.radius = LumoCorners::rightOnly(20);
    // The 440×500 size matches the frame's pageWidth and frameHeight, so the box fills the right
    // pane exactly.
    options.width = 440;
    options.height = 500;
    options.onClose = std::move(onClose);
    return options;
}
