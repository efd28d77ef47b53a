#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Node.h"
#include "engine/Render.h"

// A headless app at phone size, a design canvas, and pixel read-back.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Make(1080, 1920); }
    void TearDown() override { app.reset(); }
    void Make(int w, int h) {
        app.reset();
        Quorvel::Engine::AppConfig cfg;
        cfg.headless = true;
        cfg.width = w;
        cfg.height = h;
        cfg.assetsDir = std::string(QUORVEL_BUILD_DIR) + "/assets";
        app = std::make_unique<Quorvel::Engine::App>(cfg);
        ASSERT_TRUE(app->ok()) << app->error();
    }
    Quorvel::Engine::Node* MakeCanvas(const char* name = "Canvas") {
        using namespace Quorvel::Engine;
        Node* root = Node::Create(name);
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>();
        return root;
    }
    // 0xAARRGGBB of output pixel (x, y) counted from the top-left, after the last frame.
    std::uint32_t Pixel(int x, int y) {
        SDL_Renderer* r = app->renderer()->sdl();
        std::uint32_t px = 0;
        SDL_Rect rc{x, y, 1, 1};
        SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        return px;
    }
    static int R(std::uint32_t p) { return (p >> 16) & 255; }
    static int G(std::uint32_t p) { return (p >> 8) & 255; }
    static int B(std::uint32_t p) { return p & 255; }
    // Pixels in the rectangle that differ from `bg` by more than `tol` in any channel.
    int CountDifferent(int x0, int y0, int w, int h, std::uint32_t bg, int tol = 24) {
        SDL_Renderer* r = app->renderer()->sdl();
        std::vector<std::uint32_t> buf(static_cast<std::size_t>(w) * h);
        SDL_Rect rc{x0, y0, w, h};
        SDL_RenderReadPixels(r, &rc, SDL_PIXELFORMAT_ARGB8888, buf.data(), w * 4);
        int n = 0;
        for (auto p : buf)
            if (std::abs(R(p) - R(bg)) > tol || std::abs(G(p) - G(bg)) > tol || std::abs(B(p) - B(bg)) > tol) ++n;
        return n;
    }
    std::string OutDir() { return std::string(QUORVEL_BUILD_DIR) + "/test-output"; }
    std::unique_ptr<Quorvel::Engine::App> app;
};
