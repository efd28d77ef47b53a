#pragma once
// The one rule for every id that comes from outside (level id, list id, cid, a name in a served or
// shipped document) before it becomes part of a path or a URL: 1 to 64 characters, each an ASCII
// letter, digit, "_" or "-". Nothing else can then climb out of a directory ("..", "/", "\\"),
// reach another host or query ("?", "#", "%") or hide in a file system (NUL, control characters).
#include <string_view>

namespace Quorvel::Utility {

struct IdRule {
    static constexpr std::size_t MaxLength = 64;

    static constexpr bool IsIdChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    }

    static constexpr bool IsValid(std::string_view id) {
        if (id.empty() || id.size() > MaxLength) return false;
        for (char c : id)
            if (!IsIdChar(c)) return false;
        return true;
    }
};

}  // namespace Quorvel::Utility
