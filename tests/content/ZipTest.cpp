// Zip archives made by other tools (Info-ZIP zip -P, 7-Zip with ZipCrypto and AES) and by our own
// writer, unpacked with passwords; archives from outside that try to leave the output directory or
// to unpack without bound.
#include <gtest/gtest.h>

#include <zip.h>

#include <malloc.h>

#include <map>
#include <random>

#include "TestSupport.h"
#include "content/ArchiveUtility.h"
#include "base/Zip.h"

using namespace Quorvel::Utility;
using namespace ContentTest;

namespace {

// Goes unquoted into the shell command lines below, so it must stay free of characters the shell
// treats specially; letters and digits are fine.
const std::string kPw = "Wk9sNc4hTy6mQa2v";

// A small level-like tree: two files, one in a folder, one of them large enough to deflate.
void MakeTree(const fs::path& root) {
    WriteFile(root / "v1/v1_mark.json", std::string(5000, '{') + "x");
    WriteFile(root / "v1/v1_color.jpg", "\xFF\xD8\xFF binary \x00\x01\x02 data");
}

// Maps relative path to content, so two trees compare equal only if names and bytes both match.
// ListFiles marks directories with a trailing slash and they are dropped here. A missing directory
// gives an empty map, so "nothing left behind" holds whether or not the output directory was
// created.
std::map<std::string, std::string> Unpacked(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& f : ListFiles(dir))
        if (f.back() != '/') out[f] = ReadFile(dir / f);
    return out;
}

// An archive with exactly the given raw entry names, written by libzip directly (our writer
// refuses such names).
void RawZip(const std::string& path, const std::vector<std::string>& names) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // libzip keeps only the pointer and reads the data when the archive is closed, so the buffer
    // has to outlive the loop; static storage ensures that.
    static const char data[] = "payload";
    for (const auto& n : names) {
        // The size leaves out the terminating zero, so each entry holds 7 bytes. The last argument
        // 0 tells libzip not to free the buffer.
        zip_source_t* s = zip_source_buffer(za, data, sizeof data - 1, 0);
        ASSERT_GE(zip_file_add(za, n.c_str(), s, ZIP_FL_ENC_RAW), 0) << n;
    }
    // The archive is written to disk only here; until then the entries are just recorded.
    ASSERT_EQ(zip_close(za), 0);
}

}  // namespace

TEST(Zip, ArchivesOfOtherToolsUnpackWithTheirPassword) {
    TempDir tmp;
    MakeTree(tmp.Path() / "src");
    const std::string src = Quote((tmp.Path() / "src").string());
    // One archive per tool and method; the name also labels the trace and the output directories,
    // so the rounds do not share files.
    struct Tool {
        const char* name;
        std::string command;  // run in src, writes ../<name>.zip
    } tools[] = {
        {"infozip", "zip -q -r -P " + kPw + " ../infozip.zip v1"},
        {"7z-zipcrypto", "7z a -tzip -bd -p" + kPw + " -mem=ZipCrypto ../7z-zipcrypto.zip v1"},
        {"7z-aes-stored", "7z a -tzip -bd -p" + kPw + " -mem=AES256 -mx=0 ../7z-aes-stored.zip v1"},
        {"7z-aes-deflate", "7z a -tzip -bd -p" + kPw + " -mem=AES256 ../7z-aes-deflate.zip v1"},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.name);
        // Running inside src makes the entry names start with v1/, and ../ puts the archive beside
        // src, outside the tree being packed.
        auto r = Shell("cd " + src + " && " + t.command);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string archive = tmp / (std::string(t.name) + ".zip");
        fs::path out = tmp.Path() / (std::string("out-") + t.name);
        auto result = UnzipToDirectory(archive, out.string(), kPw);
        ASSERT_TRUE(result) << result.error;
        // Counts files only: zip -r also stores an entry for the folder v1/, which is not included
        // in the 2.
        EXPECT_EQ(result.fileCount, 2u);
        EXPECT_EQ(Unpacked(out), Unpacked(tmp.Path() / "src"));
        // The wrong password or none at all fails and leaves nothing behind.
        fs::path bad = tmp.Path() / (std::string("bad-") + t.name);
        // Both calls share one directory, so the check after them covers leftovers of either.
        EXPECT_FALSE(UnzipToDirectory(archive, bad.string(), "not the password"));
        EXPECT_FALSE(UnzipToDirectory(archive, bad.string(), std::nullopt));
        EXPECT_TRUE(Unpacked(bad).empty());
    }
}

TEST(Zip, ATamperedAesEntryOf7ZipFails) {
    // 7-Zip writes AES entries without a CRC; their HMAC is what proves the data.
    TempDir tmp;
    // With -mx=0 the 20000 bytes are stored, not deflated, so the entry's data makes up nearly the
    // whole archive and its middle byte is sure to lie in that data.
    WriteFile(tmp.Path() / "src/big.txt", std::string(20000, 'q'));
    auto r = Shell("cd " + Quote((tmp.Path() / "src").string()) + " && 7z a -tzip -bd -p" + kPw +
                   " -mem=AES256 -mx=0 ../a.zip big.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string bytes = ReadFile(tmp.Path() / "a.zip");
    // The untouched archive opens with the same password, so the failures below come from the one
    // flipped bit.
    ASSERT_TRUE(UnzipToMemory(tmp / "a.zip", kPw));
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    WriteFile(tmp.Path() / "tampered.zip", bytes);
    std::string error;
    EXPECT_FALSE(UnzipToMemory(tmp / "tampered.zip", kPw, {}, &error));
    EXPECT_FALSE(UnzipToDirectory(tmp / "tampered.zip", tmp / "out", kPw));
    // The output file must not exist at all, not even with the part that was read before the check
    // failed.
    EXPECT_FALSE(fs::exists(tmp.Path() / "out/big.txt"));
}

// AES entries of sizes around the cipher block and the read chunk, stored and deflated, written by
// us (AES-256) and by 7-Zip with each key length, unpack to the same bytes.
TEST(Zip, AesEntriesOfEverySizeAndKeyLengthUnpack) {
    TempDir tmp;
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::map<std::string, std::string> want;
    // The sizes sit just below, at and just above 16 bytes and 65536 bytes, with an empty entry
    // and one that spans several chunks.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 65535u, 65536u, 65537u, 300000u}) {
        std::string noise(size, '\0'), text(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            noise[i] = static_cast<char>(rng());
            // The literal has exactly 16 characters, so the index never reaches its terminating
            // zero. Size 17 gives the whole phrase followed by "p". This text deflates well, while
            // the noise hardly shrinks, so both kinds of deflate output occur.
            text[i] = "paint by number "[i % 16];
        }
        // Two entries per size, 18 in all. The d/ prefix gives 7-Zip a single folder to pack.
        want["d/noise" + std::to_string(size)] = noise;
        want["d/text" + std::to_string(size)] = text;
    }
    for (const auto& [name, bytes] : want) WriteFile(tmp.Path() / "src" / name, bytes);

    for (ZipCompression compression : {ZipCompression::Store, ZipCompression::Deflate}) {
        const std::string archive = tmp / (compression == ZipCompression::Store ? "ours-store.zip" : "ours-deflate.zip");
        auto w = ZipWriter::Create(archive);
        ASSERT_TRUE(w);
        // Encryption applies to entries added after this call, so it has to come before the first
        // AddBytes.
        w->SetEncryption(ZipEncryption::Aes256, kPw);
        for (const auto& [name, bytes] : want) ASSERT_TRUE(w->AddBytes(name, bytes, compression)) << w->Error();
        ASSERT_TRUE(w->Close()) << w->Error();
    }
    for (const char* aes : {"AES128", "AES192", "AES256"}) {
        auto r = Shell("cd " + Quote((tmp.Path() / "src").string()) + " && 7z a -tzip -bd -p" + kPw + " -mem=" + aes +
                       " ../7z-" + aes + ".zip d");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    for (const char* name : {"ours-store", "ours-deflate", "7z-AES128", "7z-AES192", "7z-AES256"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto entries = UnzipToMemory(tmp / (std::string(name) + ".zip"), kPw, {}, &error);
        ASSERT_TRUE(entries) << error;
        std::map<std::string, std::string> got;
        // The archives from 7-Zip also hold an entry for the folder itself, d/, which has no
        // counterpart in want.
        for (const auto& [entry, bytes] : *entries)
            if (entry.back() != '/') got[entry] = std::string(bytes.begin(), bytes.end());
        // Compared as a plain truth value: on a mismatch EXPECT_EQ would try to print both maps,
        // well over a megabyte of mostly binary data.
        EXPECT_TRUE(got == want);
    }
}

TEST(Zip, NoWrongPasswordOpensATraditionalArchive) {
    // The traditional method checks one byte of the password, so about one wrong password in 256
    // opens an entry; reading it to the end must still fail.
    TempDir tmp;
    MakeTree(tmp.Path() / "src");
    auto r = Shell("cd " + Quote((tmp.Path() / "src").string()) + " && zip -q -r -P " + kPw +
                   " ../a.zip v1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int opened = 0;
    // At about 1 in 256, some 6 of 1500 guesses should get past the one-byte check, so it is very
    // unlikely that none does.
    for (int i = 0; i < 1500; ++i) {
        std::string pw = "guess" + std::to_string(i);
        std::string error;
        EXPECT_FALSE(UnzipToMemory(tmp / "a.zip", pw, {}, &error)) << pw;
        // An error other than "cannot open entry" means the guess was accepted at opening and only
        // failed while the data was read.
        if (error.find("cannot open entry") == std::string::npos) ++opened;
    }
    // Without a guess that gets this far, the loop would only have tested the one-byte check and
    // not the reading to the end.
    EXPECT_GT(opened, 0) << "some guess should pass the one-byte check and fail later";
}

TEST(Zip, OurWriterIsReadByInfoZipAnd7ZipAndByUs) {
    TempDir tmp;
    MakeTree(tmp.Path() / "src");
    // Covers both encryption methods, each with an archive written to a file and one built in
    // memory.
    struct Case {
        const char* name;
        ZipEncryption method;
        bool inMemory;
    } cases[] = {
        {"aes-file", ZipEncryption::Aes256, false},
        {"pkware-file", ZipEncryption::TraditionalPkware, false},
        {"aes-memory", ZipEncryption::Aes256, true},
        {"pkware-memory", ZipEncryption::TraditionalPkware, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = tmp / (std::string(c.name) + ".zip");
        std::string error;
        // An in-memory writer does not touch the archive path; SaveZip below puts its bytes there,
        // so the readers that follow work the same way for all four cases.
        auto w = c.inMemory ? ZipWriter::CreateInMemory(&error) : ZipWriter::Create(archive, &error);
        ASSERT_TRUE(w) << error;
        w->SetEncryption(c.method, kPw);
        ASSERT_TRUE(w->AddDirectory("v1")) << w->Error();
        ASSERT_TRUE(w->AddFile("v1/v1_mark.json", tmp / "src/v1/v1_mark.json")) << w->Error();
        // Stored, while the entry before it uses the default compression, so one archive mixes the
        // two.
        ASSERT_TRUE(w->AddBytes("v1/v1_color.jpg", ReadFile(tmp.Path() / "src/v1/v1_color.jpg"),
                                ZipCompression::Store))
            << w->Error();
        ASSERT_TRUE(w->Close()) << w->Error();
        if (c.inMemory) {
            // Taken after Close, because the central directory is written only when the archive is
            // closed.
            auto bytes = w->TakeBytes();
            // 22 bytes is the size of the end record alone, which is all an archive without
            // entries contains.
            ASSERT_GT(bytes.size(), 22u);
            ASSERT_TRUE(ArchiveUtility::SaveZip(bytes, tmp.Str(), std::string(c.name) + ".zip"));
        }

        fs::path ours = tmp.Path() / (std::string("ours-") + c.name);
        // Our own reader goes first; the other tools then show that the format is right and not
        // merely consistent between our writer and our reader.
        ASSERT_TRUE(ArchiveUtility::DecompressZip(archive, ours.string(), kPw));
        EXPECT_EQ(Unpacked(ours), Unpacked(tmp.Path() / "src"));

        fs::path seven = tmp.Path() / (std::string("7z-") + c.name);
        auto r = Shell("7z x -bd -y -p" + kPw + " -o" + Quote(seven.string()) + " " + Quote(archive));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Unpacked(seven), Unpacked(tmp.Path() / "src"));
        auto info = Shell("7z l -slt " + Quote(archive));
        // Unpacking with a password also succeeds when entries are not encrypted at all, so the
        // listing has to confirm that the requested method was really used.
        EXPECT_NE(info.output.find(c.method == ZipEncryption::Aes256 ? "AES-256" : "ZipCrypto"),
                  std::string::npos)
            << info.output;

        if (c.method == ZipEncryption::TraditionalPkware) {  // Info-ZIP unzip knows no AES
            fs::path iz = tmp.Path() / (std::string("unzip-") + c.name);
            r = Shell("unzip -q -P " + kPw + " -d " + Quote(iz.string()) + " " + Quote(archive));
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(Unpacked(iz), Unpacked(tmp.Path() / "src"));
        }
    }
}

TEST(Zip, NestedPackageUnpacksLayerByLayer) {
    // outer (outer password) holds v1.dat, which (inner password) holds v1/...
    TempDir tmp;
    MakeTree(tmp.Path() / "src");
    // Built in memory because the finished archive becomes an entry of the outer one and needs no
    // file of its own.
    auto inner = ZipWriter::CreateInMemory();
    inner->SetEncryption(ZipEncryption::Aes256, "Hm3kTz8qWv1nPd5sXc7J");
    ASSERT_TRUE(inner->AddFile("v1/v1_mark.json", tmp / "src/v1/v1_mark.json"));
    ASSERT_TRUE(inner->AddFile("v1/v1_color.jpg", tmp / "src/v1/v1_color.jpg"));
    ASSERT_TRUE(inner->Close());
    auto innerBytes = inner->TakeBytes();
    auto outer = ZipWriter::Create(tmp / "v1.pdf");
    outer->SetEncryption(ZipEncryption::Aes256, kPw);
    // Pointer and length are given together, since archive bytes contain zeros and a
    // zero-terminated string would end at the first.
    ASSERT_TRUE(outer->AddBytes("v1.dat", {reinterpret_cast<const char*>(innerBytes.data()),
                                           innerBytes.size()}));
    ASSERT_TRUE(outer->Close());

    std::string cache = tmp / "cache/l";
    // Both layers unpack into the same directory: the first leaves v1.dat there, and the second
    // reads that file and adds the v1 folder next to it. The extensions .pdf and .dat play no
    // part; both files are zip archives.
    ASSERT_TRUE(ArchiveUtility::DecompressZip(tmp / "v1.pdf", cache, kPw));
    ASSERT_TRUE(fs::exists(tmp.Path() / "cache/l/v1.dat"));
    ASSERT_TRUE(ArchiveUtility::DecompressZip(tmp / "cache/l/v1.dat", cache, "Hm3kTz8qWv1nPd5sXc7J"));
    EXPECT_EQ(ReadFile(tmp.Path() / "cache/l/v1/v1_mark.json"),
              ReadFile(tmp.Path() / "src/v1/v1_mark.json"));
}

TEST(Zip, EntryNamesThatLeaveTheDirectoryAreRefused) {
    // Two dots are refused only as a whole path component, so "a..b" passes while "v1/.." does
    // not. A trailing slash marks a folder and is allowed, but an empty component as in "a//b" is
    // not. Backslashes, drive prefixes and control characters are refused on every platform, even
    // where they would be legal in a file name.
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"v1/v1_mark.json", true}, {"v1/", true}, {"a", true}, {"a..b", true},
        {"", false}, {"/etc/passwd", false}, {"../x", false}, {"v1/../../x", false},
        {"v1/..", false}, {"./x", false}, {"a//b", false}, {"C:x", false}, {"c:/x", false},
        {"\\x", false}, {"a\\..\\x", false}, {"a\nb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;

    TempDir tmp;
    for (const std::string bad : {"../escape.txt", "/tmp/quorvel-abs.txt", "ok/../../escape.txt",
                                  "a\\..\\escape.txt"}) {
        SCOPED_TRACE(bad);
        // The acceptable entry comes first on purpose: code that checked each name just before
        // writing it would already have created fine.txt.
        RawZip(tmp / "bad.zip", {"fine.txt", bad});
        auto r = UnzipToDirectory(tmp / "bad.zip", tmp / "out", std::nullopt);
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find("refused"), std::string::npos) << r.error;
        EXPECT_TRUE(ListFiles(tmp.Path() / "out").empty()) << "nothing written, not even fine.txt";
        // From the directory out, "../escape.txt" would land here, and so would
        // "ok/../../escape.txt".
        EXPECT_FALSE(fs::exists(tmp.Path() / "escape.txt"));
    }
    // The absolute name is checked outside the loop because it points outside the temporary
    // directory.
    EXPECT_FALSE(fs::exists("/tmp/quorvel-abs.txt"));
}

TEST(Zip, LinksInTheArchiveOrInTheOutputDirectoryAreRefused) {
    TempDir tmp;
    fs::create_directories(tmp.Path() / "src");
    fs::create_directories(tmp.Path() / "elsewhere");
    fs::create_symlink("/etc/passwd", tmp.Path() / "src/link");
    WriteFile(tmp.Path() / "src/file.txt", "f");
    // With -y zip stores the link itself; without it the archive would hold the content of the
    // link's target and no link at all.
    auto r = Shell("cd " + Quote((tmp.Path() / "src").string()) + " && zip -q -y ../links.zip file.txt link");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto result = UnzipToDirectory(tmp / "links.zip", tmp / "out", std::nullopt);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("link"), std::string::npos) << result.error;
    // symlink_status looks at the link itself. A plain exists follows it and would report on the
    // target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.Path() / "out/link")));

    // A link planted in the output directory must not carry an entry out of it.
    fs::create_directories(tmp.Path() / "out2");
    fs::create_directory_symlink(tmp.Path() / "elsewhere", tmp.Path() / "out2/v1");
    // The entry name is acceptable by itself, so checking names is not enough here: v1 already
    // exists in the output directory as a link to elsewhere, and only looking at the disk reveals
    // that.
    RawZip(tmp / "planted.zip", {"v1/x.txt"});
    EXPECT_FALSE(UnzipToDirectory(tmp / "planted.zip", tmp / "out2", std::nullopt));
    EXPECT_TRUE(ListFiles(tmp.Path() / "elsewhere").empty());
}

TEST(Zip, CountAndSizeAreCappedAndAFailureLeavesNoNewFiles) {
    TempDir tmp;
    // 1 MiB of zeros deflates to about a kilobyte.
    WriteFile(tmp.Path() / "src/zeros.bin", std::string(1 << 20, '\0'));
    // Together with zeros.bin this makes 11 files, above the limit of 5 entries set below.
    for (int i = 0; i < 10; ++i) WriteFile(tmp.Path() / ("src/f" + std::to_string(i)), "x");
    auto r = Shell("cd " + Quote((tmp.Path() / "src").string()) + " && zip -q -r ../many.zip .");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    UnzipLimits fewEntries;
    fewEntries.maxEntryCount = 5;
    auto a = UnzipToDirectory(tmp / "many.zip", tmp / "out-a", std::nullopt, fewEntries);
    EXPECT_FALSE(a);
    EXPECT_NE(a.error.find("entries"), std::string::npos) << a.error;

    UnzipLimits small;
    // 64 KiB is more than the whole archive takes on disk but far less than the 1 MiB it unpacks
    // to, so the limit has to count unpacked bytes.
    small.maxTotalBytes = 64 * 1024;
    auto b = UnzipToDirectory(tmp / "many.zip", tmp / "out-b", std::nullopt, small);
    EXPECT_FALSE(b);
    EXPECT_TRUE(Unpacked(tmp.Path() / "out-b").empty());

    // The same archive unpacks under the default limits, which shows that the two refusals above
    // came from the limits and not from the archive.
    EXPECT_TRUE(UnzipToDirectory(tmp / "many.zip", tmp / "out-c", std::nullopt));
    EXPECT_EQ(ReadFile(tmp.Path() / "out-c/zeros.bin").size(), 1u << 20);

    // First entry plain, second under another password: the first is removed again, while a file
    // that was there before the call is kept.
    auto w = ZipWriter::Create(tmp / "mixed.zip");
    ASSERT_TRUE(w->AddBytes("first.txt", "one"));
    // Called between the two entries, this leaves first.txt plain and encrypts only second.txt, so
    // unpacking with kPw gets through the first entry and fails at the second.
    w->SetEncryption(ZipEncryption::Aes256, "other");
    ASSERT_TRUE(w->AddBytes("second.txt", "two"));
    ASSERT_TRUE(w->Close());
    WriteFile(tmp.Path() / "out-d/keep.txt", "kept");
    auto d = UnzipToDirectory(tmp / "mixed.zip", tmp / "out-d", kPw);
    EXPECT_FALSE(d);
    // ListFiles also reports directories, so this excludes leftover folders as well as files.
    EXPECT_EQ(ListFiles(tmp.Path() / "out-d"), std::vector<std::string>{"keep.txt"});
}

// libzip 1.7 leaked about 0.5 KB for every entry it refused with "Encryption method not
// supported": a package whose entries claim an unknown method (strong encryption) is now refused
// before any entry is opened, and trying it again and again takes no memory.
TEST(Zip, EntriesOfUnsupportedMethodsAreRefusedWithoutLeaking) {
    TempDir tmp;
    auto w = ZipWriter::Create(tmp / "plain.zip");
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(w->AddBytes("v1/f" + std::to_string(i), "payload", ZipCompression::Store));
    ASSERT_TRUE(w->Close());
    std::string strong = ReadFile(tmp.Path() / "plain.zip");
    // Copied before any byte changes, so each archive carries just one of the two alterations.
    std::string deflate64 = strong;
    // Flag bits 0 and 6 (encrypted, strong encryption) in every local and central header; or
    // compression method 9 (Deflate64), which libzip cannot read.
    for (size_t i = 0; i + 12 < strong.size(); ++i) {
        const bool local = strong.compare(i, 4, "PK\x03\x04") == 0, central = strong.compare(i, 4, "PK\x01\x02") == 0;
        if (!local && !central) continue;
        // The flags start at offset 6 in a local header and at 8 in a central one; 0x41 sets bits
        // 0 and 6 and leaves the others as they were.
        strong[i + (local ? 6 : 8)] |= 0x41;
        // The compression method follows the flags, at offset 8 or 10. Both kinds of header are
        // changed so that they still agree with each other.
        deflate64[i + (local ? 8 : 10)] = 9;
    }
    WriteFile(tmp.Path() / "strong.zip", strong);
    WriteFile(tmp.Path() / "deflate64.zip", deflate64);
    for (const char* f : {"strong.zip", "deflate64.zip"}) {
        SCOPED_TRACE(f);
        std::string error;
        EXPECT_FALSE(UnzipToMemory(tmp / f, kPw, {}, &error));
        // The message has to name the method: a failure for some other reason, such as the
        // password, would not show that the entries were recognised as unsupported.
        EXPECT_NE(error.find("method"), std::string::npos) << error;
        EXPECT_NE(error.find("not supported"), std::string::npos) << error;
        auto r = UnzipToDirectory(tmp / f, tmp / "out", kPw);
        EXPECT_FALSE(r);
        EXPECT_TRUE(Unpacked(tmp.Path() / "out").empty());
    }
    // Bytes currently allocated through malloc as glibc counts them, so memory that was freed but
    // kept by the allocator does not add to the figure.
    auto inUse = [] { return mallinfo2().uordblks; };
    for (int i = 0; i < 5; ++i) UnzipToMemory(tmp / "strong.zip", kPw);  // one-time set-up of the libraries
    const size_t before = inUse();
    for (int i = 0; i < 400; ++i) {
        UnzipToMemory(tmp / "strong.zip", kPw);
        // Only the method was changed in this archive, its entries are not encrypted, so no
        // password is given.
        UnzipToMemory(tmp / "deflate64.zip", std::nullopt);
    }
    // 800 refused opens leaked some 400 KB before; allocator slack stays far below that.
    EXPECT_LT(inUse(), before + 64 * 1024);
}

TEST(Zip, DamagedArchivesFailAndExistingFilesAreReplaced) {
    TempDir tmp;
    MakeTree(tmp.Path() / "src");
    auto w = ZipWriter::Create(tmp / "good.zip");
    w->SetEncryption(ZipEncryption::TraditionalPkware, kPw);
    ASSERT_TRUE(w->AddFile("v1/v1_mark.json", tmp / "src/v1/v1_mark.json"));
    ASSERT_TRUE(w->Close());
    std::string good = ReadFile(tmp.Path() / "good.zip");

    // Half the file is gone, and with it the central directory at the end, which a reader needs to
    // find the entries.
    WriteFile(tmp.Path() / "truncated.zip", good.substr(0, good.size() / 2));
    std::string flipped = good;
    // The fixed part of the local header takes 30 bytes and the 15-character name ends at 45, so
    // offset 60 lies behind both.
    flipped[60] = static_cast<char>(flipped[60] ^ 0x55);  // inside the entry's data
    WriteFile(tmp.Path() / "flipped.zip", flipped);
    WriteFile(tmp.Path() / "notzip.zip", "this is not a zip archive");
    // missing.zip is never created, so a file that cannot be opened is covered too.
    for (const char* f : {"truncated.zip", "flipped.zip", "notzip.zip", "missing.zip"}) {
        EXPECT_FALSE(ArchiveUtility::DecompressZip(tmp / f, tmp / "out", kPw)) << f;
    }
    EXPECT_TRUE(Unpacked(tmp.Path() / "out").empty());

    // The earlier file has different content and length, so the comparison below fails if it is
    // kept or only partly overwritten.
    WriteFile(tmp.Path() / "out/v1/v1_mark.json", "stale");
    ASSERT_TRUE(ArchiveUtility::DecompressZip(tmp / "good.zip", tmp / "out", kPw));
    EXPECT_EQ(ReadFile(tmp.Path() / "out/v1/v1_mark.json"), ReadFile(tmp.Path() / "src/v1/v1_mark.json"));
}

TEST(Zip, WriterRefusesBadNamesAndEmptyArchives) {
    TempDir tmp;
    auto w = ZipWriter::Create(tmp / "w.zip");
    // All three additions fail, two for their names and one for a missing source file, so the
    // writer reaches Close without an entry; Close then reports failure and leaves no file at the
    // path.
    EXPECT_FALSE(w->AddBytes("../x", "x"));
    EXPECT_FALSE(w->AddBytes("/x", "x"));
    EXPECT_FALSE(w->AddFile("x", tmp / "missing"));
    EXPECT_FALSE(w->Close());
    EXPECT_FALSE(fs::exists(tmp.Path() / "w.zip"));
    // Rewriting an archive replaces it whole.
    auto a = ZipWriter::Create(tmp / "w.zip");
    ASSERT_TRUE(a->AddBytes("a", "1"));
    ASSERT_TRUE(a->Close());
    // Opens a path that already holds a finished archive. The new one must not take over its
    // entries, so only "b" may be found at the end.
    auto b = ZipWriter::Create(tmp / "w.zip");
    ASSERT_TRUE(b->AddBytes("b", "2"));
    ASSERT_TRUE(b->Close());
    auto entries = UnzipToMemory(tmp / "w.zip", std::nullopt);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].first, "b");
}
