/*
 * Builds the readable type name that Singleton puts into its node's name, using the raw name when
 * demangling fails.
 */
#include "frame/Singleton.h"

namespace Quorvel::Module {

std::string DottedTypeName(const std::type_info& t) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && dem ? dem.get() : t.name();
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

}  // namespace Quorvel::Module
