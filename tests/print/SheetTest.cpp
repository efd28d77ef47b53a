// Colouring sheets, read back from the PDF with poppler (pdftotext -bbox, pdftoppm, pdfinfo).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/SheetExport.h"
#include "content/ArchiveUtility.h"
#include "base/FileSystem.h"
#include "base/Image.h"
#include "frame/RuntimeDef.h"
#include "paint/model/PaintMarkData.h"
#include "base/ZoneColorCode.h"
#include "print/ColouringSheet.h"

namespace fs = std::filesystem;
using namespace Quorvel::Print;

namespace {

// A scratch folder that lives as long as the test's scope. Declare it before anything that uses
// files in it, so that it is destroyed last.
struct Temp {
    fs::path dir;
    Temp() {
        char tmpl[] = "/tmp/quorvel-sheet-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Temp() {
        std::error_code ec;
        // The owner's rights are put back first, because a folder without write or search rights
        // could not be emptied. Both calls take an error_code, so a failed clean-up does not throw
        // out of the destructor.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
};

// Runs a command line and returns what it printed. Standard error is merged in, so tests can look
// for error messages in the same text. The command goes through the shell, which is why callers
// put paths in single quotes. If the pipe cannot be opened, rc is left as the caller set it.
std::string Shell(const std::string& cmd, int* rc = nullptr) {
    std::string out;
    std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    // pclose gives a wait status and not the exit code itself. A command ended by a signal has no
    // exit code and is reported as -1.
    if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// One word of the page with its box in points. The origin is the page's top left corner and y
// grows downwards, so yMin is the top of the word.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

std::vector<Word> Words(const fs::path& pdf) {
    std::vector<Word> words;
    // The text must stay in a named variable: the regex iterator and its matches point into it
    // while the loop runs.
    const std::string html = Shell("pdftotext -bbox '" + pdf.string() + "' -");
    static const std::regex re(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

// True for one to three digits: "12" passes, while "", "1234" and "A4" do not. This sorts the
// numbers of zones and key from the names, title and credit line.
bool IsNumber(const std::string& s) {
    return !s.empty() && s.size() < 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SheetOptions Fonts() {
    SheetOptions o;
    o.fontDir = std::string(QUORVEL_BUILD_DIR) + "/assets/fonts";
    return o;
}

// A picture drawn zone by zone: `paint(x, y)` answers the uid of a pixel.
template <typename F>
SheetPicture Draw(int w, int h, F paint, std::vector<SheetZone> zones) {
    // The palette is built from the zones and not passed in. Each colour id gets one entry, in
    // order of first use, with a red channel of 40 times the id, so colour 4 has red 160. Tests
    // that need names replace the palette afterwards.
    SheetPicture p;
    p.width = w, p.height = h;
    // Row by row: in a picture 600 wide, pixel (5, 2) is at 2 * 600 + 5 = 1205. ZoneAt reads with
    // the same formula.
    p.zoneMap.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.zoneMap[static_cast<std::size_t>(y) * w + x] = paint(x, y);
    p.zones = std::move(zones);
    // Several zones may share a colour, so an id that is already in the palette is not added
    // again.
    for (const auto& z : p.zones)
        if (std::none_of(p.palette.begin(), p.palette.end(), [&](auto& c) { return c.id == z.colourId; }))
            p.palette.push_back({z.colourId, static_cast<std::uint8_t>(40 * z.colourId), 120, 200, ""});
    return p;
}

// Ring-like C shape (its centre is outside it), a sliver too thin for a 6 pt number, a plain field.
SheetPicture Fixture() {
    // Each zone has a colour id equal to its uid, so here the printed number also tells which zone
    // it belongs to.
    return Draw(
        600, 400,
        [](int x, int y) {
            // Distance from the C's centre at (200, 200). The ring covers 90 to 170 pixels from
            // it.
            const double dx = x - 200, dy = y - 200, r = std::hypot(dx, dy);
            // The last condition cuts the opening on the right. Pixel (330, 200) has r = 130 but
            // dx = 130 and dy = 0, so it falls through to the field; pixel (200, 330) also has r =
            // 130 but dx = 0, so it belongs to the C.
            if (r >= 90 && r <= 170 && !(dx > 0 && std::abs(dy) < 40)) return 1;  // the C
            // Columns 450 to 453, 320 rows high. It starts 250 pixels from the C's centre, so the
            // two shapes cannot overlap.
            if (x >= 450 && x < 454 && y >= 40 && y < 360) return 2;               // the sliver
            if (r < 90) return 3;                                                  // the C's inside
            return 4;                                                              // the field
        },
        {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
}

// The uid under page point (x, y), 0 off the picture.
int ZoneAt(const SheetPicture& pic, const SheetReport& r, double x, double y) {
    // Undoes the sheet's placing, where a page position is left + pixel * scale. floor matters
    // just outside the picture: a quotient of -0.5 becomes -1 and is rejected below, while a plain
    // cast would turn it into column 0.
    const int px = static_cast<int>(std::floor((x - r.left) / r.scale));
    const int py = static_cast<int>(std::floor((y - r.top) / r.scale));
    // Width and height are already outside, as the last pixel is at width - 1.
    if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) return 0;
    return pic.zoneMap[static_cast<std::size_t>(py) * pic.width + px];
}

// Every number inside the picture lies with its digits wholly in a zone of its colour: the centre
// and the corners of the figures' box (font size from the word's box: Noto Sans spans 1.362 em from
// descender to ascender, figures are 0.714 em high on the baseline).
void ExpectNumbersInTheirZones(const SheetPicture& pic, const SheetReport& report, const fs::path& pdf,
                               int* inside, int* margin) {
    // The sheet prints colour ids, not uids, so each uid found under a number has to be translated
    // before it is compared.
    std::map<int, int> colourOf;
    for (const auto& z : pic.zones) colourOf[z.uid] = z.colourId;
    *inside = *margin = 0;
    // The picture's right and bottom edges in page points. They separate the numbers in the
    // picture from those in the margin and in the key.
    const double right = report.left + pic.width * report.scale, bottom = report.top + pic.height * report.scale;
    for (const Word& w : Words(pdf)) {
        if (!IsNumber(w.text)) continue;
        // Works back from the word's box to the figures. A 6 pt number has a box 8.172 pt high;
        // its baseline lies 0.293 * 6 = 1.758 pt above the bottom of the box, and the top of its
        // digits 0.714 * 6 = 4.284 pt above the baseline.
        const double size = (w.yMax - w.yMin) / 1.362, baseline = w.yMax - 0.293 * size;
        const double top = baseline - 0.714 * size;
        if (w.yMin > bottom) continue;  // the key
        // Only words that lie wholly beside the picture count as margin numbers. One that
        // straddles an edge goes on to the point check, where a corner off the picture fails.
        if (w.xMax < report.left || w.xMin > right) {
            ++*margin;
            continue;
        }
        ++*inside;
        // Pulls the four corners inwards, by 0.48 pt at 6 pt, so the points lie within the
        // figures' box and not on its very edge.
        const double inset = 0.08 * size;
        // Read together with ys by index: the centre, then top left, top right, bottom left and
        // bottom right.
        const double xs[] = {(w.xMin + w.xMax) / 2, w.xMin + inset, w.xMax - inset, w.xMin + inset, w.xMax - inset};
        const double ys[] = {(top + baseline) / 2, top + inset, top + inset, baseline - inset, baseline - inset};
        for (int k = 0; k < 5; ++k) {
            const int uid = ZoneAt(pic, report, xs[k], ys[k]);
            // ZoneAt gives 0 both off the picture and for a pixel that has uid 0. A failed ASSERT
            // leaves only this helper; the calling test goes on with the counts reached so far.
            ASSERT_NE(uid, 0) << "\"" << w.text << "\" at " << xs[k] << "," << ys[k] << " is on a line or off the picture";
            EXPECT_EQ(std::to_string(colourOf[uid]), w.text) << "point " << k << " of \"" << w.text << "\" at "
                                                              << xs[k] << "," << ys[k] << " lies in zone " << uid;
        }
    }
}

}  // namespace

TEST(ColouringSheet, NumbersSitInsideTheirZonesAtTheMostInwardPointAndTooThinZonesGetALeader) {
    Temp t;
    SheetPicture pic = Fixture();
    const fs::path pdf = t.dir / "fixture.pdf";
    SheetOptions o = Fonts();
    o.outline = true;
    SheetResult r = WriteColouringSheet(pic, o, pdf.string());
    ASSERT_TRUE(r.ok()) << r.message;
    int inside = 0, margin = 0;
    ExpectNumbersInTheirZones(pic, r.report, pdf, &inside, &margin);
    EXPECT_EQ(inside, 3) << "the C, its inside and the field";
    EXPECT_EQ(margin, 1) << "the sliver (4 px) is too thin for 6 pt";
    for (const auto& n : r.report.numbers) {
        // Only the sliver, uid 2, may have a leader, and it must have one.
        EXPECT_EQ(n.leader, n.uid == 2) << "zone " << n.uid;
        if (!n.leader) {
            // The size limit is asked only of numbers placed inside their zone; a number with a
            // leader is not held to it here.
            EXPECT_GE(n.size, kMinNumberPoints) << "zone " << n.uid;
        }
        // The leader starts in its own zone.
        EXPECT_EQ(ZoneAt(pic, r.report, n.anchorX, n.anchorY), n.uid);
    }
}

// Exports a catalogue picture through the application's own path, then unpacks the same package
// separately and checks the PDF against that second reading.
TEST(ColouringSheet, TheNumbersOfAShippedPictureSitInsideTheirZones) {
    const fs::path assets = fs::path(QUORVEL_BUILD_DIR) / "assets";
    if (!fs::exists(assets / "Levels/v01868.pdf")) GTEST_SKIP() << "the catalogue is not built";
    Temp t;
    const fs::path pdf = t.dir / "v01868.pdf";
    // No font folder is set here, unlike in Fonts(); the export is given the assets folder
    // instead.
    SheetOptions o;
    o.outline = true;
    Quorvel::SheetExportResult r =
        Quorvel::ExportColouringSheet((t.dir / "data").string(), assets.string(), "v01868", pdf.string(), o, false);
    ASSERT_TRUE(r.ok) << r.message;

    // The package's own zone map and zones, unpacked here.
    using Quorvel::Utility::ArchiveUtility;
    using Quorvel::Utility::RuntimeDef;
    const std::string work = (t.dir / "unpacked").string();
    // The package is a zip within a zip, whatever its extension says. The outer one has to be
    // unpacked first, because it yields the .dat file that the second call opens with the inner
    // password.
    ASSERT_TRUE(ArchiveUtility::DecompressZip((assets / "Levels/v01868.pdf").string(), work, RuntimeDef::UnzipOutterPw()));
    ASSERT_TRUE(ArchiveUtility::DecompressZip(work + "/v01868.dat", work, RuntimeDef::UnzipInnerPw()));
    auto zone = Quorvel::Engine::LoadImageFile(work + "/v01868/v01868_zone.jpg");
    ASSERT_TRUE(zone);
    auto markText = Quorvel::Engine::FileSystem::ReadText(work + "/v01868/v01868_mark.json");
    ASSERT_TRUE(markText);
    auto mark = Quorvel::GamePlay::PaintMarkData::FromJson(*markText);
    ASSERT_TRUE(mark);
    SheetPicture pic;
    pic.width = zone->width, pic.height = zone->height;
    // Four bytes a pixel, of which the first three encode the uid. The pixels are taken in stored
    // order, so zoneMap keeps the row by row layout that ZoneAt expects.
    for (std::size_t i = 0; i < zone->pixels.size(); i += 4)
        pic.zoneMap.push_back(Quorvel::Utility::ZoneColorCode::RGB2ZoneUid(zone->pixels[i], zone->pixels[i + 1],
                                                                           zone->pixels[i + 2]));
    // Size, zone map and zones are all that the number check reads, so palette and title stay
    // empty.
    for (const auto& z : mark->zones) pic.zones.push_back({z.uid, z.sketchId});

    int inside = 0, margin = 0;
    ExpectNumbersInTheirZones(pic, r.sheet.report, pdf, &inside, &margin);
    // Counts words found in the PDF against zones in the package, so a missing number or a second
    // one for the same zone changes the sum.
    EXPECT_EQ(inside + margin, mark->ZoneCount()) << "every zone has its number once";
    int leaders = 0;
    // leader is a bool, so it adds 1 for each number drawn with a leader line.
    for (const auto& n : r.sheet.report.numbers) leaders += n.leader;
    // Ties the report to the page: the margin numbers read from the PDF must be as many as the
    // leaders the writer says it drew.
    EXPECT_EQ(margin, leaders);
    // Whole-number division: a picture with 57 zones allows 57 / 10 = 5, so at most 4 numbers may
    // stand in the margin.
    EXPECT_LT(margin, mark->ZoneCount() / 10) << "most numbers fit inside";
}

TEST(ColouringSheet, EachBorderBetweenTwoZonesIsDrawnOnce) {
    Temp t;
    // Two zones side by side with no line art between them.
    SheetPicture pic = Draw(400, 200, [](int x, int) { return x < 200 ? 1 : 2; }, {{1, 1}, {2, 2}});
    SheetOptions o = Fonts();
    o.outline = true;
    SheetResult r = WriteColouringSheet(pic, o, (t.dir / "two.pdf").string());
    ASSERT_TRUE(r.ok()) << r.message;
    int rc = -1;
    // Renders the page as a greyscale bitmap at 144 dpi, two pixels to a point. pdftoppm adds the
    // page number to the given name, hence two-1.pgm below.
    Shell("pdftoppm -r 144 -gray '" + (t.dir / "two.pdf").string() + "' '" + (t.dir / "two").string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    // The row a quarter down the picture: dark runs are the frame's two sides and the one border.
    std::ifstream in(t.dir / "two-1.pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Exactly one whitespace byte stands between the header and the pixels. If it were left in the
    // stream, every pixel would be shifted by one.
    in.get();
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h);
    in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
    // P5 is the binary greyscale form with one byte a pixel, which the indexing below relies on.
    ASSERT_EQ(magic, "P5");
    const double k = 144.0 / 72.0;
    // Picture row 50 of 200, turned into a bitmap row. It keeps away from the middle of the two
    // square zones, where their numbers would be crossed too.
    const int row = static_cast<int>((r.report.top + 50 * r.report.scale) * k);
    // Starts 3 points before the left edge and ends 3 picture pixels past the right one, so both
    // sides of the frame are scanned whole.
    const int x0 = static_cast<int>((r.report.left - 3) * k), x1 = static_cast<int>((r.report.left + 403 * r.report.scale) * k);
    int runs = 0;
    bool dark = false;
    std::vector<int> starts;
    for (int x = x0; x < x1; ++x) {
        const bool d = px[static_cast<std::size_t>(row) * w + x] < 128;
        // Counts only steps from light to dark, so a line is one run whatever its thickness. A
        // border drawn twice with a gap between the strokes would make a fourth run.
        if (d && !dark) ++runs, starts.push_back(x);
        dark = d;
    }
    ASSERT_EQ(runs, 3) << "left edge, the border, right edge";
    // Column 200 is where uid 1 turns into uid 2, given here in bitmap pixels. The tolerance below
    // is 3 points, or 6 of these pixels, since the run begins at the line's left side and not at
    // its middle.
    const double border = r.report.left * k + 200 * r.report.scale * k;
    EXPECT_NEAR(starts[1], border, 3 * k) << "the border lies where the zones meet";
    EXPECT_GT(r.report.outlinePaths, 0);
}

TEST(ColouringSheet, PaperAndOrientationFitThePicture) {
    Temp t;
    struct Case {
        int w, h;
        Paper paper;
        double pageW, pageH;
        // Set only for a picture wider than it is high; the square 300x300 case stays upright.
        bool landscape;
    } cases[] = {
        {300, 400, Paper::A4, 595.276, 841.89, false},
        {800, 400, Paper::A4, 841.89, 595.276, true},
        {300, 300, Paper::Letter, 612, 792, false},
        {900, 300, Paper::Letter, 792, 612, true},
    };
    for (const Case& c : cases) {
        SheetPicture pic = Draw(c.w, c.h, [](int, int) { return 1; }, {{1, 1}});
        SheetOptions o = Fonts();
        o.paper = c.paper;
        // Two cases are 300 wide and share a file name. That works because each PDF is inspected
        // before the next case writes over it.
        const fs::path pdf = t.dir / ("p" + std::to_string(c.w) + ".pdf");
        SheetResult r = WriteColouringSheet(pic, o, pdf.string());
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.report.landscape, c.landscape) << c.w << "x" << c.h;
        const std::string info = Shell("pdfinfo '" + pdf.string() + "'");
        std::smatch m;
        // The matches in m point into info, so info must be a named string that outlives them.
        ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) << info;
        EXPECT_NEAR(std::stod(m[1]), c.pageW, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(std::stod(m[2]), c.pageH, 0.5) << c.w << "x" << c.h;
        // The picture stays on the page inside the margins.
        EXPECT_GE(r.report.left, 28.0);
        // The right-hand margin is the same 28 points as the left one; the extra 0.01 only absorbs
        // rounding in the multiplication.
        EXPECT_LE(r.report.left + c.w * r.report.scale, c.pageW - 28.0 + 0.01);
    }
}

TEST(ColouringSheet, TheKeyListsEveryColourWithItsNameAndTheCreditLineIsPrinted) {
    Temp t;
    SheetPicture pic = Fixture();
    // Replaces the palette made by Draw, whose names are empty. The ids must still be those of the
    // fixture's four zones.
    pic.palette = {{1, 200, 30, 30, "Cadmium red"}, {2, 30, 30, 200, "Ultramarine"}, {3, 250, 220, 0, "Lemon"},
                   {4, 20, 120, 40, "Sap green"}};
    pic.credit = "Drawn for the test by the sheet's own fixture.";
    pic.title = "Fixture";
    const fs::path pdf = t.dir / "key.pdf";
    SheetResult r = WriteColouringSheet(pic, Fonts(), pdf.string());
    ASSERT_TRUE(r.ok()) << r.message;
    // With -layout, words on one line stay together, so a name of two words can be found as one
    // string. Only the beginning of the credit is searched for, so the line may wrap later on.
    const std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* s : {"Cadmium red", "Ultramarine", "Lemon", "Sap green", "Drawn for the test", "Fixture"})
        EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
    // An embedded subset carries a prefix before the font's name, so the name is looked for within
    // the listing.
    EXPECT_NE(Shell("pdffonts '" + pdf.string() + "'").find("NotoSans-Regular"), std::string::npos)
        << "the numbers are text in the embedded Noto Sans";
}

TEST(ColouringSheet, SvgIsWrittenByItsExtensionAndOtherNamesAreRefused) {
    Temp t;
    SheetPicture pic = Fixture();
    // The capitals show that the extension is matched without regard to case.
    SheetResult svg = WriteColouringSheet(pic, Fonts(), (t.dir / "s.SVG").string());
    ASSERT_TRUE(svg.ok()) << svg.message;
    std::ifstream in(t.dir / "s.SVG");
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_NE(body.str().find("<svg"), std::string::npos);
    EXPECT_NE(body.str().find("<path"), std::string::npos);

    SheetResult png = WriteColouringSheet(pic, Fonts(), (t.dir / "s.png").string());
    EXPECT_EQ(png.error, SheetError::BadInput);
    EXPECT_NE(png.message.find(".pdf or .svg"), std::string::npos) << png.message;
    // A refused name must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(t.dir / "s.png"));
}

TEST(ColouringSheet, AFolderThatTakesNoFilesIsNamedAndNothingIsLeft) {
    Temp t;
    SheetPicture pic = Fixture();
    std::ofstream(t.dir / "plain-file") << "x";
    // Makes a folder with the very name a sheet would take, for the case where the target itself
    // is a folder.
    fs::create_directories(t.dir / "sheet.pdf");
    struct Case {
        // A parent that is a plain file gets the same message as a parent that is missing. /proc
        // exists but takes no new files even from root, so that case holds whichever account runs
        // the tests.
        fs::path file;
        const char* says;
    } cases[] = {
        {t.dir / "missing/sheet.pdf", "does not exist"},
        {t.dir / "plain-file/sheet.pdf", "does not exist"},
        {t.dir / "sheet.pdf", "is a folder"},
        {"/proc/sheet.pdf", "cannot write into the folder /proc"},
    };
    for (const Case& c : cases) {
        SheetResult r = WriteColouringSheet(pic, Fonts(), c.file.string());
        EXPECT_EQ(r.error, SheetError::Folder) << c.file;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
    // Nothing half-written beside the files of the folder.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(t.dir)) left.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with the
    // two entries the test made itself.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plain-file", "sheet.pdf"}));
}

TEST(ColouringSheet, AnEarlierSheetIsReplacedWholeAndIsReadableByOthers) {
    Temp t;
    const fs::path pdf = t.dir / "again.pdf";
    std::ofstream(pdf) << "old";
    SheetResult r = WriteColouringSheet(Fixture(), Fonts(), pdf.string());
    ASSERT_TRUE(r.ok()) << r.message;
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    // The old content was "old", so a PDF signature in the first five bytes shows that the new
    // sheet took its place from the start.
    EXPECT_EQ(head, "%PDF-");
    // An owner-only temporary file that was merely moved into place would fail here.
    EXPECT_NE(fs::status(pdf).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST(ColouringSheet, TheCommandLineWritesASheetOrSaysWhyWithExitCodeTwo) {
    const fs::path game = fs::path(QUORVEL_BUILD_DIR) / "quorvel";
    if (!fs::exists(fs::path(QUORVEL_BUILD_DIR) / "assets/Levels/v01868.pdf")) GTEST_SKIP() << "the catalogue is not built";
    Temp t;
    fs::create_directories(t.dir / "empty-endpoint");
    std::ofstream(t.dir / "plain-file") << "x";
    // The level endpoint is an empty folder: a picture not on the machine is not reachable either.
    const std::string env = "QUORVEL_LEVEL_URL=file://" + (t.dir / "empty-endpoint").string() + "/ SDL_AUDIODRIVER=dummy ";
    // The variables stand before the program's name, so the shell sets them for that one process.
    // All cases share one data folder inside the scratch folder, which keeps the run away from the
    // user's own data.
    const std::string base = env + "'" + game.string() + "' --data-dir '" + (t.dir / "data").string() + "' ";
    struct Case {
        std::string args;
        int rc;
        const char* says;
        fs::path file;  // written when rc is 0, absent otherwise
    } cases[] = {
        {"--export-sheet v01868 '" + (t.dir / "a.pdf").string() + "'", 0, "written", t.dir / "a.pdf"},
        {"--export-sheet v01868 '" + (t.dir / "b.svg").string() + "' --paper letter --outline", 0, "written",
         t.dir / "b.svg"},
        {"--export-sheet v99999 '" + (t.dir / "c.pdf").string() + "'", 2, "neither on this machine", t.dir / "c.pdf"},
        {"--export-sheet v01868 '" + (t.dir / "plain-file/d.pdf").string() + "'", 2, "does not exist",
         t.dir / "plain-file/d.pdf"},
        {"--export-sheet v01868 '" + (t.dir / "e.png").string() + "'", 2, ".pdf or .svg", t.dir / "e.png"},
        {"--export-sheet v01868 '" + (t.dir / "f.pdf").string() + "' --paper a3", 2, "a4 or letter", t.dir / "f.pdf"},
        {"--export-sheet '../x' '" + (t.dir / "g.pdf").string() + "'", 2, "picture id", t.dir / "g.pdf"},
        {"--outline", 2, "go with --export-sheet", {}},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a command that could not be started counts neither as success
        // nor as the expected refusal.
        int rc = -1;
        const std::string out = Shell(base + c.args, &rc);
        EXPECT_EQ(rc, c.rc) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
        if (!c.file.empty()) {
            // Checks both directions: a successful export leaves its file, a refused one leaves
            // none. The case without --export-sheet has no path and skips this.
            EXPECT_EQ(fs::exists(c.file), c.rc == 0) << c.file;
        }
    }
    // Relies on the first case above having written a.pdf. pdfinfo reads the title from the
    // document's properties, not from the text on the page.
    EXPECT_NE(Shell("pdfinfo '" + (t.dir / "a.pdf").string() + "'").find("Butterfly meadow"), std::string::npos)
        << "the picture's title";
}
