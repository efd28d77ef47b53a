// Power loss while painting: the game is killed (SIGKILL) at a random moment while it paints and
// saves, again and again on the same data directory. After every kill each archive must read, the
// work saved before must still be there, and what is lost is only the painting of the last moments.
// The run count comes from QUORVEL_KILL_RUNS (150 unless set), parallel games from QUORVEL_KILL_JOBS.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "GameRun.h"

using namespace FaultTest;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

constexpr int kTapsPerRun = 10;
constexpr float kTapGap = 0.25f;  // seconds of game time between two taps

struct Plan {
    std::string script;
    std::map<int, int> zoneOfLine;  // script line of a tap -> the zone it fills
};

Plan MakePlan(const GridPicture& g, const TapMap& map, const std::set<int>& filled) {
    Plan p;
    p.script = std::string("waitfor ") + kPaintReadyNode + " 120\n";
    int line = 2;
    for (int r = 0, n = 0; r < g.rows && n < kTapsPerRun; ++r)
        for (int c = 0; c < g.cols && n < kTapsPerRun; ++c) {
            if (filled.count(g.Uid(c, r))) continue;
            p.script += map.Tap(g, c, r);
            p.zoneOfLine[line] = g.Uid(c, r);
            char wait[32];
            std::snprintf(wait, sizeof wait, "wait %.2f\n", kTapGap);
            p.script += wait;
            line += 2;
            ++n;
        }
    p.script += "wait 1\nquit\n";
    return p;
}

struct Totals {
    int runs = 0, killed = 0, corrupt = 0, lostBeyondSave = 0, runsWithLoss = 0, zonesLost = 0, leftovers = 0;
    int maxZonesLost = 0;
    double maxWindow = 0;  // seconds of game time from the first lost fill to the last step before the kill
    std::vector<std::string> problems;
};

}  // namespace

TEST(PowerLoss, KilledAtRandomMomentsWhilePaintingLosesOnlyTheLastMoments) {
    FAULTS_NEED_ASSETS();
    const int runs = EnvInt("QUORVEL_KILL_RUNS", 150);
    const int jobs = EnvInt("QUORVEL_KILL_JOBS", 3);
    const GridPicture& g = Grid();
    Sandbox probe;
    const TapMap map = FindTapMap(probe);
    ASSERT_GT(map.w, 0) << "the picture was not found on the paint screen";

    // One whole run first: how long a run lasts, and that a run left normally loses nothing.
    std::chrono::duration<double> length{};
    {
        Sandbox box;
        Plan plan = MakePlan(g, map, {});
        auto start = std::chrono::steady_clock::now();
        Exit e = RunGame(box, {"--headless", "--size", "360x640", "--data-dir", box.data.string(), "--assets-dir",
                               AssetsDir().string(), "--level", g.id, "--script",
                               WriteScript(box, "steps.txt", plan.script).string()});
        length = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(e.code, 0) << e.log;
        auto zones = StoredZones(box.data, g.id);
        ASSERT_TRUE(zones);
        ASSERT_EQ(zones->size(), std::size_t(kTapsPerRun)) << "every tap fills a zone";
    }

    Totals totals;
    std::mutex m;
    std::atomic<int> next{0};
    const std::regex stepLine(R"(\[Script\] line (\d+) at ([0-9.]+) s)");
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        // The kill comes at a random step of the run's script (the first one waits for the loading,
        // the others are its taps; the log names these), a random part of a tap's gap after the
        // step began: measured against the run itself, so a machine that turns faster or slower
        // than during the first run still kills runs midway.
        std::uniform_int_distribution<int> atStep(0, kTapsPerRun);
        std::uniform_real_distribution<double> after(0.0, kTapGap * 1.2);
        auto box = std::make_unique<Sandbox>();
        std::vector<int> saved;  // what the data directory held before this run
        while (next.fetch_add(1) < runs) {
            if (saved.size() + kTapsPerRun + 2 > std::size_t(g.zones())) {
                box = std::make_unique<Sandbox>();  // the picture is nearly done: a new player
                saved.clear();
            }
            Plan plan = MakePlan(g, map, std::set<int>(saved.begin(), saved.end()));
            fs::path script = WriteScript(*box, "steps.txt", plan.script);
            GameProcess game(*box, {"--headless", "--size", "360x640", "--data-dir", box->data.string(),
                                    "--assets-dir", AssetsDir().string(), "--level", g.id, "--script",
                                    script.string()});
            // Until the kill, the saves that have completed: what a reader of the file saw.
            std::size_t seen = saved.size();
            const int k = atStep(rng);
            const std::string step = "[Script] line " + std::to_string(k == 0 ? 1 : 2 * k) + " ";
            const auto stepWithin = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            while (game.Running() && std::chrono::steady_clock::now() < stepWithin &&
                   game.LogSoFar().find(step) == std::string::npos) {
                if (auto z = StoredZones(box->data, g.id)) seen = std::max(seen, z->size());
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            const auto killAt = std::chrono::steady_clock::now() + std::chrono::duration<double>(after(rng));
            while (std::chrono::steady_clock::now() < killAt && game.Running()) {
                if (auto z = StoredZones(box->data, g.id)) seen = std::max(seen, z->size());
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            const bool killed = game.Running();
            game.Signal(SIGKILL);
            Exit e = game.Wait();

            std::vector<std::string> problems;
            int corrupt = 0, beyond = 0, lost = 0, left = 0;
            double window = 0;
            for (auto& f : UnreadableArchives(box->data)) {
                ++corrupt;
                problems.push_back("unreadable " + f);
            }
            auto zones = StoredZones(box->data, g.id);
            std::vector<int> now = zones.value_or(std::vector<int>{});
            if (!zones && !saved.empty()) {
                ++corrupt;
                problems.push_back("pp.sv gone");
            }
            if (now.size() < saved.size() || !std::equal(saved.begin(), saved.end(), now.begin()) ||
                now.size() < seen) {
                ++beyond;
                problems.push_back("a completed save was lost: had " + std::to_string(saved.size()) + ", saw " +
                                   std::to_string(seen) + ", now " + std::to_string(now.size()));
            }
            // What was tapped before the kill and is not on disk.
            std::set<int> have(now.begin(), now.end());
            double firstLost = -1, lastStep = -1;
            for (std::sregex_iterator it(e.log.begin(), e.log.end(), stepLine), end; it != end; ++it) {
                const int line = std::stoi((*it)[1]);
                const double t = std::stod((*it)[2]);
                lastStep = std::max(lastStep, t);
                auto z = plan.zoneOfLine.find(line);
                if (z == plan.zoneOfLine.end() || have.count(z->second)) continue;
                ++lost;
                if (firstLost < 0) firstLost = t;
            }
            if (lost > 0) window = lastStep - firstLost + kTapGap;
            left = int(Leftovers(box->data).size());
            if (!killed && e.code != 0) problems.push_back("the run failed: " + e.log.substr(0, 2000));
            {
                std::lock_guard lock(m);
                ++totals.runs;
                totals.killed += killed;
                totals.corrupt += corrupt;
                totals.lostBeyondSave += beyond;
                totals.runsWithLoss += lost > 0;
                totals.zonesLost += lost;
                totals.maxZonesLost = std::max(totals.maxZonesLost, lost);
                totals.maxWindow = std::max(totals.maxWindow, window);
                totals.leftovers = std::max(totals.leftovers, left);
                for (auto& p : problems) totals.problems.push_back(p);
            }
            saved = now;
        }
    };
    std::vector<std::thread> threads;
    std::random_device rd;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker, rd());
    for (auto& t : threads) t.join();

    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "runs %d, killed while running %d, corrupt %d, lost beyond the last completed save %d, "
                  "runs that lost painting %d, zones lost %d (at most %d in a run), loss window at most %.2f s "
                  "of painting (a tap every %.2f s), temporary files left at most %d; one run %.1f s\n",
                  totals.runs, totals.killed, totals.corrupt, totals.lostBeyondSave, totals.runsWithLoss,
                  totals.zonesLost, totals.maxZonesLost, totals.maxWindow, kTapGap, totals.leftovers,
                  length.count());
    std::printf("%s", summary);
    std::ofstream(OutputDir() + "/kill_loop.txt") << summary;
    for (std::size_t i = 0; i < std::min<std::size_t>(totals.problems.size(), 20); ++i)
        ADD_FAILURE() << totals.problems[i];
    EXPECT_EQ(totals.runs, runs);
    EXPECT_GT(totals.killed, runs / 2);
    EXPECT_EQ(totals.corrupt, 0);
    EXPECT_EQ(totals.lostBeyondSave, 0);
    EXPECT_LE(totals.maxWindow, 3.0);
    EXPECT_LE(totals.leftovers, 4);
}
