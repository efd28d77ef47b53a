/*
 * Each test gets its own player environment, built before it runs and taken apart after it. Bundle
 * entries and server texts go in, and hooks and message handlers copy the player's reactions into
 * plain members for tests to compare. Frames advance only while a test steps the app, and dates
 * come from a member that stands still until assigned. A restart is imitated by installing the
 * services again over the same data directory and initialising the player once more.
 */
#pragma once
// A running player module over real services: a headless App for the frame loop and coroutines,
// the desktop services on a temporary data directory and a shipped "a.bundle" made for the test,
// the loopback endpoints of ContentServer, and a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ContentServer.h"
#include "TestSupport.h"
#include "content/ArchiveUtility.h"
#include "base/DateTime.h"
#include "content/PlayerModule.h"
#include "base/Zip.h"
#include "engine/App.h"
#include "engine/Coroutine.h"
#include "engine/services/Services.h"
#include "frame/MessageModule.h"
#include "frame/RuntimeDef.h"

namespace ContentTest {

using Quorvel::Module::PlayerModule;
using Quorvel::Utility::ArchiveUtility;
using Quorvel::Utility::DateTime;
using Quorvel::Utility::RuntimeDef;

// Keys are entry names inside the bundle. Of the three names in "cc" only "animals" has an entry
// here, so the other two exercise the skipping of a bad id and of an absent list. Tests compare
// these texts byte for byte through their digests.
inline std::map<std::string, std::string> DefaultBundle() {
    return {
        {"tc", R"({"data":[{"n":"banner1","t":2,"p":"summer"},{"n":"banner2","t":3,"p":"https://example.org/x"},{"n":"banner3","t":4,"p":"v1"}]})"},
        {"pc", R"({"data":[{"n":"mandala","t":1}]})"},
        {"cc", R"({"data":[{"n":"animals"},{"n":"bad/../id"},{"n":"nolist"}]})"},
        {"gc", R"({"pif":1,"nc":[{"h":20,"m":0,"t":"NOTIFY_T","b":"NOTIFY_B"}],"uatff":[1,2]})"},
        {"animals", R"({"cid":"animals","data":[{"n":"v1","b":0,"u":0},{"n":"v2","b":0,"u":3},{"n":"v3","b":0,"u":-1},{"n":"v4","b":0,"u":10}]})"},
        {"summer", R"({"cid":"summer","data":[{"n":"s1","b":0,"u":0}]})"},
        {"mandala", R"({"cid":"mandala","data":[{"n":"m1","b":0,"u":0}]})"},
        {"latest", R"({"cid":"latest","data":[{"n":"v1","b":0,"u":0},{"n":"n5","b":0,"u":5}]})"},
    };
}

// A failed digest becomes an empty string, so callers need no check of their own.
inline std::string Md5(const std::string& s) { return ArchiveUtility::MD5(s).value_or(""); }

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ContentServer::Get().Reset();
        now = DateTime{2025, 6, 10, 12, 0, 0, 0};
        // The source reads the member at each call, so assigning it moves the player's clock at
        // once.
        DateTime::SetNowSource([this] { return now; });
        Quorvel::Engine::AppConfig cfg;
        cfg.headless = true;
        cfg.width = 108;
        cfg.height = 192;
        app = std::make_unique<Quorvel::Engine::App>(cfg);
        // Both modules are reset before hooks, limits and handlers are attached, so the new ones
        // land on clean state.
        Quorvel::Module::MessageModule::ResetForTesting();
        PlayerModule::ResetForTesting();
        Quorvel::Module::MessageModule::Instance()->Init();
        PlayerModule::Hooks hooks;
        hooks.popConfigError = [this] { ++configErrors; };
        hooks.initGalleryData = [this] { ++galleryInits; };
        hooks.removeTexture = [this](const std::string& l) { removedTextures.push_back(l); };
        PlayerModule::SetHooks(hooks);
        PlayerModule::RequestLimits limits;
        limits.connectTimeout = std::chrono::milliseconds(2000);
        limits.checkTimeout = std::chrono::milliseconds(3000);
        limits.documentTimeout = std::chrono::milliseconds(3000);
        // Even the longest limit, 5 s, is below the 10 s default of StepUntil, so one stalled
        // request ends before the test's wait does.
        limits.packageTimeout = std::chrono::milliseconds(5000);
        PlayerModule::SetRequestLimits(limits);
        WriteBundle(DefaultBundle());
        InstallServices();
        Quorvel::Module::MessageModule::Instance()->AddMessageHandler(
            "ReloadLevel",
            Quorvel::Module::MessageHandler::Function(this, [this](const void*, const auto& e) {
                reloads.push_back(e.template As<Quorvel::Module::OneEventArgs>().arg.GetString());
            }));
        Quorvel::Module::MessageModule::Instance()->AddMessageHandler(
            "WarningDialog",
            Quorvel::Module::MessageHandler::Function(this, [this](const void*, const auto& e) {
                warnings.push_back(e.template As<Quorvel::Module::OneEventArgs>().arg.GetString());
            }));
    }

    // The clock source and hooks capture this fixture, so they are replaced by empty ones before
    // it is destroyed.
    void TearDown() override {
        ContentServer::Get().Reset();
        Quorvel::Engine::Coroutines::Clear();
        if (Quorvel::Engine::Services::Installed()) Quorvel::Engine::Services::Uninstall();
        app.reset();
        PlayerModule::ResetForTesting();
        Quorvel::Module::MessageModule::ResetForTesting();
        PlayerModule::SetHooks({});
        PlayerModule::SetRequestLimits({});
        ArchiveUtility::SetDiskWarningHandler(nullptr);
        DateTime::SetNowSource(nullptr);
    }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void WriteBundle(const std::map<std::string, std::string>& entries) {
        fs::create_directories(tmp.Path() / "assets");
        auto w = Quorvel::Utility::ZipWriter::Create(tmp / "assets/a.bundle");
        ASSERT_TRUE(w);
        for (const auto& [name, text] : entries) ASSERT_TRUE(w->AddBytes(name, text));
        ASSERT_TRUE(w->Close()) << w->Error();
    }

    // A fresh set of services, as after a restart of the program (archives reopened).
    void InstallServices() {
        if (Quorvel::Engine::Services::Installed()) Quorvel::Engine::Services::Uninstall();
        Quorvel::Engine::ServicesConfig config;
        config.dataDirectory = tmp / "data";
        // SetUp already installs services, so another directory must be set before it runs, or
        // InstallServices called again.
        config.assetsDirectory = assetsDir.empty() ? tmp / "assets" : assetsDir;
        config.http.caFile = ContentServer::Get().caFile;
        Quorvel::Engine::Services::Install(Quorvel::Engine::Services::CreateDesktop(config));
    }

    PlayerModule* Player() { return PlayerModule::Instance(); }

    // The condition is tested before the first frame and again after the loop, so success in the
    // last step counts even past the deadline. It runs many times and should have no side effects.
    // The deadline uses real time, not the test's clock.
    bool StepUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            app->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The condition is never true, so frames run for the whole span.
    void StepFor(std::chrono::milliseconds span) {
        StepUntil([] { return false; }, span);
    }

    void InitAndWait() {
        Player()->Init();
        ASSERT_TRUE(StepUntil([this] { return Player()->IsInited(); }));
    }

    // The configuration endpoint's paths.
    static std::string Cfg(const std::string& rel) { return "/i" + rel; }
    // Digest and text come from one string and so agree. With the shipped text, the player fetches
    // the digest and skips the document.
    void ServeGameConfig(const std::string& text) {
        ContentServer::Get().Set(Cfg("/gc/gc.ck"), {200, Md5(text)});
        ContentServer::Get().Set(Cfg("/gc/gc.dat"), {200, text});
    }
    void ServeList(const std::string& id, const std::string& text) {
        ContentServer::Get().Set(Cfg("/lc/" + id + ".ck"), {200, Md5(text)});
        ContentServer::Get().Set(Cfg("/lc/" + id + ".dat"), {200, text});
    }

    // Adds the data directory itself: "data/p/sa.sv" becomes data/data/p/sa.sv under the temporary
    // directory.
    std::string Data(const std::string& rel) const { return tmp / ("data/" + rel); }
    // A failed decryption yields a marker text, so a comparison fails readably.
    std::string Decrypted(const std::string& rel) const {
        return ArchiveUtility::DESDecryption(ReadFile(Data(rel)), RuntimeDef::ArchivePassword())
            .value_or("<not decryptable>");
    }

    TempDir tmp;
    std::string assetsDir;  // the shipped files; empty: tmp/assets with the test's own bundle
    DateTime now;
    std::unique_ptr<Quorvel::Engine::App> app;
    // Reinstalling services does not clear the recorders; a test that counts per round zeroes them
    // itself.
    int configErrors = 0;
    int galleryInits = 0;
    std::vector<std::string> removedTextures;
    std::vector<std::string> reloads;
    // Filled by a message handler, so it still records after a test replaces the hooks.
    std::vector<std::string> warnings;
};

}  // namespace ContentTest
