/*
 * Builds rich-text labels that mix plain text with links to agreement pages, and opens those pages
 * in the external browser. linkedText escapes each piece, wraps each piece that has a page in an
 * accent-coloured anchor whose href is the page name, and sends the label's link activations to
 * openAgreementPage, which appends that name to the current agreement-pages address.
 */
#include "screen/account/account_links.h"

#include "commons/async/hi_defend.h"
#include "commons/methods.h"
#include "commons/network/service_addresses.h"
#include "commons/widgets/lumo_palette.h"

#include <QLabel>
#include <QUrl>

namespace account_links {

void openAgreementPage(const QString& page) {
    HiDefend::spawn(methods::launchOuterUrl(QUrl(ServiceAddresses::current().agreementPages + page)));
}

QLabel* linkedText(std::initializer_list<Piece> pieces, int px) {
    QString html;
    for (const Piece& piece : pieces) {
        const QString text = piece.text.toHtmlEscaped();
        if (piece.page.isEmpty()) {
            html += text;
        } else {
            html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>")
                        .arg(piece.page.toHtmlEscaped(), lumo_palette::accent.name(), text);
        }
    }
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(px);
    label->setFont(font);
    // The href holds only the page name, so the lambda receives that name and openAgreementPage
    // joins it to the address, e.g. privacyPage is appended to the agreement pages' base.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString& page) { openAgreementPage(page); });
    return label;
}

}  // namespace account_links
