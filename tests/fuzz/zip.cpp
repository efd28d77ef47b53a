// A level package: the outer archive with its password, the inner archive of each ".dat" entry with
// the inner password, in memory and unpacked into a folder as the paint screen does.
#include <filesystem>

#include "FuzzSupport.h"
#include "base/Zip.h"
#include "frame/RuntimeDef.h"

using namespace Quorvel::Utility;

namespace {
UnzipLimits Limits() {
    UnzipLimits limits;  // small, so that the fuzzer spends its time on the parser
    limits.maxTotalBytes = 8u << 20;
    limits.maxEntryCount = 64;
    return limits;
}

void Inner(const std::vector<std::pair<std::string, ZipBytes>>& entries) {
    for (const auto& [name, bytes] : entries) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
        const std::string& path = QuorvelFuzz::WriteInput(bytes.data(), bytes.size(), ".dat");
        UnzipToMemory(path, Quorvel::Utility::RuntimeDef::UnzipInnerPw(), Limits());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = QuorvelFuzz::WriteInput(data, size, ".pdf");
    if (auto outer = UnzipToMemory(path, Quorvel::Utility::RuntimeDef::UnzipOutterPw(), Limits())) Inner(*outer);
    if (auto plain = UnzipToMemory(path, Quorvel::Utility::RuntimeDef::UnzipInnerPw(), Limits())) Inner(*plain);
    const std::string out = path + ".out";
    auto unpacked = UnzipToDirectory(path, out, Quorvel::Utility::RuntimeDef::UnzipOutterPw(), Limits());
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out, ec)) {
        // Nothing lands outside the folder, and nothing but plain files and folders inside it.
        if (!e.is_regular_file() && !e.is_directory()) __builtin_trap();
    }
    if (!unpacked && std::filesystem::exists(out, ec) && !std::filesystem::is_empty(out, ec)) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(out, ec))
            if (e.is_regular_file()) __builtin_trap();  // a failure leaves no new file
    }
    std::filesystem::remove_all(out, ec);
    return 0;
}
