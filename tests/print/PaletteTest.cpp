// Palette files a painter brings: GIMP palettes and hex lists, and the files that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "print/PaletteFile.h"

namespace fs = std::filesystem;
using namespace Quorvel::Print;

namespace {
// Each conversion in fmt gets the same index, so a format may use up to three of them. With n = 65
// the last hex line is #404040, and with n = 200 the last decimal line is 199 199 199, so every
// channel stays within 255 and only the count is at fault.
std::string Lines(int n, const char* fmt) {
    std::string s;
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, fmt, i, i, i);
        s += buf;
    }
    return s;
}
}  // namespace

TEST(PaletteFile, GimpPalettesAndHexListsGiveTheirColoursAndNamesInFileOrder) {
    struct Case {
        const char* what;
        std::string text;
        // The three-digit form #123 is expected with each digit doubled, as 0x11, 0x22, 0x33. A
        // colour with no text after it has an empty name.
        std::vector<PaletteColour> colours;
        std::string name;
    } cases[] = {
        {"GIMP", "GIMP Palette\nName: Watercolours\nColumns: 4\n# my box\n255   0   0\tCadmium red\n  0  64 128 Prussian blue\n250 250 250\n",
         {{255, 0, 0, "Cadmium red"}, {0, 64, 128, "Prussian blue"}, {250, 250, 250, ""}}, "Watercolours"},
        {"hex with #, names and comments", "# acrylics\n#FF8800 Orange\n\n// a note\n#00aa55   Leaf green\n; another\n#123\n",
         {{255, 136, 0, "Orange"}, {0, 170, 85, "Leaf green"}, {0x11, 0x22, 0x33, ""}}, ""},
        {"hex without #, CRLF and a byte-order mark", "\xEF\xBB\xBF" "ff0000 Red\r\n00ff00\r\n",
         {{255, 0, 0, "Red"}, {0, 255, 0, ""}}, ""},
        {"R G B lines without the GIMP header", "10 20 30 Slate\n", {{10, 20, 30, "Slate"}}, ""},
        {"exactly 64", Lines(64, "#%02x%02x%02x\n"), {}, ""},
    };
    for (const Case& c : cases) {
        std::string why;
        auto p = ParsePalette(c.text, &why);
        ASSERT_TRUE(p) << c.what << ": " << why;
        // An empty expected list marks the row that only checks the count: 64 colours are still
        // taken, 65 are refused in the next test. The name is not compared for that row.
        if (c.colours.empty()) {
            EXPECT_EQ(p->colours.size(), 64u) << c.what;
            continue;
        }
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same i.
        ASSERT_EQ(p->colours.size(), c.colours.size()) << c.what;
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_EQ(p->colours[i].r, c.colours[i].r) << c.what << " " << i;
            EXPECT_EQ(p->colours[i].g, c.colours[i].g) << c.what << " " << i;
            EXPECT_EQ(p->colours[i].b, c.colours[i].b) << c.what << " " << i;
            EXPECT_EQ(p->colours[i].name, c.colours[i].name) << c.what << " " << i;
        }
        EXPECT_EQ(p->name, c.name) << c.what;
    }
}

TEST(PaletteFile, BadFilesAreRefusedWithAMessageThatSaysWhy) {
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty", "", "has no colours"},
        {"comments only", "GIMP Palette\nName: none\n# nothing here\n", "has no colours"},
        {"65 colours", Lines(65, "#%02x%02x%02x\n"), "has 65 colours; at most 64"},
        {"200 colours", Lines(200, "%d %d %d\n"), "has 200 colours; at most 64"},
        {"a word", "#ff0000 Red\nbanana\n", "Line 2 of the palette file is not a colour: \"banana\""},
        {"a channel over 255", "GIMP Palette\n255 256 0 Too much\n", "Line 2"},
        {"five hex digits", "#ff000\n", "Line 1"},
        {"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "not a text file"},
        {"over 1 MB", std::string((1u << 20) + 1, '\n'), "larger than 1 MB"},
    };
    for (const Case& c : cases) {
        // A fresh string for each row keeps the message of one refusal from satisfying the next.
        std::string why;
        EXPECT_FALSE(ParsePalette(c.text, &why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

TEST(PaletteFile, AFileIsMeasuredBeforeItIsReadAndItsNamesRoundTrip) {
    char tmpl[] = "/tmp/quorvel-palette-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
    const fs::path dir = ::mkdtemp(tmpl);
    {
        std::ofstream big(dir / "big.gpl", std::ios::binary);
        big << "GIMP Palette\n";
        // Seeking to the last byte of 2 MiB and writing one there gives a file of 2097152 bytes
        // without producing its content. The surrounding block closes the stream before the file
        // is loaded.
        big.seekp((2 << 20) - 1);
        big.put('\n');
    }
    std::string why;
    EXPECT_FALSE(LoadPaletteFile((dir / "big.gpl").string(), &why));
    EXPECT_NE(why.find("larger than 1 MB"), std::string::npos) << why;
    EXPECT_FALSE(LoadPaletteFile((dir / "missing.gpl").string(), &why));
    EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
    EXPECT_FALSE(LoadPaletteFile(dir.string(), &why)) << "a folder";

    std::ofstream(dir / "ok.txt") << "#ff0000 Rouge vif\n#0000ff 群青\n#00ff00\n";
    auto p = LoadPaletteFile((dir / "ok.txt").string(), &why);
    ASSERT_TRUE(p) << why;
    // Names are matched to colours by position, so the unnamed third colour keeps its place as an
    // empty string.
    EXPECT_EQ(ReadPaletteNames(PaletteNamesJson(*p)), (std::vector<std::string>{"Rouge vif", "群青", ""}));
    // Text that is not JSON, and JSON that is an object and not a list, both give no names and do
    // not throw.
    EXPECT_TRUE(ReadPaletteNames("not json").empty());
    EXPECT_TRUE(ReadPaletteNames("{\"a\":1}").empty());
    fs::remove_all(dir);
}
