#pragma once
// The ten languages of the game. The name of a language is also the asset name of its string table
// in the string-table archive.
#include <array>
#include <string_view>

namespace Quorvel::Module {

struct LocaleType {
    static constexpr const char* English = "locale_en";  // the fall-back
    static constexpr const char* Japanese = "locale_jp";
    static constexpr const char* TChinese = "locale_tw";
    static constexpr const char* SChinese = "locale_cn";
    static constexpr const char* Spainish = "locale_es";
    static constexpr const char* German = "locale_de";
    static constexpr const char* French = "locale_fr";
    static constexpr const char* Italian = "locale_it";
    static constexpr const char* Arabic = "locale_ar";
    static constexpr const char* Portuguese = "locale_pt";

    // Load order and the order SetNextLocale walks (simplified Chinese before traditional).
    static constexpr std::array<const char*, 10> All{English, Japanese, SChinese, TChinese, Spainish,
                                                     German,  French,   Italian,  Arabic,   Portuguese};
};

}  // namespace Quorvel::Module
