/*
 * Checks reading named entries out of zip bundles, first from one open archive and then through
 * the library that looks bundles up by file name in a folder. The bundles are made afresh in a
 * temporary folder by the zip command, so the reader faces another program's output. One helper
 * makes the long text both for the bundle and for the later comparison, so it must give the same
 * result on each call. The remaining tests feed in damaged, missing and non-zip files and expect a
 * failed result, not partial data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "engine/Log.h"
#include "engine/services/AssetArchive.h"
#include "base/FileSystem.h"
#include "base/Image.h"

using namespace Quorvel::Engine;
using QuorvelTest::DataFile;
using QuorvelTest::RunCommand;
using QuorvelTest::TempDir;

namespace {
// A text long and varied enough to be deflated over many blocks.
std::string LongText() {
    std::string s;
    // The multiplier and 10007 share no factor, so the numbers run 0, 7919, 5831 and so on, and
    // repeat only after 10007 lines. That is roughly 270 KB, far beyond deflate's 32 KB window, so
    // the second round cannot be packed as one long copy of the first.
    for (int i = 0; i < 20000; ++i)
        s += "line " + std::to_string(i * 7919 % 10007) + " of the catalogue\n";
    return s;
}

// Builds a bundle with the zip command: entry names are the asset names, without folders.
std::string MakeBundle(const TempDir& dir, const std::string& name) {
    const std::string src = dir / "src";
    FileSystem::EnsureDirectory(src);
    FileSystem::WriteTextAtomic(src + "/gc", "{\"version\":3,\"name\":\"Grüße\"}");
    FileSystem::WriteTextAtomic(src + "/cc", LongText());
    FileSystem::WriteFileAtomic(src + "/heart_fill",
                                FileSystem::ReadFile(DataFile("quadrants.png")).value());
    // A zero-length entry, so that a reader has to tell "empty" from "not there".
    FileSystem::WriteTextAtomic(src + "/empty", "");
    const std::string bundle = dir / name;
    // The cd comes first so that zip stores bare names without the src folder; for the same reason
    // the bundle path must be absolute. The order matters too: cc follows the tiny gc, which puts
    // the file's first quarter inside cc for the damage test.
    RunCommand("cd '" + src + "' && zip -q -X '" + bundle + "' gc cc heart_fill empty");
    return bundle;
}
}  // namespace

TEST(AssetArchive, ReadsEntriesByAssetName) {
    TempDir dir;
    std::string error;
    auto archive = AssetArchive::Open(MakeBundle(dir, "a.bundle"), &error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->Names().size(), 4u);
    EXPECT_TRUE(archive->Has("gc"));
    EXPECT_FALSE(archive->Has("GC"));  // exact names
    EXPECT_FALSE(archive->Has("gc.json"));
    EXPECT_EQ(archive->ReadText("gc").value_or(""), "{\"version\":3,\"name\":\"Grüße\"}");
    EXPECT_EQ(archive->ReadText("cc").value_or(""), LongText());
    // The fallback is "x" here because a failed read with a fallback of "" would look just like
    // the empty entry.
    EXPECT_EQ(archive->ReadText("empty").value_or("x"), "");
    // A picture entry is found by its bytes.
    auto bytes = archive->ReadBytes("heart_fill");
    ASSERT_TRUE(bytes);
    auto image = DecodeImage(*bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8);
    EXPECT_FALSE(archive->ReadBytes("missing", &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(AssetArchive, DamagedEntryIsAFailureNotShortData) {
    TempDir dir;
    const std::string bundle = MakeBundle(dir, "c.bundle");
    // Flip bytes in the middle of the deflated "cc" entry (the largest part of the file).
    {
        // Opening with both in and out, and without trunc, keeps the content, so single bytes can
        // be changed in place.
        std::fstream f(bundle, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const auto size = static_cast<long>(f.tellg());
        for (long at : {size / 4, size / 4 + 1, size / 4 + 50}) {
            f.seekg(at);
            char c;
            f.read(&c, 1);
            // Reading moved the position on by one, so it is set back to the same byte; a file
            // stream also needs a seek between a read and a write.
            f.seekp(at);
            // Inverting all bits changes the byte whatever it was, so the damage never depends on
            // the content.
            c = static_cast<char>(~c);
            f.write(&c, 1);
        }
    }
    auto archive = AssetArchive::Open(bundle);
    // Opening still works: a zip's directory is at the end of the file and was not touched, so the
    // damage shows only when cc is read.
    ASSERT_TRUE(archive);
    std::string error;
    EXPECT_FALSE(archive->ReadText("cc", &error));
    EXPECT_FALSE(error.empty());
    // The other entries stay readable.
    EXPECT_TRUE(archive->ReadText("gc"));
}

TEST(AssetArchive, RefusesFilesThatAreNoArchive) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(AssetArchive::Open(dir / "missing.bundle", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(
        FileSystem::WriteTextAtomic(dir / "text.bundle", "this is not a zip archive at all"));
    EXPECT_FALSE(AssetArchive::Open(dir / "text.bundle"));
}

TEST(AssetLibrary, FindsBundlesInTheAssetsDirectoryAndReportsAMissingOneOnce) {
    TempDir dir;
    MakeBundle(dir, "b.bundle");
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it has to be taken out again before the
    // test returns.
    SetLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    AssetLibrary library(dir.Path().string() + "/");
    EXPECT_EQ(library.ReadText("b.bundle", "gc").value_or("").substr(0, 12), "{\"version\":3");
    EXPECT_TRUE(library.Has("b.bundle", "cc"));
    EXPECT_FALSE(library.Has("b.bundle", "nothing"));
    EXPECT_FALSE(library.ReadBytes("d.bundle", "click"));
    // A second read from the same absent bundle, under another entry name: it must fail too but
    // add no further report.
    EXPECT_FALSE(library.ReadBytes("d.bundle", "pop"));
    EXPECT_FALSE(library.ReadBytes("../b.bundle", "gc"));
    SetLogSink({});
    int missingReports = 0;
    // Each line adds 0 or 1, so a line naming the bundle twice still counts once.
    for (const auto& l : lines) missingReports += l.find("d.bundle") != std::string::npos;
    EXPECT_EQ(missingReports, 1);
}
