// Costs of the content storage paths: an encrypted archive round trip (key derivation included),
// unpacking a level package of both layers, building an unlocked list and the merged preview.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "base/ArchiveCrypto.h"
#include "content/ArchiveUtility.h"
#include "content/OrderedDict.h"
#include "base/Zip.h"
#include "engine/Texture.h"
#include "frame/RuntimeDef.h"
#include "content/PngUtility.h"

namespace fs = std::filesystem;
using namespace Quorvel::Utility;

namespace {

// The static is filled by a lambda on the first call, so one directory is made per process and
// every later call returns the same path. The random suffix keeps two runs at once from writing
// into each other's files.
fs::path BenchDir() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("quorvel-bench-content-" + std::to_string(std::random_device{}()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_KeyDerivation(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ArchiveCrypto::DeriveKeyIv(RuntimeDef::ArchivePassword()));
}
// Timed alone so that its share of the encrypted round trip below can be told apart from the file
// and cipher work.
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMicrosecond);

// A progress map of `n` pictures saved encrypted and read back.
void BM_EncryptedArchiveRoundTrip(benchmark::State& state) {
    OrderedDict<std::int32_t> progress;
    // Values cycle through 1 to 100: i = 0 gives 1, i = 99 gives 100 and i = 100 gives 1 again.
    // Starting the keys at 10000 keeps them all the same length.
    for (int i = 0; i < state.range(0); ++i) progress.set("v" + std::to_string(10000 + i), i % 100 + 1);
    const std::string dir = (BenchDir() / "p").string();
    for (auto _ : state) {
        ArchiveUtility::SaveArchive(progress, dir, "pa.sv", true);
        auto back = ArchiveUtility::LoadArchive<OrderedDict<std::int32_t>>(dir + "/pa.sv", true);
        if (!back || back->size() != progress.size()) state.SkipWithError("round trip failed");
    }
}
BENCHMARK(BM_EncryptedArchiveRoundTrip)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// Both layers of a package whose pictures are `kib` KiB each (random bytes: incompressible, like
// JPEG), AES-256 throughout.
void BM_UnpackLevelPackage(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1024;
    // The fixed seed gives the same bytes in each run, which keeps timings comparable.
    std::mt19937 rng(7);
    std::string picture(size, '\0');
    for (auto& c : picture) c = static_cast<char>(rng());
    auto inner = ZipWriter::CreateInMemory();
    inner->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipInnerPw());
    for (const char* f : {"v1/v1_color.jpg", "v1/v1_grey.jpg", "v1/v1_zone.jpg"})
        inner->AddBytes(f, picture, ZipCompression::Store);
    // The mark text is a quarter of a picture's size, one repeated digit, and takes the writer's
    // default compression instead of Store.
    inner->AddBytes("v1/v1_mark.json", std::string(size / 4, '1'));
    // A zip's central directory goes in at the end, so the archive is closed before its bytes are
    // taken.
    inner->Close();
    auto innerBytes = inner->TakeBytes();
    const std::string pdf = (BenchDir() / "v1.pdf").string();
    auto outer = ZipWriter::Create(pdf);
    outer->SetEncryption(ZipEncryption::Aes256, RuntimeDef::UnzipOutterPw());
    outer->AddBytes("v1.dat", {reinterpret_cast<const char*>(innerBytes.data()), innerBytes.size()},
                    ZipCompression::Store);
    outer->Close();
    const std::string cache = (BenchDir() / "l").string();
    for (auto _ : state) {
        // The order matters: the first call puts v1.dat into the cache, the second opens it there,
        // and && skips the second when the first fails.
        bool ok = ArchiveUtility::DecompressZip(pdf, cache, RuntimeDef::UnzipOutterPw()) &&
                  ArchiveUtility::DecompressZip(cache + "/v1.dat", cache, RuntimeDef::UnzipInnerPw());
        if (!ok) state.SkipWithError("unpack failed");
        // Both results are removed so the next pass unpacks afresh; this deletion is inside the
        // timed loop.
        ArchiveUtility::DelArchive(cache + "/v1.dat");
        ArchiveUtility::DelDir(cache + "/v1");
    }
    // Doubled because the inner archive's bytes pass through both layers.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(innerBytes.size() * 2));
}
BENCHMARK(BM_UnpackLevelPackage)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_MergePreview400(benchmark::State& state) {
    auto color = Quorvel::Engine::Texture::Create(400, 400);
    auto draw = Quorvel::Engine::Texture::Create(400, 400);
    // Pixels whose x + y divides by 3 stay transparent, the rest are opaque grey: (1, 2) is clear,
    // (0, 1) is grey.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) draw->SetPixel(x, y, (x + y) % 3 ? 0xFF808080u : 0u);
    for (auto _ : state) benchmark::DoNotOptimize(PngUtility::MergePreview(color, draw, 400, 400));
}
BENCHMARK(BM_MergePreview400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Runs after the last benchmark, since they share the directory; the error_code overload
    // reports failure without throwing.
    fs::remove_all(BenchDir(), ec);
    return 0;
}
