/*
 * Turns a catalogue manifest in JSON into the small JSON documents made from it. ReadManifest
 * loads the file and hands it to ParseManifest, which fills a Manifest, gathers problems as it
 * goes and throws them together at the end, so a Manifest it returns has passed the cross-checks
 * between lists, banners and shipped levels. MakeDocuments then renders that Manifest into texts
 * keyed by document name, and WriteDocuments stores one file per name. ShippedListIds and
 * ListedLevels work out which lists and levels a Manifest refers to.
 */
#include "Catalogue.h"

#include "Level.h"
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
    // Does nothing when the list is empty, so it can be called unconditionally. Otherwise one
    // BuildError carries the count and then each problem on its own indented line.
    void ThrowIfAny() const {
        if (list.empty()) return;
        std::string msg = what + " has " + std::to_string(list.size()) + " problem(s):";
        for (const auto& p : list) msg += "\n  - " + p;
        throw BuildError(msg);
    }
};

// Returns "" after noting a problem, so reading goes on and later problems are found too. With
// required false a missing key is accepted, but a value of the wrong type is still a problem.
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

// A missing key silently gives the fallback. A value that is present but not a whole number gives
// the fallback and a problem.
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

const char* const kGameInts1[] = {"ntr", "pr", "ftr", "fi", "fd", "pbs1", "pbs2"};
const char* const kGameLists[] = {"uatff", "uatef", "eatef", "uatf", "uate", "qate", "eate"};
const char* const kGameInts2[] = {"pif", "fie", "fif", "fiw"};

// The game configuration with every key of the record, in the record's order.
Json GameDocument(const Json& g, Problems& pr) {
    Json out = Json::object();
    // A missing number is written as 0, so the key is present in the document either way.
    auto ints = [&](const char* key) {
        out[key] = GetInt(g, key, 0, pr, "game configuration");
    };
    for (const char* k : kGameInts1) ints(k);
    Json nc = Json::array();
    if (g.contains("nc")) {
        if (!g["nc"].is_array()) pr.Add("game configuration: \"nc\" must be a list of reminders");
        else
            for (std::size_t i = 0; i < g["nc"].size(); ++i) {
                const Json& r = g["nc"][i];
                std::string where = "reminder " + std::to_string(i + 1);
                if (!r.is_object()) {
                    pr.Add(where + " must be an object");
                    continue;
                }
                Json e = Json::object();
                // The fallback of -1 makes a missing hour fail the range check below, while a
                // missing minute simply means 0.
                int h = GetInt(r, "h", -1, pr, where), m = GetInt(r, "m", 0, pr, where);
                if (h < 0 || h > 23) pr.Add(where + ": \"h\" must be an hour from 0 to 23");
                if (m < 0 || m > 59) pr.Add(where + ": \"m\" must be a minute from 0 to 59");
                e["h"] = h;
                e["m"] = m;
                e["t"] = GetString(r, "t", pr, where);
                e["b"] = GetString(r, "b", pr, where);
                // A reminder with problems is still added. That does no harm, because both callers
                // throw on the collected problems before such a document can get out.
                nc.push_back(e);
            }
    }
    out["nc"] = nc;
    // A list the manifest leaves out is written as an empty list. Entries that are not whole
    // numbers are reported and skipped.
    for (const char* k : kGameLists) {
        Json list = Json::array();
        if (g.contains(k)) {
            if (!g[k].is_array()) pr.Add(std::string("game configuration: \"") + k + "\" must be a list of whole numbers");
            else
                for (const auto& v : g[k]) {
                    if (!v.is_number_integer()) pr.Add(std::string("game configuration: \"") + k + "\" must hold whole numbers");
                    else list.push_back(v.get<int>());
                }
        }
        out[k] = list;
    }
    for (const char* k : kGameInts2) ints(k);
    // This must come last: by now the result holds every known key, so whatever it lacks is
    // unknown. Run earlier, it would report valid keys.
    for (auto it = g.begin(); it != g.end(); ++it)
        if (!out.contains(it.key())) pr.Add("game configuration: unknown key \"" + it.key() + "\"");
    return out;
}

}  // namespace

Manifest ParseManifest(const Json& j, const std::string& what) {
    Problems pr{what, {}};
    Manifest m;
    // Nothing below can be read from anything but an object, so this one problem is thrown at once
    // instead of being collected.
    if (!j.is_object()) throw BuildError(what + " must be a JSON object");

    // A missing key leaves the vector empty without a problem. That is fine for "ship", while
    // "categories" is caught by the check for emptiness below.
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
    if (m.categories.empty()) pr.Add("\"categories\" lists no category");

    if (!j.contains("lists") || !j["lists"].is_object()) {
        pr.Add("\"lists\" must be an object of list id -> pictures");
    } else {
        for (auto it = j["lists"].begin(); it != j["lists"].end(); ++it) {
            const std::string id = it.key();
            const std::string where = "list " + id;
            CheckId(id, "list", pr);
            if (!it->is_array()) {
                pr.Add(where + " must be a list of pictures");
                continue;
            }
            // The entry is created before its pictures are read, so a list that turns out empty is
            // reported as empty and not also as undefined.
            auto& entries = m.lists[id];
            std::set<std::string> seen;
            for (const auto& e : *it) {
                ListEntry le;
                // A plain string is short for an object with only "n"; b and u then keep the
                // values a new ListEntry has.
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
                // insert reports false for an id already seen in this list. The same level may
                // still stand in several lists.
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
                // What p means depends on t: a list id for 2, an https address for 3, a level id
                // for 4. That the list or level exists can only be checked further down.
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
    // Only the problems matter here and the result is dropped; MakeDocuments builds the document
    // again.
    GameDocument(m.game, pr);

    // These cross-checks need all sections read first. ShippedListIds adds "latest" itself, so a
    // manifest must define that list even if nothing in it names it.
    for (const auto& id : ShippedListIds(m))
        if (!m.lists.count(id)) pr.Add("list " + id + " is used but not defined under \"lists\"");
    for (const auto& b : m.banners)
        if (b.t == 4 && !ListedLevels(m).count(b.p)) pr.Add("banner " + b.n + " opens " + b.p + ", which no list names");
    for (const auto& s : m.ship)
        if (!ListedLevels(m).count(s)) pr.Add("shipped level " + s + " is in no list");
    // "comment" is accepted but not read, which leaves room for a note in the manifest.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const std::set<std::string> known = {"categories", "lists", "banners", "promotions", "game", "ship", "comment"};
        if (!known.count(it.key())) pr.Add("unknown key \"" + it.key() + "\"");
    }
    pr.ThrowIfAny();
    return m;
}

Manifest ReadManifest(const fs::path& path) {
    Json j;
    try {
        // Syntax errors become a BuildError naming the file; ParseManifest gets the same path, so
        // its messages name it too.
        j = Json::parse(ReadFileText(path));
    } catch (const Json::exception& e) {
        throw BuildError(path.string() + " is not valid JSON: " + e.what());
    }
    return ParseManifest(j, path.string());
}

// Keeps the order of first use and drops repeats. Categories a and b, a promotion b and a banner
// of type 2 opening c give a, b, c, latest.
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

// The set holds a level once, however many lists name it.
std::set<std::string> ListedLevels(const Manifest& m) {
    std::set<std::string> out;
    for (const auto& [id, entries] : m.lists)
        for (const auto& e : entries) out.insert(e.n);
    return out;
}

Documents MakeDocuments(const Manifest& m) {
    Documents d;
    Problems pr{"manifest", {}};
    // Wraps ids in the common document shape: a and b become {"data":[{"n":"a"},{"n":"b"}]}.
    auto named = [](const std::vector<std::string>& ids) {
        Json data = Json::array();
        for (const auto& id : ids) data.push_back(Json{{"n", id}});
        return Json{{"data", data}};
    };
    d.texts["cc"] = named(m.categories).dump();
    Json tc = Json::array();
    // The banner's art stays out of the document, as does the promotion's below.
    for (const auto& b : m.banners) {
        Json e = Json::object();
        e["n"] = b.n;
        e["t"] = b.t;
        e["p"] = b.p;
        tc.push_back(e);
    }
    d.texts["tc"] = Json{{"data", tc}}.dump();
    Json pc = Json::array();
    for (const auto& p : m.promotions) {
        Json e = Json::object();
        e["n"] = p.n;
        e["t"] = p.t;
        pc.push_back(e);
    }
    d.texts["pc"] = Json{{"data", pc}}.dump();
    d.texts["gc"] = GameDocument(m.game, pr).dump();
    // Checked again because a Manifest can also be filled without ParseManifest.
    pr.ThrowIfAny();
    for (const auto& [id, entries] : m.lists) {
        Json data = Json::array();
        for (const auto& e : entries) {
            Json o = Json::object();
            o["n"] = e.n;
            o["b"] = e.b;
            o["u"] = e.u;
            data.push_back(o);
        }
        Json doc = Json::object();
        doc["cid"] = id;
        doc["data"] = data;
        d.texts[id] = doc.dump();
    }
    return d;
}

// Files carry the bare document name with no extension, which is how CmdSite expects to find them.
void WriteDocuments(const Documents& docs, const fs::path& dir) {
    for (const auto& [name, text] : docs.texts) WriteFileAtomic(dir / name, text);
}

}  // namespace Quorvel::LevelBuilder
