// The thumbnail loader: ten loads at a time, the order of the sources, the pool and its use counts,
// over real files, real pictures and the loopback level endpoint.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "content/ImageLoadModule.h"
#include "base/Image.h"

using namespace ContentTest;
using Quorvel::Engine::TexturePtr;
using Quorvel::Module::ImageLoadModule;
using Quorvel::Module::ImageLoadTask;
using Quorvel::Module::ImageLoadTaskPtr;

namespace {

// A real picture, w x h of one colour, as PNG or JPEG bytes.
std::string Picture(int w, int h, std::uint8_t red, bool jpeg = false) {
    Quorvel::Engine::Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<std::size_t>(w) * h * 4, 255);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = red;
    auto bytes = jpeg ? Quorvel::Engine::EncodeJpeg(img) : Quorvel::Engine::EncodePng(img);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

class Thumbnails : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ImageLoadModule::ResetForTesting();
        Loader()->ClearAll();
        Loader()->poolSize = 10;
    }
    void TearDown() override {
        Quorvel::Engine::Coroutines::Clear();
        ImageLoadModule::ResetForTesting();
        PlayerFixture::TearDown();
    }
    ImageLoadModule* Loader() { return ImageLoadModule::Instance(); }

    // A cell: one task, the textures it received in order.
    struct Cell {
        ImageLoadTaskPtr task;
        std::vector<TexturePtr> got;
    };
    std::unique_ptr<Cell> MakeCell(const std::string& id) {
        auto cell = std::make_unique<Cell>();
        Cell* c = cell.get();
        cell->task = std::make_shared<ImageLoadTask>(id, 1, [c](const TexturePtr& t) { c->got.push_back(t); });
        return cell;
    }
    void Show(Cell& cell, const std::string& level) {
        cell.task->level = level;
        Loader()->LoadPreviewImage(cell.task);
    }
    static std::string Jpg(const std::string& level) { return "/pdf/" + level + "/" + level + ".jpg"; }
    std::string Preview(const std::string& level) const { return Data("data/g/" + level + "/thumbnail.jpg"); }
    std::string Cached(const std::string& level) const { return Data("cache/t/" + level + ".jpg"); }
    static int Red(const TexturePtr& t) { return t ? static_cast<int>((t->GetPixel(0, 0) >> 16) & 0xFF) : -1; }
};

}  // namespace

TEST_F(Thumbnails, TenLoadsAtATimeAndTheEleventhWaits) {
    std::vector<std::unique_ptr<Cell>> cells;
    for (int i = 0; i < 11; ++i) {
        const std::string level = "w" + std::to_string(i);
        ContentServer::Get().Set(Jpg(level), {200, Picture(4, 4, static_cast<std::uint8_t>(i), true),
                                              std::chrono::milliseconds(400)});
        cells.push_back(MakeCell("cell" + std::to_string(i)));
        Show(*cells.back(), level);
    }
    EXPECT_EQ(Loader()->RunningCount(), 10u);
    EXPECT_EQ(Loader()->WaitingCount(), 1u);
    ASSERT_TRUE(StepUntil([&] {
        for (auto& c : cells)
            if (c->got.empty()) return false;
        return true;
    }));
    EXPECT_EQ(Loader()->RunningCount(), 0u);
    EXPECT_EQ(Loader()->WaitingCount(), 0u);
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(cells[i]->got.size(), 1u);
        EXPECT_EQ(cells[i]->got[0]->name, "w" + std::to_string(i));
        EXPECT_NEAR(Red(cells[i]->got[0]), i, 3);  // JPEG
    }
    // Downloads are kept in the thumbnail cache, so the endpoint is asked once.
    EXPECT_TRUE(fs::exists(Cached("w3")));
}

TEST_F(Thumbnails, SourcesInOrderAndABrokenPreviewFallsBack) {
    WriteFile(Preview("a"), Picture(3, 3, 10));
    WriteFile(Cached("a"), Picture(3, 3, 20));
    ContentServer::Get().Set(Jpg("a"), {200, Picture(3, 3, 30)});
    auto cell = MakeCell("c");
    Show(*cell, "a");
    ASSERT_TRUE(StepUntil([&] { return !cell->got.empty(); }));
    EXPECT_EQ(Red(cell->got[0]), 10) << "the player's own preview first";

    // A preview that does not decode is deleted and gives nothing; the next request takes the cache.
    Loader()->ClearAll();
    WriteFile(Preview("a"), "not a picture");
    cell->got.clear();
    Show(*cell, "a");
    StepUntil([&] { return !fs::exists(Preview("a")); });
    StepFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(cell->got.empty());
    EXPECT_FALSE(fs::exists(Preview("a")));
    Show(*cell, "a");
    ASSERT_TRUE(StepUntil([&] { return !cell->got.empty(); }));
    EXPECT_EQ(Red(cell->got[0]), 20);
    EXPECT_EQ(ContentServer::Get().HitCount(Jpg("a")), 0);

    // Without local files the endpoint, once; then the cache it wrote.
    ContentServer::Get().Set(Jpg("b"), {200, Picture(3, 3, 40)});
    auto other = MakeCell("d");
    Show(*other, "b");
    ASSERT_TRUE(StepUntil([&] { return !other->got.empty(); }));
    EXPECT_EQ(Red(other->got[0]), 40);
    Loader()->ClearAll();
    other->got.clear();
    Show(*other, "b");
    ASSERT_TRUE(StepUntil([&] { return !other->got.empty(); }));
    EXPECT_EQ(ContentServer::Get().HitCount(Jpg("b")), 1);

    // A failed download or a bad id: no call, no file, the slot freed.
    ContentServer::Get().Set(Jpg("c"), {404, "no"});
    auto third = MakeCell("e");
    Show(*third, "c");
    Show(*third, "../up");
    StepUntil([&] { return Loader()->RunningCount() == 0; });
    StepFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(third->got.empty());
    EXPECT_FALSE(fs::exists(Cached("c")));
}

TEST_F(Thumbnails, OnlyTheLastPictureAskedForArrives) {
    ContentServer::Get().Set(Jpg("pa"), {200, Picture(2, 2, 50), std::chrono::milliseconds(300)});
    ContentServer::Get().Set(Jpg("pb"), {200, Picture(2, 2, 60)});
    auto cell = MakeCell("c");
    Show(*cell, "pa");
    Show(*cell, "pb");
    ASSERT_TRUE(StepUntil([&] { return Loader()->RunningCount() == 0 && !cell->got.empty(); }));
    StepFor(std::chrono::milliseconds(400));
    ASSERT_EQ(cell->got.size(), 1u);
    EXPECT_EQ(cell->got[0]->name, "pb");
    EXPECT_FALSE(Loader()->IsInPool("pa")) << "a picture nobody wants is not pooled";
}

TEST_F(Thumbnails, CancelledWhileWaitingNeverLoads) {
    std::vector<std::unique_ptr<Cell>> busy;
    for (int i = 0; i < 10; ++i) {
        ContentServer::Get().Set(Jpg("b" + std::to_string(i)), {200, Picture(2, 2, 1), std::chrono::milliseconds(200)});
        busy.push_back(MakeCell("busy" + std::to_string(i)));
        Show(*busy.back(), "b" + std::to_string(i));
    }
    ContentServer::Get().Set(Jpg("late"), {200, Picture(2, 2, 1)});
    auto cell = MakeCell("scrolled-away");
    Show(*cell, "late");
    ASSERT_EQ(Loader()->WaitingCount(), 1u);
    cell->task->Cancel();
    EXPECT_EQ(Loader()->WaitingCount(), 0u);
    StepUntil([&] { return Loader()->RunningCount() == 0; });
    StepFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(cell->got.empty());
    EXPECT_EQ(ContentServer::Get().HitCount(Jpg("late")), 0);
}

TEST_F(Thumbnails, PoolSharesTexturesAndEvictsOnlyWhatNobodyShows) {
    ImageLoadModule* m = Loader();
    std::vector<TexturePtr> made;
    auto tex = [&](const std::string& name) {
        auto t = Quorvel::Engine::Texture::Create(1, 1);
        t->name = name;
        made.push_back(t);
        return t;
    };
    for (int i = 0; i < 10; ++i) m->AddTexture("p" + std::to_string(i), tex("p" + std::to_string(i)));
    EXPECT_EQ(m->PoolCount(), 10u);
    m->MarkUse("p0");
    // An eleventh texture evicts the oldest one nobody shows: p1, not p0.
    m->AddTexture("p10", tex("p10"));
    EXPECT_TRUE(m->IsInPool("p0"));
    EXPECT_FALSE(m->IsInPool("p1"));
    EXPECT_TRUE(m->IsInPool("p10"));

    // A second cell asking for a pooled picture gets it at once; the count is 2.
    auto a = MakeCell("a");
    auto b = MakeCell("b");
    Show(*a, "p0");
    Show(*b, "p0");
    ASSERT_EQ(b->got.size(), 1u);
    EXPECT_EQ(b->got[0], m->GetTexture("p0"));
    EXPECT_EQ(m->UseCount("p0"), 3);
    m->UnMarkUse("p0");
    m->UnMarkUse("p0");
    m->UnMarkUse("p0");
    EXPECT_FALSE(m->IsInHash("p0"));
    m->UnMarkUse("p0");  // absent: nothing
    EXPECT_EQ(m->UseCount("p0"), 0);

    // With every texture shown, the pool grows instead of evicting.
    for (int i = 0; i < 12; ++i) m->MarkUse("u" + std::to_string(i));
    EXPECT_EQ(m->poolSize, 12);
    const int before = static_cast<int>(m->PoolCount());
    m->ClearAll();
    EXPECT_EQ(m->PoolCount(), 0u);
    EXPECT_EQ(m->poolSize, 12) << "ClearAll keeps the capacity";
    EXPECT_GT(before, 0);

    // The first Init of the process empties the pool, later ones do nothing.
    m->AddTexture("x", tex("x"));
    m->isInited = false;
    m->Init();
    EXPECT_EQ(m->PoolCount(), 0u);
    m->AddTexture("y", tex("y"));
    m->Init();
    EXPECT_EQ(m->PoolCount(), 1u);
}
