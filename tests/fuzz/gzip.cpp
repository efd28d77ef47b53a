// Bodies of the configuration endpoint: gzip or plain, capped, then read as a catalogue list.
#include "FuzzSupport.h"
#include "Records.h"
#include "content/Gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> body(data, data + size);
    constexpr std::size_t kMax = 1u << 20;
    auto text = Quorvel::Utility::BodyText(body, kMax);
    if (Quorvel::Utility::LooksGzip(body)) {
        auto unpacked = Quorvel::Utility::Gunzip(body, kMax);
        if (unpacked && unpacked->size() > kMax) __builtin_trap();
        if (unpacked.has_value() != text.has_value()) __builtin_trap();
    }
    if (text) QuorvelFuzz::ReadRecord<Quorvel::Module::LevelConfig>(*text);
    return 0;
}
