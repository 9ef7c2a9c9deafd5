/*
 * Seals and opens byte buffers with AES-256-GCM through OpenSSL and draws random bytes, exported
 * with C linkage so the function types in the header can reach them. The seal and open entry
 * points share `begin`, which prepares a context for either direction and feeds in the associated
 * bytes. Each entry point returns true only when every OpenSSL step reports 1.
 */
#include "commons/secret/protection_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

using namespace protection_cipher;

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A context set up for AES-256-GCM with this key and nonce, the associated bytes already given.
CipherContext begin(bool encrypt, const unsigned char* key, const unsigned char* nonce,
                    const unsigned char* associated, int associatedSize) {
    // The order of steps matters: the cipher is chosen first, the nonce length is set while no key
    // or nonce is given, and only then are key and nonce supplied. The update with a null output
    // passes the associated bytes.
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    const bool ok =
        ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key, nonce, encrypt) == 1 &&
        EVP_CipherUpdate(ctx.get(), nullptr, &length, associated, associatedSize) == 1;
    // On any failed step the context is freed and a null one is returned, which both callers test
    // before going on.
    if (!ok) ctx.reset();
    return ctx;
}

}  // namespace

// RAND_bytes reports 1 on success; any other result becomes false.
extern "C" __attribute__((visibility("default"))) bool tlr_protection_random(unsigned char* out, int size) {
    return RAND_bytes(out, size) == 1;
}

// `out` receives `size` bytes of ciphertext and `tag` receives kTagSize bytes, read only after the
// final step.
extern "C" __attribute__((visibility("default"))) bool tlr_protection_seal(
    const unsigned char* key, const unsigned char* nonce, const unsigned char* associated, int associatedSize,
    const unsigned char* in, int size, unsigned char* out, unsigned char* tag) {
    const CipherContext ctx = begin(true, key, nonce, associated, associatedSize);
    int length = 0;
    int finalLength = 0;
    return ctx && EVP_CipherUpdate(ctx.get(), out, &length, in, size) == 1 &&
           EVP_CipherFinal_ex(ctx.get(), out + length, &finalLength) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

// The expected tag is set before the final step, and that step is where the tag is checked. When
// the result is false, bytes already written to `out` must not be used.
extern "C" __attribute__((visibility("default"))) bool tlr_protection_open(
    const unsigned char* key, const unsigned char* nonce, const unsigned char* associated, int associatedSize,
    const unsigned char* in, int size, const unsigned char* tag, unsigned char* out) {
    const CipherContext ctx = begin(false, key, nonce, associated, associatedSize);
    int length = 0;
    int finalLength = 0;
    return ctx && EVP_CipherUpdate(ctx.get(), out, &length, in, size) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char*>(tag)) ==
               1 &&
           EVP_CipherFinal_ex(ctx.get(), out + length, &finalLength) == 1;
}

// The exports' types are checked here, where both are known.
static_assert(std::is_same_v<decltype(&tlr_protection_random), RandomFunction>);
// A mismatch between an export and its function type stops the build.
static_assert(std::is_same_v<decltype(&tlr_protection_seal), SealFunction>);
static_assert(std::is_same_v<decltype(&tlr_protection_open), OpenFunction>);
