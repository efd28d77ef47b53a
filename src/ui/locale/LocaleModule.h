#pragma once
// The player's language and every text of the game. All string tables are read once at start
// from the string-table archive; a look-up is a few map probes with no file access.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/services/SystemInfo.h"
#include "frame/Singleton.h"
#include "ui/locale/CompositeFormat.h"
#include "ui/locale/LocaleType.h"

namespace Quorvel::Module {

class LocaleModule : public Singleton<LocaleModule> {
public:
    using Table = std::unordered_map<std::string, std::string>;

    // The string-table archive below the shipped-files directory.
    static constexpr const char* LocaleBundlePath = "/b.bundle";

    LocaleModule();
    ~LocaleModule() override;

    // Once per process: the language of the device, then every table. A second call does nothing.
    void Init();
    // Reads every table of localeList from the archive and sets isInited. A missing or damaged
    // table is logged and skipped.
    void LoadAllLocaleConfig();

    // The text of `key` in the current language; else the English text; else the key itself.
    std::string GetLocale(const std::string& key) const;
    // The same with {0}, {1}, ... replaced by `args`.
    std::string GetLocale(const std::string& key, const std::vector<std::string>& args) const;
    template <class... A>
        requires(sizeof...(A) > 0)
    std::string GetLocale(const std::string& key, const A&... args) const {
        return GetLocale(key, std::vector<std::string>{ToFormatArg(args)...});
    }
    // The current language name.
    const std::string& GetLocale() const { return curLocale; }
    // Makes `locale` current; no check that its table is loaded.
    void SetLocale(const std::string& locale);
    // The locale text is broken into lines by ("ja@lw=phrase" for Japanese: whole phrases).
    static std::string LineBreakLocaleOf(const std::string& locale);
    // The next language of localeList (wrapping; an unknown current language counts as before the
    // first), stored under the preference "Locale".
    void SetNextLocale();
    bool IsLocaleChinese() const;
    // Arabic reads from the right: the screens are laid out mirrored (engine/LayoutDirection.h).
    bool IsRightToLeft() const { return curLocale == LocaleType::Arabic; }

    // Language name for a system language: the table of the choice in Init.
    static std::string LocaleForSystemLanguage(const Engine::SystemLocale& system);
    // The language after `current` in `list`, as SetNextLocale walks it.
    static std::string NextLocale(const std::string& current, const std::vector<std::string>& list);
    // Parses one string table; false (with `error` set) unless it is a JSON object of strings.
    static bool ParseTable(std::string_view json, Table& out, std::string* error);

    std::unordered_map<std::string, Table> localeDict;
    std::string curLocale = LocaleType::English;
    std::vector<std::string> localeList;
    bool isInited = false;
};

}  // namespace Quorvel::Module
