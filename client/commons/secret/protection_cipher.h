#pragma once

// The AES-256-GCM cipher under the stand-in data protection, in a module of its own that is loaded on the
// first protect or unprotect call, as the system's data-protection library is: the client's start does not
// wait for the crypto library. Every function returns false when it fails.
namespace protection_cipher {

inline constexpr int kKeySize = 32;
inline constexpr int kNonceSize = 12;
inline constexpr int kTagSize = 16;

using RandomFunction = bool (*)(unsigned char* out, int size);
// `associated` is authenticated but not encrypted; `out` holds as many bytes as `in`.
using SealFunction = bool (*)(const unsigned char* key, const unsigned char* nonce,
                              const unsigned char* associated, int associatedSize, const unsigned char* in,
                              int size, unsigned char* out, unsigned char* tag);
using OpenFunction = bool (*)(const unsigned char* key, const unsigned char* nonce,
                              const unsigned char* associated, int associatedSize, const unsigned char* in,
                              int size, const unsigned char* tag, unsigned char* out);

inline constexpr char kModuleName[] = "tlr_protection_standin";
inline constexpr char kRandomSymbol[] = "tlr_protection_random";
inline constexpr char kSealSymbol[] = "tlr_protection_seal";
inline constexpr char kOpenSymbol[] = "tlr_protection_open";

}  // namespace protection_cipher
