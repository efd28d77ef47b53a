/*
 * Chooses the player's language, loads the string tables and looks texts up in them. Init maps the
 * system language to a table name and then loads every listed table, after which look-ups read
 * memory only. The current language also drives line breaking, which is told of each change made
 * through SetLocale, and the layout direction, which asks this module through a callback.
 */
#include "ui/locale/LocaleModule.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/Font.h"
#include "engine/LayoutDirection.h"
#include "engine/Log.h"
#include "engine/services/Services.h"
#include "frame/RuntimeDef.h"

namespace Quorvel::Module {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Traditional script: named outright ("zh-Hant", "zh_Hant_TW") or implied by the region.
bool IsTraditionalChinese(const std::string& lang, const std::string& country) {
    // A script name outranks the region: "hans" with country "HK" is simplified, although "HK"
    // alone means traditional.
    const std::string all = Lower(lang) + "_" + Lower(country);
    if (all.find("hant") != std::string::npos) return true;
    if (all.find("hans") != std::string::npos) return false;
    const std::string c = Lower(country);
    return c == "tw" || c == "hk" || c == "mo";
}

}  // namespace

namespace {
// The module whose language gives the layout direction (the newest one, in tests with several).
const LocaleModule* g_directionSource = nullptr;
}  // namespace

LocaleModule::LocaleModule() : localeList(LocaleType::All.begin(), LocaleType::All.end()) {
    g_directionSource = this;
    Engine::LayoutDirection::SetRightToLeftSource([this] { return IsRightToLeft(); });
}

LocaleModule::~LocaleModule() {
    // An older module that goes away must leave a newer one's callback in place; the current
    // source must remove its own, which captures this.
    if (g_directionSource != this) return;
    g_directionSource = nullptr;
    Engine::LayoutDirection::SetRightToLeftSource(nullptr);
}

// "pt_BR" is lowered and cut into "pt" and "br", giving Portuguese; "zh-Hant-HK" leaves "hant-hk"
// for the script test. A language not listed, such as "nl", gives English.
std::string LocaleModule::LocaleForSystemLanguage(const Engine::SystemLocale& system) {
    // Some systems give "zh-Hant" or "pt_BR" as the language itself.
    std::string lang = Lower(system.language);
    std::string rest;
    if (const auto cut = lang.find_first_of("-_"); cut != std::string::npos) {
        rest = lang.substr(cut + 1);
        lang.resize(cut);
    }
    if (lang == "ar") return LocaleType::Arabic;
    if (lang == "zh") {
        return IsTraditionalChinese(rest, system.country) ? LocaleType::TChinese : LocaleType::SChinese;
    }
    if (lang == "fr") return LocaleType::French;
    if (lang == "de") return LocaleType::German;
    if (lang == "it") return LocaleType::Italian;
    if (lang == "ja") return LocaleType::Japanese;
    if (lang == "pt") return LocaleType::Portuguese;
    if (lang == "es") return LocaleType::Spainish;
    return LocaleType::English;
}

// With the default list "locale_pt", the last, leads back to "locale_en". An empty list leaves the
// language as it is.
std::string LocaleModule::NextLocale(const std::string& current, const std::vector<std::string>& list) {
    if (list.empty()) return current;
    const auto it = std::find(list.begin(), list.end(), current);
    if (it == list.end()) return list.front();
    const auto next = it + 1;
    return next == list.end() ? list.front() : *next;
}

// All or nothing: one value that is not a string empties out again, so the caller gets no
// half-filled table. error may be null.
bool LocaleModule::ParseTable(std::string_view json, Table& out, std::string* error) {
    out.clear();
    // The false turns exceptions off; a syntax error comes back as a discarded value instead.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        if (error) *error = "not a JSON object";
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        if (!value.is_string()) {
            if (error) *error = "the value of \"" + key + "\" is not a string";
            out.clear();
            return false;
        }
        out.emplace(key, value.get<std::string>());
    }
    return true;
}

void LocaleModule::Init() {
    if (isInited) return;
    curLocale = LocaleForSystemLanguage(Engine::Services::Get().System().PreferredLocale());
    Engine::SetLineBreakLocale(LineBreakLocaleOf(curLocale));
    Engine::LogInfo("[LocaleModule] Init : " + curLocale);
    LoadAllLocaleConfig();
}

void LocaleModule::LoadAllLocaleConfig() {
    localeDict.clear();
    auto& assets = Engine::Services::Get().Assets();
    // Drops the leading slash: "/b.bundle" becomes "b.bundle".
    const std::string bundle = std::string(LocaleBundlePath).substr(1);
    for (const std::string& name : localeList) {
        std::optional<std::string> text = assets.ReadText(bundle, name);
        if (!text) {
            Engine::LogError("[LocaleModule] LoadAllString : load " + name + " failed!");
            continue;
        }
        Table table;
        std::string why;
        if (!ParseTable(*text, table, &why)) {
            // A damaged table is a fault of the package; the other languages still load.
            Engine::LogError("[LocaleModule] LoadAllString : " + name + " is damaged: " + why);
            continue;
        }
        localeDict.emplace(name, std::move(table));
    }
    // Set even if tables failed to load, so a later Init does not try again; calling this method
    // directly does reload them.
    isInited = true;
}

// The English fall-back covers a missing key, not a missing table. If "locale_it" was not loaded,
// key CONTINUE gives "locale_it String Not Found - CONTINUE" and a warning.
std::string LocaleModule::GetLocale(const std::string& key) const {
    const auto cur = localeDict.find(curLocale);
    if (cur == localeDict.end()) {
        Engine::LogWarning("[LocaleModule] GetLocale : " + curLocale + " Locale Not Found");
        return curLocale + " String Not Found - " + key;
    }
    if (const auto it = cur->second.find(key); it != cur->second.end()) return it->second;
    if (const auto en = localeDict.find(LocaleType::English); en != localeDict.end()) {
        if (const auto it = en->second.find(key); it != en->second.end()) return it->second;
    }
    return key;
}

std::string LocaleModule::GetLocale(const std::string& key, const std::vector<std::string>& args) const {
    const std::string text = GetLocale(key);
    FormatResult r = FormatComposite(text, args);
    if (!r.ok) {
        Engine::LogError("[LocaleModule] GetLocale : " + key + " in " + curLocale + ": " + r.problem);
    }
    // A member of a local is not moved implicitly on return, so the move saves a copy. Badly
    // formed text is logged above but still returned.
    return std::move(r.text);
}

void LocaleModule::SetLocale(const std::string& locale) {
    // Writing curLocale directly would leave line breaking on the old language, so changes belong
    // here.
    curLocale = locale;
    Engine::SetLineBreakLocale(LineBreakLocaleOf(curLocale));
}

std::string LocaleModule::LineBreakLocaleOf(const std::string& locale) {
    static const std::map<std::string, std::string> icu = {
        {LocaleType::English, "en"},     {LocaleType::Japanese, "ja@lw=phrase"}, {LocaleType::SChinese, "zh_Hans"},
        {LocaleType::TChinese, "zh_Hant"}, {LocaleType::Spainish, "es"},        {LocaleType::German, "de"},
        {LocaleType::French, "fr"},      {LocaleType::Italian, "it"},          {LocaleType::Arabic, "ar"},
        {LocaleType::Portuguese, "pt"},
    };
    const auto it = icu.find(locale);
    // Any name outside the table is broken into lines as English.
    return it == icu.end() ? "en" : it->second;
}

void LocaleModule::SetNextLocale() {
    SetLocale(NextLocale(curLocale, localeList));
    Engine::Services::Get().Prefs().SetString(Utility::RuntimeDef::LocaleKey, curLocale);
}

bool LocaleModule::IsLocaleChinese() const {
    return curLocale == LocaleType::SChinese || curLocale == LocaleType::TChinese;
}

}  // namespace Quorvel::Module
