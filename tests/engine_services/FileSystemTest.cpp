#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "base/FileSystem.h"

namespace fs = std::filesystem;
using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(FileSystem, AtomicWriteCreatesParentsReplacesAndLeavesNoTemp) {
    TempDir dir;
    const std::string path = dir / "a/b/c/file.bin";
    std::string error;
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "first", &error)) << error;
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "second, longer", &error)) << error;
    EXPECT_EQ(FileSystem::ReadText(path).value_or(""), "second, longer");
    EXPECT_FALSE(fs::exists(FileSystem::TempPathFor(path)));
    // Shorter content truncates: nothing of the old file survives.
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "x"));
    EXPECT_EQ(FileSystem::ReadText(path).value_or(""), "x");
    // Binary bytes, zeros included, and the empty file.
    const FileSystem::Bytes bytes{0, 1, 0, 255, 0x1F, 0x8B};
    ASSERT_TRUE(FileSystem::WriteFileAtomic(path, bytes));
    EXPECT_EQ(FileSystem::ReadFile(path).value(), bytes);
    ASSERT_TRUE(FileSystem::WriteFileAtomic(path, FileSystem::Bytes{}));
    // value() throws when there is no result, so a failed read cannot pass for an empty file.
    EXPECT_TRUE(FileSystem::ReadFile(path).value().empty());
}

TEST(FileSystem, WriteThatFailsMidwayKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir / "record.sv";
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "old record"));

    // Limit the size of files this process may write: the new content cannot be written whole.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // With SIGXFSZ ignored, a write past 16 bytes fails with an error instead of ending the
    // process. Only the soft limit is lowered, so it can be raised again.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = FileSystem::WriteTextAtomic(path, std::string(4096, 'n'), &error);
    // The limit applies to the whole process, so it is restored before anything is asserted or
    // reported.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FileSystem::ReadText(path).value_or(""), "old record");
    EXPECT_FALSE(fs::exists(FileSystem::TempPathFor(path)));
}

TEST(FileSystem, WriteThatCannotCreateItsTempFileKeepsThePreviousFile) {
    TempDir dir;
    const std::string path = dir / "prefs.json";
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, "{}"));
    // A directory that is not empty at the temporary path can neither be opened for writing nor be
    // removed by a plain delete.
    fs::create_directories(FileSystem::TempPathFor(path) + "/blocker");
    std::string error;
    EXPECT_FALSE(FileSystem::WriteTextAtomic(path, "{\"a\":1}", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(FileSystem::ReadText(path).value_or(""), "{}");
}

TEST(FileSystem, ReadRefusesMissingFilesAndDirectories) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(FileSystem::ReadFile(dir / "missing", &error));
    EXPECT_FALSE(error.empty());
    // On Linux a directory can be opened for reading, with the failure coming at the read, so it
    // needs a check of its own.
    EXPECT_FALSE(FileSystem::ReadFile(dir.Path().string()));
    EXPECT_FALSE(FileSystem::FileExists(dir.Path().string()));
    EXPECT_TRUE(FileSystem::DirectoryExists(dir.Path().string()));
}

TEST(FileSystem, EnsureDirectoryAndRemove) {
    TempDir dir;
    const std::string nested = dir / "x/y/z";
    EXPECT_TRUE(FileSystem::EnsureDirectory(nested));
    EXPECT_TRUE(FileSystem::EnsureDirectory(nested));  // already there
    EXPECT_TRUE(FileSystem::DirectoryExists(nested));
    // A file in the way is not a directory.
    ASSERT_TRUE(FileSystem::WriteTextAtomic(dir / "file", "f"));
    EXPECT_FALSE(FileSystem::EnsureDirectory(dir / "file"));
    EXPECT_FALSE(FileSystem::EnsureDirectory(dir / "file/sub"));
    EXPECT_TRUE(FileSystem::RemoveFile(dir / "file"));
    EXPECT_FALSE(FileSystem::FileExists(dir / "file"));
    // Removing what is not there succeeds, since the wanted state already holds.
    EXPECT_TRUE(FileSystem::RemoveFile(dir / "never-there"));
}

TEST(FileSystem, StripFileScheme) {
    EXPECT_EQ(FileSystem::StripFileScheme("file:///data/g/v1/thumbnail.jpg"),
              "/data/g/v1/thumbnail.jpg");
    EXPECT_EQ(FileSystem::StripFileScheme("/plain/path"), "/plain/path");
    EXPECT_EQ(FileSystem::StripFileScheme("https://x/file://"), "https://x/file://");
}
