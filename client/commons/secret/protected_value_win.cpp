/*
 * Uses the Windows per-user data protection through CryptProtectData and CryptUnprotectData, and
 * stores its blob as Base64. A stored text counts as protected only when its decoded bytes begin
 * with the fixed blob prefix; anything else is left to the system to reject.
 */
#include "commons/secret/protected_value.h"

#include <QByteArray>

// <windows.h> has to come before the other Windows headers.
#include <windows.h>

#include <dpapi.h>

#pragma comment(lib, "crypt32.lib")

// The current user's data protection (DPAPI). Every blob it produces starts with the same 20 bytes
// (version 1 and the provider's GUID), which mark a stored text as protected.
namespace protected_value {

namespace {

// Only compared as a prefix; the system checks the rest of the blob when unprotecting.
constexpr unsigned char kBlobHeader[20] = {0x01, 0x00, 0x00, 0x00, 0xD0, 0x8C, 0x9D, 0xDF, 0x01, 0x15,
                                           0xD1, 0x11, 0x8C, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x97, 0xEB};

std::optional<QByteArray> decodeBlob(const QString& stored) {
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(QByteArrayView(kBlobHeader, sizeof(kBlobHeader))))
        return std::nullopt;
    return decoded.decoded;
}

}  // namespace

bool isProtected(const QString& stored) {
    return decodeBlob(stored).has_value();
}

QString protect(const QString& plain) {
    QByteArray input = plain.toUtf8();
    DATA_BLOB in{DWORD(input.size()), reinterpret_cast<BYTE*>(input.data())};
    DATA_BLOB out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing any prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        throw ProtectionError(QStringLiteral("CryptProtectData failed: %1").arg(GetLastError()));
    }
    const QByteArray blob(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    // The output buffer belongs to the system call and must be freed with LocalFree once it has
    // been copied.
    LocalFree(out.pbData);
    return QString::fromLatin1(blob.toBase64());
}

std::optional<QString> unprotect(const QString& stored) {
    std::optional<QByteArray> blob = decodeBlob(stored);
    if (!blob) return std::nullopt;
    DATA_BLOB in{DWORD(blob->size()), reinterpret_cast<BYTE*>(blob->data())};
    DATA_BLOB out{};
    // Fails for blobs made by another user or machine and for damaged blobs; these come back as
    // nothing.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return std::nullopt;
    }
    const QString plain = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    // The plain text is wiped from the system buffer before it is freed.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

// The system keeps the key, so there is no directory to move.
void setKeyDirectoryForTesting(const QString&) {}

}  // namespace protected_value
