/*
 * Builds the two session notices, for a ban and for going offline, as small fixed-size dialogs
 * sharing one frame and one body layout, and shows either one through LumoDialog under its type's
 * tag. Both the close icon and "确定" dismiss by that tag. show picks the dialog type from the
 * variant and hands LumoDialog a builder that holds its own copy of the notice.
 */
#include "screen/dialog/session_notice_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/service_addresses.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_text_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* line(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text, so service-supplied text shows as written and is not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The body shared by both notices: their lines, then "确定" at the bottom right.
QWidget* noticeBody(const QList<QWidget*>& lines, const char* tag) {
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    for (QWidget* w : lines) {
        // The lines are made without a parent; each is adopted into the body here.
        w->setParent(widget);
        column->addWidget(w);
    }
    // The stretch pushes the button row to the bottom.
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new LumoTextButton(QStringLiteral("确定"), ButtonType::primary, widget);
    ok->setFixedSize(88, 36);
    // The tag is kept as a C string and turned into a QString only when tapped.
    ok->setOnTap([tag] { LumoDialog::dismiss(QString::fromLatin1(tag)); });
    row->addWidget(ok);
    column->addLayout(row);
    return widget;
}

LumoDialogBox::Options frame(const QString& title, const char* tag) {
    LumoDialogBox::Options options;
    options.title = title;
    options.width = 420;
    options.height = 260;
    options.onClose = [tag] { LumoDialog::dismiss(QString::fromLatin1(tag)); };
    return options;
}

QWidget* appealLine() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    // Both texts are escaped before going into rich text, so the anchor is the only markup.
    label->setText(BanNotice::appealText().toHtmlEscaped() + QStringLiteral("<a href=\"site\">") +
                   BanNotice::appealLink().toHtmlEscaped() + QStringLiteral("</a>"));
    // The anchor's href is not read: any activation opens the product website of the current
    // service addresses.
    QObject::connect(label, &QLabel::linkActivated, label, [] {
        HiDefend::spawn(methods::launchOuterUrl(QUrl(ServiceAddresses::current().productWebSite)));
    });
    return label;
}

}  // namespace

BanConfirmationDialog::BanConfirmationDialog(BanNotice notice, QWidget* parent)
    : LumoDialogBox(
          frame(BanNotice::title(), BanNotice::tag),
          noticeBody({line(notice.reasonLine(), nullptr), line(notice.timeLine(), nullptr), appealLine()},
                     BanNotice::tag),
          parent),
      notice_(std::move(notice)) {}

OfflineConfirmationDialog::OfflineConfirmationDialog(OfflineNotice notice, QWidget* parent)
    : LumoDialogBox(frame(OfflineNotice::title(), OfflineNotice::tag),
                    noticeBody({line(notice.message(), nullptr)}, OfflineNotice::tag), parent),
      notice_(std::move(notice)) {}

namespace session_notices {

void show(const SessionNotice& notice) {
    LumoDialog::Builder builder;
    QString tag;
    if (const auto* ban = std::get_if<BanNotice>(&notice)) {
        tag = QString::fromLatin1(BanNotice::tag);
        builder = [n = *ban]() -> QWidget* { return new BanConfirmationDialog(n); };
    } else {
        tag = QString::fromLatin1(OfflineNotice::tag);
        // Any notice that is not a ban is read as an offline notice.
        builder = [n = std::get<OfflineNotice>(notice)]() -> QWidget* {
            return new OfflineConfirmationDialog(n);
        };
    }
    // Started without being awaited.
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag));
}

}  // namespace session_notices
