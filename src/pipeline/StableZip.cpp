/*
 * Builds a zip archive in memory from front to back, with zlib for compression and OpenSSL for
 * encryption. Each added entry is appended to out_ as a local header plus its data, while its
 * header values and offset are kept in entries_. Finish() replays entries_ as the central
 * directory, so what it writes there must agree with the local headers. Entries go in first and
 * Finish() comes once, at the end, because it moves the buffer out.
 */
#include "StableZip.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <array>

#include "Raster.h"

namespace Quorvel::LevelBuilder {

namespace {

// 1980-01-01 00:00, the earliest time a zip entry can carry.
constexpr std::uint16_t kDosTime = 0, kDosDate = (0 << 9) | (1 << 5) | 1;
// Sizes that belong to AES strength 3 in PutAesExtra(). With the 2-byte password check they add 16
// + 2 + 10 = 28 bytes to an encrypted entry, so 100 packed bytes are stored as 128.
constexpr std::size_t kSaltLength = 16, kKeyLength = 32, kMacLength = 10;

void Put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(v & 255), o.push_back((v >> 8) & 255);
}
// Zip numbers are little-endian: the signature 0x04034b50 comes out as the bytes 50 4b 03 04,
// which start with the letters PK.
void Put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    Put16(o, v & 0xFFFF), Put16(o, v >> 16);
}

// Window bits of -15 ask zlib for a raw stream without its own header and checksum, which is what
// zip method 8 holds. The buffer is sized with deflateBound() so that a single Z_FINISH call can
// take all the input; any result but Z_STREAM_END means it did not.
std::vector<std::uint8_t> Deflate(std::string_view data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw BuildError("deflate cannot start");
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw BuildError("deflate failed");
    return out;
}

// The AES extra field: AE-2, vendor "AE", strength 3 (AES-256), the real compression method.
void PutAesExtra(std::vector<std::uint8_t>& o, std::uint16_t method) {
    // The length 7 counts only what follows it: 2 + 2 + 1 + 2. With the id and the length itself
    // the field takes 11 bytes, the number both headers give as their extra length.
    Put16(o, 0x9901), Put16(o, 7), Put16(o, 2), o.push_back('A'), o.push_back('E'), o.push_back(3), Put16(o, method);
}

}  // namespace

// The name is written as given, so the caller supplies the trailing slash by which zip readers
// know a folder. Folders carry no data and stay unencrypted even with a password.
void StableZip::AddDirectory(const std::string& name) {
    Entry e;
    e.name = name;
    e.directory = true;
    e.flags = 0x0800;  // UTF-8 name
    e.offset = static_cast<std::uint32_t>(out_.size());
    Put32(out_, 0x04034b50), Put16(out_, 20), Put16(out_, e.flags), Put16(out_, 0), Put16(out_, kDosTime), Put16(out_, kDosDate);
    Put32(out_, 0), Put32(out_, 0), Put32(out_, 0), Put16(out_, static_cast<std::uint32_t>(name.size())), Put16(out_, 0);
    out_.insert(out_.end(), name.begin(), name.end());
    entries_.push_back(e);
}

// The CRC, the size and the salt come from the content before compression; the packed size and the
// encryption concern the bytes after it.
void StableZip::AddBytes(const std::string& name, std::string_view data, bool deflate) {
    std::vector<std::uint8_t> plain = deflate ? Deflate(data) : std::vector<std::uint8_t>(data.begin(), data.end());
    if (password_.empty()) {
        Entry e;
        e.name = name;
        e.deflated = deflate;
        e.method = deflate ? 8 : 0;
        e.flags = 0x0800;
        e.size = static_cast<std::uint32_t>(data.size());
        e.packed = static_cast<std::uint32_t>(plain.size());
        e.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        e.offset = static_cast<std::uint32_t>(out_.size());
        Put32(out_, 0x04034b50), Put16(out_, 20), Put16(out_, e.flags), Put16(out_, e.method), Put16(out_, kDosTime),
            Put16(out_, kDosDate);
        Put32(out_, e.crc), Put32(out_, e.packed), Put32(out_, e.size), Put16(out_, static_cast<std::uint32_t>(name.size())),
            Put16(out_, 0);
        out_.insert(out_.end(), name.begin(), name.end());
        out_.insert(out_.end(), plain.begin(), plain.end());
        entries_.push_back(e);
        return;
    }
    // The salt: the first bytes of SHA-256 over password, name and content.
    std::array<std::uint8_t, 32> digest{};
    {
        // The name is hashed with its terminating zero as a separator. Without it, name "ab" with
        // content "c" and name "a" with content "bc" would give the same salt.
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        unsigned len = 0;
        const bool ok = md && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1 &&
                        EVP_DigestUpdate(md, password_.data(), password_.size()) == 1 &&
                        EVP_DigestUpdate(md, name.data(), name.size() + 1) == 1 &&
                        EVP_DigestUpdate(md, data.data(), data.size()) == 1 && EVP_DigestFinal_ex(md, digest.data(), &len) == 1;
        EVP_MD_CTX_free(md);
        if (!ok) throw BuildError("cannot hash " + name);
    }
    // One derivation yields 66 bytes: 0..31 are the AES key, 32..63 the HMAC key and 64..65 the
    // password check. The 1000 rounds are fixed by the WinZip format, so readers depend on them.
    std::array<std::uint8_t, 2 * kKeyLength + 2> keys{};
    if (PKCS5_PBKDF2_HMAC_SHA1(password_.data(), static_cast<int>(password_.size()), digest.data(), kSaltLength, 1000,
                               static_cast<int>(keys.size()), keys.data()) != 1)
        throw BuildError("cannot derive the key of " + name);
    // AES-256 in counter mode, the counter a little-endian number from 1.
    std::vector<std::uint8_t> cipher(plain.size());
    // The keystream comes from encrypting counter blocks in ECB mode, because OpenSSL's own CTR
    // mode counts big-endian. Each update passes one whole block, so no padding and no final call
    // are needed.
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    if (!c || EVP_EncryptInit_ex(c, EVP_aes_256_ecb(), nullptr, keys.data(), nullptr) != 1) {
        EVP_CIPHER_CTX_free(c);
        throw BuildError("cannot start AES for " + name);
    }
    EVP_CIPHER_CTX_set_padding(c, 0);
    std::array<std::uint8_t, 16> counter{}, stream{};
    // Counter bytes 8 to 15 stay zero. For 20 bytes, block 1 covers 0..15 and block 2 only 16..19;
    // the rest of its keystream is dropped, so the cipher text is as long as the input.
    for (std::size_t at = 0, block = 1; at < plain.size(); at += 16, ++block) {
        for (int i = 0; i < 8; ++i) counter[i] = static_cast<std::uint8_t>(block >> (8 * i));
        int n = 0;
        EVP_EncryptUpdate(c, stream.data(), &n, counter.data(), 16);
        for (std::size_t i = 0; i < 16 && at + i < plain.size(); ++i) cipher[at + i] = plain[at + i] ^ stream[i];
    }
    EVP_CIPHER_CTX_free(c);
    std::array<std::uint8_t, 20> mac{};
    unsigned macLen = 0;
    // The code covers the cipher text, not the plain bytes, so it has to follow the loop above.
    // Only the first 10 of its 20 bytes are stored.
    HMAC(EVP_sha1(), keys.data() + kKeyLength, kKeyLength, cipher.data(), cipher.size(), mac.data(), &macLen);

    Entry e;
    e.name = name;
    e.deflated = deflate;
    // 99 only marks the entry as AES. The real method, 8 or 0, goes into the extra field, and
    // e.deflated keeps it for Finish().
    e.method = 99;
    e.flags = 0x0801;  // encrypted, UTF-8 name
    e.size = static_cast<std::uint32_t>(data.size());
    e.packed = static_cast<std::uint32_t>(kSaltLength + 2 + cipher.size() + kMacLength);
    e.offset = static_cast<std::uint32_t>(out_.size());
    // AE-2 leaves the CRC at 0: the authentication code checks the data.
    Put32(out_, 0x04034b50), Put16(out_, 51), Put16(out_, e.flags), Put16(out_, e.method), Put16(out_, kDosTime),
        Put16(out_, kDosDate);
    Put32(out_, 0), Put32(out_, e.packed), Put32(out_, e.size), Put16(out_, static_cast<std::uint32_t>(name.size())), Put16(out_, 11);
    out_.insert(out_.end(), name.begin(), name.end());
    PutAesExtra(out_, deflate ? 8 : 0);
    // Readers expect this order: salt, password check, cipher text, authentication code.
    out_.insert(out_.end(), digest.begin(), digest.begin() + kSaltLength);
    out_.insert(out_.end(), keys.end() - 2, keys.end());
    out_.insert(out_.end(), cipher.begin(), cipher.end());
    out_.insert(out_.end(), mac.begin(), mac.begin() + kMacLength);
    entries_.push_back(e);
}

std::vector<std::uint8_t> StableZip::Finish() {
    const std::uint32_t start = static_cast<std::uint32_t>(out_.size());
    for (const auto& e : entries_) {
        const bool aes = e.method == 99;
        // The 3 in the high byte names Unix as the host, so readers take the upper half of the
        // external attributes below as a file mode: 0755 for folders, 0644 for files. 0x10 is the
        // DOS folder bit.
        Put32(out_, 0x02014b50), Put16(out_, (3 << 8) | (aes ? 51 : 20)), Put16(out_, aes ? 51 : 20), Put16(out_, e.flags),
            Put16(out_, e.method), Put16(out_, kDosTime), Put16(out_, kDosDate);
        Put32(out_, e.crc), Put32(out_, e.packed), Put32(out_, e.size), Put16(out_, static_cast<std::uint32_t>(e.name.size())),
            Put16(out_, aes ? 11 : 0), Put16(out_, 0), Put16(out_, 0), Put16(out_, 0);
        Put32(out_, e.directory ? (040755u << 16) | 0x10 : (0100644u << 16)), Put32(out_, e.offset);
        out_.insert(out_.end(), e.name.begin(), e.name.end());
        if (aes) PutAesExtra(out_, e.deflated ? 8 : 0);
    }
    // Measured before the end record is appended, since it covers the central directory alone. The
    // entry count is a 16-bit field; sizes and offsets are 32-bit.
    const std::uint32_t size = static_cast<std::uint32_t>(out_.size()) - start;
    Put32(out_, 0x06054b50), Put16(out_, 0), Put16(out_, 0), Put16(out_, static_cast<std::uint32_t>(entries_.size())),
        Put16(out_, static_cast<std::uint32_t>(entries_.size())), Put32(out_, size), Put32(out_, start), Put16(out_, 0);
    return std::move(out_);
}

}  // namespace Quorvel::LevelBuilder
