// Bodies of the configuration endpoint: gzip made by the gzip tool, plain text, and the edge cases
// of the two magic bytes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/Gzip.h"

using namespace Quorvel::Utility;
using namespace ContentTest;

TEST(Gzip, GzipAndPlainBodiesGiveTheSameText) {
    TempDir tmp;
    const std::string doc = "{\"cid\":\"latest\",\"data\":[{\"n\":\"v1\",\"b\":0,\"u\":0}]}";
    WriteFile(tmp.Path() / "doc.json", doc);
    auto r = Shell("gzip -9 -k " + Quote(tmp / "doc.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto gz = ReadBytes(tmp.Path() / "doc.json.gz");
    ASSERT_TRUE(LooksGzip(gz));
    EXPECT_EQ(BodyText(gz, 1 << 20).value_or(""), doc);
    EXPECT_EQ(BodyText(std::vector<std::uint8_t>(doc.begin(), doc.end()), 1 << 20).value_or(""), doc);
}

TEST(Gzip, MagicBytesTruncationAndTheCap) {
    TempDir tmp;
    WriteFile(tmp.Path() / "big.txt", std::string(100000, 'a'));
    ASSERT_EQ(Shell("gzip -k " + Quote(tmp / "big.txt")).exitCode, 0);
    auto gz = ReadBytes(tmp.Path() / "big.txt.gz");

    // Exactly 0x1F 0x8B is two bytes of text, not gzip.
    std::vector<std::uint8_t> magic{0x1F, 0x8B};
    EXPECT_FALSE(LooksGzip(magic));
    EXPECT_EQ(BodyText(magic, 100).value_or(""), std::string("\x1F\x8B"));
    // A truncated or damaged gzip body is no text at all.
    std::vector<std::uint8_t> truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    EXPECT_FALSE(BodyText(truncated, 1 << 20));
    std::vector<std::uint8_t> headerOnly(gz.begin(), gz.begin() + 3);
    EXPECT_FALSE(BodyText(headerOnly, 1 << 20));
    // Unpacking stops at the cap; plain bodies are capped as well.
    EXPECT_FALSE(BodyText(gz, 99999));
    EXPECT_EQ(BodyText(gz, 100000).value_or("").size(), 100000u);
    EXPECT_FALSE(BodyText(std::vector<std::uint8_t>(10, 'x'), 9));
}
