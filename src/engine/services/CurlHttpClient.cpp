#include "engine/services/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "engine/Idle.h"
#include "engine/Log.h"

namespace Quorvel::Engine {

// Header names are compared without regard to case, as HTTP requires; when a name is repeated, the
// first one received wins.
std::optional<std::string> HttpRequest::ResponseHeader(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& [key, value] : responseHeaders_) {
        if (same(key, name)) return value;
    }
    return std::nullopt;
}

// Only sets a flag: the request ends at the next Poll, or when its image decode returns, so no
// callback runs inside Cancel.
void HttpRequest::Cancel() {
    if (!IsDone()) cancelRequested_ = true;
}

// The libcurl side of one running request. It has no destructor, so dropping it without Release
// would leak the handle and the header list. It keeps the request alive because the handle's
// callbacks write through a raw pointer to it.
struct CurlHttpClient::Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string LowerPrefix(std::string_view url, size_t n) {
    std::string lower(url.substr(0, n));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool IsHttpUrl(const std::string& url) {
    const auto lower = LowerPrefix(url, 8);
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool IsFileUrl(std::string_view url) { return LowerPrefix(url, 7) == "file://"; }

// Where the user name and password of "scheme://user:password@host/..." lie, if the URL has any.
std::optional<std::pair<std::size_t, std::size_t>> UserInfoSpan(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    const std::size_t start = scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string_view authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    return std::make_pair(start, at);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> FileUrlPath(std::string_view url) {
    if (!IsFileUrl(url)) return std::nullopt;
    std::string_view rest = url.substr(7);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string host = LowerPrefix(rest.substr(0, slash), slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
    // A bare ? or # would begin a query or fragment; in a file name they must arrive as %3F and
    // %23.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: in "/a%2" the % is at index 2 and 2 + 2 < 4 fails,
        // so the URL is refused. rest[i + 2] is read only after hi has passed that test.
        const int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
        if (lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        // A zero byte would end the path early in C calls that take it.
        if (c == '\0') return std::nullopt;
        path += c;
        i += 2;
    }
    return path;
}

// The inverse of FileUrlPath: what is not in the listed set is escaped byte by byte. '#' is 0x23,
// so its halves 2 and 3 give "%23".
std::string PathToFileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Gives path with its links resolved if it lies in root, else nothing; root must be an existing
// directory and path must be absolute.
std::optional<std::string> PathInside(const std::string& path, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec || !fs::is_directory(base, ec)) return std::nullopt;
    const fs::path p(path);
    if (!p.is_absolute()) return std::nullopt;
    // Links resolved for the part that exists, "." and ".." for the rest.
    const fs::path resolved = fs::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    auto b = base.begin();
    auto r = resolved.begin();
    // Whole components are compared, not characters, so "/data/ab" is not taken to be inside
    // "/data/a". The root itself passes.
    for (; b != base.end(); ++b, ++r) {
        if (r == resolved.end() || *r != *b) return std::nullopt;
    }
    // A ".." left after the root part could still climb out of it.
    for (; r != resolved.end(); ++r)
        if (*r == "..") return std::nullopt;
    return resolved.string();
}

CurlHttpClient::Settings CurlHttpClient::SettingsFromEnvironment() {
    Settings settings;
    if (const char* ca = std::getenv("QUORVEL_CA_FILE"); ca && *ca) settings.caFile = ca;
    return settings;
}

CurlHttpClient::CurlHttpClient(Settings settings, std::shared_ptr<IImageDecoder> decoder)
    : settings_(std::move(settings)),
      decoder_(std::move(decoder)),
      alive_(std::make_shared<bool>(true)) {
    // libcurl's global setup has to come before its other calls, and once is enough however many
    // clients are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (multi_ && settings_.maxHostConnections > 0) {
        curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS,
                          settings_.maxHostConnections);
    }
}

// alive_ is cleared first so that a decode ending later leaves this object alone. The easy handles
// then have to leave the multi handle before that is cleaned up.
CurlHttpClient::~CurlHttpClient() {
    *alive_ = false;
    for (auto& t : transfers_) Release(*t);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The handle goes before the header list, because libcurl does not copy the list and may use it as
// long as the handle exists. Pointers are nulled, so a second call frees nothing twice. The
// request is only unlinked here; finishing it stays with the caller.
void CurlHttpClient::Release(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.headers) {
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }
    if (t.request) t.request->transfer_ = nullptr;
}

std::shared_ptr<HttpRequest> CurlHttpClient::Get(const std::string& url, HttpOptions options) {
    auto request = std::make_shared<HttpRequest>(url, std::move(options));
    // Started after this frame's poll: the next frame polls it, the loop does not sleep first.
    Idle::KeepAwake();
    auto fail = [&](std::string why) {
        request->networkError_ = true;
        request->error_ = std::move(why);
        LogWarning("[HttpClient] GET " + RedactUrl(url) + " refused: " + request->error_);
        finishNext_.push_back(request);
        return request;
    };
    // What libcurl is given: the URL, or for a file the checked path alone.
    std::string target = url;
    const bool file = IsFileUrl(url);
    if (file) {
        const auto path = FileUrlPath(url);
        if (!path) return fail("not a local file URL");
        if (request->options_.fileRoot.empty())
            return fail("file URLs are read only from an endpoint setting");
        const auto inside = PathInside(*path, request->options_.fileRoot);
        if (!inside) return fail("outside the endpoint folder " + request->options_.fileRoot);
        target = PathToFileUrl(*inside);
    } else if (!IsHttpUrl(url)) {
        return fail("only http and https URLs are fetched");
    } else if (UserInfoSpan(url) && LowerPrefix(url, 7) == "http://") {
        // They would cross the network in the clear.
        return fail("a user name or password is never sent over plain HTTP (use https)");
    }
    for (const auto& [name, value] : request->options_.headers) {
        // A line break would start another header (or the body) of the caller's choosing.
        if (name.empty() || (name + value).find_first_of("\r\n") != std::string::npos ||
            name.find(':') != std::string::npos) {
            return fail("invalid request header " + Trim(name.substr(0, 40)));
        }
    }
    if (!multi_) return fail("libcurl is not available");

    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->easy = curl_easy_init();
    if (!t->easy) return fail("cannot create a transfer");
    CURL* e = t->easy;
    const HttpOptions& o = request->options_;

    curl_easy_setopt(e, CURLOPT_URL, target.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, file ? "file" : "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, settings_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(o.totalTimeout.count()));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, settings_.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    if (o.acceptEncoding) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, o.acceptEncoding->c_str());
    if (o.maxBytes > 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
    for (const auto& [name, value] : o.headers) {
        const std::string line = name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // Every response of a redirect chain passes through here; keep the last one's headers.
    curl_easy_setopt(
        e, CURLOPT_HEADERFUNCTION,
        +[](char* data, size_t size, size_t count, void* user) -> size_t {
            auto* r = static_cast<HttpRequest*>(user);
            const size_t n = size * count;
            r->lastActivity_ = std::chrono::steady_clock::now();
            const std::string_view line(data, n);
            if (line.rfind("HTTP/", 0) == 0) {
                r->responseHeaders_.clear();
                r->expectedBytes_ = 0;
                return n;
            }
            const auto colon = line.find(':');
            if (colon != std::string_view::npos) {
                r->responseHeaders_.emplace_back(Trim(line.substr(0, colon)),
                                                 Trim(line.substr(colon + 1)));
            }
            return n;
        });
    curl_easy_setopt(e, CURLOPT_HEADERDATA, request.get());
    curl_easy_setopt(
        e, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
            auto* r = static_cast<HttpRequest*>(user);
            const size_t n = size * count;
            r->lastActivity_ = std::chrono::steady_clock::now();
            if (r->options_.maxBytes > 0 && r->body_.size() + n > r->options_.maxBytes) {
                r->tooLarge_ = true;
                return 0;  // aborts the transfer
            }
            r->body_.insert(r->body_.end(), data, data + n);
            return n;
        });
    curl_easy_setopt(e, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(
        e, CURLOPT_XFERINFOFUNCTION,
        +[](void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) -> int {
            auto* r = static_cast<HttpRequest*>(user);
            if (total > 0) r->expectedBytes_ = static_cast<std::uint64_t>(total);
            return 0;
        });
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, request.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        Release(*t);
        return fail("cannot start the transfer");
    }
    request->transfer_ = t.get();
    request->lastActivity_ = std::chrono::steady_clock::now();
    transfers_.push_back(std::move(t));
    return request;
}

void CurlHttpClient::Complete(Transfer& t, int curlCode,
                              std::vector<std::shared_ptr<HttpRequest>>& finished) {
    HttpRequest& r = *t.request;
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode_ = status;
    if (code != CURLE_OK) {
        r.networkError_ = true;
        r.timedOut_ = code == CURLE_OPERATION_TIMEDOUT;
        if (code == CURLE_FILESIZE_EXCEEDED) r.tooLarge_ = true;
        if (r.tooLarge_) {
            r.error_ = "body larger than " + std::to_string(r.options_.maxBytes) + " bytes";
        } else {
            r.error_ = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        }
        LogInfo("[HttpClient] GET " + RedactUrl(r.url_) + " failed: " + r.error_);
    } else if (status >= 400) {
        r.httpError_ = true;
        r.error_ = "HTTP " + std::to_string(status);
        LogInfo("[HttpClient] GET " + RedactUrl(r.url_) + " answered " + std::to_string(status));
    }
    auto request = t.request;
    Release(t);
    if (r.networkError_ || r.httpError_ || !r.options_.decodeImage) {
        finished.push_back(std::move(request));
        return;
    }
    if (!decoder_) decoder_ = std::make_shared<DesktopImageDecoder>();
    ++decoding_;
    auto load = decoder_->Decode(r.body_, r.options_.imageOptions);
    std::weak_ptr<bool> alive = alive_;
    load->OnDone([this, alive, request, load] {
        if (alive.expired() || !*alive.lock()) return;
        --decoding_;
        if (request->cancelRequested_) {
            request->networkError_ = true;
            request->canceled_ = true;
            request->error_ = "canceled";
        } else if (load->Result()) {
            request->image_ = load->TakeImage();
        } else {
            request->imageError_ = load->Error();
        }
        request->Finish();
    });
}

void CurlHttpClient::Poll() {
    std::vector<std::shared_ptr<HttpRequest>> finished = std::move(finishNext_);
    finishNext_.clear();
    // Transfers are driven from this poll: the loop stays awake while any is under way.
    if (!transfers_.empty() || !finished.empty()) Idle::KeepAwake();

    // Cancels first, so a transfer that also completed in this pass still ends as canceled.
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        HttpRequest& r = *(*it)->request;
        if (!r.cancelRequested_) {
            ++it;
            continue;
        }
        r.networkError_ = true;
        r.canceled_ = true;
        r.error_ = "canceled";
        finished.push_back((*it)->request);
        Release(**it);
        it = transfers_.erase(it);
    }

    if (!transfers_.empty()) {
        auto* multi = static_cast<CURLM*>(multi_);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            const int code = msg->data.result;  // read before the handle goes away
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [t](const auto& p) { return p.get() == t; });
            if (it == transfers_.end()) continue;
            Complete(**it, code, finished);
            transfers_.erase(it);
        }
        // A server that stops sending ends its transfer here, however long the total allowance
        // (libcurl's own speed check averages over seconds and reacts late).
        const auto now = std::chrono::steady_clock::now();
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            HttpRequest& r = *(*it)->request;
            const auto stall = r.options_.stallTimeout;
            if (stall.count() <= 0 || now - r.lastActivity_ < stall) {
                ++it;
                continue;
            }
            r.networkError_ = true;
            r.timedOut_ = true;
            r.error_ = "nothing received for " + std::to_string(stall.count()) + " ms";
            LogInfo("[HttpClient] GET " + RedactUrl(r.url_) + " stalled: " + r.error_);
            finished.push_back((*it)->request);
            Release(**it);
            it = transfers_.erase(it);
        }
    }

    // Callbacks last: they may start or cancel requests.
    for (auto& request : finished) request->Finish();
}

std::string RedactUrl(std::string_view url) {
    std::string out(url);
    if (auto span = UserInfoSpan(url)) out.replace(span->first, span->second, "***");
    return out;
}

}  // namespace Quorvel::Engine
