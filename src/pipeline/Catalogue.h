#pragma once
// The catalogue documents from the author's manifest: the category list "cc", the banners "tc",
// the promotions "pc", the game configuration "gc", one list document per catalogue list and
// "latest". Documents are compact JSON with keys in the records' field order.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/JsonRead.h"

namespace Quorvel::LevelBuilder {

struct ListEntry {
    std::string n;  // level id
    int b = 0;
    int u = 0;      // unlock day
};

struct Banner {
    std::string n;  // picture name in the template archive
    int t = 2;      // 2 list, 3 URL, 4 picture
    std::string p;
    std::string art;  // level whose picture the banner shows
};

struct Promotion {
    std::string n;  // list id, caption key and picture name
    int t = 1;
    std::string art;
};

struct Manifest {
    std::vector<std::string> categories;
    std::map<std::string, std::vector<ListEntry>> lists;
    std::vector<Banner> banners;
    std::vector<Promotion> promotions;
    Json::Json game = Json::Json::object();
    std::vector<std::string> ship;  // levels whose packages ship with the game
    // Art set -> the pieces chosen from it ("clipart" -> "animals/bison.svg"); pictures may use
    // only these (Twemoji code points need no entry).
    std::map<std::string, std::set<std::string>> curated;
};

// Reads and checks a manifest: every id valid, every category, promotion and list banner with
// its list, "latest" present, no level twice in one list. Throws BuildError with every problem.
Manifest ReadManifest(const std::filesystem::path& path);
Manifest ParseManifest(const Json::Json& j, const std::string& what = "manifest");

// Every list id the game extracts from the shipped archive, in its order: categories,
// promotions, banner lists, then "latest".
std::vector<std::string> ShippedListIds(const Manifest& m);
// Every level named by any list, sorted.
std::set<std::string> ListedLevels(const Manifest& m);
// The level whose picture a banner shows ("" when it names none).
std::string BannerArt(const Banner& b);
// Every level whose picture a banner or a promotion shows.
std::set<std::string> HomeArtLevels(const Manifest& m);

// Mosaics and mandalas are made of a few colours on purpose: the share of the zones the two most
// used colours hold is no measure of them.
inline const std::set<std::string> kFewColourCategories = {"MOSAICS", "MANDALAS"};
bool FewColoursByDesign(const Manifest& m, const std::string& id);

struct Documents {
    // Asset name -> document text: "cc", "tc", "pc", "gc", each list id, "latest".
    std::map<std::string, std::string> texts;
};

Documents MakeDocuments(const Manifest& m);
// One file a document, named as its asset, in `dir`.
void WriteDocuments(const Documents& docs, const std::filesystem::path& dir);

}  // namespace Quorvel::LevelBuilder
