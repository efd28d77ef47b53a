// Pictures from outside: headers that claim more pixels than a caller allows, files cut short or
// damaged, and formats other than PNG and JPEG. Each fixture is made here from a few bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/FileSystem.h"
#include "base/Image.h"

using namespace Quorvel::Engine;
using QuorvelTest::DataFile;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Appends v with its most significant byte first, the order PNG uses for lengths, sizes and
// checksums: 60000, which is 0xEA60, becomes 00 00 EA 60.
void Put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Writes a PNG chunk as length, four-letter type, data and CRC. The length counts the data alone
// while the CRC covers type and data, so the two are joined in body before the checksum is taken.
// An empty chunk such as IEND comes to 12 bytes.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Deflate(const Bytes& raw) {
    // compressBound gives the largest size the result can have, so compress2 has room. compress2
    // then overwrites size with the length it really used, and the resize below trims the buffer
    // to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// An RGBA PNG whose header claims width x height, with `rows` rows of image data (all of them
// when the claim is honest), and IEND only when `complete`.
Bytes ClaimingPng(std::uint32_t width, std::uint32_t height, std::uint32_t rows, bool complete) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    // Eight bits per channel, colour type 6 (RGBA), default compression and filter methods, no
    // interlacing. With the two sizes this makes the 13 bytes an IHDR must have.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    // Each PNG row starts with a filter byte, followed by four bytes per pixel: a row 60,000 wide
    // takes 240,001 bytes. All zeros means no filter and transparent black, which deflates to very
    // little.
    Bytes raw(static_cast<size_t>(rows) * (width * 4 + 1), 0);
    Chunk(png, "IDAT", Deflate(raw));
    if (complete) Chunk(png, "IEND", {});
    return png;
}

Bytes ReadData(const char* name) {
    return FileSystem::ReadFile(DataFile(name)).value();
}

// The JPEG of `name` with the size in its frame header replaced.
Bytes JpegClaiming(const char* name, std::uint16_t width, std::uint16_t height) {
    Bytes jpg = ReadData(name);
    // The scan starts after the two-byte start marker and stops while i + 8 is still inside the
    // file. It takes the first FF C0 (baseline) or FF C2 (progressive) frame header it meets.
    for (size_t i = 2; i + 9 < jpg.size(); ++i) {
        if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
            // Two length bytes and one precision byte follow the marker, so the height sits at i +
            // 5 and the width at i + 7, both high byte first.
            jpg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpg[i + 6] = static_cast<std::uint8_t>(height);
            jpg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpg[i + 8] = static_cast<std::uint8_t>(width);
            return jpg;
        }
    }
    ADD_FAILURE() << name << " has no frame header";
    return jpg;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Expects the decode to fail with a message and hands that message back. Both checks are
// non-fatal, so the caller can still look at the text after one of them fails.
std::string DecodeError(const Bytes& bytes, const DecodeOptions& options = {}) {
    std::string error;
    EXPECT_FALSE(DecodeImage(bytes, options, &error));
    EXPECT_FALSE(error.empty());
    return error;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
}  // namespace

TEST(ImageLimits, HeadersOverTheCapAreRefusedBeforeAnyPixelMemory) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"PNG of 60,000 x 60,000 (14 GB of pixels)", ClaimingPng(60000, 60000, 1, true)},
        {"PNG of 30,000 x 30,000 cut short", ClaimingPng(30000, 30000, 1, false)},
        {"PNG of 1 x 60,000,000", ClaimingPng(1, 60000000, 1, true)},
        {"JPEG of 60,000 x 60,000", JpegClaiming("photo.jpg", 60000, 60000)},
        {"JPEG of 30,000 x 40,000", JpegClaiming("photo.jpg", 30000, 40000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.bytes.size(), 400u);
        // The wording matters: a file with one row of data would fail as damaged anyway, and only
        // "refused" shows that the claimed size was what stopped it.
        EXPECT_TRUE(Contains(DecodeError(c.bytes), "refused")) << DecodeError(c.bytes);
    }
}

TEST(ImageLimits, EachCallerSetsItsOwnCap) {
    Image picture;
    picture.width = 401;
    picture.height = 400;
    picture.pixels.assign(picture.Stride() * picture.height, 200);
    const Bytes png = EncodePng(picture).value();
    const Bytes jpg = EncodeJpeg(picture, 90).value();
    for (const Bytes* bytes : {&png, &jpg}) {
        DecodeOptions thumbnail;
        // The picture has 401 x 400 = 160,400 pixels. A cap of 160,000 refuses it and names its
        // size, while a cap of exactly 160,400 lets it through, so the limit is inclusive.
        thumbnail.maxPixels = 400 * 400;
        EXPECT_TRUE(Contains(DecodeError(*bytes, thumbnail), "401 x 400"));
        thumbnail.maxPixels = 401 * 400;
        auto image = DecodeImage(*bytes, thumbnail);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 401);
        EXPECT_EQ(image->height, 400);
    }
}

// Every way a picture can arrive broken fails the decode: no partial picture, no endless loop. (A
// PNG cut only after its image data, in the chunks that follow, still gives every pixel.)
TEST(ImageLimits, TruncatedAndDamagedPicturesFail) {
    Image big;
    big.width = 2048;
    big.height = 2048;
    big.pixels.resize(big.Stride() * big.height);
    // Noise that hardly compresses, so the PNG stays large and a cut or flip at its middle lands
    // in image data. The cast keeps bits 24 to 31 of the product: i = 1 gives 0x9E3779B1 and so
    // 0x9E.
    for (size_t i = 0; i < big.pixels.size(); ++i) big.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    const Bytes png = EncodePng(big).value();
    const Bytes jpg = EncodeJpeg(big, 90).value();
    // The whole files must decode first, or the failures below would say nothing about the damage.
    ASSERT_TRUE(DecodeImage(png));
    ASSERT_TRUE(DecodeImage(jpg));

    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    auto flip = [](Bytes b, size_t at) {
        // XOR with a non-zero value is sure to change the byte, whatever it held. The vector comes
        // in by value, so the original stays intact for the other cases.
        b[at] ^= 0x5A;
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // 33 bytes are the 8-byte signature and the 25-byte IHDR chunk. Taking 24 bytes off the end
    // removes the 12-byte IEND and the 12 bytes before it.
    const Case cases[] = {
        {"PNG cut at 250 bytes", cut(png, 250)},
        {"PNG cut in half", cut(png, png.size() / 2)},
        {"PNG cut at the end of its image data", cut(png, png.size() - 24)},
        {"PNG with a damaged data byte", flip(png, png.size() / 2)},
        {"4000 x 4000 PNG of 250 bytes, its data cut short", cut(ClaimingPng(4000, 4000, 2000, false), 250)},
        {"PNG header alone", cut(png, 33)},
        {"JPEG cut in half", cut(jpg, jpg.size() / 2)},
        {"JPEG cut before its data", cut(jpg, 400)},
        {"JPEG of 288 bytes claiming 2048 x 2048", cut(JpegClaiming("photo.jpg", 2048, 2048), 288)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeError(c.bytes, {PixelLayout::ARGB, true});
    }
}

TEST(ImageLimits, OnlyPngAndJpegAreDecoded) {
    Bytes bmp = Text("BM");
    auto le32 = [&](std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) bmp.push_back(static_cast<std::uint8_t>(v >> s));
    };
    // BMP file header: 14 header bytes, 40 info bytes and 16 pixel bytes give a size of 70, and
    // the pixels start at offset 54.
    le32(14 + 40 + 16), le32(0), le32(14 + 40);
    // The info header describes 2 x 2 pixels. The fourth value packs two 16-bit fields, one plane
    // in the low half and 24 bits per pixel in the high half.
    le32(40), le32(2), le32(2), le32(1 | (24 << 16)), le32(0), le32(16), le32(2835), le32(2835), le32(0), le32(0);
    // A row of two 3-byte pixels is padded from 6 to 8 bytes, so two rows take 16.
    bmp.resize(bmp.size() + 16, 0x80);
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0,
                       ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    Bytes pnm = Text("P6\n2 2\n255\n");
    pnm.resize(pnm.size() + 12, 0x40);
    const Bytes svg = Text(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"40000\">"
        "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>");
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {{"BMP", bmp}, {"GIF", gif}, {"PNM", pnm}, {"SVG", svg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message must be about the format, even for the SVG that asks for 40,000 x 40,000.
        EXPECT_TRUE(Contains(DecodeError(c.bytes), "neither PNG nor JPEG"));
    }
}

// The decoders' other paths: Adam7 interlacing and CMYK JPEG land in the same colours.
TEST(ImageLimits, InterlacedPngAndCmykJpegDecode) {
    auto quadrants = LoadImageFile(DataFile("quadrants.png"), {PixelLayout::ARGB, true});
    ASSERT_TRUE(quadrants);
    for (auto [layout, bottomFirst] : {std::pair{PixelLayout::RGBA, false}, std::pair{PixelLayout::ARGB, true}}) {
        std::string error;
        auto interlaced = LoadImageFile(DataFile("quadrants_interlaced.png"), {layout, bottomFirst}, &error);
        ASSERT_TRUE(interlaced) << error;
        // PNG is lossless, so once both are in the reference layout and row order the pixels must
        // match exactly.
        EXPECT_EQ(ConvertImage(*interlaced, PixelLayout::ARGB, true).pixels, quadrants->pixels);

        auto plain = LoadImageFile(DataFile("photo.jpg"), {layout, bottomFirst});
        auto cmyk = LoadImageFile(DataFile("photo_cmyk.jpg"), {layout, bottomFirst}, &error);
        ASSERT_TRUE(plain);
        ASSERT_TRUE(cmyk) << error;
        // The loop below indexes both buffers by the size of plain, so differing sizes must end
        // the test first.
        ASSERT_EQ(cmyk->width, plain->width);
        ASSERT_EQ(cmyk->height, plain->height);
        // Keeps the largest difference of any single channel byte. Both files are lossy, so the
        // colours need only be close.
        int worst = 0;
        for (size_t i = 0; i < plain->pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(plain->pixels[i]) - int(cmyk->pixels[i])));
        EXPECT_LT(worst, 40);
    }
}
