/*
 * Resolves the endpoints, contact details and passwords that the rest of the program reads as
 * settings. Most getters run Setting once and keep the result in a function-local static, so the
 * references they return stay valid and concurrent first calls are safe. The two unzip passwords
 * come from PackagePasswords instead, and the file roots are worked out from the URLs on each
 * call.
 */
#include "frame/RuntimeDef.h"

#include <cstdlib>

#include "base/PackagePasswords.h"
#include "engine/services/Http.h"

#ifndef QUORVEL_DEFAULT_CONFIG_URL
#error "the build must define the default settings"
#endif

namespace Quorvel::Utility {
namespace {

// A variable that is set but empty counts as unset, so a setting cannot be blanked through the
// environment.
std::string Setting(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    return (value != nullptr && *value != '\0') ? std::string(value) : std::string(builtIn);
}

// Strips every trailing slash: "cfg//" becomes "cfg", and a string of slashes alone becomes empty.
std::string WithoutFinalSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Appends a slash only where none ends the string; an empty string becomes "/".
std::string WithFinalSlash(std::string url) {
    if (url.empty() || url.back() != '/') url.push_back('/');
    return url;
}

}  // namespace

const std::string& RuntimeDef::ConfigUrl() {
    static const std::string v =
        WithoutFinalSlash(Setting(ConfigUrlVar, QUORVEL_DEFAULT_CONFIG_URL));
    return v;
}
const std::string& RuntimeDef::LevelUrl() {
    static const std::string v = WithFinalSlash(Setting(LevelUrlVar, QUORVEL_DEFAULT_LEVEL_URL));
    return v;
}
const std::string& RuntimeDef::PPUrl() {
    static const std::string v = Setting(PPUrlVar, QUORVEL_DEFAULT_PP_URL);
    return v;
}
const std::string& RuntimeDef::TOSUrl() {
    static const std::string v = Setting(TOSUrlVar, QUORVEL_DEFAULT_TOS_URL);
    return v;
}
const std::string& RuntimeDef::SupportEmail() {
    static const std::string v = Setting(SupportEmailVar, QUORVEL_DEFAULT_SUPPORT_EMAIL);
    return v;
}
const std::string& RuntimeDef::StoreUrl() {
    static const std::string v = Setting(StoreUrlVar, QUORVEL_DEFAULT_STORE_URL);
    return v;
}
const std::string& RuntimeDef::UnzipInnerPw() { return PackagePasswords::Inner(); }
const std::string& RuntimeDef::UnzipOutterPw() { return PackagePasswords::Outter(); }
const std::string& RuntimeDef::ArchivePassword() {
    static const std::string v = Setting(ArchivePasswordVar, QUORVEL_DEFAULT_ARCHIVE_PASSWORD);
    return v;
}

std::string RuntimeDef::ConfigFileRoot() { return Engine::FileUrlPath(ConfigUrl()).value_or(""); }
std::string RuntimeDef::LevelFileRoot() { return Engine::FileUrlPath(LevelUrl()).value_or(""); }
// An empty root means the setting is no file URL, so one local and one web endpoint give false.
bool RuntimeDef::EndpointsAreLocal() { return !ConfigFileRoot().empty() && !LevelFileRoot().empty(); }

}  // namespace Quorvel::Utility
