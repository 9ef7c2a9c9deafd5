/*
 * Builds the two notices that end a session. The ban notice shows a mark, an appeal link and a box
 * with the reason and time; the offline notice names the device that took over. Text from the
 * service reaches the rich-text labels only through span, which escapes it. session_notices::show
 * picks the dialog from the notice's variant alternative and opens it under that notice's tag
 * without waiting.
 */
#include "screen/account/session_notice_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/service_addresses.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_fitted_text.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
constexpr int kBanWidth = 320;
constexpr int kBanMargin = 20;
constexpr int kBanDetailMargin = 12;
constexpr int kBanDetailPx = 13;
// Room for the reason in the fixed box; what does not fit ends in "…".
constexpr int kBanReasonLines = 2;

// A plain-text label with word wrap, used for the ban headline.
QLabel* label(const QString& text, int px, bool bold, QColor color) {
    QLabel* label = lumo_theme::plainLabel(text, nullptr, px, bold, color);
    label->setWordWrap(true);
    return label;
}

QString span(const QString& text, QColor color) {
    // pre-wrap keeps line breaks and runs of spaces in rich text, such as the two spaces after
    // each caption.
    return QStringLiteral("<span style=\"color:%1; white-space:pre-wrap;\">%2</span>")
        .arg(color.name(), text.toHtmlEscaped());
}

// A rich-text label whose pieces were escaped on the way in; nothing the service sent is read as markup.
QLabel* richLabel(const QString& html, int px) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(lumo_theme::font(px));
    label->setText(html);
    return label;
}

LumoTextButton* okButton(const char* tag) {
    auto* ok = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary);
    ok->setFixedSize(kButtonWidth, kButtonHeight);
    // The tag is a Latin-1 C string, turned into the dialog's tag only when the button is tapped.
    ok->setOnTap([tag] { LumoDialog::dismiss(QString::fromLatin1(tag)); });
    return ok;
}

LumoDialogBox::Options frame(const QString& title, const char* tag, int width, int height) {
    LumoDialogBox::Options options;
    options.title = title;
    options.width = width;
    options.height = height;
    options.radius = LumoCorners::all(10);
    options.onClose = [tag] { LumoDialog::dismiss(QString::fromLatin1(tag)); };
    return options;
}

// The red disc with a white cross at the top of the ban notice.
class BanMark : public QWidget {
  public:
    static constexpr int diameter = 46;
    BanMark() { setFixedSize(diameter, diameter); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lumo_palette::banRed);
        painter.drawEllipse(rect());
        painter.setPen(QPen(lumo_palette::white, 4, Qt::SolidLine, Qt::RoundCap));
        // Example: 46 × 0.32 = 14.72, so each stroke runs from 14.72 px to 31.28 px, a cross
        // centred in the disc.
        const qreal inset = diameter * 0.32;
        painter.drawLine(QPointF(inset, inset), QPointF(diameter - inset, diameter - inset));
        painter.drawLine(QPointF(diameter - inset, inset), QPointF(inset, diameter - inset));
    }
};

QWidget* appealLine() {
    QLabel* line =
        richLabel(span(BanNotice::appealText(), lumo_palette::noticeText) +
                      QStringLiteral("<a href=\"site\" style=\"color:%1; text-decoration:none;\">%2</a>")
                          .arg(lumo_palette::noticeLink.name(), BanNotice::appealLink().toHtmlEscaped()),
                  13);
    line->setObjectName(QStringLiteral("banAppeal"));
    line->setCursor(Qt::PointingHandCursor);
    QObject::connect(line, &QLabel::linkActivated, line, [line] {
        spawn(line, methods::launchOuterUrl(QUrl(ServiceAddresses::current().productWebSite)));
    });
    return line;
}

// The lines of "caption value" that fit the detail box, the last ending in "…" when more was sent; without
// the caption, which keeps its own colour.
QString clippedValue(const QString& caption, const QString& value) {
    // Example: 320 − 2×20 − 2×12 = 256 px of text width.
    constexpr int width = kBanWidth - 2 * kBanMargin - 2 * kBanDetailMargin;
    // Caption and value are fitted together, so the caption's width counts against the first line.
    const LumoFittedText fitted = LumoFittedText::fit(caption + value, width, kBanReasonLines, kBanDetailPx,
                                                      kBanDetailPx, lumo_theme::font(kBanDetailPx));
    const QString lines = fitted.lines.join(QLatin1Char('\n'));
    // Strips the caption from the fitted lines; if the fitted text no longer begins with the
    // caption, the whole value is shown instead.
    return lines.startsWith(caption) ? lines.mid(caption.size()) : value;
}

// "封禁原因:  " and "封禁时间:  " in grey, each followed by its value in dark grey.
QWidget* banDetails(const BanNotice& notice) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("banDetails"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(lumo_sheet::box(QStringLiteral("#banDetails"), lumo_palette::banDetailFill, 6,
                                       lumo_palette::banDetailBorder));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(kBanDetailMargin, 10, kBanDetailMargin, 10);
    column->setSpacing(6);
    const auto addLine = [&](const QString& caption, const QString& value) {
        QLabel* line = richLabel(
            span(caption, lumo_palette::secondaryText) + span(value, lumo_palette::noticeText), kBanDetailPx);
        line->setParent(box);
        column->addWidget(line);
    };
    const QString reasonCaption = QStringLiteral("封禁原因:  ");
    // Only the reason is clipped; the time is shown whole. A missing value shows as an empty line
    // after its caption.
    addLine(reasonCaption, clippedValue(reasonCaption, notice.reason.value_or(QString())));
    addLine(QStringLiteral("封禁时间:  "), notice.time.value_or(QString()));
    return box;
}

QWidget* banBody(const BanNotice& notice) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kBanMargin, 14, kBanMargin, 16);
    column->setSpacing(10);
    // From top to bottom: the mark, the headline, the appeal line and the details, with the OK
    // button held at the bottom by the stretch.
    column->addWidget(new BanMark, 0, Qt::AlignHCenter);
    QLabel* headline = label(QStringLiteral("您的账号已被封禁!"), 16, true, lumo_palette::banRed);
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    column->addWidget(appealLine(), 0, Qt::AlignHCenter);
    column->addWidget(banDetails(notice));
    column->addStretch();
    column->addWidget(okButton(BanNotice::tag), 0, Qt::AlignHCenter);
    return body;
}

QWidget* offlineBody(const OfflineNotice& notice) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 18, 24, 16);
    column->setSpacing(12);
    // The device that ended the session stands out in blue.
    QString html = span(notice.message(), lumo_palette::noticeText);
    const QString device = notice.devicePart();
    // An empty device part is skipped, which leaves the whole message in one colour.
    if (!device.isEmpty()) {
        const QString escaped = device.toHtmlEscaped();
        // span escaped the message, so the device is searched for in escaped form. Each match
        // closes the grey span, adds a blue one and reopens grey for the rest.
        html.replace(escaped,
                     QStringLiteral("</span>") + span(device, lumo_palette::noticeLink) +
                         QStringLiteral("<span style=\"color:%1;\">").arg(lumo_palette::noticeText.name()));
    }
    QLabel* message = richLabel(html, 14);
    message->setObjectName(QStringLiteral("offlineMessage"));
    column->addWidget(message);
    column->addStretch();
    column->addWidget(okButton(OfflineNotice::tag), 0, Qt::AlignHCenter);
    return body;
}

}  // namespace

BanConfirmationDialog::BanConfirmationDialog(BanNotice notice, QWidget* parent)
    : LumoDialogBox(frame(BanNotice::title(), BanNotice::tag, kBanWidth, 320), banBody(notice), parent),
      notice_(std::move(notice)) {}

OfflineConfirmationDialog::OfflineConfirmationDialog(OfflineNotice notice, QWidget* parent)
    : LumoDialogBox(frame(OfflineNotice::title(), OfflineNotice::tag, 380, 220), offlineBody(notice), parent),
      notice_(std::move(notice)) {}

namespace session_notices {

void show(const SessionNotice& notice) {
    LumoDialog::Builder builder;
    QString tag;
    if (const auto* ban = std::get_if<BanNotice>(&notice)) {
        tag = QString::fromLatin1(BanNotice::tag);
        // The notice is copied into the builder, so the dialog can be built after the caller's
        // notice is gone.
        builder = [n = *ban]() -> QWidget* { return new BanConfirmationDialog(n); };
    } else {
        tag = QString::fromLatin1(OfflineNotice::tag);
        builder = [n = std::get<OfflineNotice>(notice)]() -> QWidget* {
            return new OfflineConfirmationDialog(n);
        };
    }
    // Spawned rather than awaited, so show returns at once.
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag));
}

}  // namespace session_notices
