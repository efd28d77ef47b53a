// The archive cipher against independent tools: the openssl command line derives the key and IV
// (PBKDF2) and encrypts and decrypts with DES-CBC; our side must agree byte for byte.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/ArchiveCrypto.h"
#include "content/ArchiveUtility.h"

using namespace Quorvel::Utility;
using namespace ContentTest;

namespace {

// The fixed key, IV and cipher text in the tests below were all computed from this password, so
// changing it means working out each of them again.
const std::string kPassword = "Tq6qYy1aFt2tKw9U";

// Key and IV are 8 bytes each, so each gives 16 hex digits, the form that openssl's -K and -iv
// options take.
std::string Hex(const std::array<std::uint8_t, 8>& a) { return ArchiveCrypto::ToHex(a.data(), 8); }

// Single DES sits in OpenSSL's legacy provider, and naming a provider stops the default one from
// loading by itself, so both are named. The arguments are pasted in as they are, so callers must
// quote paths.
std::string OpensslDes(const std::string& args) {
    return "openssl enc -des-cbc -provider legacy -provider default " + args;
}

}  // namespace

TEST(ArchiveCrypto, KeyAndIvMatchTheCommandLineKdfAndTheKnownCheckValue) {
    auto k = ArchiveCrypto::DeriveKeyIv(kPassword);
    EXPECT_EQ(Hex(k.key), "ccc325fa7d1f05b1");
    EXPECT_EQ(Hex(k.iv), "eb4e26cd4b3fd957");

    // The same derivation by openssl's own PBKDF2, for another password too.
    for (const std::string& pw : {kPassword, std::string("another password, longer")}) {
        auto ours = ArchiveCrypto::DeriveKeyIv(pw);
        // The salt is the MD5 as text: its 32 hex characters are the salt bytes themselves, not
        // the 16 bytes they stand for. The salt option of openssl takes the characters the same
        // way.
        std::string salt = ArchiveCrypto::Md5Hex(pw);
        // One run of 16 bytes covers both values: the first 8 are the key, the last 8 the IV.
        auto r = Shell("openssl kdf -keylen 16 -kdfopt digest:SHA1 -kdfopt pass:" + Quote(pw) +
                     " -kdfopt salt:" + salt + " -kdfopt iter:1000 PBKDF2");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // openssl prints the bytes in upper case with colons between them, so only the hex digits
        // are kept, in lower case: "CC:C3:25" becomes "ccc325".
        std::string theirs;
        for (char c : r.output)
            if (std::isxdigit(static_cast<unsigned char>(c))) theirs += static_cast<char>(std::tolower(c));
        EXPECT_EQ(theirs, Hex(ours.key) + Hex(ours.iv)) << pw;
    }
}

TEST(ArchiveCrypto, CheckValueAndBothBackendsAgree) {
    // The text is 7 bytes, so one padding byte fills a single block of 8, which Base64 turns into
    // 12 characters.
    auto enc = ArchiveUtility::DESEncryption("{\"a\":1}", kPassword);
    ASSERT_TRUE(enc);
    EXPECT_EQ(*enc, "LwAUc6jlSDk=");

    // An assertion, because the loop below asks for the Evp backend by name and would fail less
    // clearly without the provider.
    ASSERT_TRUE(ArchiveCrypto::EvpDesAvailable()) << "the legacy provider should load here";
    auto k = ArchiveCrypto::DeriveKeyIv(kPassword);
    // Lengths around the block size: 0, 7, 8, 9 and a longer text.
    for (std::size_t n : {0u, 7u, 8u, 9u, 1000u}) {
        std::string plain(n, 'x');
        // The letters run on across block borders, so neighbouring blocks differ and a lost or
        // swapped block shows in the round trip.
        for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>('a' + i % 26);
        auto evp = ArchiveCrypto::DesCbcEncrypt(plain, k, ArchiveCrypto::DesBackend::Evp);
        auto low = ArchiveCrypto::DesCbcEncrypt(plain, k, ArchiveCrypto::DesBackend::LowLevel);
        ASSERT_TRUE(evp && low);
        EXPECT_EQ(*evp, *low) << n;
        // A full block still gets a whole block of padding: 7 bytes give 8, 8 give 16, and 1000
        // give 1008.
        EXPECT_EQ(evp->size(), (n / 8 + 1) * 8) << "PKCS#7 always pads";
        std::string cipher(evp->begin(), evp->end());
        for (auto b : {ArchiveCrypto::DesBackend::Evp, ArchiveCrypto::DesBackend::LowLevel}) {
            auto back = ArchiveCrypto::DesCbcDecrypt(cipher, k, b);
            ASSERT_TRUE(back);
            EXPECT_EQ(std::string(back->begin(), back->end()), plain);
        }
    }
}

TEST(ArchiveCrypto, OurArchiveDecryptsWithTheOpensslCommandLine) {
    TempDir tmp;
    // The two bytes of the accented letter check that UTF-8 passes through unchanged. The text is
    // 32 bytes, a multiple of 8, so it also carries a full block of padding.
    const std::string json = "{\"finishCount\":3,\"name\":\"caf\xC3\xA9\"}";
    auto enc = ArchiveUtility::DESEncryption(json, kPassword);
    ASSERT_TRUE(enc);
    WriteFile(tmp.Path() / "ours.sv", *enc);
    auto k = ArchiveCrypto::DeriveKeyIv(kPassword);
    // With -K and -iv openssl derives nothing itself and expects no salt header. -A reads the
    // Base64 as one line, since our archives have no line break.
    auto r = Shell(OpensslDes("-d -a -A -K " + Hex(k.key) + " -iv " + Hex(k.iv) + " -in " +
                            Quote(tmp / "ours.sv")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, json);
}

TEST(ArchiveCrypto, AnArchiveTheCommandLineWroteDecryptsHere) {
    TempDir tmp;
    const std::string json = "{\"openCount\":12,\"list\":[\"v1\",\"v2\"]}";
    WriteFile(tmp.Path() / "plain.json", json);
    auto k = ArchiveCrypto::DeriveKeyIv(kPassword);
    // -A matters on this side too: without it openssl would add line breaks, which our decoder
    // refuses.
    auto r = Shell(OpensslDes("-a -A -K " + Hex(k.key) + " -iv " + Hex(k.iv) + " -in " +
                            Quote(tmp / "plain.json") + " -out " + Quote(tmp / "theirs.sv")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string stored = ReadFile(tmp.Path() / "theirs.sv");
    auto plain = ArchiveUtility::DESDecryption(stored, kPassword);
    ASSERT_TRUE(plain) << stored;
    EXPECT_EQ(*plain, json);
    // And through the archive loader, as a file on disk.
    auto text = ArchiveUtility::LoadText(tmp / "theirs.sv", true);
    // LoadText is given no password, so this passes only while the loader's own password equals
    // kPassword.
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, json);
}

TEST(ArchiveCrypto, DecryptionRefusesWhatIsNotOurCipherText) {
    // One block in Base64, 12 characters long. The rows below damage it in one way each, or
    // replace it. "12345" is valid Base64 but decodes to 5 bytes, not a multiple of 8. Empty input
    // is refused because even an empty text encrypts to one block.
    auto good = *ArchiveUtility::DESEncryption("{\"a\":1}", kPassword);
    struct Case {
        const char* what;
        std::string input;
        std::string key;
    } cases[] = {
        {"wrong key", good, "Tq7pWn2xLb9vRk4Y"},
        {"not Base64", "{\"a\":1}", kPassword},
        {"Base64 with a line break", good.substr(0, 4) + "\n" + good.substr(4), kPassword},
        {"length not a multiple of 4", good.substr(0, good.size() - 1), kPassword},
        {"padding in the middle", "LwAU=6jlSDk=", kPassword},
        {"not a whole block", ArchiveCrypto::Base64Encode("12345"), kPassword},
        {"empty", "", kPassword},
    };
    for (const auto& c : cases) EXPECT_FALSE(ArchiveUtility::DESDecryption(c.input, c.key)) << c.what;
}

TEST(ArchiveCrypto, Base64IsStandardWithPaddingAndNoLineBreaks) {
    // Long enough to show the line breaks that some encoders insert after 64 or 76 characters. 200
    // bytes make 67 groups of three, the last one short, hence 67 * 4 = 268 characters.
    std::string longText(200, '\xFF');
    auto enc = ArchiveCrypto::Base64Encode(longText);
    EXPECT_EQ(enc.find('\n'), std::string::npos);
    EXPECT_EQ(enc.size(), 268u);
    // One, two and three bytes cover each possible remainder: two padding signs, one, and none.
    EXPECT_EQ(ArchiveCrypto::Base64Encode("f"), "Zg==");
    EXPECT_EQ(ArchiveCrypto::Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(ArchiveCrypto::Base64Encode("foo"), "Zm9v");
    for (const std::string& s : {std::string("f"), std::string("fo"), std::string("foo"), longText}) {
        auto back = ArchiveCrypto::Base64Decode(ArchiveCrypto::Base64Encode(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), s);
    }
}

TEST(ArchiveCrypto, Md5IsLowerCaseHexAndNoneForEmpty) {
    // MD5 does define a digest for empty input, but this function gives none, so callers must
    // handle the missing value.
    EXPECT_FALSE(ArchiveUtility::MD5(""));
    EXPECT_EQ(ArchiveUtility::MD5("abc").value_or(""), "900150983cd24fb0d6963f7d28e17f72");
    // printf adds no line break, which would change the digest. With -r the digest comes first in
    // the output, so its first 32 characters are enough.
    auto r = Shell("printf '%s' " + Quote(kPassword) + " | openssl md5 -r");
    EXPECT_EQ(r.output.substr(0, 32), ArchiveUtility::MD5(kPassword).value_or(""));
}
