/*
 * Picks each package password on first use, a non-empty environment variable before the build's
 * default, and keeps it for the rest of the process.
 */
#include "base/PackagePasswords.h"

#include <cstdlib>

#if !defined(QUORVEL_DEFAULT_UNZIP_INNER_PW) || !defined(QUORVEL_DEFAULT_UNZIP_OUTTER_PW)
#error "the build must define the default package passwords"
#endif

namespace Quorvel::Utility::PackagePasswords {
namespace {

std::string Setting(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    return (value != nullptr && *value != '\0') ? std::string(value) : std::string(builtIn);
}

}  // namespace

const std::string& Inner() {
    // Initialised once, even with several threads calling; later changes to the variable have no
    // effect.
    static const std::string v = Setting(InnerVar, QUORVEL_DEFAULT_UNZIP_INNER_PW);
    return v;
}

const std::string& Outter() {
    static const std::string v = Setting(OutterVar, QUORVEL_DEFAULT_UNZIP_OUTTER_PW);
    return v;
}

}  // namespace Quorvel::Utility::PackagePasswords
