/*
 * Answers questions about the machine by asking SDL, the network interface list and the
 * environment, and hands checked URLs to an opener. The free functions hold the decisions that
 * need no object, and DesktopSystemInfo combines them with its data directory, its opener and its
 * screen values. Failures are mostly logged and replaced by a usable answer, such as English, a
 * fallback DPI or an empty interface list.
 */
#include "engine/services/SystemInfo.h"

#include "engine/services/DataLayout.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/Log.h"
#include "base/FileSystem.h"

namespace Quorvel::Engine {

// Pythagoras on the pixel size, divided by the DPI: 1920 x 1080 at 96 gives about 2203 / 96, or
// 22.9 inches. The casts make the products double, so large sizes can't overflow int. An unset DPI
// gives 0 rather than a division by zero.
double ScreenInfo::DiagonalInches() const {
    if (dpi <= 0) return 0;
    return std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) /
           dpi;
}

bool IsOpenableUrl(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.substr(0, 2) != "//" || rest.size() <= 2) return false;
    } else if (scheme == "mailto" || scheme == "market") {
        if (rest.empty()) return false;
    } else {
        return false;
    }
    // The opener passes the URL on as one argument; still, nothing that could split or hide it.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
        // 0x20; the cast keeps such bytes allowed.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

std::string DefaultDataDirectory() { return DataLayout::DefaultRoot(); }

// The first match wins, and the search skips argv[0]. A final "--data-dir" with no value after it
// matches neither form, while "--data-dir=" returns an empty string, which the constructor below
// treats as no directory given.
std::optional<std::string> DataDirFromArguments(int argc, const char* const* argv) {
    constexpr std::string_view flag = "--data-dir";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == flag && i + 1 < argc) return std::string(argv[i + 1]);
        if (arg.substr(0, flag.size() + 1) == "--data-dir=")
            return std::string(arg.substr(flag.size() + 1));
    }
    return std::nullopt;
}

DesktopSystemInfo::DesktopSystemInfo(std::string dataDirectory, Opener opener)
    : dataDirectory_(std::move(dataDirectory)), opener_(std::move(opener)) {
    if (dataDirectory_.empty()) dataDirectory_ = DefaultDataDirectory();
    while (dataDirectory_.size() > 1 && dataDirectory_.back() == '/') dataDirectory_.pop_back();
    std::string error;
    // A failure is only logged; the path is kept and the object is still built.
    if (!dataDirectory_.empty() && !FileSystem::EnsureDirectory(dataDirectory_, &error)) {
        LogError("[SystemInfo] " + error);
    }
    // SDL_OpenURL returns 0 on success, hence the comparison. OpenURL calls opener_ without
    // testing it, so it must be filled here.
    if (!opener_) opener_ = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
}

std::vector<SystemLocale> DesktopSystemInfo::PreferredLocales() const {
    std::vector<SystemLocale> out;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL ends the array with an entry whose language is null. The strings are copied, so the
        // list can be freed after the loop.
        for (SDL_Locale* l = locales; l->language; ++l) {
            SystemLocale locale;
            locale.language = l->language;
            std::transform(locale.language.begin(), locale.language.end(), locale.language.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (l->country) {
                locale.country = l->country;
                std::transform(locale.country.begin(), locale.country.end(), locale.country.begin(),
                               [](unsigned char c) { return std::toupper(c); });
            }
            // "C" and "POSIX" name no language.
            if (locale.language == "c" || locale.language == "posix" || locale.language.empty())
                continue;
            out.push_back(std::move(locale));
        }
        SDL_free(locales);
    }
    // PreferredLocale() takes front() of this list, so it must never be empty.
    if (out.empty()) out.push_back({"en", ""});
    return out;
}

bool DesktopSystemInfo::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        // The refused text may be long or hold line breaks, so it is cut to 200 bytes and cleaned
        // before logging.
        std::string shown = url.substr(0, 200);
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';  // one log line, whatever the input
        }
        LogWarning("[SystemInfo] refusing to open " + shown);
        return false;
    }
    const bool ok = opener_(url);
    if (!ok) LogWarning("[SystemInfo] the system could not open " + url);
    return ok;
}

bool AnyNetworkInterfaceUp(const std::vector<NetworkInterfaceState>& interfaces) {
    // All three conditions must hold for the same interface: one that is enabled but has no
    // carrier usually lacks IFF_RUNNING and doesn't count.
    for (auto& i : interfaces)
        if ((i.flags & IFF_UP) && (i.flags & IFF_RUNNING) && !(i.flags & IFF_LOOPBACK)) return true;
    return false;
}

std::vector<NetworkInterfaceState> ListNetworkInterfaces() {
    std::vector<NetworkInterfaceState> out;
    struct ifaddrs* list = nullptr;
    // The empty result makes IsNetworkReachable answer false unless an override is set.
    if (getifaddrs(&list) != 0) {
        LogWarning(std::string("[SystemInfo] cannot list the network interfaces: ") + std::strerror(errno));
        return out;
    }
    // getifaddrs gives one entry per address, so a name can appear several times; the reachability
    // test needs only one match.
    for (struct ifaddrs* a = list; a; a = a->ifa_next)
        out.push_back({a->ifa_name ? a->ifa_name : "", a->ifa_flags});
    freeifaddrs(list);
    return out;
}

// QUORVEL_NETWORK is consulted first: with "online" there and QUORVEL_OFFLINE=1 the answer is
// true. An unrecognised value is logged and falls through to QUORVEL_OFFLINE.
std::optional<bool> NetworkOverrideFromEnvironment() {
    if (const char* v = std::getenv("QUORVEL_NETWORK"); v && *v) {
        if (std::strcmp(v, "online") == 0) return true;
        if (std::strcmp(v, "offline") == 0) return false;
        LogWarning(std::string("[SystemInfo] QUORVEL_NETWORK=") + v + " is neither online nor offline: ignored");
    }
    const char* offline = std::getenv("QUORVEL_OFFLINE");
    if (offline && std::strcmp(offline, "1") == 0) return false;
    return std::nullopt;
}

bool DesktopSystemInfo::IsNetworkReachable() const {
    // The condition tests whether an override exists, not its value, so a forced false is returned
    // too.
    if (auto forced = NetworkOverrideFromEnvironment()) return *forced;
    return AnyNetworkInterfaceUp(ListNetworkInterfaces());
}

// An override comes first, then the answer kept from an earlier borrowed start, and only then SDL
// is asked about display 0.
ScreenInfo DesktopSystemInfo::Screen() const {
    if (screenOverride_) return *screenOverride_;
    if (borrowedScreen_) return *borrowedScreen_;
    ScreenInfo info;
    // The video subsystem is reference-counted: borrowing it here leaves the App's untouched.
    const bool borrowed = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    // Video is started only when it isn't already running. A failure returns a size of 0 x 0 and
    // isn't kept, so the next call tries again.
    if (borrowed && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogWarning(std::string("[SystemInfo] no video subsystem: ") + SDL_GetError());
        info.dpi = kFallbackDpi;
        return info;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
        info.width = mode.w;
        info.height = mode.h;
    }
    float ddpi = 0;
    // Implausible values (some drivers report 0 or 1) fall back as well.
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi >= 20 && ddpi <= 2000) {
        info.dpi = ddpi;
        info.dpiKnown = true;
    } else {
        // dpiKnown stays false, which lets a caller tell this assumed value from a measured one.
        info.dpi = kFallbackDpi;
    }
    if (borrowed) {
        // Balances the start above; it must run only when this call made that start.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Starting the video subsystem is costly (a display connection): ask once.
        borrowedScreen_ = info;
    }
    return info;
}

int DesktopSystemInfo::SystemRamMB() const {
    return SDL_GetSystemRAM();
}

}  // namespace Quorvel::Engine
