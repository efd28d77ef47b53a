#pragma once
// Composite formatting of localised texts: "{0}" is replaced by the first argument, "{1}" by the
// second, and so on; "{{" and "}}" stand for literal braces. A placeholder may carry an alignment,
// "{0,5}" (right-aligned in 5 characters) or "{0,-5}" (left-aligned); a format part ("{0:D2}") is
// accepted and ignored, since the arguments arrive as text.
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Quorvel::Module {

// The result, and whether the text was well formed. A placeholder that names a missing argument,
// or a lone brace, is kept in the output as written (the text stays readable) and makes `ok` false.
struct FormatResult {
    std::string text;
    bool ok = true;
    std::string problem;  // what was wrong, for the log line, when !ok
};

FormatResult FormatComposite(std::string_view format, const std::vector<std::string>& args);

// Argument to text: strings as they are, integers in decimal, floating-point values in their
// shortest exact form ("45", "0.5"), booleans as "True"/"False".
inline std::string ToFormatArg(std::string_view s) { return std::string(s); }
inline std::string ToFormatArg(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToFormatArg(const std::string& s) { return s; }
inline std::string ToFormatArg(bool b) { return b ? "True" : "False"; }
template <class T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
std::string ToFormatArg(T v) {
    return std::to_string(v);
}
inline std::string ToFormatArg(char c) { return std::string(1, c); }
template <std::floating_point T>
std::string ToFormatArg(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return std::to_string(v);
    return std::string(buf, end);
}

}  // namespace Quorvel::Module
