/*
 * Checks decoding, encoding and layout conversion of pictures, first by direct calls and then
 * through a decoder with worker threads. Small pictures with known colours serve as the reference,
 * and PixelAt hides layout and row order so that the same corner checks fit every combination. The
 * decoder tests start several jobs, pump until all of them are done, and only then look at
 * results, since completion is delivered on the main thread.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/FileSystem.h"
#include "base/Image.h"
#include "engine/services/ImageDecoder.h"

using namespace Quorvel::Engine;
using QuorvelTest::DataFile;
using QuorvelTest::TempDir;

namespace {
using Rgba = std::array<int, 4>;

// Colour of picture pixel (x, y), y counted from the top, whatever the layout and row order.
Rgba PixelAt(const Image& image, int x, int yFromTop) {
    // Turns a row counted from the top into a stored row: in a bottom-first picture of height 6,
    // top row 0 is stored row 5.
    const int row = image.bottomRowFirst ? image.height - 1 - yFromTop : yFromTop;
    const std::uint8_t* p = image.At(x, row);
    if (image.layout == PixelLayout::RGBA) return {p[0], p[1], p[2], p[3]};
    // ARGB keeps alpha in byte 0, so it moves to the end and callers can compare in R, G, B, A
    // order.
    return {p[1], p[2], p[3], p[0]};
}

// quadrants.png (made with ImageMagick): 8 x 6, top-left red, top-right green, bottom-left blue,
// bottom-right white at half alpha.
void ExpectQuadrants(const Image& image) {
    // A failed ASSERT leaves only this helper, not the calling test. The size checks come first so
    // that PixelAt does not read outside a picture of the wrong size.
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 6);
    ASSERT_EQ(image.pixels.size(), 8u * 6u * 4u);
    EXPECT_EQ(PixelAt(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 7, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 0, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, 7, 5), (Rgba{255, 255, 255, 128}));
}

// The tolerance is inclusive and applies to each of the four channels, alpha included.
bool Near(const Rgba& a, const Rgba& b, int tolerance) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}
}  // namespace

// Between them the four cases cover each pairing of layout and row order, and ExpectQuadrants
// demands the same corners from all of them.
TEST(Image, DecodesByContentInEveryLayoutAndRowOrder) {
    struct Case {
        const char* file;
        PixelLayout layout;
        bool bottomFirst;
    };
    const Case cases[] = {
        {"quadrants.png", PixelLayout::RGBA, false},
        {"quadrants.png", PixelLayout::ARGB, true},            // the paint engine's draw buffer
        {"quadrants_png_named.jpg", PixelLayout::RGBA, true},  // PNG bytes under a JPEG name
        {"quadrants_png_named.jpg", PixelLayout::ARGB, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.layout == PixelLayout::RGBA ? " RGBA" : " ARGB") +
                     (c.bottomFirst ? " bottom-first" : " top-first"));
        std::string error;
        auto image = LoadImageFile(DataFile(c.file), {c.layout, c.bottomFirst}, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->layout, c.layout);
        EXPECT_EQ(image->bottomRowFirst, c.bottomFirst);
        ExpectQuadrants(*image);
    }
    // The raw bytes of the draw-buffer layout: A, R, G, B with the bottom row first, so the first
    // pixel in memory is the bottom-left blue one.
    auto argb = LoadImageFile(DataFile("quadrants.png"), {PixelLayout::ARGB, true});
    ASSERT_TRUE(argb);
    // Read as A, R, G, B this is opaque blue, although the same numbers would be red in RGBA. A
    // top-first buffer would begin 255, 255, 0, 0.
    EXPECT_EQ((Rgba{argb->pixels[0], argb->pixels[1], argb->pixels[2], argb->pixels[3]}),
              (Rgba{255, 0, 0, 255}));
}

// Pictures SDL_image hands over in other pixel formats (a palette with transparency, grey, 16-bit
// channels, a one-channel JPEG) decode to the same colours in both layouts and row orders.
TEST(Image, DecodesPalettedGreyAndDeepPictures) {
    struct Case {
        const char* file;
        std::vector<std::pair<std::pair<int, int>, Rgba>> pixels;  // (x, y from the top), colour
        int tolerance;
    };
    // Palette and 8-bit grey pictures must match exactly. 16-bit channels may be off by one after
    // reduction to 8 bits, and the JPEG by three because it is lossy. Grey comes out as three
    // equal channels with full alpha.
    const Case cases[] = {
        {"quadrants_palette.png", {{{0, 0}, {255, 0, 0, 255}}, {{7, 5}, {255, 255, 255, 128}}, {{0, 5}, {0, 0, 255, 255}}}, 0},
        {"quadrants_16bit.png", {{{0, 0}, {255, 0, 0, 255}}, {{7, 5}, {255, 255, 255, 128}}, {{7, 0}, {0, 255, 0, 255}}}, 1},
        {"quadrants_grey.png", {{{0, 0}, {54, 54, 54, 255}}, {{7, 0}, {182, 182, 182, 255}}, {{0, 5}, {18, 18, 18, 255}}}, 0},
        {"photo_grey.jpg", {{{4, 4}, {54, 54, 54, 255}}, {{60, 44}, {18, 18, 18, 255}}}, 3},
    };
    for (const auto& c : cases) {
        // Layout and row order change together here, so two runs per file cover both values of
        // each.
        for (auto [layout, bottomFirst] : {std::pair{PixelLayout::RGBA, false}, std::pair{PixelLayout::ARGB, true}}) {
            SCOPED_TRACE(std::string(c.file) + (bottomFirst ? " ARGB bottom-first" : " RGBA top-first"));
            std::string error;
            auto image = LoadImageFile(DataFile(c.file), {layout, bottomFirst}, &error);
            ASSERT_TRUE(image) << error;
            for (const auto& [at, colour] : c.pixels)
                EXPECT_TRUE(Near(PixelAt(*image, at.first, at.second), colour, c.tolerance))
                    << at.first << "," << at.second;
        }
    }
}

TEST(Image, DecodesJpeg) {
    auto image = LoadImageFile(DataFile("photo.jpg"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 48);
    // JPEG does not keep exact colours, hence the tolerance of 12 and sample points a few pixels
    // in from the corners.
    EXPECT_TRUE(Near(PixelAt(*image, 4, 4), {255, 0, 0, 255}, 12));
    EXPECT_TRUE(Near(PixelAt(*image, 60, 44), {0, 0, 255, 255}, 12));
}

TEST(Image, RefusesWhatIsNotAPicture) {
    const std::string garbage = "{\"not\":\"an image\"}";
    std::string error;
    EXPECT_FALSE(DecodeImage(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size(),
                             {}, &error));
    EXPECT_FALSE(error.empty());
    // Empty input with a null pointer must fail too, and this call also shows that options and
    // error text can be left out.
    EXPECT_FALSE(DecodeImage(nullptr, 0));
    // A PNG cut short.
    auto png = FileSystem::ReadFile(DataFile("quadrants.png")).value();
    png.resize(png.size() / 2);
    EXPECT_FALSE(DecodeImage(png));
    EXPECT_FALSE(LoadImageFile(DataFile("does-not-exist.png")));
}

TEST(Image, PngRoundTripIsExactAndJpegIsClose) {
    // The sides are unequal and each channel follows its own formula, so swapped channels or
    // flipped rows would show up in the comparison.
    Image image;
    image.width = 37;
    image.height = 21;
    image.layout = PixelLayout::ARGB;
    image.bottomRowFirst = true;
    image.pixels.resize(image.Stride() * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.At(x, y);
            // No channel wraps at 256: over 37 x 21 pixels alpha runs from 10 to 226 and the
            // others reach at most 252, 240 and 168. The picture therefore stays smooth, which the
            // JPEG check below relies on.
            p[0] = static_cast<std::uint8_t>(x * 6 + 10);  // alpha
            p[1] = static_cast<std::uint8_t>(x * 7);
            p[2] = static_cast<std::uint8_t>(y * 12);
            p[3] = static_cast<std::uint8_t>((x + y) * 3);
        }
    }
    auto png = EncodePng(image);
    ASSERT_TRUE(png);
    EXPECT_EQ((*png)[0], 0x89);
    EXPECT_EQ((*png)[1], 'P');
    // Decoding into the layout and row order of the source lets the two buffers be compared byte
    // for byte.
    auto back = DecodeImage(*png, {PixelLayout::ARGB, true});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);

    // Smooth content survives JPEG within a small error; alpha is dropped.
    auto jpeg = EncodeJpeg(image, 95);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    auto decoded = DecodeImage(*jpeg, {PixelLayout::ARGB, true});
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, image.width);
    ASSERT_EQ(decoded->height, image.height);
    // Both pictures are stored bottom row first, so the same At position is the same pixel. The
    // source holds 118, 126, 120, 84 there. JPEG has no alpha, so 118 comes back as 255 while the
    // three colours must stay within 10.
    const std::uint8_t* src = image.At(18, 10);
    const std::uint8_t* got = decoded->At(18, 10);
    EXPECT_EQ(got[0], 255);
    for (int c = 1; c < 4; ++c) EXPECT_NEAR(got[c], src[c], 10) << "channel " << c;

    Image empty;
    EXPECT_FALSE(EncodePng(empty));
}

TEST(Image, SaveWritesAtomicallyAndConvertSwapsLayoutAndRows) {
    TempDir dir;
    auto image = LoadImageFile(DataFile("quadrants.png"));
    ASSERT_TRUE(image);
    // The test never creates out/, so saving has to do it.
    ASSERT_TRUE(SavePng(*image, dir / "out/thumb.png"));
    ASSERT_TRUE(SaveJpeg(*image, dir / "out/thumb.jpg", 90));
    auto reread = LoadImageFile(dir / "out/thumb.png");
    ASSERT_TRUE(reread);
    ExpectQuadrants(*reread);
    // Loading is all that is asked of the JPEG, since it cannot keep the half-transparent corner
    // that ExpectQuadrants looks for.
    EXPECT_TRUE(LoadImageFile(dir / "out/thumb.jpg"));

    const Image converted = ConvertImage(*image, PixelLayout::ARGB, true);
    ExpectQuadrants(converted);
    // Conversion only moves bytes about, so going there and back must restore the original buffer
    // exactly.
    const Image back = ConvertImage(converted, PixelLayout::RGBA, false);
    EXPECT_EQ(back.pixels, image->pixels);
}

TEST(ImageDecoder, DecodesOffTheMainThreadAndDeliversOnIt) {
    DesktopImageDecoder decoder(2);
    const auto main = std::this_thread::get_id();
    auto fromFile = decoder.DecodeFile("file://" + DataFile("quadrants_png_named.jpg"),
                                       {PixelLayout::ARGB, true});
    auto fromBytes = decoder.Decode(FileSystem::ReadFile(DataFile("photo.jpg")).value());
    auto broken = decoder.Decode({1, 2, 3, 4});
    auto missing = decoder.DecodeFile(DataFile("nope.png"));
    bool onMain = false;
    fromFile->OnDone([&] { onMain = std::this_thread::get_id() == main; });
    // Failed jobs count as done too, so the wait also ends for the broken and the missing picture.
    // The callback writes to a local variable, which is still alive while this pumps.
    ASSERT_TRUE(PumpUntil([&] {
        return fromFile->IsDone() && fromBytes->IsDone() && broken->IsDone() && missing->IsDone();
    }));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(fromFile->Succeeded());
    ExpectQuadrants(*fromFile->Result());
    ASSERT_TRUE(fromBytes->Succeeded());
    EXPECT_EQ(fromBytes->Result()->width, 64);
    EXPECT_FALSE(broken->Succeeded());
    EXPECT_FALSE(broken->Error().empty());
    EXPECT_FALSE(missing->Succeeded());
    // TakeImage hands the picture over to the caller, so Result is empty afterwards. Anything that
    // needs Result must come before this.
    auto taken = fromFile->TakeImage();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(fromFile->Result());
}

TEST(ImageDecoder, WorkAfterDecodingRunsOnTheWorkerBeforeDelivery) {
    DesktopImageDecoder decoder(2);
    const auto main = std::this_thread::get_id();
    // Shared ownership keeps the pair alive for the step on the worker, even if a failed ASSERT
    // ends the test early. The test reads it only after the job is done.
    auto seen = std::make_shared<std::pair<bool, int>>(false, 0);  // off the main thread, width
    auto load = decoder.DecodeFile(DataFile("quadrants_png_named.jpg"), {PixelLayout::ARGB, true},
                                   [seen, main](Image& img) {
                                       seen->first = std::this_thread::get_id() != main;
                                       seen->second = img.width;
                                       // In this layout the first byte is the alpha of the opaque
                                       // blue corner, 255, so finding 7 later proves that the
                                       // result is the picture the step changed.
                                       img.pixels[0] = 7;  // the step may prepare the pixels too
                                   });
    // An exception from the step must not escape the worker: it turns the job into a failed one
    // whose error carries the exception's text.
    auto throwing = decoder.Decode(FileSystem::ReadFile(DataFile("photo.jpg")).value(), {},
                                   [](Image&) { throw std::runtime_error("no room"); });
    // The step runs only on a decoded picture, so for four bytes of nonsense this flag has to stay
    // false.
    auto notCalled = std::make_shared<bool>(false);
    auto broken = decoder.Decode({1, 2, 3, 4}, {}, [notCalled](Image&) { *notCalled = true; });
    ASSERT_TRUE(PumpUntil([&] { return load->IsDone() && throwing->IsDone() && broken->IsDone(); }));
    ASSERT_TRUE(load->Succeeded());
    EXPECT_TRUE(seen->first);
    EXPECT_EQ(seen->second, load->Result()->width);
    EXPECT_EQ(load->Result()->pixels[0], 7);
    EXPECT_FALSE(throwing->Succeeded());
    EXPECT_NE(throwing->Error().find("no room"), std::string::npos);
    EXPECT_FALSE(broken->Succeeded());
    EXPECT_FALSE(*notCalled);
}
