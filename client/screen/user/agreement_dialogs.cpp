/*
 * Shows agreement text and a success notice in dialogs. AgreementTextBrowser renders HTML itself,
 * answers every resource request locally and hands links out. LicenseAgreementFromUrlDialog shows
 * a spinner in a stacked layout and fetches the page asynchronously. It then swaps in either a
 * browser holding the page or the caller's fallback, records which in showing_ and emits settled.
 * SuccessConfirmationDialog shows a picture, a message and one button, and its show resolves true
 * only for that button.
 */
#include "screen/user/agreement_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/request/page_fetch.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "screen/user/user_pages_style.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTextDocument>
#include <QVBoxLayout>

namespace style = user_pages_style;

AgreementTextBrowser::AgreementTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With link opening off, a click no longer navigates the browser itself, and anchorClicked
    // decides what happens instead.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    document()->setDefaultStyleSheet(
        QStringLiteral("p, span { font-family: '%1'; }").arg(lumo_palette::fontFamily));
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // In-page anchors stay in the page; everything else goes to the browser, which takes http(s) only.
        if (link.isRelative() && link.hasFragment() && link.path().isEmpty()) {
            scrollToAnchor(link.fragment());
            return;
        }
        spawn(this, methods::launchOuterUrl(link));
    });
}

// Counts every request. Pictures get a transparent 1×1 image and every other type an empty
// QVariant, so no file or network read happens here whatever name is asked for.
QVariant AgreementTextBrowser::loadResource(int type, const QUrl&) {
    ++resourceRequests_;
    // A picture that is not loaded takes no room, rather than showing a broken-picture mark.
    if (type == QTextDocument::ImageResource) {
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    return {};
}

namespace {

LumoDialogBox::Options agreementFrame(const QString& title) {
    LumoDialogBox::Options options;
    options.title = title;
    options.headerHeight = 48;
    options.headerColor = lumo_palette::white;
    options.width = 640;
    options.height = 640;
    // The header's close icon dismisses with no value.
    options.onClose = [] { LumoDialog::dismiss(LicenseAgreementFromUrlDialog::tag); };
    return options;
}

}  // namespace

LicenseAgreementFromUrlDialog::LicenseAgreementFromUrlDialog(QString url, QString title,
                                                             FallbackBuilder fallback, QWidget* parent)
    : LumoDialogBox(agreementFrame(title), new QWidget, parent), fallbackBuilder_(std::move(fallback)) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(style::line());
    auto* content = new QWidget;
    auto* margins = new QVBoxLayout(content);
    margins->setContentsMargins(16, 16, 16, 16);
    // The spinner is index 0. load adds the page or the fallback later and makes it current.
    stack_ = new QStackedLayout;
    margins->addLayout(stack_);
    auto* spinnerHolder = new QWidget;
    auto* centre = new QVBoxLayout(spinnerHolder);
    centre->addWidget(
        new LumoRotatingSvg(QStringLiteral(":/icons/loading.svg"), QSize(40, 40), lumo_palette::accent), 0,
        Qt::AlignCenter);
    stack_->addWidget(spinnerHolder);
    column->addWidget(content, 1);
    spawn(this, load(std::move(url)));
}

QCoro::Task<> LicenseAgreementFromUrlDialog::load(QString url) {
    QPointer<LicenseAgreementFromUrlDialog> self(this);
    std::optional<QString> page;
    // Any exception from the fetch leaves page empty, which selects the fallback below.
    try {
        auto fetch = methods::fetchHtmlFromUrl(url);
        page = co_await std::move(fetch);
    } catch (...) {
        // Unreachable or refused: the caller's fallback says what the page would have said.
    }
    // The dialog may have closed during the fetch. Returning here also means settled is never
    // emitted.
    if (!self) co_return;
    if (page) {
        browser_ = new AgreementTextBrowser;
        browser_->setHtml(*page);
        stack_->addWidget(browser_);
        stack_->setCurrentWidget(browser_);
        showing_ = Showing::page;
    } else {
        // Without a builder an empty widget is used, so the spinner is still replaced.
        fallback_ = fallbackBuilder_ ? fallbackBuilder_() : new QWidget;
        stack_->addWidget(fallback_);
        stack_->setCurrentWidget(fallback_);
        showing_ = Showing::fallback;
    }
    Q_EMIT settled();
}

QCoro::Task<> LicenseAgreementFromUrlDialog::show(QString url, QString title, FallbackBuilder fallback) {
    auto shown = LumoDialog::show(
        [url, title, fallback]() -> QWidget* {
            return new LicenseAgreementFromUrlDialog(url, title, fallback);
        },
        tag);
    co_await std::move(shown);
}

namespace {

LumoDialogBox::Options successFrame() {
    LumoDialogBox::Options options;
    options.title = QStringLiteral("提示");
    options.headerHeight = 40;
    options.width = 380;
    options.height = 240;
    // The close icon dismisses with false, which show turns into its false result.
    options.onClose = [] { LumoDialog::dismiss(SuccessConfirmationDialog::tag, false); };
    return options;
}

}  // namespace

SuccessConfirmationDialog::SuccessConfirmationDialog(QString message, QWidget* parent)
    : LumoDialogBox(successFrame(), new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(10);
    column->addStretch();
    auto* picture = new QLabel;
    picture->setPixmap(
        lumo_svg::render(QStringLiteral(":/svg/auth_successful.svg"), QSize(56, 56), devicePixelRatioF()));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* text = style::label(message, 16, true);
    text->setObjectName(QStringLiteral("message"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    confirm_ = new LumoTextButton(QStringLiteral("我知道了"), ButtonType::primary);
    confirm_->setFixedSize(120, 32);
    confirm_->setOnTap([] { LumoDialog::dismiss(tag, true); });
    column->addWidget(confirm_, 0, Qt::AlignHCenter);
    column->addStretch();
}

QCoro::Task<bool> SuccessConfirmationDialog::show(QString message) {
    auto shown =
        LumoDialog::show([message]() -> QWidget* { return new SuccessConfirmationDialog(message); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // A missing result counts as false, the same as the close icon.
    co_return result && result->toBool();
}
