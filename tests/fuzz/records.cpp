// The catalogue documents and lists (served and cached), and the player's records as plain text.
#include "FuzzSupport.h"
#include "Records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuorvelFuzz::ReadEveryRecord(QuorvelFuzz::Text(data, size));
    return 0;
}
