#include "engine/services/ImageDecoder.h"

#include <algorithm>
#include <thread>

#include "engine/services/FileSystem.h"

namespace Quorvel::Engine {
namespace {
int DefaultThreads(int threads) {
    if (threads > 0) return threads;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 4);
}
}  // namespace

DesktopImageDecoder::DesktopImageDecoder(int threads)
    : queue_("ImageDecoder", DefaultThreads(threads)) {
    InitImageCodecs();
}

std::shared_ptr<ImageLoad> DesktopImageDecoder::Decode(std::vector<std::uint8_t> bytes,
                                                       DecodeOptions options) {
    auto op = std::make_shared<ImageLoad>();
    queue_.Submit([op, bytes = std::move(bytes), options]() -> WorkQueue::Delivery {
        std::string error;
        auto image = DecodeImage(bytes, options, &error);
        return [op, image = std::move(image), error = std::move(error)]() mutable {
            op->Complete(std::move(image), std::move(error));
        };
    });
    return op;
}

std::shared_ptr<ImageLoad> DesktopImageDecoder::DecodeFile(const std::string& path,
                                                           DecodeOptions options) {
    auto op = std::make_shared<ImageLoad>();
    queue_.Submit([op, path = FileSystem::StripFileScheme(path), options]() -> WorkQueue::Delivery {
        std::string error;
        auto image = LoadImageFile(path, options, &error);
        return [op, image = std::move(image), error = std::move(error)]() mutable {
            op->Complete(std::move(image), std::move(error));
        };
    });
    return op;
}

void DesktopImageDecoder::Poll() {
    queue_.Poll();
}

}  // namespace Quorvel::Engine
