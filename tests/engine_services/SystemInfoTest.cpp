/*
 * Checks DesktopSystemInfo and its helper functions with inputs the tests control: a recording URL
 * opener, environment variables, hand-built interface lists, a screen override and argument
 * arrays. Environment changes outlast a test within the process, so each environment test first
 * sets or clears the variables it depends on.
 */
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdlib>

#include "TestSupport.h"
#include "base/FileSystem.h"
#include "engine/services/SystemInfo.h"

using namespace Quorvel::Engine;
using QuorvelTest::TempDir;

TEST(SystemInfo, OpensOnlyWebAndMailUrls) {
    TempDir dir;
    std::vector<std::string> opened;
    // The opener holds `opened` by reference, so that vector is declared first and outlives
    // `info`. It returns true, so a false from OpenURL means the URL was refused.
    DesktopSystemInfo info(dir.Path().string(), [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://www.quorvel.example/privacy", true},
        {"HTTP://example.org/a?b=c", true},
        {"mailto:support@quorvel.example?subject=Feedback", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=org.quorvel.game", true},
        {"market:", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {"https://", false},
        {"mailto:", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--option", false},
        {"-https://example.org", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOpenableUrl(c.url), c.allowed) << c.url;
        EXPECT_EQ(info.OpenURL(c.url), c.allowed) << c.url;
    }
    // Each bool adds 0 or 1, giving 4 here. Four recorded URLs show that the refused ones never
    // reached the opener.
    size_t allowed = 0;
    for (const auto& c : cases) allowed += c.allowed;
    EXPECT_EQ(opened.size(), allowed);
    // A system that cannot open it is reported as such.
    DesktopSystemInfo failing(dir.Path().string(), [](const std::string&) { return false; });
    EXPECT_FALSE(failing.OpenURL("https://example.org"));
}

TEST(SystemInfo, PreferredLocalesFollowTheEnvironment) {
    TempDir dir;
    DesktopSystemInfo info(dir.Path().string());
    setenv("LANG", "ar_EG.UTF-8", 1);
    // By the usual locale rules these three outrank LANG, so a value inherited from the shell
    // could hide ar_EG.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    auto locale = info.PreferredLocale();
    EXPECT_EQ(locale.language, "ar");
    EXPECT_EQ(locale.country, "EG");
    unsetenv("LANG");
    // The list is colon-separated in order of preference: zh_TW gives language zh with country TW,
    // then ja follows. More entries may come after these two.
    setenv("LANGUAGE", "zh_TW:ja", 1);
    auto all = info.PreferredLocales();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].language, "zh");
    EXPECT_EQ(all[0].country, "TW");
    EXPECT_EQ(all[1].language, "ja");
    // A system that names no language still gives one.
    unsetenv("LANGUAGE");
    // "C" is a locale without a language, so the result falls back to en.
    setenv("LANG", "C", 1);
    EXPECT_EQ(info.PreferredLocale().language, "en");
}

TEST(SystemInfo, ReachabilityHonoursTheOfflineSwitch) {
    TempDir dir;
    DesktopSystemInfo info(dir.Path().string());
    unsetenv("QUORVEL_OFFLINE");
    setenv("QUORVEL_NETWORK", "online", 1);
    EXPECT_TRUE(info.IsNetworkReachable());
    setenv("QUORVEL_OFFLINE", "1", 1);
    EXPECT_TRUE(info.IsNetworkReachable());  // the newer setting decides
    unsetenv("QUORVEL_NETWORK");
    EXPECT_FALSE(info.IsNetworkReachable());
    setenv("QUORVEL_NETWORK", "offline", 1);
    // The two settings disagree again, this time with QUORVEL_NETWORK saying offline, and it still
    // wins.
    setenv("QUORVEL_OFFLINE", "0", 1);
    EXPECT_FALSE(info.IsNetworkReachable());
    // Neither set, or a value that means nothing: the interfaces decide.
    const bool probed = AnyNetworkInterfaceUp(ListNetworkInterfaces());
    // QUORVEL_OFFLINE is still "0" here, so this also shows that "0" doesn't force an answer.
    // Comparing with `probed` lets the test pass on machines with or without a network.
    setenv("QUORVEL_NETWORK", "maybe", 1);
    EXPECT_EQ(info.IsNetworkReachable(), probed);
    unsetenv("QUORVEL_NETWORK");
    unsetenv("QUORVEL_OFFLINE");
    EXPECT_EQ(info.IsNetworkReachable(), probed);
    // An empty optional tells "no override" apart from an override that happens to match the
    // probe.
    EXPECT_FALSE(NetworkOverrideFromEnvironment().has_value());
}

TEST(SystemInfo, ANetworkIsAnInterfaceOtherThanLoopbackThatIsUpAndRunning) {
    // Both flags are needed; the cases below with just one of them count as unreachable.
    const unsigned up = IFF_UP | IFF_RUNNING;
    struct Case {
        std::vector<NetworkInterfaceState> interfaces;
        bool reachable;
    } cases[] = {
        {{}, false},
        {{{"lo", up | IFF_LOOPBACK}}, false},
        {{{"lo", up | IFF_LOOPBACK}, {"eth0", IFF_UP}}, false},       // cable out: up, not running
        {{{"lo", up | IFF_LOOPBACK}, {"wlan0", IFF_RUNNING}}, false},  // administratively down
        {{{"lo", up | IFF_LOOPBACK}, {"eth0", up | IFF_BROADCAST}}, true},
        {{{"wg0", up | IFF_POINTOPOINT}}, true},
    };
    for (auto& c : cases) EXPECT_EQ(AnyNetworkInterfaceUp(c.interfaces), c.reachable) << c.interfaces.size();
    // The machine's own list names at least the loopback.
    bool loopback = false;
    // Looks at the flag, not the name, since the loopback isn't called "lo" on every system.
    for (auto& i : ListNetworkInterfaces()) loopback |= (i.flags & IFF_LOOPBACK) != 0;
    EXPECT_TRUE(loopback);
}

TEST(SystemInfo, ScreenMemoryAndDataDirectory) {
    TempDir dir;
    // The trailing slash is dropped from the reported path, and the missing parent folder is
    // created as well.
    DesktopSystemInfo info(dir / "nested/data/");
    EXPECT_EQ(info.DataDirectory(), dir / "nested/data");
    EXPECT_TRUE(FileSystem::DirectoryExists(info.DataDirectory()));
    EXPECT_GT(info.SystemRamMB(), 0);

    // The dummy video driver has a display but no DPI: the fallback keeps the diagonal usable.
    const ScreenInfo screen = info.Screen();
    EXPECT_GT(screen.width, 0);
    EXPECT_GT(screen.height, 0);
    EXPECT_GT(screen.dpi, 0.f);
    EXPECT_GT(screen.DiagonalInches(), 0.0);

    // The diagonal is sqrt(1080² + 1920²) ≈ 2202.9 pixels, and 2202.9 / 420 dpi ≈ 5.245 inches.
    ScreenInfo phone{1080, 1920, 420, true};
    info.SetScreenOverride(phone);
    EXPECT_EQ(info.Screen().width, 1080);
    EXPECT_NEAR(info.Screen().DiagonalInches(), 5.245, 0.01);
    // Clearing the override brings back the detected screen read earlier.
    info.SetScreenOverride(std::nullopt);
    EXPECT_EQ(info.Screen().width, screen.width);
}

TEST(SystemInfo, DataDirFromArguments) {
    const char* spaced[] = {"quorvel", "--headless", "--data-dir", "/tmp/q d"};
    EXPECT_EQ(DataDirFromArguments(4, spaced).value_or(""), "/tmp/q d");
    const char* joined[] = {"quorvel", "--data-dir=/tmp/x"};
    EXPECT_EQ(DataDirFromArguments(2, joined).value_or(""), "/tmp/x");
    // The option is the last argument, so there is no value to take and the result is empty.
    const char* dangling[] = {"quorvel", "--data-dir"};
    EXPECT_FALSE(DataDirFromArguments(2, dangling));
    const char* none[] = {"quorvel", "--size", "1080x1920"};
    EXPECT_FALSE(DataDirFromArguments(3, none));
}
