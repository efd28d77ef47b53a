/*
 * Converts colours to and from hex text by way of 8-bit channels.
 */
#include "engine/Math.h"

namespace Quorvel::Engine {

bool Color::Parse(std::string_view text, Color* out) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return false;
    // Alpha starts at 255, so six digits give an opaque colour.
    unsigned v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned byte = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            char ch = text[k];
            unsigned d;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            else return false;
            // The first digit is the high one: "7F" gives 7 * 16 + 15 = 127.
            byte = byte * 16 + d;
        }
        v[i / 2] = byte;
    }
    *out = Color::Rgb(v[0], v[1], v[2], v[3]);
    return true;
}

std::string Color::ToHex() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "#";
    for (std::uint8_t v : {R8(), G8(), B8(), A8()}) {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

Color Color::Hex(std::string_view text) {
    Color c;
    // The result can be ignored because a failed Parse leaves c at its default, opaque white.
    Parse(text, &c);
    return c;
}

}  // namespace Quorvel::Engine
