#pragma once
// Opening a level package from outside (the cache, the shipped files, an endpoint). Both layers are
// unpacked into a fresh folder of their own, and a package may hold only its own level's entries:
// the outer layer "<id>.dat", the inner one the folder "<id>/" with the picture's four files. So
// nothing a package carries can replace another picture's files or another cache file.
#include <optional>
#include <string>
#include <vector>

#include "base/Zip.h"

namespace Quorvel::Utility {

class LevelPackage {
public:
    // The four files of a picture, relative to the folder the inner layer unpacks into.
    static std::vector<std::string> PictureFiles(const std::string& level);
    static std::string InnerFileName(const std::string& level) { return level + ".dat"; }

    // Unpacks `package` into `work` (emptied first) and checks both layers. On success the
    // picture's folder is `work`/inner/<level> and is returned; on failure `work` is removed and
    // `error` says why.
    static std::optional<std::string> Unpack(const std::string& package, const std::string& work,
                                             const std::string& level, const std::string& outerPw,
                                             const std::string& innerPw, std::string* error = nullptr);

    // Unpacks `package` beside `dir`/<level> and moves the picture's folder into place whole
    // (replacing an older one), so the folder is either the old one or the whole new one. False
    // (logged) when the package does not open or holds anything but its own entries.
    static bool UnpackInto(const std::string& package, const std::string& dir, const std::string& level,
                           const std::string& outerPw, const std::string& innerPw, std::string* error = nullptr);
};

}  // namespace Quorvel::Utility
