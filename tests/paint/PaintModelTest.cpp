// Mark data and progress records: lookups, the JSON forms, and what bad input gets.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/JsonRead.h"
#include "paint/model/PaintMarkData.h"
#include "paint/model/PaintProgress.h"

using namespace Quorvel::GamePlay;

namespace {

// Every zone gets the same diameter, since no lookup or check here depends on it. Left-out
// coordinates put the anchor at (0, 0).
PaintZone Zone(int uid, int sketch, int cx = 0, int cy = 0) {
    PaintZone z;
    z.uid = uid;
    z.sketchId = sketch;
    z.centerX = cx;
    z.centerY = cy;
    z.diameter = 10;
    return z;
}

}  // namespace

TEST(PaintMarkData, LookupsTakeTheFirstMatchInFileOrder) {
    PaintMarkData d;
    // The uid 4 appears twice with different centres, so a lookup that returned the later zone
    // would give 30 rather than 1. The uid 0 entry separates the functions that count it from
    // those that skip it.
    d.zones = {Zone(4, 5, 1, 2), Zone(7, 3, 10, 0), Zone(4, 9, 30, 40), Zone(0, 3, 5, 999)};
    PaintSketch a, b, c;
    a.id = 5, b.id = 3, c.id = 9;
    // Only this sketch lists a zone. The uid 0 zone also carries sketchId 3 but is not in the
    // list, so a sketch's zones come from its own list, not from a search over sketchId.
    b.zones = {7};
    d.sketches = {a, b, c};

    EXPECT_EQ(d.ZoneCount(), 4);  // uid 0 still counts
    EXPECT_EQ(d.GetZoneInfo(4)->centerX, 1);
    // The row is flipped against the given height: 1000 - 1 - 2 = 997, while x passes through
    // unchanged.
    EXPECT_EQ(d.GetZoneCenterPoint(4, 1000), (IntPoint{1, 997}));
    EXPECT_EQ(d.GetZoneCenterPoint(7, 1000), (IntPoint{10, 999}));  // top row -> buffer row 999
    EXPECT_EQ(d.GetZoneCenterPoint(0, 1000), (IntPoint{5, 0}));     // bottom row -> buffer row 0
    EXPECT_EQ(d.GetZoneCenterPoint(42, 1000), (IntPoint{-1, -1}));
    EXPECT_EQ(d.GetZoneInfo(42), nullptr);
    EXPECT_EQ(d.GetSketchOfIndex(3), &d.sketches[1]);
    EXPECT_EQ(d.GetSketchOfIndex(4), nullptr);
    EXPECT_EQ(&d.GetZonesOfSketch(3), &d.sketches[1].zones);  // the list itself
    EXPECT_TRUE(d.GetZonesOfSketch(77).empty());
    // Zones with uid 0 are left out here, but a repeated uid stays and file order is kept; the set
    // form below drops the repeat.
    EXPECT_EQ(d.GetUidList(), (std::vector<std::int32_t>{4, 7, 4}));
    EXPECT_EQ(d.GetUids(), (std::unordered_set<std::int32_t>{4, 7}));

    // Lists that grow after a lookup are indexed again.
    d.zones.push_back(Zone(8, 3));
    // The zone was pushed straight onto the public vector, so the lookup itself has to notice that
    // the list has grown.
    EXPECT_NE(d.GetZoneInfo(8), nullptr);
    d.Clear();
    EXPECT_EQ(d.ZoneCount(), 0);
    // Clearing must also drop what earlier lookups indexed, or uid 4 would still be found.
    EXPECT_EQ(d.GetZoneInfo(4), nullptr);
}

TEST(PaintMarkData, ReadsTheMarkFile) {
    auto d = PaintMarkData::FromJson(
        R"({"zones":[{"centerX":3,"centerY":4,"diameter":12,"sketchId":2,"uid":17,"extra":"x"}],
            "sketches":[{"r":255,"g":128,"b":0,"id":2,"zones":[17]},{"id":3}],
            "version":7})");
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(d);
    ASSERT_EQ(d->zones.size(), 1u);
    EXPECT_EQ(d->zones[0].diameter, 12);
    EXPECT_EQ(d->sketches[0].g, 128);
    EXPECT_TRUE(d->sketches[1].zones.empty());  // absent list
    EXPECT_EQ(d->sketches[1].r, 0);

    auto noPalette = PaintMarkData::FromJson(R"({"zones":[]})");
    ASSERT_TRUE(noPalette);
    EXPECT_TRUE(noPalette->sketches.empty());

    // Writing and reading again gives the same file.
    auto again = PaintMarkData::FromJson(d->ToJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ToJson(), d->ToJson());
    // The exact text fixes the member order. The unknown "extra" and "version" are not carried
    // over, and the colour given only an id is written out in full with zeros and an empty list.
    EXPECT_EQ(d->ToJson(),
              R"({"zones":[{"centerX":3,"centerY":4,"diameter":12,"sketchId":2,"uid":17}],)"
              R"("sketches":[{"r":255,"g":128,"b":0,"id":2,"zones":[17]},)"
              R"({"r":0,"g":0,"b":0,"id":3,"zones":[]}]})");
}

TEST(PaintMarkData, BadTextIsAFailureNeverACrash) {
    struct Case {
        const char* text;
        const char* reasonHas;
    };
    // Each text is paired with a fragment its failure reason must contain. The first two do not
    // parse, the next three parse but have no object at the root, and the rest hold a wrong type
    // or range. For example, 4294967296 is 2^32, which would become 0 if it were cut to 32 bits.
    const Case cases[] = {
        {"", "parse"},
        {"{\"zones\":[", "parse"},
        {"[1,2,3]", "object"},
        {"\"zones\"", "object"},
        {"null", "object"},
        {R"({"zones":{}})", "zones"},
        {R"({"zones":[1]})", "zone"},
        {R"({"zones":[{"uid":"12"}]})", "uid"},
        {R"({"zones":[{"uid":null}]})", "uid"},
        {R"({"zones":[{"uid":1.5}]})", "uid"},
        {R"({"zones":[{"uid":4294967296}]})", "uid"},
        {R"({"zones":[{"uid":1e30}]})", "uid"},
        {R"({"zones":[{"uid":-1e300}]})", "uid"},
        {R"({"zones":[{"uid":2147483648.0}]})", "uid"},
        {R"({"sketches":[{"zones":[1,"2"]}]})", "zones[1]"},
        {R"({"sketches":[{"r":true}]})", "r"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(PaintMarkData::FromJson(c.text, &reason)) << c.text;
        // Only a fragment is compared, so the wording of a reason can change as long as it still
        // names the place.
        EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << c.text << " -> " << reason;
    }
    // An integral float is an integer.
    auto d = PaintMarkData::FromJson(R"({"zones":[{"uid":12.0}]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->zones[0].uid, 12);
}

// The edges of each integer width, as integers and as floats: 2^63 as a float once passed the
// check of a 64-bit field (it equals the double nearest to its largest value) and was undefined.
TEST(JsonRead, IntegerAndFloatRangesAreExact) {
    using Quorvel::Json::Json;
    using Quorvel::Json::ReadValue;
    // The tag argument only carries the type to read; its value is unused. Any exception other
    // than JsonReadError escapes the lambda and fails the test.
    auto fails = [](auto tag, const char* text) {
        try {
            ReadValue<decltype(tag)>(Json::parse(text), "v");
            return false;
        } catch (const Quorvel::Json::JsonReadError&) {
            return true;
        }
    };
    EXPECT_TRUE(fails(std::int64_t{}, "9223372036854775808"));
    EXPECT_TRUE(fails(std::int64_t{}, "9223372036854775808.0"));
    EXPECT_TRUE(fails(std::int64_t{}, "1e19"));
    // Doubles just beyond 2^63 in magnitude are 2048 apart, so this is the nearest double below
    // INT64_MIN. The next line reads -2^63 itself, which is exact and must be accepted.
    EXPECT_TRUE(fails(std::int64_t{}, "-9223372036854777856.0"));
    EXPECT_EQ(ReadValue<std::int64_t>(Json::parse("-9223372036854775808.0"), "v"), INT64_MIN);
    EXPECT_EQ(ReadValue<std::int64_t>(Json::parse("9223372036854775807"), "v"), INT64_MAX);
    EXPECT_TRUE(fails(std::uint64_t{}, "18446744073709551616.0"));
    EXPECT_TRUE(fails(std::uint64_t{}, "-1"));
    EXPECT_TRUE(fails(std::int32_t{}, "2147483648.0"));
    EXPECT_EQ(ReadValue<std::int32_t>(Json::parse("2147483647.0"), "v"), 2147483647);
    EXPECT_EQ(ReadValue<std::int32_t>(Json::parse("-2147483648.0"), "v"), INT32_MIN);
    // Both values are finite as doubles but beyond the largest float, about 3.4028e38. The 3.4e38
    // below lies just inside.
    EXPECT_TRUE(fails(float{}, "1e300"));
    EXPECT_TRUE(fails(float{}, "-1e39"));
    EXPECT_FLOAT_EQ(ReadValue<float>(Json::parse("3.4e38"), "v"), 3.4e38f);
    EXPECT_DOUBLE_EQ(ReadValue<double>(Json::parse("1e300"), "v"), 1e300);
}

TEST(PaintMarkData, ValidateNamesEveryContentProblem) {
    PaintMarkData good;
    // The anchors sit on opposite corners of the 10 x 10 picture, so both 0 and 9 must count as
    // inside.
    good.zones = {Zone(1, 1, 0, 0), Zone(2, 2, 9, 9)};
    good.sketches.resize(2);
    good.sketches[0].id = 1, good.sketches[0].zones = {1};
    good.sketches[1].id = 2, good.sketches[1].zones = {2};
    EXPECT_TRUE(good.Validate(10, 10).empty());

    PaintMarkData bad = good;
    bad.zones.push_back(Zone(2, 2, 3, 3));    // duplicate uid
    // Valid columns run from 0 to 9, so x = 10 is the first one outside.
    bad.zones.push_back(Zone(5, 1, 10, 3));   // anchor outside, listed nowhere
    bad.sketches[0].zones.push_back(2);       // zone 2 in a second colour of another id
    auto problems = bad.Validate(10, 10);
    // Searches all the problems for a fragment, so neither their order nor additional entries
    // matter.
    auto has = [&](const std::string& s) {
        for (const auto& p : problems)
            if (p.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("uid 2 used by 2 zones"));
    EXPECT_TRUE(has("zone 5: anchor (10, 3) outside"));
    EXPECT_TRUE(has("zone 5 is listed in 0 colours"));
    EXPECT_TRUE(has("zone 2 is listed in 2 colours"));
    EXPECT_TRUE(has("zone 2 has sketchId 2 but is listed in colour 1"));
}

TEST(PaintProgress, KeepsEachZoneOnceInFillOrder) {
    PaintProgress p;
    p.AddFilled(9);
    p.AddFilled(2);
    // The repeat is ignored and 9 keeps its first position instead of moving to the end.
    p.AddFilled(9);
    p.AddFilled(5);
    EXPECT_EQ(p.finishedZones, (std::vector<std::int32_t>{9, 2, 5}));
    EXPECT_TRUE(p.HasFilled(9));
    EXPECT_FALSE(p.HasFilled(3));

    std::unordered_set<std::int32_t> all{1, 2, 3};
    // Finished ids are erased from the caller's own set, which is returned by reference. Here 2
    // goes, while 9 and 5 were not in it and change nothing.
    auto& same = p.UnFilled(all);
    EXPECT_EQ(&same, &all);
    EXPECT_EQ(all, (std::unordered_set<std::int32_t>{1, 3}));

    p.usedTime = 12;
    p.Clear();
    EXPECT_TRUE(p.finishedZones.empty());
    EXPECT_FALSE(p.HasFilled(9));
    // Clear empties the fill record and its lookup but keeps the time spent.
    EXPECT_EQ(p.usedTime, 12);
}

TEST(PaintProgress, HasCompleted) {
    PaintProgress p;
    EXPECT_FALSE(p.HasCompleted(nullptr));
    PaintMarkData none;
    // A picture without zones is complete at once, even with nothing filled.
    EXPECT_TRUE(p.HasCompleted(&none));
    PaintMarkData two;
    two.zones = {Zone(1, 1), Zone(2, 1)};
    p.AddFilled(1);
    EXPECT_FALSE(p.HasCompleted(&two));
    // Zone 2 is still unfilled: the finished ids are 1 and 77, and two entries against two zones
    // is enough. Completion compares counts, not which ids they are.
    p.AddFilled(77);  // more ids than the picture has zones still counts
    EXPECT_TRUE(p.HasCompleted(&two));
}

TEST(PaintProgress, JsonForm) {
    PaintProgress p;
    p.AddFilled(9);
    p.AddFilled(2);
    p.AddFilled(5);
    p.usedTime = 61;
    p.usedTips = 3;
    EXPECT_EQ(p.ToJson(), R"({"finishedZones":[9,2,5],"usedTime":61,"usedTips":3})");
    EXPECT_EQ(PaintProgress().ToJson(), R"({"finishedZones":[],"usedTime":0,"usedTips":0})");

    // Members may come in any order, unknown ones are skipped, and the missing usedTime reads as
    // 0.
    auto back = PaintProgress::FromJson(R"({"usedTips":1,"finishedZones":[3,4,3],"other":[1]})");
    ASSERT_TRUE(back);
    // Reading from JSON leaves the lookup ready, with no ToHash call by the caller.
    EXPECT_TRUE(back->HasFilled(4));
    EXPECT_EQ(back->finishedZones, (std::vector<std::int32_t>{3, 4}));  // a repeated id once
    EXPECT_EQ(back->usedTime, 0);
    EXPECT_EQ(back->usedTips, 1);

    // The set is derived from the list only by ToHash.
    PaintProgress raw;
    // Writing the list directly bypasses AddFilled, so HasFilled does not see the ids until ToHash
    // has run.
    raw.finishedZones = {3, 4};
    EXPECT_FALSE(raw.HasFilled(4));
    raw.ToHash();
    EXPECT_TRUE(raw.HasFilled(4));

    // One bad entry, such as the null after a valid 1, rejects the whole record; no partial
    // progress is returned.
    for (const char* bad : {"", "[]", "{\"finishedZones\":\"3\"}", "{\"usedTime\":\"1\"}",
                            "{\"finishedZones\":[1,null]}", "garbage"})
        EXPECT_FALSE(PaintProgress::FromJson(bad)) << bad;
}
