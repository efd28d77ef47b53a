#pragma once
// HTTP GET. Requests run on the libcurl multi interface, advanced once per frame by Poll on the
// main thread (no threads of our own; name resolution is libcurl's threaded resolver).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/services/AsyncOperation.h"
#include "base/Image.h"

namespace Quorvel::Engine {

struct HttpOptions {
    // Sent as given, e.g. {"accept-encoding", "gzip"}; a body with that encoding then arrives as is
    // (0x1F 0x8B ...) for the caller to unpack.
    std::vector<std::pair<std::string, std::string>> headers;
    // Set: libcurl sends this Accept-Encoding ("" = every encoding it knows) and decodes the body.
    std::optional<std::string> acceptEncoding;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{60000};
    // A transfer that receives nothing for this long ends as a timed-out network error, however
    // long its total allowance (a server that stops sending mid-body). 0: only the total counts.
    std::chrono::milliseconds stallTimeout{0};
    // A longer body ends the request with a network error and TooLarge(); 0 = no cap. The default
    // only stops a runaway response; set a tighter one where the expected size is known.
    std::uint64_t maxBytes = 256ull << 20;
    // Decode a successful body as a picture (by content) off the main thread; the request is done
    // when the picture is.
    bool decodeImage = false;
    DecodeOptions imageOptions;
    // A file:// URL is read only when this is set (the folder of an endpoint setting that is a
    // file URL) and the file lies inside it after "..", "." and links are resolved; without it
    // every file URL is refused, so an address from a downloaded document never reads a file.
    std::string fileRoot;
};

// The local path of a file URL ("file:///a/b" or "file://localhost/a/b", percent escapes decoded);
// none for anything else, a query, a fragment, another host or an encoded NUL.
std::optional<std::string> FileUrlPath(std::string_view url);
// The file URL of an absolute path, escaped so that libcurl reads exactly that path.
std::string PathToFileUrl(const std::string& path);
// The URL with its user name and password (if any) shown as "***": the form every log line takes.
std::string RedactUrl(std::string_view url);
// `path` made absolute and free of ".", ".." and links, when it lies in the folder `root` (or is
// it); none otherwise.
std::optional<std::string> PathInside(const std::string& path, const std::string& root);

class HttpRequest : public AsyncOperation {
public:
    explicit HttpRequest(std::string url, HttpOptions options)
        : url_(std::move(url)), options_(std::move(options)) {}

    const std::string& Url() const { return url_; }
    const HttpOptions& Options() const { return options_; }

    // Valid once done. A network error is any failure to get a whole response (no connection,
    // certificate refused, time-out, truncated body, size cap, cancel); an HTTP error is a whole
    // response with status 400 or above.
    bool IsNetworkError() const { return networkError_; }
    bool IsHttpError() const { return httpError_; }
    bool Succeeded() const { return IsDone() && !networkError_ && !httpError_; }
    bool TimedOut() const { return timedOut_; }
    bool TooLarge() const { return tooLarge_; }
    bool Canceled() const { return canceled_; }
    long ResponseCode() const { return responseCode_; }
    const std::string& Error() const { return error_; }

    const std::vector<std::uint8_t>& Bytes() const { return body_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(body_); }
    std::string Text() const { return std::string(body_.begin(), body_.end()); }
    // Response header by name, case-insensitive (headers of the final response after redirects).
    std::optional<std::string> ResponseHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& ResponseHeaders() const {
        return responseHeaders_;
    }

    // With decodeImage: the picture, or nothing (ImageError() says why).
    const std::optional<Image>& ResultImage() const { return image_; }
    std::optional<Image> TakeImage() { return std::exchange(image_, std::nullopt); }
    const std::string& ImageError() const { return imageError_; }

    // Progress while running.
    std::uint64_t ReceivedBytes() const { return body_.size(); }
    // From Content-Length; 0 while unknown.
    std::uint64_t ExpectedBytes() const { return expectedBytes_; }

    // Stops the request; it ends as a canceled network error and its callbacks run at the next
    // Poll.
    void Cancel();

private:
    friend class CurlHttpClient;
    std::string url_;
    HttpOptions options_;
    bool networkError_ = false;
    bool httpError_ = false;
    bool timedOut_ = false;
    bool tooLarge_ = false;
    bool canceled_ = false;
    bool cancelRequested_ = false;
    long responseCode_ = 0;
    std::string error_;
    std::vector<std::uint8_t> body_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    std::uint64_t expectedBytes_ = 0;
    std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
    std::optional<Image> image_;
    std::string imageError_;
    void* transfer_ = nullptr;  // the client's bookkeeping while running
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Starts a GET; http and https only (anything else ends at once as a network error).
    virtual std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) = 0;
};

}  // namespace Quorvel::Engine
