// No text of the game is drawn below 12 dp: the game runs headless through every screen of a first
// visit (tests/engine/data/every_screen.txt) at phone and desktop sizes, in English, Japanese and
// Arabic, and every text shown in the dumps is checked (its size on screen over the desktop's scale).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

constexpr double kMinDp = 12;

struct TextRun {
    const char* size;
    const char* lang;
};

class TextSize : public ::testing::TestWithParam<TextRun> {};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST_P(TextSize, NoTextShownBelowTwelveDp) {
    const TextRun r = GetParam();
    const std::string bin = std::string(QUORVEL_BUILD_DIR) + "/quorvel";
    ASSERT_TRUE(fs::exists(bin));
    // The screens come from the shipped archives, which a build without content does not make.
    if (!fs::exists(std::string(QUORVEL_BUILD_DIR) + "/assets/c.bundle"))
        GTEST_SKIP() << "this build made no content (QUORVEL_BUILD_CONTENT=OFF)";
    const fs::path dir = fs::temp_directory_path() /
                         ("quorvel-textsize-" + std::string(r.size) + "-" + r.lang + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = std::string(QUORVEL_SOURCE_DIR) + "/tests/engine/data/every_screen.txt";
    const std::string cmd = "cd " + dir.string() + " && LANG=" + r.lang + ".UTF-8 LANGUAGE= LC_ALL= " + bin +
                            " --headless --size " + r.size + " --data-dir " + (dir / "data").string() + " --script " +
                            script + " > log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "log.txt");
    int screens = 0, texts = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".json") continue;
        ++screens;
        const auto list = nlohmann::json::parse(Slurp(e.path()));
        for (const auto& n : list) {
            if (!n.value("active", false) || !n.contains("fontDp") || n.value("text", "").empty()) continue;
            const auto& rect = n["rect"];
            if (rect.is_null() || rect[2].get<double>() <= 0 || rect[3].get<double>() <= 0) continue;
            ++texts;
            EXPECT_GE(n["fontDp"].get<double>(), kMinDp)
                << e.path().filename().string() << " " << n["path"].get<std::string>() << " \"" << n["text"].get<std::string>() << "\"";
        }
    }
    EXPECT_EQ(screens, 11);
    EXPECT_GT(texts, 100);
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndDesktop, TextSize,
                         ::testing::Values(TextRun{"1080x1920", "en_US"}, TextRun{"1920x1080", "en_US"}, TextRun{"1080x1920", "ja_JP"},
                                           TextRun{"1920x1080", "ja_JP"}, TextRun{"1080x1920", "ar_EG"}, TextRun{"1920x1080", "ar_EG"}),
                         [](const auto& info) {
                             std::string s = std::string(info.param.lang) + "_" + info.param.size;
                             return s;
                         });
