#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace standin {

// Where uploaded objects go: a private folder of files, written block by block as the bytes arrive, so
// the stand-in's memory does not grow with an object's size. Keys are "files/" + one plain file name.
class ObjectStore {
  public:
    ObjectStore();
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // "files/" followed by letters, digits, ".", "_" or "-" (no "..", nothing else).
    static bool isValidKey(const std::string& key);

    // One object being written; it replaces the stored one only when commit() is reached.
    class Writer {
      public:
        Writer(ObjectStore& store, std::string key);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        bool write(const char* data, std::size_t size);
        // Moves the object into place; false when it could not be written.
        bool commit();
        std::uint64_t length() const { return length_; }
        // Lower-case hexadecimal MD5 of what was written.
        std::string md5() const;

      private:
        struct Digest;
        ObjectStore& store_;
        std::string key_;
        std::filesystem::path partial_;
        std::FILE* file_ = nullptr;
        std::uint64_t length_ = 0;
        Digest* digest_;
        bool failed_ = false;
    };

    std::optional<std::filesystem::path> pathOf(const std::string& key) const;
    void clear();

  private:
    std::filesystem::path fileOf(const std::string& key) const;

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::uint64_t nextPartial_ = 0;
};

}  // namespace standin
