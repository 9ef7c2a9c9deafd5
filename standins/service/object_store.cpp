/*
 * Keeps uploaded objects as files in a private folder under the system temp directory, and removes
 * the folder with everything in it when the store is destroyed. A Writer streams an object into
 * its own numbered partial file and hashes it with MD5 on the way. commit then renames that file
 * over the key's final file, so pathOf sees either the previous object or the complete new one.
 * Keys are validated before any path is built from them. The store mutex guards the partial
 * counter, the renames, the lookups and clear.
 */
#include "object_store.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace standin {

namespace fs = std::filesystem;

namespace {

const std::string kKeyPrefix = "files/";

}  // namespace

struct ObjectStore::Writer::Digest {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Digest() { EVP_MD_CTX_free(context); }
};

ObjectStore::ObjectStore() {
    // The process id plus a per-process counter gives every store its own folder. For example, the
    // second store in process 4242 uses "tlr-object-store-4242-2".
    static std::atomic<unsigned> counter{0};
    folder_ = fs::temp_directory_path() /
              ("tlr-object-store-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(folder_);
}

ObjectStore::~ObjectStore() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool ObjectStore::isValidKey(const std::string& key) {
    if (key.rfind(kKeyPrefix, 0) != 0) return false;
    const std::string name = key.substr(kKeyPrefix.size());
    // Rejects a bare "files/", names over 200 characters and any "..", even inside a name such as
    // "a..b". With the character check below, no "/" can appear, so the file stays directly in the
    // folder.
    if (name.empty() || name.size() > 200 || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

fs::path ObjectStore::fileOf(const std::string& key) const {
    // The caller must pass a key that is already valid. "files/a.txt" maps to "object-a.txt", and
    // the "object-" prefix keeps committed files apart from the "partial-N" files.
    return folder_ / ("object-" + key.substr(kKeyPrefix.size()));
}

std::optional<fs::path> ObjectStore::pathOf(const std::string& key) const {
    if (!isValidKey(key)) return std::nullopt;
    std::lock_guard lock(mutex_);
    const fs::path path = fileOf(key);
    std::error_code error;
    // A key that was never committed, or a filesystem error, yields nullopt.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return path;
}

void ObjectStore::clear() {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    // Errors are ignored. Partial files of writers still in progress are removed as well.
    for (const auto& entry : fs::directory_iterator(folder_, ignored)) fs::remove(entry.path(), ignored);
}

ObjectStore::Writer::Writer(ObjectStore& store, std::string key)
    : store_(store), key_(std::move(key)), digest_(new Digest) {
    // An invalid key throws std::invalid_argument before any file is opened.
    if (!isValidKey(key_)) throw std::invalid_argument("not an object key");
    {
        std::lock_guard lock(store_.mutex_);
        // The counter is taken under the lock, so two concurrent uploads of the same key write
        // separate partial files, and the later commit replaces the earlier one.
        partial_ = store_.folder_ / ("partial-" + std::to_string(++store_.nextPartial_));
    }
    file_ = std::fopen(partial_.c_str(), "wb");
    // If fopen fails, every later write and commit returns false.
    failed_ = file_ == nullptr;
    EVP_DigestInit_ex(digest_->context, EVP_md5(), nullptr);
}

ObjectStore::Writer::~Writer() {
    if (file_) std::fclose(file_);
    std::error_code ignored;
    // partial_ is cleared only by a successful commit, so this removes the leftover file of a
    // failed or abandoned upload.
    if (!partial_.empty()) fs::remove(partial_, ignored);
    delete digest_;
}

bool ObjectStore::Writer::write(const char* data, std::size_t size) {
    if (failed_) return false;
    // A short write marks the writer failed for good. From then on, write returns false before
    // touching the file.
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
    EVP_DigestUpdate(digest_->context, data, size);
    length_ += size;
    return !failed_;
}

bool ObjectStore::Writer::commit() {
    if (failed_ || !file_) return false;
    // fclose flushes buffered data, so an error there counts as a failed write. Nulling file_
    // keeps the destructor from closing the file a second time.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) return false;
    std::lock_guard lock(store_.mutex_);
    std::error_code error;
    // The partial and final files share one folder, so the rename replaces any existing object in
    // a single step.
    fs::rename(partial_, store_.fileOf(key_), error);
    if (error) return false;
    partial_.clear();
    return true;
}

std::string ObjectStore::Writer::md5() const {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest is finalised on a copy, so md5 can be read mid-stream and writing can continue
    // afterwards. A byte 0xA7 becomes "a7".
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    EVP_MD_CTX_copy_ex(copy, digest_->context);
    EVP_DigestFinal_ex(copy, value, &length);
    EVP_MD_CTX_free(copy);
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[value[i] >> 4];
        text += digits[value[i] & 15];
    }
    return text;
}

}  // namespace standin
