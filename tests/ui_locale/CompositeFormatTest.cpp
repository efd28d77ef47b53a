/*
 * Runs a table of format strings through FormatComposite with two fixed arguments, then checks how
 * ToFormatArg turns numbers, booleans and strings into argument text. Each row that must fail
 * expects its input back unchanged, ok false and a non-empty problem.
 */
#include <gtest/gtest.h>

#include "ui/locale/CompositeFormat.h"

using Quorvel::Module::FormatComposite;
using Quorvel::Module::ToFormatArg;

TEST(CompositeFormat, Cases) {
    // "Bé" is two characters but three bytes in UTF-8, so a width of -4 must add two spaces;
    // counting bytes would add one.
    const std::vector<std::string> ab{"A", "Bé"};
    struct Case {
        const char* format;
        std::string expected;
        bool ok;
    } cases[] = {
        {"{0}% done", "A% done", true},
        {"{1} and {0} and {1}", "Bé and A and Bé", true},
        {"no placeholders", "no placeholders", true},
        {"{{0}} is literal", "{0} is literal", true},
        {"{{{0}}}", "{A}", true},
        {"}}{{", "}{", true},
        {"[{0,3}]", "[  A]", true},
        {"[{1,-4}]", "[Bé  ]", true},  // pads by characters, not bytes
        {"{0:D2}", "A", true},         // format part ignored for text arguments
        {"{2} left", "{2} left", false},
        {"{0", "{0", false},
        {"a } b", "a } b", false},
        {"{x}", "{x}", false},
        {"{}", "{}", false},
        {"{0,}", "{0,}", false},
        {"{0 }", "{0 }", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        const auto r = FormatComposite(c.format, ab);
        EXPECT_EQ(r.text, c.expected) << c.format;
        EXPECT_EQ(r.ok, c.ok) << c.format;
        if (!c.ok) {
            EXPECT_FALSE(r.problem.empty()) << c.format;
        }
    }
}

TEST(CompositeFormat, ArgumentsBecomeText) {
    EXPECT_EQ(ToFormatArg(45), "45");
    EXPECT_EQ(ToFormatArg(-7L), "-7");
    // An unsigned char must come out as a number, not as the character with that code.
    EXPECT_EQ(ToFormatArg(static_cast<unsigned char>(200)), "200");
    EXPECT_EQ(ToFormatArg(45.0), "45");
    EXPECT_EQ(ToFormatArg(0.5f), "0.5");
    EXPECT_EQ(ToFormatArg(true), "True");
    EXPECT_EQ(ToFormatArg("x"), "x");
    EXPECT_EQ(ToFormatArg(std::string_view("yz")), "yz");
    // A null C string becomes empty text; building a std::string from it would be undefined.
    EXPECT_EQ(ToFormatArg(static_cast<const char*>(nullptr)), "");
}
