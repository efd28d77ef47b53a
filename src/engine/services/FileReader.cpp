/*
 * Reads whole files on a work queue and completes each request from Poll, so its fields change
 * only on the polling thread.
 */
#include "engine/services/FileReader.h"

#include "base/FileSystem.h"

namespace Quorvel::Engine {

DesktopFileReader::DesktopFileReader(int threads) : queue_("FileReader", threads) {}

std::shared_ptr<FileRead> DesktopFileReader::Read(const std::string& path) {
    auto op = std::make_shared<FileRead>(FileSystem::StripFileScheme(path));
    queue_.Submit([op, path = op->Path()]() -> WorkQueue::Delivery {
        std::string error;
        auto bytes = FileSystem::ReadFile(path, &error);
        const bool ok = bytes.has_value();
        // The worker never writes to `op`; this delivery does, and its captured pointer keeps the
        // request alive if the caller drops theirs.
        return [op, ok, bytes = ok ? std::move(*bytes) : std::vector<std::uint8_t>(),
                error = std::move(error)]() mutable {
            op->Complete(ok, std::move(bytes), std::move(error));
        };
    });
    return op;
}

void DesktopFileReader::Poll() {
    queue_.Poll();
}

}  // namespace Quorvel::Engine
