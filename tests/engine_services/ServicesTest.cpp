/*
 * Builds a desktop service set over a temporary directory, installs it as the process-wide
 * instance, and reads assets, files, images and prefs through it. The prefs file is checked only
 * after uninstalling.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/FileSystem.h"
#include "engine/services/Services.h"

using namespace Quorvel::Engine;
using QuorvelTest::DataFile;
using QuorvelTest::RunCommand;
using QuorvelTest::TempDir;

TEST(Services, DesktopSetWorksTogetherAndSavesOnUninstall) {
    TempDir dir;
    const std::string assets = dir / "assets";
    FileSystem::EnsureDirectory(assets);
    FileSystem::WriteTextAtomic(dir / "src/gc", "{\"v\":1}");
    // Zipping from inside src stores the entry as plain "gc", the name ReadText asks for below.
    RunCommand("cd '" + (dir / "src") + "' && zip -q '" + assets + "/a.bundle' gc");

    ServicesConfig config;
    config.dataDirectory = dir / "data";
    config.assetsDirectory = assets;
    Services::Install(Services::CreateDesktop(config));
    ASSERT_TRUE(Services::Installed());
    Services& s = Services::Get();
    EXPECT_EQ(s.System().DataDirectory(), dir / "data");
    EXPECT_EQ(s.Assets().ReadText("a.bundle", "gc").value_or(""), "{\"v\":1}");

    auto read = s.Files().Read(DataFile("quadrants.png"));
    auto load = s.Images().DecodeFile(DataFile("quadrants_png_named.jpg"));
    // Both jobs may still be running here, so their results are read only once this wait succeeds.
    ASSERT_TRUE(PumpUntil([&] { return read->IsDone() && load->IsDone(); }));
    EXPECT_TRUE(read->Succeeded());
    ASSERT_TRUE(load->Succeeded());
    EXPECT_EQ(load->Result()->width, 8);

    s.Prefs().SetString("Locale", "ja");
    // Nothing goes through `s` after this call.
    Services::Uninstall();
    EXPECT_FALSE(Services::Installed());
    EXPECT_NE(FileSystem::ReadText(dir / "data/prefs.json").value_or("").find("\"Locale\":\"ja\""),
              std::string::npos);
}
