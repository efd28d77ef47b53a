#pragma once
// The right-to-left check of a whole screen: the node rectangles of a screen built once in English
// and once in Arabic (from the app's node dump, with each node's direction from the live tree),
// compared node by node: the Arabic rectangle is the mirror of the English one (x' = W - x - w,
// same y and size), every node of a screen canvas is drawn mirrored in Arabic and upright in both.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Graphics.h"
#include "engine/Node.h"

namespace QuorvelTest {

struct MirrorBox {
    bool active = false;
    bool placed = false;  // has a rectangle on screen
    float x = 0, y = 0, w = 0, h = 0;
    bool onCanvas = false;  // under a screen canvas
    bool mirrored = false;  // drawn mirrored (Node::IsMirrored)
    bool upright = true;    // its y axis points up the screen
};
using MirrorLayout = std::map<std::string, MirrorBox>;

// Nodes whose Arabic place is not the whole mirror of their English one, each with the reason.
struct MirrorException {
    const char* pathPart;  // any node whose path holds this
    enum Kind {
        Skip,        // not compared
        SizedByText  // as wide as its text, which has another width in Arabic: its centre mirrors
    } kind;
    const char* reason;
};

inline MirrorLayout ReadMirrorLayout(Quorvel::Engine::App& app) {
    using namespace Quorvel::Engine;
    MirrorLayout out;
    for (const auto& e : nlohmann::json::parse(app.DumpNodeTree())) {
        MirrorBox b;
        b.active = e["active"].get<bool>();
        if (e["rect"].is_array()) {
            b.placed = true;
            b.x = e["rect"][0].get<float>();
            b.y = e["rect"][1].get<float>();
            b.w = e["rect"][2].get<float>();
            b.h = e["rect"][3].get<float>();
        }
        out[e["path"].get<std::string>()] = b;
    }
    std::function<void(const Node*)> walk = [&](const Node* n) {
        if (n->IsDestroyed()) return;
        auto it = out.find(Scene::PathOf(n));
        if (it != out.end()) {
            it->second.onCanvas = true;
            it->second.mirrored = n->IsMirrored();
            it->second.upright = n->LocalToWorld().d > 0;
        }
        for (const auto& ch : n->children()) walk(ch.get());
    };
    for (const auto& r : Scene::Roots())
        if (auto* c = r->GetComponent<Canvas>(); c && c->renderMode == Canvas::RenderMode::ScreenSpaceOverlay) walk(r.get());
    return out;
}

// Compares the two layouts of a screen `W` design units wide; returns how many nodes it compared.
// Fails when a node is out of place, when fewer than `minChecked` nodes were compared, or when
// too few of them stand off the centre line for a mirror to show.
inline int ExpectMirrored(const MirrorLayout& en, const MirrorLayout& ar, float W,
                          const std::vector<MirrorException>& exceptions, int minChecked = 30) {
    auto exceptionFor = [&](const std::string& path) -> const MirrorException* {
        for (const MirrorException& e : exceptions)
            if (path.find(e.pathPart) != std::string::npos) return &e;
        return nullptr;
    };
    int checked = 0, offCentre = 0, wrong = 0;
    for (const auto& [path, a] : en) {
        auto it = ar.find(path);
        if (it == ar.end() || !a.active || !it->second.active || !a.placed || !it->second.placed) continue;
        const MirrorException* ex = exceptionFor(path);
        if ((ex && ex->kind == MirrorException::Skip) || a.w <= 0 || a.h <= 0) continue;
        const MirrorBox& b = it->second;
        ++checked;
        if (std::fabs(a.x + a.w * 0.5f - W * 0.5f) > 2) ++offCentre;
        if (a.onCanvas && (a.mirrored || !b.mirrored || !a.upright || !b.upright) && ++wrong <= 25)
            ADD_FAILURE() << path << ": mirrored " << a.mirrored << " / " << b.mirrored << ", upright " << a.upright << " / "
                          << b.upright;
        const float tol = 1.5f;
        bool ok = std::fabs(b.y - a.y) <= tol && std::fabs(b.h - a.h) <= tol;
        if (ex && ex->kind == MirrorException::SizedByText)
            ok = ok && std::fabs(b.x + b.w * 0.5f - (W - a.x - a.w * 0.5f)) <= tol;
        else
            ok = ok && std::fabs(b.x - (W - a.x - a.w)) <= tol && std::fabs(b.w - a.w) <= tol;
        if (!ok && ++wrong <= 25)
            ADD_FAILURE() << path << ": English " << a.x << "," << a.y << " " << a.w << "x" << a.h << ", Arabic " << b.x << ","
                          << b.y << " " << b.w << "x" << b.h << ", mirror x " << W - a.x - a.w;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(checked, minChecked);
    EXPECT_GT(offCentre, 5);
    return checked;
}

}  // namespace QuorvelTest
