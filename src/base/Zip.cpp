/*
 * Unpacks zip archives to a directory or to memory and writes new ones through ZipWriter, on top
 * of libzip. Both unpack functions first let OpenChecked examine every entry, then pass the
 * entries to ReadEntry, which streams the plain bytes to a sink and counts them in one total for
 * the whole archive. AES entries take a path of their own that decrypts with OpenSSL. If any entry
 * fails, the whole unpacking fails. A ZipWriter collects entries, and the archive is produced only
 * in Close, so anything added by file path must stay in place until then.
 */
#include "base/Zip.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "base/AtomicFile.h"

namespace fs = std::filesystem;

namespace Quorvel::Utility {
namespace {

// File type bits of a Unix mode, in octal. OpenChecked uses them to recognise links and special
// files, and ZipWriter uses them to mark its own entries.
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeRegular = 0100000;
constexpr std::uint32_t kTypeDirectory = 0040000;

// zip_discard closes without writing anything, which suits an archive that is opened for reading
// only.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// What the archive's directory says about an entry. These are claims: the readers compare them
// with the bytes that really come out.
struct Entry {
    zip_uint64_t index;
    std::string name;
    bool directory;
    std::uint64_t size = 0;
    std::uint64_t compSize = 0;
    // 0 also stands for a missing checksum, so the AES reader compares it only when it is not 0.
    std::uint32_t crc = 0;
    std::uint16_t encryption = ZIP_EM_NONE;
    std::uint16_t compression = ZIP_CM_STORE;  // of the plain text, under any encryption
};

std::string LibzipError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text belongs to the error object, so it is copied into a string before zip_error_fini
    // releases it.
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

// Opens the archive and checks every entry before anything is unpacked.
ZipHandle OpenChecked(const std::string& path, const std::optional<std::string>& password,
                      const UnzipLimits& limits, std::vector<Entry>& entries, std::string& error) {
    int code = 0;
    ZipHandle za(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) {
        error = "cannot open " + path + ": " + LibzipError(code);
        return nullptr;
    }
    // Set on the whole archive, so ReadEntry can open encrypted entries later without naming the
    // password again.
    if (password && zip_set_default_password(za.get(), password->c_str()) != 0) {
        error = "cannot set the password";
        return nullptr;
    }
    zip_int64_t n = zip_get_num_entries(za.get(), 0);
    if (n < 0 || static_cast<std::uint64_t>(n) > limits.maxEntryCount) {
        error = path + " has " + std::to_string(n) + " entries, more than the " +
                std::to_string(limits.maxEntryCount) + " allowed";
        return nullptr;
    }
    // Sum of the sizes the entries claim. It turns away an oversized archive before any unpacking;
    // the readers count the real bytes again, as a claimed size may be too small.
    std::uint64_t declared = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0) {
            error = "cannot read entry " + std::to_string(i) + ": " + zip_strerror(za.get());
            return nullptr;
        }
        std::string name = st.name;
        if (!IsSafeEntryName(name)) {
            error = "refused entry name \"" + name + "\"";
            return nullptr;
        }
        // IsSafeEntryName has refused empty names, so back() is valid here.
        bool directory = name.back() == '/';
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // The upper 16 bits hold a Unix mode only if the entry was made on a Unix system. For
        // 0xA1FF0000 the shift gives 0120777 in octal and the mask 0120000, a symbolic link, which
        // is refused. A type of 0 means that none was recorded and passes.
        if (zip_file_get_external_attributes(za.get(), static_cast<zip_uint64_t>(i), 0, &opsys,
                                             &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            std::uint32_t type = (attributes >> 16) & kTypeMask;
            if (type != 0 && type != kTypeRegular && type != kTypeDirectory) {
                error = "refused entry \"" + name + "\": a link or special file";
                return nullptr;
            }
            if (type == kTypeDirectory) directory = true;
        }
        if (!directory && (st.valid & ZIP_STAT_SIZE) != 0) {
            declared += st.size;
            // The single size is tested as well because the sum can wrap: 10 plus 2^64 - 5 is 5 in
            // 64 bits and would pass the second test alone.
            if (st.size > limits.maxTotalBytes || declared > limits.maxTotalBytes) {
                error = path + " unpacks to more than " + std::to_string(limits.maxTotalBytes) +
                        " bytes";
                return nullptr;
            }
        }
        // A name without the final slash would be a directory by its mode and a file by its name,
        // so it is refused and the two signs agree for every entry that is kept.
        if (directory && name.back() != '/') {
            error = "refused entry \"" + name + "\": a directory without a final /";
            return nullptr;
        }
        // libzip 1.7 leaks about half a kilobyte for each entry it then refuses to open for its
        // method, so such an archive is refused here, before any entry is opened.
        if (!directory && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
            !zip_encryption_method_supported(st.encryption_method, 0)) {
            error = "refused entry \"" + name + "\": encryption method " + std::to_string(st.encryption_method) +
                    " not supported";
            return nullptr;
        }
        if (!directory && (st.valid & ZIP_STAT_COMP_METHOD) != 0 &&
            !zip_compression_method_supported(st.comp_method, 0)) {
            error = "refused entry \"" + name + "\": compression method " + std::to_string(st.comp_method) +
                    " not supported";
            return nullptr;
        }
        // name is moved from here, so the checks that quote it in an error must stay above this
        // line.
        Entry e{static_cast<zip_uint64_t>(i), std::move(name), directory};
        // A missing size becomes 0, which ReadWinZipAesEntry then takes as the exact length.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.compSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        e.encryption = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? st.encryption_method : 0;
        e.compression = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
        entries.push_back(std::move(e));
    }
    return za;
}

// WinZip AES "AE-2" entries carry no CRC (the field is 0; the HMAC authenticates the data), but
// libzip 1.7 still compares the CRC and fails at the end of every such entry, which is how 7-Zip
// writes them. For those entries the HMAC is checked here instead, over the raw entry: salt,
// 2-byte password verifier, cipher text, 10-byte HMAC-SHA1 of the cipher text.
bool VerifyWinZipAesMac(zip_t* za, const Entry& e, const std::string& password) {
    std::size_t keyLength = e.encryption == ZIP_EM_AES_128   ? 16
                            : e.encryption == ZIP_EM_AES_192 ? 24
                            : e.encryption == ZIP_EM_AES_256 ? 32
                                                             : 0;
    if (keyLength == 0) return false;
    // The salt is half as long as the key. For AES-256 that is 16 bytes, which makes the header 18
    // and the shortest possible entry 28 bytes.
    const std::size_t saltLength = keyLength / 2;
    const std::size_t header = saltLength + 2;
    const std::size_t macLength = 10;
    if (e.compSize < header + macLength) return false;

    // The two flags ask libzip for the stored bytes, neither decrypted nor inflated, since the
    // HMAC covers the cipher text.
    zip_file_t* raw = zip_fopen_index(za, e.index, ZIP_FL_ENCRYPTED | ZIP_FL_COMPRESSED);
    if (raw == nullptr) return false;
    std::vector<std::uint8_t> head(header);
    std::uint8_t tail[macLength];
    std::uint64_t cipherLength = e.compSize - header - macLength;
    bool ok = zip_fread(raw, head.data(), header) == static_cast<zip_int64_t>(header);

    std::uint8_t keys[2 * 32 + 2];
    // The password and salt give one run of bytes that is cut into three. For AES-256 it has 66:
    // the cipher key in 0 to 31, the HMAC key in 32 to 63 and the password verifier in 64 and 65.
    // The 1000 rounds are fixed by the WinZip format.
    ok = ok && PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                                      head.data(), static_cast<int>(saltLength), 1000,
                                      static_cast<int>(2 * keyLength + 2), keys) == 1;
    // A cheap early test that turns away most wrong passwords. About one in 65536 still matches
    // two bytes by chance, so the HMAC decides.
    ok = ok && std::memcmp(keys + 2 * keyLength, head.data() + saltLength, 2) == 0;

    // From here each step runs only while ok holds, and the releases at the end run in either
    // case; OpenSSL's free functions accept null.
    EVP_MAC* mac = ok ? EVP_MAC_fetch(nullptr, "HMAC", nullptr) : nullptr;
    EVP_MAC_CTX* ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    ok = ok && ctx != nullptr && EVP_MAC_init(ctx, keys + keyLength, keyLength, params) == 1;
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (ok && cipherLength > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), cipherLength));
        zip_int64_t got = zip_fread(raw, buffer.data(), want);
        if (got <= 0) {
            ok = false;
            break;
        }
        ok = EVP_MAC_update(ctx, buffer.data(), static_cast<std::size_t>(got)) == 1;
        cipherLength -= static_cast<std::uint64_t>(got);
    }
    // Reading is sequential, so once cipherLength has reached 0 the next 10 bytes are the stored
    // code.
    ok = ok && zip_fread(raw, tail, macLength) == static_cast<zip_int64_t>(macLength);
    unsigned char computed[EVP_MAX_MD_SIZE];
    std::size_t computedLength = 0;
    // SHA-1 gives 20 bytes, of which the format stores the first 10, so only those are compared.
    ok = ok && EVP_MAC_final(ctx, computed, &computedLength, sizeof computed) == 1 &&
         computedLength >= macLength && CRYPTO_memcmp(computed, tail, macLength) == 0;
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    OPENSSL_cleanse(keys, sizeof keys);
    zip_fclose(raw);
    return ok;
}

bool IsAes(std::uint16_t method) {
    return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

using Sink = std::function<bool(const char*, std::size_t)>;

// Reads exactly n bytes unless the entry ends first.
bool ReadFull(zip_file_t* f, std::uint8_t* to, std::size_t n) {
    // zip_fread may return fewer bytes than asked, so it is called until n are there. The end of
    // the entry and a read error both give false.
    while (n > 0) {
        zip_int64_t got = zip_fread(f, to, n);
        if (got <= 0) return false;
        to += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// WinZip AES entries (stored or deflated) are decrypted here rather than by libzip, whose AES runs
// one block at a time without the processor's AES instructions: some 50 MB/s, most of the time of
// opening a picture package. The raw entry is salt, 2-byte password verifier, AES-CTR cipher text
// (little-endian block counter from 1) and a 10-byte HMAC-SHA1 of the cipher text. Plain text is
// handed to `sink` before the HMAC is known, so a failure must discard what the sink received,
// as every caller does.
bool ReadWinZipAesEntry(zip_t* za, const Entry& e, const std::string& password, const UnzipLimits& limits,
                        std::uint64_t& total, const Sink& sink, std::string& error) {
    // The last case needs no test of its own, because ReadEntry calls this function only after
    // IsAes has accepted the method.
    const std::size_t keyLength = e.encryption == ZIP_EM_AES_128   ? 16
                                  : e.encryption == ZIP_EM_AES_192 ? 24
                                                                   : 32;
    // ECB is used only to encrypt counter blocks, which gives the CTR key stream. OpenSSL's own
    // CTR mode counts with the highest byte first, while WinZip counts with the lowest first, so
    // the counters are built here.
    const EVP_CIPHER* cipher = keyLength == 16   ? EVP_aes_128_ecb()
                               : keyLength == 24 ? EVP_aes_192_ecb()
                                                 : EVP_aes_256_ecb();
    const std::size_t saltLength = keyLength / 2, header = saltLength + 2, macLength = 10;
    const std::string damaged = "entry \"" + e.name + "\" is damaged";
    if (e.compSize < header + macLength) {
        error = damaged;
        return false;
    }
    zip_file_t* raw = zip_fopen_index(za, e.index, ZIP_FL_ENCRYPTED | ZIP_FL_COMPRESSED);
    if (raw == nullptr) {
        error = "cannot open entry \"" + e.name + "\": " + zip_strerror(za);
        return false;
    }
    // Room for the longest header, the 16-byte salt of AES-256 and the 2-byte verifier.
    std::uint8_t head[16 + 2];
    std::uint8_t keys[2 * 32 + 2];
    bool ok = ReadFull(raw, head, header) &&
              PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), head,
                                     static_cast<int>(saltLength), 1000, static_cast<int>(2 * keyLength + 2), keys) == 1;
    if (!ok) error = damaged;
    // Tested apart from the read above so that a wrong password gets its own message and is not
    // reported as damage.
    if (ok && CRYPTO_memcmp(keys + 2 * keyLength, head + saltLength, 2) != 0) {
        error = "wrong password for entry \"" + e.name + "\"";
        ok = false;
    }

    EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* hmac = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // Encryption is set up although the entry is being decrypted, since CTR makes the same key
    // stream both ways. Padding is off so that each call returns exactly as many bytes as it is
    // given.
    if (ok && (aes == nullptr || hmac == nullptr || EVP_EncryptInit_ex(aes, cipher, nullptr, keys, nullptr) != 1 ||
               EVP_CIPHER_CTX_set_padding(aes, 0) != 1 || EVP_MAC_init(hmac, keys + keyLength, keyLength, params) != 1)) {
        error = "cannot set up the decryption of \"" + e.name + "\"";
        ok = false;
    }
    // Both contexts hold their own key material by now, so the copy on the stack can be wiped,
    // also on the failure paths.
    OPENSSL_cleanse(keys, sizeof keys);

    const bool deflated = e.compression == ZIP_CM_DEFLATE;
    z_stream zs{};
    // Negative window bits select raw deflate without a zlib header, which is how zip stores it.
    // inflating records whether inflateEnd is due at the end.
    bool inflating = ok && deflated && inflateInit2(&zs, -MAX_WBITS) == Z_OK;
    if (ok && deflated && !inflating) {
        error = "cannot set up the inflation of \"" + e.name + "\"";
        ok = false;
    }
    // Stored data has no end mark, so it counts as ended from the start; deflated data must reach
    // Z_STREAM_END to be accepted.
    bool streamEnded = !deflated;
    std::uint64_t entryBytes = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Every plain byte passes through here. The counts are checked before the sink is called, so
    // bytes past the declared size or the cap never reach it. total carries on from earlier
    // entries, while entryBytes starts at 0 for each one.
    auto emit = [&](const std::uint8_t* d, std::size_t n) {
        if (n == 0) return true;
        total += n;
        entryBytes += n;
        if (entryBytes > e.size || total > limits.maxTotalBytes) {
            error = "entry \"" + e.name + "\" unpacks past its size or the cap of " +
                    std::to_string(limits.maxTotalBytes) + " bytes";
            return false;
        }
        crc = crc32(crc, d, static_cast<uInt>(n));
        if (!sink(reinterpret_cast<const char*>(d), n)) {
            error = "cannot write entry \"" + e.name + "\"";
            return false;
        }
        return true;
    };

    constexpr std::size_t kChunk = 64 * 1024;  // a multiple of the AES block
    std::vector<std::uint8_t> data(kChunk), stream(kChunk), counters(kChunk), plain(deflated ? kChunk : 0);
    // Raised before use, so the first block is numbered 1. It is not reset between chunks, because
    // the key stream runs through the whole entry.
    std::uint64_t counter = 0;
    std::uint64_t left = e.compSize - header - macLength;
    while (ok && left > 0) {
        // Every chunk except the last is full, 65536 bytes or 4096 whole blocks. A shorter chunk
        // in the middle would drop the rest of a key stream block and garble everything after it.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
        // The HMAC is over the cipher text, so it must take the data before the XOR below turns it
        // into plain text in place.
        if (!ReadFull(raw, data.data(), n) || EVP_MAC_update(hmac, data.data(), n) != 1) {
            error = damaged;
            ok = false;
            break;
        }
        left -= n;
        // Rounded up to whole blocks: 20 bytes need 2 blocks, of whose 32 key stream bytes the
        // first 20 are used.
        const std::size_t blocks = (n + 15) / 16;
        std::memset(counters.data(), 0, blocks * 16);
        for (std::size_t b = 0; b < blocks; ++b) {
            ++counter;
            // Lowest byte first: block 258 (0x0102) begins with 02 01, followed by zeros. The
            // counter fills 8 of the 16 bytes, and the memset above has cleared the rest.
            for (int k = 0; k < 8; ++k) counters[b * 16 + k] = static_cast<std::uint8_t>(counter >> (8 * k));
        }
        int produced = 0;
        if (EVP_EncryptUpdate(aes, stream.data(), &produced, counters.data(), static_cast<int>(blocks * 16)) != 1) {
            error = "cannot decrypt entry \"" + e.name + "\"";
            ok = false;
            break;
        }
        for (std::size_t i = 0; i < n; ++i) data[i] ^= stream[i];
        if (!deflated) {
            ok = emit(data.data(), n);
            continue;
        }
        zs.next_in = data.data();
        zs.avail_in = static_cast<uInt>(n);
        // Once the deflate stream has ended this loop is skipped, but the outer loop goes on, so
        // that any cipher text left over still enters the HMAC.
        while (ok && !streamEnded) {
            zs.next_out = plain.data();
            zs.avail_out = static_cast<uInt>(plain.size());
            const int r = inflate(&zs, Z_NO_FLUSH);
            if (r == Z_BUF_ERROR) break;  // nothing more without more input
            if (r != Z_OK && r != Z_STREAM_END) {
                error = damaged;
                ok = false;
                break;
            }
            // avail_out is the room inflate left unused, so the difference is what it wrote: 65536
            // - 60000 gives 5536 bytes.
            ok = emit(plain.data(), plain.size() - zs.avail_out);
            streamEnded = r == Z_STREAM_END;
            // A full output buffer may mean that inflate holds more, so the loop then runs again
            // even without fresh input.
            if (zs.avail_in == 0 && zs.avail_out != 0) break;  // input used up, output all out
        }
    }
    std::uint8_t tail[10];
    unsigned char computed[EVP_MAX_MD_SIZE];
    std::size_t computedLength = 0;
    // The code can be checked only now, after all the cipher text has gone through the HMAC and
    // the reader stands right before the stored 10 bytes.
    if (ok && !(ReadFull(raw, tail, macLength) && EVP_MAC_final(hmac, computed, &computedLength, sizeof computed) == 1 &&
                computedLength >= macLength && CRYPTO_memcmp(computed, tail, macLength) == 0)) {
        error = damaged + " (its authentication code does not match)";
        ok = false;
    }
    // The contents must also agree with the directory: a complete deflate stream, exactly the
    // declared length, and the checksum where one is recorded.
    if (ok && (!streamEnded || entryBytes != e.size || (e.crc != 0 && crc != e.crc))) {
        error = damaged;
        ok = false;
    }
    if (inflating) inflateEnd(&zs);
    EVP_MAC_CTX_free(hmac);
    EVP_MAC_free(mac);
    EVP_CIPHER_CTX_free(aes);
    zip_fclose(raw);
    return ok;
}

// Reads one entry to its end, handing the bytes to `sink`; counts them against the cap.
bool ReadEntry(zip_t* za, const Entry& e, const std::optional<std::string>& password,
               const UnzipLimits& limits, std::uint64_t& total,
               const Sink& sink, std::string& error) {
    // Without a password, or with any other encryption or compression method, the entry is read
    // through libzip below.
    if (IsAes(e.encryption) && password &&
        (e.compression == ZIP_CM_STORE || e.compression == ZIP_CM_DEFLATE))
        return ReadWinZipAesEntry(za, e, *password, limits, total, sink, error);
    zip_file_t* f = zip_fopen_index(za, e.index, 0);
    if (f == nullptr) {
        error = "cannot open entry \"" + e.name + "\": " + zip_strerror(za);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    std::uint64_t entryBytes = 0;
    bool authenticated = false;
    for (;;) {
        zip_int64_t got = zip_fread(f, buffer.data(), buffer.size());
        if (got < 0) {
            // A checksum error alone is forgiven for an AES entry that records no checksum, and
            // only if all its bytes have come out and the HMAC is right. Any other read error
            // fails the entry.
            bool crcOnly = zip_error_code_zip(zip_file_get_error(f)) == ZIP_ER_CRC;
            if (crcOnly && IsAes(e.encryption) && e.crc == 0 && entryBytes == e.size && password &&
                VerifyWinZipAesMac(za, e, *password)) {
                authenticated = true;  // an AE-2 entry, authenticated by its HMAC
                break;
            }
            error = "cannot read entry \"" + e.name + "\": " + zip_file_strerror(f);
            ok = false;
            break;
        }
        if (got == 0) break;
        // Counted before the sink gets the block, so at most the cap is ever written or held in
        // memory, whatever size the archive claims.
        total += static_cast<std::uint64_t>(got);
        entryBytes += static_cast<std::uint64_t>(got);
        if (total > limits.maxTotalBytes) {
            error = "entry \"" + e.name + "\" unpacks past the cap of " +
                    std::to_string(limits.maxTotalBytes) + " bytes";
            ok = false;
            break;
        }
        if (!sink(buffer.data(), static_cast<std::size_t>(got))) {
            error = "cannot write entry \"" + e.name + "\"";
            ok = false;
            break;
        }
    }
    int closed = zip_fclose(f);
    // zip_fclose reports the checksum error a second time for an entry accepted by its HMAC, so
    // that one code is ignored there.
    if (ok && closed != 0 && !(authenticated && closed == ZIP_ER_CRC)) {
        error = "entry \"" + e.name + "\" is damaged: " + LibzipError(closed);
        ok = false;
    }
    return ok;
}

// Whether `p` (an existing path) resolves to a place inside `root` (canonical).
bool Inside(const fs::path& root, const fs::path& p) {
    std::error_code ec;
    // Resolves every link in the path, so the comparison sees where a write would really end up.
    fs::path real = fs::canonical(p, ec);
    if (ec) return false;
    auto r = root.begin();
    auto q = real.begin();
    // Compared part by part and not as text: /data/out2 begins with the letters of /data/out but
    // is not inside it. The root itself counts as inside.
    for (; r != root.end(); ++r, ++q)
        if (q == real.end() || *q != *r) return false;
    return true;
}

}  // namespace

// Accepts relative names whose parts are all plain, such as "maps/a.png" or "maps/". It refuses
// "/a", "../a", "a//b", "a/./b" and "C:a". Reading and writing share this check, so ZipWriter
// makes no entry name that the unpacking would refuse.
bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:" and the like
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        // The cast matters where char is signed: a byte of a UTF-8 letter, such as 0xC3, would be
        // negative, fall below 0x20 and be refused.
        for (char c : part)
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        if (end == name.size()) break;
        start = end + 1;  // a final "/" ends the loop with start == size
    }
    return true;
}

UnzipResult UnzipToDirectory(const std::string& archivePath, const std::string& outputDir,
                             const std::optional<std::string>& password,
                             const UnzipLimits& limits) {
    UnzipResult result;
    std::vector<Entry> entries;
    ZipHandle za = OpenChecked(archivePath, password, limits, entries, result.error);
    if (!za) return result;

    std::error_code ec;
    fs::create_directories(outputDir, ec);
    // Inside compares against this path, so it must be free of links itself. canonical also fails
    // when the directory could not be created, so one test of ec covers both calls.
    fs::path root = fs::canonical(outputDir, ec);
    if (ec) {
        result.error = "cannot create " + outputDir + ": " + ec.message();
        return result;
    }

    std::vector<fs::path> created;
    // Undoes the run: the new files are removed, while directories stay. The message is built
    // before the call, so fs::remove may reuse ec without spoiling it.
    auto fail = [&](std::string why) {
        for (const auto& p : created) fs::remove(p, ec);
        result.ok = false;
        result.error = std::move(why);
        result.fileCount = 0;
        return result;
    };

    // One total for all entries, so the cap applies to the archive as a whole and not to each
    // file.
    std::uint64_t total = 0;
    for (const Entry& e : entries) {
        fs::path target = root / fs::path(e.name).relative_path();
        // The directory is created for files too, since an archive need not list the parent
        // directories of its entries.
        fs::path dir = e.directory ? target : target.parent_path();
        fs::create_directories(dir, ec);
        if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
        // A link planted in the output directory earlier must not lead the entry elsewhere.
        if (!Inside(root, dir)) return fail("entry \"" + e.name + "\" leaves the output directory");
        if (e.directory) continue;

        // Asked before the file is written, as the answer would be yes afterwards. symlink_status
        // looks at the link itself, so even a link that leads nowhere counts as existing.
        bool existed = fs::exists(fs::symlink_status(target, ec));
        AtomicFileWriter out;
        std::string error;
        if (!out.Open(target, &error, false)) return fail(error);
        if (!ReadEntry(
                za.get(), e, password, limits, total,
                [&](const char* d, std::size_t n) { return out.Write(d, n); }, error))
            return fail(error);
        // Commit must wait until ReadEntry has returned true, because an AES entry hands out its
        // bytes before its code has been checked.
        if (!out.Commit(&error)) return fail(error);
        // A file that was there before the run is not put on the list, so the cleanup after a
        // failure does not remove it.
        if (!existed) created.push_back(target);
        ++result.fileCount;
    }
    result.ok = true;
    result.byteCount = total;
    return result;
}

// All or nothing: the entries come back in archive order without the directories, and one bad
// entry drops those already read.
std::optional<std::vector<std::pair<std::string, ZipBytes>>> UnzipToMemory(
    const std::string& archivePath, const std::optional<std::string>& password,
    const UnzipLimits& limits, std::string* error) {
    std::string why;
    std::vector<Entry> entries;
    ZipHandle za = OpenChecked(archivePath, password, limits, entries, why);
    std::vector<std::pair<std::string, ZipBytes>> out;
    std::uint64_t total = 0;
    bool ok = za != nullptr;
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
        if (entries[i].directory) continue;
        ZipBytes bytes;
        ok = ReadEntry(
            za.get(), entries[i], password, limits, total,
            [&](const char* d, std::size_t n) {
                // Grows with the bytes that arrive and reserves nothing from the declared size,
                // which could be far larger than the real contents.
                bytes.insert(bytes.end(), d, d + n);
                return true;
            },
            why);
        if (ok) out.emplace_back(entries[i].name, std::move(bytes));
    }
    if (!ok) {
        if (error != nullptr) *error = why;
        return std::nullopt;
    }
    return out;
}

// ---- writing ----

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::string& path, std::string* error) {
    int code = 0;
    // An existing archive at path is treated as empty. libzip writes the file in zip_close, so a
    // writer that is dropped before Close leaves the old file as it was.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (za == nullptr) {
        if (error != nullptr) *error = "cannot create " + path + ": " + LibzipError(code);
        return nullptr;
    }
    std::unique_ptr<ZipWriter> w(new ZipWriter());
    w->zip_ = za;
    return w;
}

std::unique_ptr<ZipWriter> ZipWriter::CreateInMemory(std::string* error) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (src == nullptr) {
        if (error != nullptr) *error = zip_error_strerror(&err);
        zip_error_fini(&err);
        return nullptr;
    }
    zip_source_keep(src);  // kept past zip_close to read the result back
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (za == nullptr) {
        if (error != nullptr) *error = zip_error_strerror(&err);
        zip_error_fini(&err);
        // Two releases for two references, one from the creation and one from zip_source_keep. A
        // failed zip_open_from_source takes neither.
        zip_source_free(src);
        zip_source_free(src);
        return nullptr;
    }
    zip_error_fini(&err);
    std::unique_ptr<ZipWriter> w(new ZipWriter());
    w->zip_ = za;
    w->memory_ = src;
    return w;
}

// Discards an archive that was never closed, or whose close failed. It goes first because it still
// uses the source; the writer's own reference to the source is released after it.
ZipWriter::~ZipWriter() {
    if (zip_ != nullptr) zip_discard(static_cast<zip_t*>(zip_));
    if (memory_ != nullptr) zip_source_free(static_cast<zip_source_t*>(memory_));
}

// Takes effect for files added from now on. Finish reads these values while adding, so earlier
// entries keep what they had.
void ZipWriter::SetEncryption(ZipEncryption method, std::string password) {
    encryption_ = method;
    password_ = std::move(password);
}

// Second half of adding a file: sets compression, encryption and mode on the entry that AddSource
// has just made.
bool ZipWriter::Finish(std::int64_t index, ZipCompression compression,
                       const std::string& entryName) {
    auto* za = static_cast<zip_t*>(zip_);
    auto i = static_cast<zip_uint64_t>(index);
    zip_int32_t method = compression == ZipCompression::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    // The final 0 is the level, which means the default of the method.
    if (zip_set_file_compression(za, i, method, 0) != 0) {
        error_ = "cannot set the compression of \"" + entryName + "\": " + zip_strerror(za);
        return false;
    }
    if (encryption_ != ZipEncryption::None) {
        zip_uint16_t em =
            encryption_ == ZipEncryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
        if (zip_file_set_encryption(za, i, em, password_.c_str()) != 0) {
            error_ = "cannot encrypt \"" + entryName + "\": " + zip_strerror(za);
            return false;
        }
    }
    // Regular file, rw-r--r--, so unpackers on any system make plain files.
    zip_uint32_t mode = (kTypeRegular | 0644u) << 16;
    if (entryName.back() == '/') mode = (kTypeDirectory | 0755u) << 16;
    // The mode sits in the upper 16 bits, where OpenChecked looks for it: octal 0100644 is 0x81A4,
    // so a file gets 0x81A40000.
    zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, mode);
    // Counts additions and not distinct names, so an entry that replaces another is counted again.
    // Close only asks whether the number is 0.
    ++entries_;
    return true;
}

bool ZipWriter::CheckName(const std::string& entryName) {
    // zip_ is null after a successful Close, so nothing more can be added then.
    if (zip_ == nullptr) return false;
    // A final slash marks a directory, which has to go through AddDirectory.
    if (!IsSafeEntryName(entryName) || entryName.back() == '/') {
        error_ = "refused entry name \"" + entryName + "\"";
        return false;
    }
    return true;
}

// Takes over the source in every case: libzip owns it once zip_file_add succeeds, and it is
// released here when that fails. Callers must not free it. A name that is already in the archive
// is replaced and not refused.
bool ZipWriter::AddSource(const std::string& entryName, void* source, ZipCompression compression) {
    auto* za = static_cast<zip_t*>(zip_);
    auto* src = static_cast<zip_source_t*>(source);
    zip_int64_t index = zip_file_add(za, entryName.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        error_ = "cannot add \"" + entryName + "\": " + zip_strerror(za);
        return false;
    }
    return Finish(index, compression, entryName);
}

bool ZipWriter::AddFile(const std::string& entryName, const std::string& sourcePath,
                        ZipCompression compression) {
    if (!CheckName(entryName)) return false;
    auto* za = static_cast<zip_t*>(zip_);
    std::error_code ec;
    // Checked now because libzip opens the file late, in Close, where the error would no longer
    // point to this entry.
    if (!fs::is_regular_file(sourcePath, ec)) {
        error_ = "not a file: " + sourcePath;
        return false;
    }
    // Offset 0 and length -1 take the file from its start to its end.
    zip_source_t* src = zip_source_file(za, sourcePath.c_str(), 0, -1);
    if (src == nullptr) {
        error_ = "cannot read " + sourcePath + ": " + zip_strerror(za);
        return false;
    }
    return AddSource(entryName, src, compression);
}

bool ZipWriter::AddBytes(const std::string& entryName, std::string_view data,
                         ZipCompression compression) {
    if (!CheckName(entryName)) return false;
    auto* za = static_cast<zip_t*>(zip_);
    // libzip reads the bytes at Close and frees them then. An empty entry has no buffer: libzip
    // would not free one of length 0.
    void* copy = data.empty() ? nullptr : std::malloc(data.size());
    if (!data.empty() && copy == nullptr) {
        error_ = "out of memory";
        return false;
    }
    if (!data.empty()) std::memcpy(copy, data.data(), data.size());
    // The last argument makes libzip free the copy with free(), which is why it comes from malloc.
    // If no source is made, the copy still belongs to this function and is freed below.
    zip_source_t* src = zip_source_buffer(za, copy, data.size(), copy != nullptr);
    if (src == nullptr) {
        std::free(copy);
        error_ = "cannot add \"" + entryName + "\": " + zip_strerror(za);
        return false;
    }
    return AddSource(entryName, src, compression);
}

bool ZipWriter::AddDirectory(const std::string& entryName) {
    if (zip_ == nullptr) return false;
    std::string name = entryName;
    // "maps" and "maps/" both give "maps/". An empty name gets no slash, so that the check below
    // refuses it as empty.
    if (!name.empty() && name.back() != '/') name += '/';
    if (!IsSafeEntryName(name)) {
        error_ = "refused entry name \"" + entryName + "\"";
        return false;
    }
    auto* za = static_cast<zip_t*>(zip_);
    zip_int64_t index = zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        error_ = "cannot add \"" + name + "\": " + zip_strerror(za);
        return false;
    }
    // Directories do not go through Finish, as they have no contents to compress or encrypt, so
    // the mode and the count are set here.
    zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     (kTypeDirectory | 0755u) << 16);
    ++entries_;
    return true;
}

bool ZipWriter::Close() {
    if (zip_ == nullptr) return false;
    auto* za = static_cast<zip_t*>(zip_);
    // libzip writes no file for an empty archive, so this is reported as an error. zip_ stays set,
    // and the caller can still add an entry and call Close again.
    if (entries_ == 0) {
        error_ = "an archive needs at least one entry";
        return false;
    }
    // This is where the sources are read, compressed, encrypted and written. zip_close frees the
    // archive only on success, so zip_ may be cleared only after that; otherwise the destructor
    // would have nothing to discard.
    if (zip_close(za) != 0) {
        error_ = std::string("cannot write the archive: ") + zip_strerror(za);
        return false;  // the destructor discards it
    }
    zip_ = nullptr;
    if (memory_ != nullptr) {
        // The reference kept in CreateInMemory is still valid after zip_close, and the source now
        // holds the finished archive.
        auto* src = static_cast<zip_source_t*>(memory_);
        bool ok = zip_source_open(src) == 0;
        if (ok) {
            // The size is found by seeking to the end and asking for the position. Seeking back to
            // 0 is needed before the read, which would otherwise start at the end.
            ok = zip_source_seek(src, 0, SEEK_END) == 0;
            zip_int64_t size = ok ? zip_source_tell(src) : -1;
            ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
            if (ok) {
                bytes_.resize(static_cast<std::size_t>(size));
                ok = zip_source_read(src, bytes_.data(), bytes_.size()) == size;
            }
            zip_source_close(src);
        }
        if (!ok) {
            // Leaves no partial archive in bytes_ for a caller to pick up.
            bytes_.clear();
            error_ = "cannot read the archive back from memory";
            return false;
        }
    }
    return true;
}

}  // namespace Quorvel::Utility
