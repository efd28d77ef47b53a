/*
 * Turns the author's manifest JSON into a checked Manifest, and that Manifest into the texts of
 * the catalogue documents. ReadManifest parses the file and hands it to ParseManifest, which reads
 * every section first, then cross-checks them, and throws what it gathered as one BuildError.
 * MakeDocuments fills the module's config records from the Manifest and serialises them, and
 * WriteDocuments puts each text in its own file. ShippedListIds and ListedLevels also serve the
 * cross-checks in ParseManifest, so a change to either changes which manifests are accepted.
 */
#include "Catalogue.h"

#include "Level.h"
#include "base/CatalogueConfig.h"
#include "Raster.h"

namespace Quorvel::LevelBuilder {
namespace fs = std::filesystem;
using Json::Json;

namespace {

// Problems are collected so the author sees all of them at once.
struct Problems {
    std::string what;
    std::vector<std::string> list;
    void Add(const std::string& p) { list.push_back(p); }
    // Does nothing while the list is empty. It belongs after the last check, because whatever is
    // added later is not reported.
    void ThrowIfAny() const {
        if (list.empty()) return;
        std::string msg = what + " has " + std::to_string(list.size()) + " problem(s):";
        for (const auto& p : list) msg += "\n  - " + p;
        throw BuildError(msg);
    }
};

// A missing or mistyped field is reported and read as "", so parsing goes on. With `required`
// false an absent field is silent, but one of the wrong type is still reported. find() on a value
// that is not an object gives end(), so a banner written as a bare string is reported as lacking
// its fields.
std::string GetString(const Json& j, const char* key, Problems& pr, const std::string& where, bool required = true) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) pr.Add(where + ": \"" + key + "\" is missing");
        return "";
    }
    if (!it->is_string()) {
        pr.Add(where + ": \"" + key + "\" must be a string");
        return "";
    }
    return it->get<std::string>();
}

// An absent field takes `fallback` without a report. A value written 2.0 is refused, since the
// JSON parser stores it as a floating-point number.
int GetInt(const Json& j, const char* key, int fallback, Problems& pr, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number_integer()) {
        pr.Add(where + ": \"" + key + "\" must be a whole number");
        return fallback;
    }
    return it->get<int>();
}

void CheckId(const std::string& id, const std::string& where, Problems& pr) {
    if (!IsValidId(id)) pr.Add(where + ": \"" + id + "\" is not a valid id (1 to 64 letters, digits, '_' or '-')");
}

// The game configuration as the game's record reads it; every key of the record, in its order.
Json GameDocument(const Json& g, Problems& pr) {
    Module::GameConfig gc;
    // When the read throws, gc keeps its default value, so the checks below still have a complete
    // record to work on.
    try {
        gc = Quorvel::Json::ReadValue<Module::GameConfig>(g, "game configuration");
    } catch (const Quorvel::Json::JsonReadError& e) {
        pr.Add(std::string("game configuration: ") + e.what());
    }
    for (std::size_t i = 0; i < gc.nc.size(); ++i) {
        const auto& r = gc.nc[i];
        std::string where = "reminder " + std::to_string(i + 1);
        if (r.h < 0 || r.h > 23) pr.Add(where + ": \"h\" must be an hour from 0 to 23");
        if (r.m < 0 || r.m > 59) pr.Add(where + ": \"m\" must be a minute from 0 to 59");
        if (r.t.empty() || r.b.empty()) pr.Add(where + ": needs the keys of its title \"t\" and body \"b\"");
    }
    // The serialised record doubles as the list of known keys: a key the author wrote that `out`
    // lacks, such as a misspelt one, has no field in the record.
    Json out = gc;
    for (auto it = g.begin(); it != g.end(); ++it)
        if (!out.contains(it.key())) pr.Add("game configuration: unknown key \"" + it.key() + "\"");
    return out;
}

}  // namespace

Manifest ParseManifest(const Json& j, const std::string& what) {
    Problems pr{what, {}};
    Manifest m;
    // Thrown at once instead of collected, because everything below looks up keys and needs an
    // object.
    if (!j.is_object()) throw BuildError(what + " must be a JSON object");

    // Reads an optional list of ids; an absent key leaves `out` empty. A bad id is reported and
    // stored all the same, as ThrowIfAny stops the parse before `m` can be returned.
    auto strings = [&](const char* key, std::vector<std::string>& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_array()) {
            pr.Add(std::string("\"") + key + "\" must be a list of ids");
            return;
        }
        for (const auto& v : *it) {
            if (!v.is_string()) {
                pr.Add(std::string("\"") + key + "\" must be a list of ids");
                continue;
            }
            CheckId(v.get<std::string>(), key, pr);
            out.push_back(v.get<std::string>());
        }
    };
    strings("categories", m.categories);
    strings("ship", m.ship);
    if (auto it = j.find("curated"); it != j.end()) {
        if (!it->is_object()) pr.Add("\"curated\" must be an object of art set -> pieces");
        else
            for (auto set = it->begin(); set != it->end(); ++set) {
                if (!set->is_array()) {
                    pr.Add("curated " + set.key() + " must be a list of pieces");
                    continue;
                }
                for (const auto& v : *set)
                    if (v.is_string()) m.curated[set.key()].insert(v.get<std::string>());
                    else pr.Add("curated " + set.key() + " must be a list of pieces");
            }
    }
    if (m.categories.empty()) pr.Add("\"categories\" lists no category");

    if (!j.contains("lists") || !j["lists"].is_object()) {
        pr.Add("\"lists\" must be an object of list id -> pictures");
    } else {
        for (auto it = j["lists"].begin(); it != j["lists"].end(); ++it) {
            const std::string id = it.key();
            const std::string where = "list " + id;
            CheckId(id, "list", pr);
            // MakeDocuments keeps lists and configuration documents in one map keyed by name, so a
            // list called "cc" would overwrite the category document.
            if (id == "cc" || id == "tc" || id == "pc" || id == "gc")
                pr.Add("list " + id + ": the name is taken by a configuration document");
            if (!it->is_array()) {
                pr.Add(where + " must be a list of pictures");
                continue;
            }
            // Creates the list before its entries are read, so an empty list counts as defined and
            // is reported as empty, not as used but undefined.
            auto& entries = m.lists[id];
            std::set<std::string> seen;
            for (const auto& e : *it) {
                ListEntry le;
                // A bare string is the short form: "fox" means {"n": "fox"} with `b` and `u` left
                // at 0.
                if (e.is_string()) {
                    le.n = e.get<std::string>();
                } else if (e.is_object()) {
                    le.n = GetString(e, "n", pr, where);
                    le.b = GetInt(e, "b", 0, pr, where);
                    le.u = GetInt(e, "u", 0, pr, where);
                } else {
                    pr.Add(where + ": an entry must be a level id or {\"n\", \"u\", \"b\"}");
                    continue;
                }
                CheckId(le.n, where, pr);
                if (!seen.insert(le.n).second) pr.Add(where + " names " + le.n + " twice");
                entries.push_back(le);
            }
            if (entries.empty()) pr.Add(where + " is empty");
        }
    }
    if (j.contains("banners")) {
        if (!j["banners"].is_array()) pr.Add("\"banners\" must be a list");
        else
            for (const auto& b : j["banners"]) {
                Banner bn;
                bn.n = GetString(b, "n", pr, "banner");
                std::string where = "banner " + bn.n;
                bn.t = GetInt(b, "t", 2, pr, where);
                bn.p = GetString(b, "p", pr, where);
                bn.art = GetString(b, "art", pr, where, false);
                CheckId(bn.n, where, pr);
                // `t` decides what `p` holds: a list id for 2, a URL for 3, a level id for 4.
                // Another value of `t` skips these tests and gets the range report alone.
                if (bn.t == 2 || bn.t == 4) CheckId(bn.p, where, pr);
                if (bn.t == 3 && bn.p.rfind("https://", 0) != 0) pr.Add(where + ": a link banner needs an https:// address");
                if (bn.t < 2 || bn.t > 4) pr.Add(where + ": \"t\" must be 2 (list), 3 (link) or 4 (picture)");
                if (!bn.art.empty()) CheckId(bn.art, where, pr);
                m.banners.push_back(bn);
            }
    }
    if (j.contains("promotions")) {
        if (!j["promotions"].is_array()) pr.Add("\"promotions\" must be a list");
        else
            for (const auto& p : j["promotions"]) {
                Promotion pm;
                pm.n = GetString(p, "n", pr, "promotion");
                std::string where = "promotion " + pm.n;
                pm.t = GetInt(p, "t", 1, pr, where);
                pm.art = GetString(p, "art", pr, where, false);
                CheckId(pm.n, where, pr);
                if (!pm.art.empty()) CheckId(pm.art, where, pr);
                m.promotions.push_back(pm);
            }
    }
    if (j.contains("game")) {
        if (!j["game"].is_object()) pr.Add("\"game\" must be an object");
        else m.game = j["game"];
    }
    // Called for its reports; MakeDocuments builds the document again. Without a "game" key m.game
    // is an empty object and is checked like any other.
    GameDocument(m.game, pr);

    // The cross-checks stand here because they need the lists, banners and promotions read in
    // full. ShippedListIds includes "latest" even when nothing names it, so a manifest without
    // that list fails at this point.
    for (const auto& id : ShippedListIds(m))
        if (!m.lists.count(id)) pr.Add("list " + id + " is used but not defined under \"lists\"");
    for (const auto& b : m.banners)
        if (b.t == 4 && !ListedLevels(m).count(b.p)) pr.Add("banner " + b.n + " opens " + b.p + ", which no list names");
    for (const auto& s : m.ship)
        if (!ListedLevels(m).count(s)) pr.Add("shipped level " + s + " is in no list");
    for (auto it = j.begin(); it != j.end(); ++it) {
        // "comment" is accepted and otherwise ignored, which leaves the author a place for notes.
        static const std::set<std::string> known = {"categories", "lists", "banners", "promotions", "game", "ship", "curated", "comment"};
        if (!known.count(it.key())) pr.Add("unknown key \"" + it.key() + "\"");
    }
    pr.ThrowIfAny();
    return m;
}

Manifest ReadManifest(const fs::path& path) {
    Json j;
    try {
        j = Json::parse(ReadFileText(path));
    } catch (const Json::exception& e) {
        throw BuildError(path.string() + " is not valid JSON: " + e.what());
    }
    return ParseManifest(j, path.string());
}

// Keeps the first place of an id that is used twice. Categories A and B, a promotion B and a list
// banner C give A, B, C, latest.
std::vector<std::string> ShippedListIds(const Manifest& m) {
    std::vector<std::string> ids;
    auto add = [&](const std::string& id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    };
    for (const auto& c : m.categories) add(c);
    for (const auto& p : m.promotions) add(p.n);
    for (const auto& b : m.banners)
        if (b.t == 2) add(b.p);
    add("latest");
    return ids;
}

// An explicit `art` wins. Without it a picture banner shows the level it opens, while list and
// link banners have no picture to fall back on.
std::string BannerArt(const Banner& b) { return !b.art.empty() ? b.art : (b.t == 4 ? b.p : ""); }

std::set<std::string> HomeArtLevels(const Manifest& m) {
    std::set<std::string> out;
    for (const auto& b : m.banners)
        if (!BannerArt(b).empty()) out.insert(BannerArt(b));
    for (const auto& p : m.promotions)
        if (!p.art.empty()) out.insert(p.art);
    return out;
}

std::set<std::string> ListedLevels(const Manifest& m) {
    std::set<std::string> out;
    for (const auto& [id, entries] : m.lists)
        for (const auto& e : entries) out.insert(e.n);
    return out;
}

Documents MakeDocuments(const Manifest& m) {
    Documents d;
    Problems pr{"manifest", {}};
    auto text = [](const auto& record) {
        Json j = record;
        return j.dump();
    };
    Module::CategoryConfig cc;
    for (const auto& id : m.categories) cc.data.push_back({id});
    d.texts["cc"] = text(cc);
    Module::TopConfig tc;
    for (const auto& b : m.banners) tc.data.push_back({b.n, b.t, b.p});
    d.texts["tc"] = text(tc);
    Module::PromoteConfig pc;
    for (const auto& p : m.promotions) pc.data.push_back({p.n, p.t});
    d.texts["pc"] = text(pc);
    d.texts["gc"] = GameDocument(m.game, pr).dump();
    // A Manifest from ParseManifest has passed these checks already; they matter for one that was
    // filled or changed in code.
    pr.ThrowIfAny();
    // Goes through all defined lists, including those that no category, promotion or banner uses.
    for (const auto& [id, entries] : m.lists) {
        Module::LevelConfig lc;
        lc.cid = id;
        for (const auto& e : entries) lc.data.push_back({e.n, e.b, e.u});
        d.texts[id] = text(lc);
    }
    return d;
}

void WriteDocuments(const Documents& docs, const fs::path& dir) {
    for (const auto& [name, text] : docs.texts) WriteFileAtomic(dir / name, text);
}

// One listed category that names the level is enough, whatever other lists name it too. A category
// without a list in this manifest is skipped.
bool FewColoursByDesign(const Manifest& m, const std::string& id) {
    for (const auto& category : kFewColourCategories) {
        auto it = m.lists.find(category);
        if (it == m.lists.end()) continue;
        for (const auto& e : it->second)
            if (e.n == id) return true;
    }
    return false;
}

}  // namespace Quorvel::LevelBuilder
