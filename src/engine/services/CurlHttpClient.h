#pragma once
// The desktop HTTP client on the libcurl multi interface. Certificates are always verified, against
// the system store or, when a CA file is set (QUORVEL_CA_FILE), against that file alone.
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Http.h"
#include "engine/services/ImageDecoder.h"
#include "engine/services/ServicePoll.h"

namespace Quorvel::Engine {

class CurlHttpClient : public IHttpClient, public Pollable {
public:
    struct Settings {
        std::string caFile;  // empty: the system store
        std::string userAgent = "Quorvel";
        long maxRedirects = 8;
        // Connections to one host at a time; further requests queue and reuse them.
        long maxHostConnections = 6;
    };
    // The CA file from QUORVEL_CA_FILE; the rest default.
    static Settings SettingsFromEnvironment();

    // `decoder` decodes image results; without one the client makes its own when first needed.
    explicit CurlHttpClient(Settings settings = SettingsFromEnvironment(),
                            std::shared_ptr<IImageDecoder> decoder = nullptr);
    // Running requests are dropped without calling their callbacks.
    ~CurlHttpClient() override;

    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) override;
    void Poll() override;

    // Requests started and not yet done (transfers and image decodes).
    size_t Active() const { return transfers_.size() + decoding_; }
    const Settings& GetSettings() const { return settings_; }

private:
    struct Transfer;
    void Complete(Transfer& transfer, int curlCode,
                  std::vector<std::shared_ptr<HttpRequest>>& finished);
    void Release(Transfer& transfer);

    Settings settings_;
    std::shared_ptr<IImageDecoder> decoder_;
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::vector<std::shared_ptr<HttpRequest>> finishNext_;  // finished at the next Poll
    size_t decoding_ = 0;
    std::shared_ptr<bool> alive_;
};

}  // namespace Quorvel::Engine
