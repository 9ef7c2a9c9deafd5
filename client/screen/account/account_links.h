#pragma once

#include <QString>

class QLabel;

// The agreement pages that the account pages link to, opened in the external browser.
namespace account_links {

inline const QString userAgreementPage = QStringLiteral("vipagreement.html");
inline const QString privacyPage = QStringLiteral("privacy.html");

// Opens one of the pages above under the agreement pages' address.
void openAgreementPage(const QString& page);

// A label of plain texts and links ({text, page}; an empty page is plain text) that opens its links.
struct Piece {
    QString text;
    QString page;
};
QLabel* linkedText(std::initializer_list<Piece> pieces, int px);

}  // namespace account_links
