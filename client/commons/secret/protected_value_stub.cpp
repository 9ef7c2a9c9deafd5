#include "commons/secret/protected_value.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// Stand-in for the Windows data protection: AES-256-GCM under a random key of the current user,
// kept in a file only that user can read. The blob is header, nonce, ciphertext and tag.
namespace protected_value {

namespace {

constexpr char kHeader[] = {'T', 'L', 'R', 'P', '\x01'};
constexpr int kHeaderSize = sizeof(kHeader);
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QString kKeyFileName = QStringLiteral("protection.key");

struct KeyState {
    QMutex mutex;
    QString directoryOverride;
    QString loadedFrom;
    QByteArray key;
};

KeyState& keyState() {
    static KeyState state;
    return state;
}

QString keyDirectory(const KeyState& state) {
    if (!state.directoryOverride.isEmpty()) return state.directoryOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tlr_mobile");
}

QByteArray readKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kKeySize + 1);
}

// Writes the new key under a temporary name and links it into place, so that two processes starting
// at once agree on one key and nobody ever reads a half-written file.
bool createKeyFile(const QString& path) {
    QByteArray key(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) return false;
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".%1.tmp").arg(::getpid()));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, key.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    bool linked = false;
    int linkError = 0;
    if (written) {
        linked = ::link(temporary.constData(), QFile::encodeName(path).constData()) == 0;
        if (!linked) linkError = errno;
    }
    ::unlink(temporary.constData());
    return linked || linkError == EEXIST;
}

QByteArray loadKey(bool createWhenMissing) {
    KeyState& state = keyState();
    QMutexLocker locker(&state.mutex);
    const QString directory = keyDirectory(state);
    if (state.loadedFrom == directory && !state.key.isEmpty()) return state.key;
    const QString path = directory + QLatin1Char('/') + kKeyFileName;
    QByteArray key = readKeyFile(path);
    if (key.isEmpty() && createWhenMissing && !QFile::exists(path)) {
        if (QDir().mkpath(directory)) ::chmod(QFile::encodeName(directory).constData(), 0700);
        if (!createKeyFile(path)) throw ProtectionError(QStringLiteral("Cannot create the protection key."));
        key = readKeyFile(path);
    }
    if (key.size() != kKeySize) {
        if (createWhenMissing) throw ProtectionError(QStringLiteral("The protection key is unreadable."));
        return {};
    }
    state.loadedFrom = directory;
    state.key = key;
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<QByteArray> decodeBlob(const QString& stored) {
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kHeaderSize + kNonceSize + kTagSize) return std::nullopt;
    if (!decoded.decoded.startsWith(QByteArrayView(kHeader, kHeaderSize))) return std::nullopt;
    return decoded.decoded;
}

}  // namespace

bool isProtected(const QString& stored) {
    return decodeBlob(stored).has_value();
}

QString protect(const QString& plain) {
    const QByteArray key = loadKey(true);
    const QByteArray input = plain.toUtf8();
    QByteArray blob(kHeader, kHeaderSize);
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1) {
        throw ProtectionError(QStringLiteral("No random bytes for the protection."));
    }
    blob.append(nonce);
    QByteArray cipher(input.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    const auto* header = reinterpret_cast<const unsigned char*>(kHeader);
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()),
                                       reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &length, header, kHeaderSize) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                                      reinterpret_cast<const unsigned char*>(input.constData()),
                                      int(input.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length,
                                        &finalLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok) throw ProtectionError(QStringLiteral("The protection failed."));
    blob.append(cipher);
    blob.append(tag);
    return QString::fromLatin1(blob.toBase64());
}

std::optional<QString> unprotect(const QString& stored) {
    const std::optional<QByteArray> blob = decodeBlob(stored);
    if (!blob) return std::nullopt;
    QByteArray key;
    try {
        key = loadKey(false);
    } catch (const ProtectionError&) {
        return std::nullopt;
    }
    if (key.isEmpty()) return std::nullopt;
    const QByteArray nonce = blob->sliced(kHeaderSize, kNonceSize);
    const QByteArray cipher =
        blob->sliced(kHeaderSize + kNonceSize, blob->size() - kHeaderSize - kNonceSize - kTagSize);
    QByteArray tag = blob->right(kTagSize);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    const auto* header = reinterpret_cast<const unsigned char*>(kHeader);
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                    EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()),
                                       reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &length, header, kHeaderSize) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                                      reinterpret_cast<const unsigned char*>(cipher.constData()),
                                      int(cipher.size())) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                                        &finalLength) == 1;
    if (!ok) return std::nullopt;
    return QString::fromUtf8(plain);
}

void setKeyDirectoryForTesting(const QString& directory) {
    KeyState& state = keyState();
    QMutexLocker locker(&state.mutex);
    state.directoryOverride = directory;
    state.loadedFrom.clear();
    state.key.clear();
}

}  // namespace protected_value
