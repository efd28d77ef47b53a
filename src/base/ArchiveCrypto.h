#pragma once
// The cipher of the encrypted archives: DES-CBC with PKCS#7 padding under a key and IV derived from
// the password (PBKDF2-HMAC-SHA1, 1000 iterations, salt = the lower-case hex MD5 of the password),
// written as standard Base64 without line breaks. Compatible with
//   openssl enc -des-cbc -provider legacy -provider default -K <key hex> -iv <iv hex> -a -A
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Utility::ArchiveCrypto {

using Bytes = std::vector<std::uint8_t>;

struct DesKeyIv {
    std::array<std::uint8_t, 8> key{};
    std::array<std::uint8_t, 8> iv{};
};

inline constexpr int KeyIterations = 1000;

// Lower-case hexadecimal MD5 digest (32 characters) of the bytes.
std::string Md5Hex(std::string_view bytes);
std::string ToHex(const std::uint8_t* data, std::size_t size);

DesKeyIv DeriveKeyIv(std::string_view password);

// How DES is reached: OpenSSL 3's EVP interface needs the legacy provider; the low-level DES
// routines need no provider (for builds that cannot ship the provider module). Both give the same
// cipher text. Auto takes EVP when the provider loads, else the low-level routines.
enum class DesBackend { Auto, Evp, LowLevel };
// Whether the legacy provider could be loaded (Evp is usable).
bool EvpDesAvailable();

std::optional<Bytes> DesCbcEncrypt(std::string_view plain, const DesKeyIv& k,
                                   DesBackend backend = DesBackend::Auto);
// Nothing when the length is not a whole number of blocks or the padding is wrong (which is what a
// wrong key usually gives).
std::optional<Bytes> DesCbcDecrypt(std::string_view cipher, const DesKeyIv& k,
                                   DesBackend backend = DesBackend::Auto);

// Standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Strict: only the standard alphabet, length a multiple of 4, "=" only as the last one or two
// characters; no white space. Nothing for anything else.
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace Quorvel::Utility::ArchiveCrypto
