#pragma once
// The shipped asset archives: zip files whose entry names are the asset names. Main thread only
// (a libzip archive is not shared between threads).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::Engine {

class AssetArchive {
public:
    // Nothing when the file is missing or not a zip archive (`error` says why).
    static std::unique_ptr<AssetArchive> Open(const std::string& path,
                                              std::string* error = nullptr);
    ~AssetArchive();
    AssetArchive(const AssetArchive&) = delete;
    AssetArchive& operator=(const AssetArchive&) = delete;

    const std::string& Path() const { return path_; }
    bool Has(const std::string& name) const;
    std::vector<std::string> Names() const;
    // The whole entry, read to its end; nothing when absent, damaged or unreadable.
    std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& name,
                                                       std::string* error = nullptr) const;
    std::optional<std::string> ReadText(const std::string& name,
                                        std::string* error = nullptr) const;

    // Entries larger than this are refused rather than read into memory.
    static constexpr std::uint64_t kMaxEntryBytes = 512ull << 20;

private:
    AssetArchive(std::string path, void* zip) : path_(std::move(path)), zip_(zip) {}
    std::string path_;
    void* zip_;
};

// The archives beside each other in the assets directory ("a.bundle", "b.bundle", ...), opened when
// first asked for and kept open.
class IAssetArchives {
public:
    virtual ~IAssetArchives() = default;
    // bundle: the file name, e.g. "a.bundle"; asset: the entry name.
    virtual std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& bundle,
                                                               const std::string& asset) = 0;
    virtual std::optional<std::string> ReadText(const std::string& bundle,
                                                const std::string& asset) = 0;
    virtual bool Has(const std::string& bundle, const std::string& asset) = 0;
};

class AssetLibrary : public IAssetArchives {
public:
    explicit AssetLibrary(std::string assetsDirectory);
    const std::string& Directory() const { return directory_; }
    // The archive, or nothing when it cannot be opened (logged once).
    AssetArchive* Archive(const std::string& bundle);
    std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& bundle,
                                                       const std::string& asset) override;
    std::optional<std::string> ReadText(const std::string& bundle,
                                        const std::string& asset) override;
    bool Has(const std::string& bundle, const std::string& asset) override;

private:
    std::string directory_;
    std::map<std::string, std::unique_ptr<AssetArchive>> open_;
};

}  // namespace Quorvel::Engine
