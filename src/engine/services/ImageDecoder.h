#pragma once
// Image decoding off the main thread, results delivered on it at Poll.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/AsyncOperation.h"
#include "base/Image.h"
#include "engine/services/ServicePoll.h"
#include "engine/services/WorkQueue.h"

namespace Quorvel::Engine {

class ImageLoad : public AsyncOperation {
public:
    // Valid once done: the picture, or nothing with `Error()` saying why.
    const std::optional<Image>& Result() const { return image_; }
    bool Succeeded() const { return IsDone() && image_.has_value(); }
    const std::string& Error() const { return error_; }
    // Moves the pixels out (the result is empty afterwards).
    std::optional<Image> TakeImage() { return std::exchange(image_, std::nullopt); }

    // For the services that produce it.
    void Complete(std::optional<Image> image, std::string error) {
        image_ = std::move(image);
        error_ = std::move(error);
        Finish();
    }

private:
    std::optional<Image> image_;
    std::string error_;
};

// Work on a decoded picture that runs on the decoding thread before the picture is delivered, so
// that the main thread gets it ready to use. It may touch only the image and what it owns itself.
using AfterDecode = std::function<void(Image&)>;

class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    virtual std::shared_ptr<ImageLoad> Decode(std::vector<std::uint8_t> bytes, DecodeOptions options = {},
                                              AfterDecode after = {}) = 0;
    // A local file, by path or "file://" URL, read and decoded off the main thread.
    virtual std::shared_ptr<ImageLoad> DecodeFile(const std::string& path, DecodeOptions options = {},
                                                  AfterDecode after = {}) = 0;
};

class DesktopImageDecoder : public IImageDecoder, public Pollable {
public:
    // threads <= 0: one less than the cores, at least 1, at most 4.
    explicit DesktopImageDecoder(int threads = 0);
    std::shared_ptr<ImageLoad> Decode(std::vector<std::uint8_t> bytes, DecodeOptions options = {},
                                      AfterDecode after = {}) override;
    std::shared_ptr<ImageLoad> DecodeFile(const std::string& path, DecodeOptions options = {},
                                          AfterDecode after = {}) override;
    void Poll() override;
    size_t Outstanding() const { return queue_.Outstanding(); }

private:
    WorkQueue queue_;
};

}  // namespace Quorvel::Engine
