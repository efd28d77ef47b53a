/*
 * Expands numbered placeholders in a single pass from left to right, copying other text through
 * and turning doubled braces into single ones. Bad input never stops the pass: the offending text
 * is kept, the result is marked as not ok, and scanning resumes behind it. Inserted arguments are
 * not scanned again, so braces inside them come out as they are.
 */
#include "ui/locale/CompositeFormat.h"

#include <cstddef>

namespace Quorvel::Module {
namespace {

// Number of UTF-8 code points, so that alignment pads by characters rather than bytes.
std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts as
        // one.
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FormatResult FormatComposite(std::string_view format, const std::vector<std::string>& args) {
    FormatResult r;
    r.text.reserve(format.size() + 16);
    auto fail = [&r](std::string why) {
        // Only the first problem is kept; later ones are often just consequences of it.
        if (r.ok) r.problem = std::move(why);
        r.ok = false;
    };

    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                r.text += '}';
                i += 2;
            } else {
                fail("lone '}' at " + std::to_string(i));
                r.text += '}';
                ++i;
            }
            continue;
        }
        if (c != '{') {
            r.text += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            r.text += '{';
            i += 2;
            continue;
        }
        // A placeholder: {index[,alignment][:format]}
        const std::size_t close = format.find('}', i + 1);
        const std::string_view body =
            close == std::string_view::npos ? std::string_view{} : format.substr(i + 1, close - i - 1);
        std::size_t p = 0;
        std::size_t index = 0;
        // The index must follow the brace directly, so "{}", "{ 0}" and "{name}" are malformed.
        bool good = close != std::string_view::npos && !body.empty() && IsDigit(body[0]);
        while (good && p < body.size() && IsDigit(body[p])) {
            index = index * 10 + static_cast<std::size_t>(body[p] - '0');
            // The limit ends the digit loop long before the number could overflow; the alignment
            // below is capped likewise.
            if (index > 1000000) good = false;
            ++p;
        }
        long alignment = 0;
        if (good && p < body.size() && body[p] == ',') {
            ++p;
            bool negative = false;
            if (p < body.size() && body[p] == '-') {
                negative = true;
                ++p;
            }
            if (p >= body.size() || !IsDigit(body[p])) good = false;
            while (good && p < body.size() && IsDigit(body[p])) {
                alignment = alignment * 10 + (body[p] - '0');
                if (alignment > 10000) good = false;
                ++p;
            }
            if (negative) alignment = -alignment;
        }
        // After the number and alignment only a colon or the end is allowed. Text behind the colon
        // is not examined.
        if (good && p < body.size() && body[p] != ':') good = false;
        if (!good) {
            fail("malformed placeholder at " + std::to_string(i));
            // Only the brace is consumed, so the rest of "{x}" is copied as plain text and its
            // closing brace is then met as a lone one.
            r.text += '{';
            ++i;
            continue;
        }
        const std::string_view whole = format.substr(i, close - i + 1);
        if (index >= args.size()) {
            fail("placeholder " + std::string(whole) + " but " + std::to_string(args.size()) +
                 " argument(s)");
            r.text += whole;
        } else {
            const std::string& arg = args[index];
            const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
            const std::size_t len = CodePoints(arg);
            // For "{0,5}" and "42" the padding is 3, placed in front; for "{0,-5}" it goes behind.
            // An argument longer than the width is not cut.
            const std::size_t pad = width > len ? width - len : 0;
            if (alignment > 0) r.text.append(pad, ' ');
            r.text += arg;
            if (alignment < 0) r.text.append(pad, ' ');
        }
        i = close + 1;
    }
    return r;
}

}  // namespace Quorvel::Module
