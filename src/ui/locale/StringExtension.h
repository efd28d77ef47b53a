#pragma once
// The one way a text key becomes text in the player's language:
//   StringExtension::ToLocale("POPUP_LOAD_FAILED")
//   StringExtension::ToLocale("QUIT_CONFIRM_PROG", preProgress)
#include <string>
#include <vector>

#include "ui/locale/LocaleModule.h"

namespace Quorvel::UI {

struct StringExtension {
    // The text of `key`; the key itself once the localisation module is gone (shutdown).
    static std::string ToLocale(const std::string& key) {
        auto* m = Module::LocaleModule::Instance();
        return m ? m->GetLocale(key) : key;
    }
    static std::string ToLocale(const std::string& key, const std::vector<std::string>& args) {
        auto* m = Module::LocaleModule::Instance();
        return m ? m->GetLocale(key, args) : key;
    }
    template <class... A>
        requires(sizeof...(A) > 0)
    static std::string ToLocale(const std::string& key, const A&... args) {
        return ToLocale(key, std::vector<std::string>{Module::ToFormatArg(args)...});
    }
};

}  // namespace Quorvel::UI
