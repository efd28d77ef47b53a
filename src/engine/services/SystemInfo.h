#pragma once
// Facts about the device and the system hand-offs: language, URL opener, reachability, screen,
// memory and the data directory.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Engine {

struct SystemLocale {
    std::string language;  // ISO 639 code, lower case: "en", "zh"
    std::string country;   // ISO 3166 code, upper case, may be empty: "US", "TW"
};

struct ScreenInfo {
    int width = 0;   // pixels
    int height = 0;  // pixels
    float dpi = 0;   // diagonal dots per inch
    bool dpiKnown = false;
    // Diagonal in inches from the pixel size and the DPI.
    double DiagonalInches() const;
};

class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // The user's languages, most preferred first; never empty ("en" when the system names none).
    virtual std::vector<SystemLocale> PreferredLocales() const = 0;
    SystemLocale PreferredLocale() const { return PreferredLocales().front(); }
    // Hands an http, https, mailto or market (store page) URL to the system; anything else is
    // refused. True when handed over.
    virtual bool OpenURL(const std::string& url) = 0;
    virtual bool IsNetworkReachable() const = 0;
    virtual ScreenInfo Screen() const = 0;
    // Megabytes of main memory.
    virtual int SystemRamMB() const = 0;
    // The private data directory, ending without "/"; created when missing.
    virtual std::string DataDirectory() const = 0;
};

// One network interface as the system lists it (getifaddrs: name and IFF_* flags).
struct NetworkInterfaceState {
    std::string name;
    unsigned flags = 0;
};
// True when an interface is up and running and is not the loopback.
bool AnyNetworkInterfaceUp(const std::vector<NetworkInterfaceState>& interfaces);
// The system's interfaces (empty when they cannot be listed).
std::vector<NetworkInterfaceState> ListNetworkInterfaces();
// QUORVEL_NETWORK=online -> true, offline -> false; QUORVEL_OFFLINE=1 -> false; otherwise none.
std::optional<bool> NetworkOverrideFromEnvironment();

// True for http, https, mailto and market URLs without control characters or spaces.
bool IsOpenableUrl(std::string_view url);

class DesktopSystemInfo : public ISystemInfo {
public:
    using Opener = std::function<bool(const std::string& url)>;
    static constexpr float kFallbackDpi = 96.0f;

    // dataDirectory empty: SDL's pref path for Quorvel. opener empty: SDL_OpenURL.
    explicit DesktopSystemInfo(std::string dataDirectory = {}, Opener opener = {});

    std::vector<SystemLocale> PreferredLocales() const override;
    bool OpenURL(const std::string& url) override;
    // A network interface other than loopback is up and running. QUORVEL_NETWORK=online or
    // offline decides instead (tests, kiosks); QUORVEL_OFFLINE=1 is the older form of offline.
    bool IsNetworkReachable() const override;
    ScreenInfo Screen() const override;
    int SystemRamMB() const override;
    std::string DataDirectory() const override { return dataDirectory_; }

    // Headless runs and tests set the screen they pretend to have.
    void SetScreenOverride(std::optional<ScreenInfo> screen) { screenOverride_ = screen; }

private:
    std::string dataDirectory_;
    Opener opener_;
    std::optional<ScreenInfo> screenOverride_;
    mutable std::optional<ScreenInfo> borrowedScreen_;
};

// The per-user data directory (DataLayout::DefaultRoot), without the final "/"; empty when there is
// no home directory.
std::string DefaultDataDirectory();

// The value after "--data-dir" (or "--data-dir=DIR") in the program arguments, if any.
std::optional<std::string> DataDirFromArguments(int argc, const char* const* argv);

}  // namespace Quorvel::Engine
