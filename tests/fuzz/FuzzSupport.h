#pragma once
// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput and, where it needs one,
// LLVMFuzzerInitialize. Built with -fsanitize=fuzzer they are libFuzzer programs; otherwise
// ReplayMain.cpp runs them over the files named on the command line (the seed corpus and the inputs
// that once crashed), as a regular test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QuorvelFuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A file of this process holding `data`, on a memory file system when there is one (libzip reads
// archives by path). The same path every call.
const std::string& WriteInput(const std::uint8_t* data, std::size_t size, const char* suffix);

}  // namespace QuorvelFuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
