#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// Tokens and passwords at rest: the current user's data protection applied to the UTF-8 bytes of a
// value, stored as Base64. A protected text always begins with the protection's fixed header, which
// is how it is told apart from a plain value kept by an earlier client.
namespace protected_value {

class ProtectionError : public std::runtime_error {
  public:
    explicit ProtectionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Throws ProtectionError when the protection is not available.
QString protect(const QString& plain);
// Nothing when the text is not protected, or protected for another user or machine.
std::optional<QString> unprotect(const QString& stored);
bool isProtected(const QString& stored);

// Where the per-user key of the stand-in protection lives; empty restores the default. No effect on
// Windows, where the system keeps the key.
void setKeyDirectoryForTesting(const QString& directory);

}  // namespace protected_value
