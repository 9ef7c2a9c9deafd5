/*
 * Protects values with AES-256-GCM from a cipher module loaded on first use, under a per-user key
 * file that is created on the first protect call. loadKey caches the key per directory behind a
 * mutex, and setKeyDirectoryForTesting moves that directory and clears the cache. protect seals
 * UTF-8 text with a fresh nonce and the header as associated data. unprotect only reads an
 * existing key and turns every failure into nothing.
 */
#include "commons/secret/protected_value.h"

#include "commons/secret/protection_cipher.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Stand-in for the Windows data protection: AES-256-GCM under a random key of the current user,
// kept in a file only that user can read. The blob is header, nonce, ciphertext and tag.
namespace protected_value {

namespace {

// Written in clear at the front of every blob and also authenticated as associated data, so a blob
// with an altered header fails to open.
constexpr char kHeader[] = {'T', 'L', 'R', 'P', '\x01'};
constexpr int kHeaderSize = sizeof(kHeader);
using protection_cipher::kKeySize;
using protection_cipher::kNonceSize;
using protection_cipher::kTagSize;
const QString kKeyFileName = QStringLiteral("protection.key");

// The mutex guards all three fields. loadedFrom ties the cached key to the directory it came from,
// so a change of directory forces a new read.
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

struct Cipher {
    protection_cipher::RandomFunction random = nullptr;
    protection_cipher::SealFunction seal = nullptr;
    protection_cipher::OpenFunction open = nullptr;
};

// Loaded once, from beside the executable only; the module stays loaded.
const Cipher& cipher() {
    // Resolved once per process. If any one symbol is missing, all three are cleared, so every
    // later call throws instead of using half a cipher.
    static const Cipher loaded = [] {
        QLibrary library(QDir(QCoreApplication::applicationDirPath())
                             .filePath(QLatin1String(protection_cipher::kModuleName)));
        Cipher c;
        c.random = reinterpret_cast<protection_cipher::RandomFunction>(
            library.resolve(protection_cipher::kRandomSymbol));
        c.seal = reinterpret_cast<protection_cipher::SealFunction>(
            library.resolve(protection_cipher::kSealSymbol));
        c.open = reinterpret_cast<protection_cipher::OpenFunction>(
            library.resolve(protection_cipher::kOpenSymbol));
        if (!c.random || !c.seal || !c.open) c = {};
        return c;
    }();
    if (!loaded.random) throw ProtectionError(QStringLiteral("The protection is not available."));
    return loaded;
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

// The testing override wins when set; otherwise a folder under the user's generic data location.
QString keyDirectory(const KeyState& state) {
    if (!state.directoryOverride.isEmpty()) return state.directoryOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tlr_mobile");
}

QByteArray readKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Asks for one byte more than a key, so an oversized file shows up: 33 bytes fail the size
    // check against 32 instead of being cut to a key.
    return file.read(kKeySize + 1);
}

// Writes the new key under a temporary name and links it into place, so that two processes starting
// at once agree on one key and nobody ever reads a half-written file.
bool createKeyFile(const QString& path) {
    QByteArray key(kKeySize, Qt::Uninitialized);
    if (!cipher().random(bytes(key), kKeySize)) return false;
    // The process id keeps the temporary names of two starting processes apart.
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".%1.tmp").arg(::getpid()));
    // O_EXCL refuses an existing file, and mode 0600 gives only the owner access from the moment
    // the file exists.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, key.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    bool linked = false;
    int linkError = 0;
    if (written) {
        // link fails instead of replacing an existing key, so the first process to link wins.
        linked = ::link(temporary.constData(), QFile::encodeName(path).constData()) == 0;
        if (!linked) linkError = errno;
    }
    ::unlink(temporary.constData());
    // EEXIST means another process linked its key first. That counts as success, because the
    // caller reads the file again and gets the winner's key.
    return linked || linkError == EEXIST;
}

QByteArray loadKey(bool createWhenMissing) {
    KeyState& state = keyState();
    QMutexLocker locker(&state.mutex);
    const QString directory = keyDirectory(state);
    // Served from the cache only when it was loaded from the directory now in effect.
    if (state.loadedFrom == directory && !state.key.isEmpty()) return state.key;
    const QString path = directory + QLatin1Char('/') + kKeyFileName;
    QByteArray key = readKeyFile(path);
    // Creates a key only when no file exists at all. An existing empty or short file is reported
    // as unreadable and is never overwritten.
    if (key.isEmpty() && createWhenMissing && !QFile::exists(path)) {
        // The folder is made private to the owner; if mkpath fails, createKeyFile then fails and
        // throws.
        if (QDir().mkpath(directory)) ::chmod(QFile::encodeName(directory).constData(), 0700);
        if (!createKeyFile(path)) throw ProtectionError(QStringLiteral("Cannot create the protection key."));
        key = readKeyFile(path);
    }
    // When only reading, a missing or malformed key gives an empty result instead of an error, so
    // unprotect can answer with nothing.
    if (key.size() != kKeySize) {
        if (createWhenMissing) throw ProtectionError(QStringLiteral("The protection key is unreadable."));
        return {};
    }
    state.loadedFrom = directory;
    state.key = key;
    return key;
}

std::optional<QByteArray> decodeBlob(const QString& stored) {
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The minimum length is header, nonce and tag: 5 + 12 + 16 = 33 bytes, which is what an empty
    // plain text produces.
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
    const QByteArray header(kHeader, kHeaderSize);
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    // A new nonce on every call, so protecting the same text twice gives different blobs.
    if (!cipher().random(bytes(nonce), kNonceSize)) {
        throw ProtectionError(QStringLiteral("No random bytes for the protection."));
    }
    QByteArray sealed(input.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    if (!cipher().seal(bytes(key), bytes(nonce), bytes(header), kHeaderSize, bytes(input), int(input.size()),
                       bytes(sealed), bytes(tag))) {
        throw ProtectionError(QStringLiteral("The protection failed."));
    }
    // Base64 is plain ASCII, so Latin-1 converts it without loss.
    return QString::fromLatin1((header + nonce + sealed + tag).toBase64());
}

// Never creates a key: a missing key, a failing cipher load or a failed tag check all come back as
// nothing, not as an exception.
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
    const QByteArray sealed =
        blob->sliced(kHeaderSize + kNonceSize, blob->size() - kHeaderSize - kNonceSize - kTagSize);
    const QByteArray tag = blob->right(kTagSize);
    const QByteArray header(kHeader, kHeaderSize);
    QByteArray plain(sealed.size(), Qt::Uninitialized);
    try {
        // Fails when the key, nonce, header, ciphertext or tag differ from what protect used, for
        // example a key of another user.
        if (!cipher().open(bytes(key), bytes(nonce), bytes(header), kHeaderSize, bytes(sealed),
                           int(sealed.size()), bytes(tag), bytes(plain)))
            return std::nullopt;
    } catch (const ProtectionError&) {
        return std::nullopt;
    }
    return QString::fromUtf8(plain);
}

void setKeyDirectoryForTesting(const QString& directory) {
    KeyState& state = keyState();
    QMutexLocker locker(&state.mutex);
    state.directoryOverride = directory;
    // Clearing the cache makes the next call load from the new directory.
    state.loadedFrom.clear();
    state.key.clear();
}

}  // namespace protected_value
