#pragma once
// The catalogue documents: categories ("cc"), home banners ("tc"), promotions ("pc"), the game
// configuration ("gc") and the catalogue lists (one LevelConfig per list id). Field names are the
// JSON keys, in stored order.
#include <cstdint>
#include <string>
#include <vector>

#include "base/RecordJson.h"

namespace Quorvel::Module {

// The documents that are one list of entries under "data".
template <class Entity>
struct EntityList {
    std::vector<Entity> data;
    template <class V>
    void Visit(V&& v) {
        v("data", data);
    }
};

struct CategoryConfigEntity {
    std::string n;  // category id: its catalogue list and the key of its title
    template <class V>
    void Visit(V&& v) {
        v("n", n);
    }
};

struct CategoryConfig : EntityList<CategoryConfigEntity> {};

struct TopConfigEntity {
    // Tap actions of a banner.
    static constexpr std::int32_t OpenList = 2;
    static constexpr std::int32_t OpenUrl = 3;
    static constexpr std::int32_t OpenLevel = 4;

    std::string n;  // banner picture among the shipped pictures
    std::int32_t t = 0;
    std::string p;  // list id, URL or level id, after t
    template <class V>
    void Visit(V&& v) {
        v("n", n);
        v("t", t);
        v("p", p);
    }
};

struct TopConfig : EntityList<TopConfigEntity> {};

struct PromoteConfigEntity {
    std::string n;       // list id, caption key and thumbnail name
    std::int32_t t = 0;  // 1: a tap opens list n; else the library
    template <class V>
    void Visit(V&& v) {
        v("n", n);
        v("t", t);
    }
};

struct PromoteConfig : EntityList<PromoteConfigEntity> {};

struct NotifyContent {
    std::int32_t h = 0;  // hour 0-23
    std::int32_t m = 0;  // minute
    std::string t;       // title key
    std::string b;       // body key
    template <class V>
    void Visit(V&& v) {
        v("h", h);
        v("m", m);
        v("t", t);
        v("b", b);
    }
};

// Only nc and pif drive behaviour; the other values are kept and written back as they came.
struct GameConfig {
    std::int32_t ntr = 0;
    std::int32_t pr = 0;
    std::int32_t ftr = 0;
    std::int32_t fi = 0;
    std::int32_t fd = 0;
    std::int32_t pbs1 = 0;
    std::int32_t pbs2 = 0;
    std::vector<NotifyContent> nc;
    std::vector<std::int32_t> uatff;
    std::vector<std::int32_t> uatef;
    std::vector<std::int32_t> eatef;
    std::vector<std::int32_t> uatf;
    std::vector<std::int32_t> uate;
    std::vector<std::int32_t> qate;
    std::vector<std::int32_t> eate;
    std::int32_t pif = 0;  // > 0: the first-start guide is shown at the first launch
    std::int32_t fie = 0;
    std::int32_t fif = 0;
    std::int32_t fiw = 0;
    template <class V>
    void Visit(V&& v) {
        v("ntr", ntr);
        v("pr", pr);
        v("ftr", ftr);
        v("fi", fi);
        v("fd", fd);
        v("pbs1", pbs1);
        v("pbs2", pbs2);
        v("nc", nc);
        v("uatff", uatff);
        v("uatef", uatef);
        v("eatef", eatef);
        v("uatf", uatf);
        v("uate", uate);
        v("qate", qate);
        v("eate", eate);
        v("pif", pif);
        v("fie", fie);
        v("fif", fif);
        v("fiw", fiw);
    }
};

struct LevelData {
    std::string n;       // level id
    std::int32_t b = 0;  // not interpreted
    std::int32_t u = 0;  // unlock day after the first start; <= 0 from the start
    template <class V>
    void Visit(V&& v) {
        v("n", n);
        v("b", b);
        v("u", u);
    }
    bool operator==(const LevelData&) const = default;
};

struct LevelConfig {
    std::string cid;  // the list id
    std::vector<LevelData> data;
    template <class V>
    void Visit(V&& v) {
        v("cid", cid);
        v("data", data);
    }
};

}  // namespace Quorvel::Module
