#pragma once
// H.264 in an MP4 file through FFmpeg's libraries (libavcodec, libavformat, libswscale). Frames come
// in as 4-byte pixels of any size; swscale fits them to the video's size and converts them to
// YUV 4:2:0. Not thread-safe: one encoder is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "base/Image.h"

namespace Quorvel::Engine {

struct VideoSettings {
    int width = 1080;
    int height = 1080;
    int fps = 30;
    int threads = 2;                  // encoder threads
    std::string preset = "veryfast";  // libx264's speed preset (other encoders ignore it)
    int crf = 23;                     // libx264's constant quality
};

// One source frame: `width` x `height` pixels of 4 bytes, `stride` bytes a row.
struct VideoFrameView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelLayout layout = PixelLayout::RGBA;
    bool bottomRowFirst = false;
};

class VideoEncoder {
public:
    // The name of the H.264 encoder FFmpeg offers (libx264 first), or empty when there is none.
    static std::string H264EncoderName();

    // Creates `path` (the container is MP4 whatever the file's name). Nullptr and `error` set when
    // no H.264 encoder opens or the file cannot be made.
    static std::unique_ptr<VideoEncoder> Open(const std::string& path, const VideoSettings& settings,
                                              std::string* error);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Converts and encodes one frame. False on an encoder or write failure (Error() says why).
    bool AddFrame(const VideoFrameView& frame);
    // The last converted frame once more, without converting it again (a still stretch).
    bool RepeatFrame();
    // Flushes the encoder and writes the file's index. False when that fails; the file is then
    // incomplete and the caller removes it.
    bool Finish();

    int FrameCount() const { return frames_; }
    const std::string& Error() const { return error_; }
    const std::string& EncoderName() const { return encoderName_; }

private:
    VideoEncoder() = default;
    bool Send(bool flush);
    struct State;
    std::unique_ptr<State> s_;
    int frames_ = 0;
    bool haveFrame_ = false;
    bool finished_ = false;
    std::string error_;
    std::string encoderName_;
};

}  // namespace Quorvel::Engine
