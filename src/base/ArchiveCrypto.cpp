/*
 * Encrypts and decrypts bytes with DES in CBC mode, derives the key and start vector from a
 * password, and offers the MD5, hex and Base64 conversions that go with it. Encryption and
 * decryption pass through Crypt, which picks OpenSSL's EVP interface when DES can be fetched there
 * and the low-level routines otherwise. Both ways use the same padding, so data written by one can
 * be read by the other. Failures come back as an empty optional or an empty string, not as
 * exceptions.
 */
#include "base/ArchiveCrypto.h"

// The low-level DES routines are deprecated in OpenSSL 3 but remain the provider-free path.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace Quorvel::Utility::ArchiveCrypto {
namespace {

// A library context of our own holding the legacy and default providers, so that DES does not
// change which algorithms the rest of the process (libcurl's TLS) sees.
struct LegacyContext {
    OSSL_LIB_CTX* ctx = nullptr;
    // Null when a step of the constructor failed; the other code reads this as "no DES through
    // EVP".
    EVP_CIPHER* des = nullptr;

    LegacyContext() {
        ctx = OSSL_LIB_CTX_new();
        if (ctx == nullptr) return;
        // OpenSSL 3 keeps single DES in the legacy provider. Loading it into ctx, not into the
        // default context, is what keeps the change private.
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(ctx, "legacy");
        OSSL_PROVIDER* def = OSSL_PROVIDER_load(ctx, "default");
        if (legacy != nullptr && def != nullptr) des = EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr);
    }
    // Kept for the life of the process: providers are unloaded with the context at exit.
};

const LegacyContext& Legacy() {
    // Built by the first caller, once even if several threads arrive together. The object is never
    // deleted, so the cipher stays valid for late callers during exit.
    static const LegacyContext* context = new LegacyContext();
    return *context;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Gives nullopt without DES in EVP, on a failed call, or when decryption finds bad padding.
std::optional<Bytes> EvpCrypt(std::string_view in, const DesKeyIv& k, bool encrypt) {
    const EVP_CIPHER* cipher = Legacy().des;
    if (cipher == nullptr) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex2(ctx.get(), cipher, k.key.data(), k.iv.data(), encrypt ? 1 : 0,
                           nullptr) != 1)
        return std::nullopt;
    // CBC padding adds at most one block of 8 bytes, so 16 spare bytes are enough for both calls
    // below.
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1,
                         reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1)
        return std::nullopt;
    // Writes the padded last block when encrypting and checks the padding when decrypting. A wrong
    // key usually shows up here, but not surely, since garbage can end in valid padding by chance.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
    // Cuts the spare room off: 10 bytes to encrypt give n1 = 8 and n2 = 8, so 16 of the 26 bytes
    // stay.
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

// Does by hand what EVP does itself: the padding is added before encryption and checked after
// decryption.
std::optional<Bytes> LowLevelCrypt(std::string_view in, const DesKeyIv& k, bool encrypt) {
    DES_cblock key;
    // A copy is needed because DES_ncbc_encrypt changes the vector it is given, while k is const.
    DES_cblock iv;
    std::memcpy(key, k.key.data(), 8);
    std::memcpy(iv, k.iv.data(), 8);
    DES_key_schedule schedule;
    // The unchecked form takes the key as it is. A derived key has no parity bits set, and the
    // checking form would refuse it.
    DES_set_key_unchecked(&key, &schedule);
    if (encrypt) {
        // Always 1 to 8 bytes, each holding the count: 13 bytes get three of value 3, and 16 bytes
        // get a whole block of value 8. Thus the end can be found again without doubt.
        std::size_t pad = 8 - in.size() % 8;
        Bytes buf(in.begin(), in.end());
        buf.insert(buf.end(), pad, static_cast<std::uint8_t>(pad));
        Bytes out(buf.size());
        DES_ncbc_encrypt(buf.data(), out.data(), static_cast<long>(buf.size()), &schedule, &iv,
                         DES_ENCRYPT);
        return out;
    }
    // Also protects out.back() below, which needs at least one byte.
    if (in.empty() || in.size() % 8 != 0) return std::nullopt;
    Bytes out(in.size());
    DES_ncbc_encrypt(reinterpret_cast<const unsigned char*>(in.data()), out.data(),
                     static_cast<long>(in.size()), &schedule, &iv, DES_DECRYPT);
    std::uint8_t pad = out.back();
    if (pad < 1 || pad > 8) return std::nullopt;
    // The last pad bytes must all hold the same count: 24 bytes ending in 3, 3, 3 shrink to 21.
    for (std::size_t i = out.size() - pad; i < out.size(); ++i)
        if (out[i] != pad) return std::nullopt;
    out.resize(out.size() - pad);
    return out;
}

std::optional<Bytes> Crypt(std::string_view in, const DesKeyIv& k, bool encrypt,
                           DesBackend backend) {
    // A backend named by the caller is used without falling back to the other; only Auto chooses.
    switch (backend) {
        case DesBackend::Evp:
            return EvpCrypt(in, k, encrypt);
        case DesBackend::LowLevel:
            return LowLevelCrypt(in, k, encrypt);
        case DesBackend::Auto:
            break;
    }
    return EvpDesAvailable() ? EvpCrypt(in, k, encrypt) : LowLevelCrypt(in, k, encrypt);
}

// Returns -1 for characters outside the alphabet, '=' included. It serves to check the text; the
// decoding is left to OpenSSL.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string ToHex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0xA7 becomes "a7".
        s[2 * i] = digits[data[i] >> 4];
        s[2 * i + 1] = digits[data[i] & 0xF];
    }
    return s;
}

std::string Md5Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Gives 32 lowercase characters, or an empty string when the digest fails.
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
    return ToHex(md, len);
}

DesKeyIv DeriveKeyIv(std::string_view password) {
    // The salt is the hex text of the digest, 32 characters, and not its 16 raw bytes. It depends
    // on the password alone, so the same password always leads to the same key; changing either
    // point would make existing data unreadable.
    std::string salt = Md5Hex(password);
    unsigned char out[16];
    DesKeyIv k;
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.data()),
                               static_cast<int>(salt.size()), KeyIterations, sizeof out,
                               out) == 1) {
        // The 16 derived bytes are split: the first 8 are the key, the last 8 the start vector.
        std::memcpy(k.key.data(), out, 8);
        std::memcpy(k.iv.data(), out + 8, 8);
    }
    return k;
}

bool EvpDesAvailable() { return Legacy().des != nullptr; }

std::optional<Bytes> DesCbcEncrypt(std::string_view plain, const DesKeyIv& k, DesBackend backend) {
    return Crypt(plain, k, true, backend);
}

std::optional<Bytes> DesCbcDecrypt(std::string_view cipher, const DesKeyIv& k,
                                   DesBackend backend) {
    // Tested before a backend is chosen, so both refuse the same input. Encrypted data is never
    // empty, because padding adds at least one byte.
    if (cipher.empty() || cipher.size() % 8 != 0) return std::nullopt;
    return Crypt(cipher, k, false, backend);
}

std::string Base64Encode(std::string_view bytes) {
    // Four characters for each group of three bytes begun: 10 bytes need 4 groups and 16
    // characters. The zero that EVP_EncodeBlock adds falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' at the end count as padding; one further forward is refused by the loop
    // below.
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // EVP_DecodeBlock skips white space at the ends, so the check here is what makes the accepted
    // form strict.
    for (std::size_t i = 0; i < text.size() - pad; ++i)
        if (Base64Value(text[i]) < 0) return std::nullopt;
    if (text.empty()) return Bytes{};
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    // The decoder counts padding as zero bytes: "QUI=" yields 3 bytes, and taking off pad = 1
    // leaves "AB".
    if (n < 0 || static_cast<std::size_t>(n) < pad) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace Quorvel::Utility::ArchiveCrypto
