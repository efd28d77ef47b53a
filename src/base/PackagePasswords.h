#pragma once
// The passwords of a level package's two zip layers, shared by the game (RuntimeDef) and the level
// builder: the environment variable when it is set and not empty, else this build's default.
#include <string>

namespace Quorvel::Utility::PackagePasswords {

inline constexpr const char* InnerVar = "QUORVEL_UNZIP_INNER_PW";
inline constexpr const char* OutterVar = "QUORVEL_UNZIP_OUTTER_PW";

const std::string& Inner();
const std::string& Outter();

}  // namespace Quorvel::Utility::PackagePasswords
