#pragma once
// The most the game reads of each kind of file from disk, in one place. A file over its cap is
// refused before it is read (as an unreadable one is), so a damaged or planted file cannot take the
// memory of the machine. docs/faults.md lists the same figures.
#include <cstdint>

namespace Quorvel::Engine {

struct ReadCaps {
    // A player archive ("sa.sv", "pa.sv", "fa.sv", "ua.sv", each "pp.sv"); "pa.sv" of a thousand
    // works is about 20 KB.
    static constexpr std::uint64_t PlayerArchiveBytes = 4ull << 20;
    // The preferences ("prefs.json"): a dozen keys, under 1 KB.
    static constexpr std::uint64_t PreferencesBytes = 256ull << 10;
    // A QA script (--script), which must be a regular file (never a device or a FIFO).
    static constexpr std::uint64_t ScriptBytes = 1ull << 20;
    // A picture's mark file, its zones and its colours: four times the largest the game makes (the
    // catalogue as built: 1,380 zones, 23 colours, 100,875 bytes; a photo import: up to 1,500
    // zones and 96 colours, about 110 KB).
    static constexpr std::uint64_t LargestMarkBytes = 128ull << 10;
    static constexpr std::uint64_t LargestZones = 1500;
    static constexpr std::uint64_t LargestSketches = 96;
    static constexpr std::uint64_t MarkFileBytes = 4 * LargestMarkBytes;
    static constexpr std::uint64_t MarkZones = 4 * LargestZones;
    static constexpr std::uint64_t MarkSketches = 4 * LargestSketches;
};

}  // namespace Quorvel::Engine
