#pragma once
// A painter's own palette: a GIMP palette (.gpl) or a plain list of hex colours, one a line, each
// optionally followed by its name. At most 64 colours; the numbers of a picture made with it are
// the colours' places in the file, from 1.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Print {

inline constexpr std::size_t kMaxPaletteColours = 64;
inline constexpr std::uint64_t kMaxPaletteFileBytes = 1u << 20;
// Beside an own picture's package: the names of its palette, in palette order (a JSON list).
inline constexpr std::string_view kPaletteNamesFile = "palette.json";

struct PaletteColour {
    std::uint8_t r = 0, g = 0, b = 0;
    std::string name;
};

struct Palette {
    std::string name;  // a GIMP palette's "Name:", else empty
    std::vector<PaletteColour> colours;
};

enum class PaletteProblem { None, NoColours, TooMany, BadLine, TooLarge, Unreadable };
// The string-table key of the notice that tells the player what is wrong with the file.
const char* PaletteProblemKey(PaletteProblem problem);

// Nothing on failure, with a message in *error (no colours, more than 64, a line that is no colour,
// a file over 1 MB, binary) and its kind in *problem.
std::optional<Palette> ParsePalette(std::string_view text, std::string* error = nullptr,
                                    PaletteProblem* problem = nullptr);
// The file's size is checked before it is read.
std::optional<Palette> LoadPaletteFile(const std::string& path, std::string* error = nullptr,
                                       PaletteProblem* problem = nullptr);

std::string PaletteNamesJson(const Palette& palette);
// Unreadable text gives no names.
std::vector<std::string> ReadPaletteNames(std::string_view json);

}  // namespace Quorvel::Print
