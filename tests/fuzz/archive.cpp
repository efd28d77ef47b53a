// The encrypted archives (".sv", cached ".dat"): Base64, DES-CBC and its padding, then the records.
#include "FuzzSupport.h"
#include "Records.h"
#include "frame/RuntimeDef.h"

using Quorvel::Utility::ArchiveUtility;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = QuorvelFuzz::Text(data, size);
    const std::string& password = Quorvel::Utility::RuntimeDef::ArchivePassword();
    if (auto plain = ArchiveUtility::DESDecryption(text, password)) QuorvelFuzz::ReadEveryRecord(*plain);
    // Read from a file as the game does (a byte-order mark dropped, the whole file or nothing).
    if (auto plain = ArchiveUtility::LoadText(QuorvelFuzz::WriteInput(data, size, ".sv"), true))
        QuorvelFuzz::ReadEveryRecord(*plain);
    // Whatever is encrypted decrypts to itself.
    auto cipher = ArchiveUtility::DESEncryption(text, password);
    if (!cipher) __builtin_trap();
    auto back = ArchiveUtility::DESDecryption(*cipher, password);
    if (size > 0 && (!back || *back != text)) __builtin_trap();
    return 0;
}
