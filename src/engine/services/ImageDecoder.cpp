/*
 * Runs DecodeImage and LoadImageFile as jobs on a WorkQueue and hands the outcome back through a
 * shared ImageLoad. Each job decodes, applies the caller's AfterDecode step and returns a delivery
 * closure; only that closure touches the ImageLoad, so its fields are not written while decoding
 * is still under way.
 */
#include "engine/services/ImageDecoder.h"

#include <algorithm>
#include <exception>
#include <string>
#include <thread>

#include "base/FileSystem.h"

namespace Quorvel::Engine {
namespace {
// A positive request is taken as given. Otherwise 8 cores give 4 threads, 2 give 1, and an unknown
// count, reported as 0, also gives 1.
int DefaultThreads(int threads) {
    if (threads > 0) return threads;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 4);
}

// A step that throws fails the load as a decode error would.
void RunAfter(const AfterDecode& after, std::optional<Image>& image, std::string& error) {
    if (!image || !after) return;
    try {
        after(*image);
    } catch (const std::exception& e) {
        image.reset();
        error = std::string("after decoding: ") + e.what();
    }
}
}  // namespace

DesktopImageDecoder::DesktopImageDecoder(int threads)
    : queue_("ImageDecoder", DefaultThreads(threads)) {
    InitImageCodecs();
}

std::shared_ptr<ImageLoad> DesktopImageDecoder::Decode(std::vector<std::uint8_t> bytes, DecodeOptions options,
                                                       AfterDecode after) {
    auto op = std::make_shared<ImageLoad>();
    queue_.Submit([op, bytes = std::move(bytes), options, after = std::move(after)]() -> WorkQueue::Delivery {
        std::string error;
        auto image = DecodeImage(bytes, options, &error);
        RunAfter(after, image, error);
        return [op, image = std::move(image), error = std::move(error)]() mutable {
            op->Complete(std::move(image), std::move(error));
        };
    });
    return op;
}

std::shared_ptr<ImageLoad> DesktopImageDecoder::DecodeFile(const std::string& path, DecodeOptions options,
                                                           AfterDecode after) {
    auto op = std::make_shared<ImageLoad>();
    // The path is captured as a string of its own, since the caller's reference may be gone when
    // the job runs.
    queue_.Submit([op, path = FileSystem::StripFileScheme(path), options,
                   after = std::move(after)]() -> WorkQueue::Delivery {
        std::string error;
        auto image = LoadImageFile(path, options, &error);
        RunAfter(after, image, error);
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
