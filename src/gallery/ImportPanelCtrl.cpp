/*
 * Runs the panel that turns a picture file into a picture of numbered zones. SetData starts
 * reading the file on a worker thread, and Update polls for results: a loaded file starts a build
 * for the chosen detail level, and a finished build is shown as a preview. The start button then
 * stores the result on a second worker, after which Update announces the picture, enters it and
 * closes the panel. Builds and previews are kept per detail level, indexed by `detail_`, so a
 * finished level can be shown again without work. ShowState moves the panel from state to state
 * and sets the widgets to match; workers never touch them.
 */
#include "gallery/ImportPanelCtrl.h"
#include "gallery/PhotoImportFlow.h"

#include <cmath>

#include <algorithm>
#include <thread>

#include "content/PlayerModule.h"
#include "engine/Font.h"
#include "engine/Idle.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Texture.h"
#include "base/Image.h"
#include "frame/GameModule.h"
#include "frame/MessageModule.h"
#include "pipeline/Sheet.h"
#include "ui/layout/RectExtension.h"
#include "ui/locale/StringExtension.h"
#include "ui/popup/PrefabModule.h"
#include "ui/widgets/UIWidgets.h"

namespace Quorvel::Gallery {

QUORVEL_REGISTER_COMPONENT(ImportPanelCtrl, "ImportPanelCtrl");

namespace LB = LevelBuilder;
using Utility::ImportFailure;
using Utility::MyPictureUtility;

namespace {
const Engine::Color kAccent = Engine::Color::Hex("#6C5CE7");
const Engine::Color kAccentSoft = Engine::Color::Hex("#EEEBFF");
const Engine::Color kWhite = Engine::Color::White();

// Preview textures: sharp enough for the panel, a fraction of the picture's memory.
constexpr int kPreviewSide = 1024;

Engine::TexturePtr ToTexture(const LB::Image& img) {
    Engine::Image e;
    e.width = img.width;
    e.height = img.height;
    e.layout = Engine::PixelLayout::RGBA;
    e.pixels = img.px;
    auto tex = Engine::Texture::FromImage(std::move(e));
    if (tex) tex->SetFilterMode(Engine::FilterMode::Bilinear);
    return tex;
}

// Tells NewId which ids are in use: those with progress, with a state other than Normal, or with a
// work folder or cached PDF on disk. The error_code overloads keep a file system error from
// throwing; it counts as not found.
bool Taken(const std::string& id) {
    auto* player = Module::PlayerModule::Instance();
    if (!player) return false;
    if (player->progressDictArchive.contains(id) || player->GetLevelState(id) != Module::LevelState::Normal) return true;
    std::error_code ec;
    return std::filesystem::exists(Module::PlayerModule::WorkDir(id), ec) ||
           std::filesystem::exists(Module::PlayerModule::ZipCacheDir() + id + ".pdf", ec);
}
}  // namespace

// Work handed to a worker thread: reading the file, or storing the package.
struct ImportPanelCtrl::Pending {
    // Set last by the worker and read first by Update. Once it reads true the other fields are
    // complete and the worker writes no more, so they need no lock.
    std::atomic<bool> done{false};
    // Filled by the worker of SetData; `stored` and `error` belong to the worker of OnStartBtn.
    Utility::ImportLoad load;
    bool stored = false;
    std::string error;
};

void ImportPanelCtrl::Fields(Engine::FieldMap& f) {
    UIPopupWindow::Fields(f);
    f.Ref("titleText", titleText);
    f.NodeRef("previewFrame", previewFrame);
    f.Ref("previewImage", previewImage);
    f.Ref("photoImage", photoImage);
    f.NodeRef("busyObj", busyObj);
    f.Ref("statusText", statusText);
    f.NodeRef("progressBar", progressBar);
    f.Ref("percentText", percentText);
    f.Ref("cancelBtn", cancelBtn);
    f.Ref("zoneText", zoneText);
    f.Ref("lowBtn", detailBtns[0]);
    f.Ref("midBtn", detailBtns[1]);
    f.Ref("highBtn", detailBtns[2]);
    f.Ref("startBtn", startBtn);
    f.Ref("paletteBtn", paletteBtn);
    f.Ref("paletteText", paletteText);
    f.Ref("closeBtn", closeBtn);
}

void ImportPanelCtrl::Start() {
    if (cancelBtn) cancelBtn->onClick.AddListener([this] { OnCancelBtn(); });
    if (startBtn) startBtn->onClick.AddListener([this] { OnStartBtn(); });
    if (closeBtn) closeBtn->onClick.AddListener([this] { Hide(); });
    if (paletteBtn) paletteBtn->onClick.AddListener([this] { OnPaletteBtn(); });
    ShowPalette();
    for (int i = 0; i < 3; ++i)
        if (detailBtns[i]) detailBtns[i]->onClick.AddListener([this, i] { SelectDetail(i); });
    // SetData may already have run, as in PopImportPanel, so the present state is drawn again
    // rather than a fixed first one.
    ShowState(state_);
}

void ImportPanelCtrl::SetData(const std::string& path) {
    path_ = path;
    // The id is settled before the build starts, because StartBuild passes it on.
    id_ = MyPictureUtility::NewId(Taken);
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    ShowState(State::Loading);
    // The thread shares ownership of Pending and does not capture the panel, so the panel may
    // close while the file is being read. A result that has been replaced by a later SetData is
    // simply not looked at.
    std::thread([pending, path] {
        pending->load = Utility::LoadImportFile(path);
        pending->done = true;
    }).detach();
}

// Stays 0 until the chosen detail level has a finished build with a result.
int ImportPanelCtrl::ZoneCount() const {
    const auto& b = builds_[static_cast<std::size_t>(detail_)];
    const LB::LevelPictures* level = b && b->Done() ? b->Level() : nullptr;
    return level ? static_cast<int>(level->mark.zones.size()) : 0;
}

void ImportPanelCtrl::ShowState(State s) {
    state_ = s;
    const bool busy = s == State::Loading || s == State::Building || s == State::Saving;
    if (busyObj) busyObj->SetActive(busy);
    if (statusText)
        statusText->SetText(UI::StringExtension::ToLocale(s == State::Loading  ? "IMPORT_LOADING"
                                                      : s == State::Saving ? "IMPORT_SAVING"
                                                                           : "IMPORT_MAKING"));
    // Storing cannot be stopped, so the button goes away while saving.
    if (cancelBtn) cancelBtn->node()->SetActive(s == State::Loading || s == State::Building);
    // The parent is switched, which takes the bar's surroundings along with the bar itself.
    if (progressBar) progressBar->parent()->SetActive(s == State::Building);
    if (percentText) percentText->node()->SetActive(s == State::Building);
    if (s == State::Building) SetBar(builds_[detail_] ? builds_[detail_]->Progress() : 0.f);
    if (startBtn) {
        startBtn->interactable = s == State::Ready;
        if (auto* shape = startBtn->node()->GetComponent<Engine::Shape>())
            shape->color = s == State::Ready ? kAccent : kAccent.WithAlpha(0.35f);
    }
    for (int i = 0; i < 3; ++i) {
        Engine::Button* b = detailBtns[i];
        if (!b) continue;
        const bool on = i == detail_;
        // The levels stay open during a build and after a stop, so that another one can be picked
        // without waiting.
        b->interactable = s != State::Loading && s != State::Saving && s != State::Failed;
        if (auto* shape = b->node()->GetComponent<Engine::Shape>()) shape->color = on ? kAccent : kAccentSoft;
        if (auto* label = b->node()->Find("Label"))
            if (auto* t = label->GetComponent<Engine::Text>()) t->color = on ? kWhite : kAccent;
    }
    // Saving is the one state that leaves the text alone, so the zone count from Ready stays in
    // view.
    if (zoneText) {
        if (s == State::Ready) {
            // Ready needs a build with a level at `detail_`; ShowPreview checks for it before it
            // enters this state.
            const auto* level = builds_[detail_]->Level();
            zoneText->SetText(UI::StringExtension::ToLocale("IMPORT_ZONES", static_cast<int>(level->mark.zones.size()),
                                                        static_cast<int>(level->mark.sketches.size())));
        } else if (s == State::Stopped) {
            zoneText->SetText(UI::StringExtension::ToLocale("IMPORT_STOPPED"));
        } else if (s != State::Saving) {
            zoneText->SetText("");
        }
    }
}

void ImportPanelCtrl::SetBar(float v) { UI::ShowProgress(progressBar, percentText, v); }

// Scales the picture to fit its parent without distorting it, enlarging small ones too. In a frame
// of 880 with the preview's margin of 24, a texture of 1024 x 512 gets the scale 832 / 1024 =
// 0.8125 and becomes 832 x 416.
void ImportPanelCtrl::Fit(Engine::RawImage* image, const Engine::TexturePtr& tex) {
    if (!image) return;
    image->texture = tex;
    Engine::Node* n = image->node();
    Engine::Node* box = n->parent();
    if (!tex || !box) return;
    const float bw = box->sizeDelta.x > 0 ? box->sizeDelta.x : 880, bh = box->sizeDelta.y > 0 ? box->sizeDelta.y : 880;
    const float pad = image == photoImage ? 0.f : 24.f;
    const float tw = float(tex->width()), th = float(tex->height());
    float s = std::min((bw - 2 * pad) / tw, (bh - 2 * pad) / th);
    Engine::Vec2 at{0, 0};
    // Only the preview has to make way for the photo. The climb ends at the photo's ancestor lying
    // directly in the frame, whose position can be compared with the frame's, or at null if there
    // is none.
    Engine::Node* card = image == previewImage && photoImage ? photoImage->node()->parent() : nullptr;
    while (card && card->parent() != box) card = card->parent();
    if (card && card->activeSelf()) {
        // The photo sits in a corner of the frame: the preview takes the larger of the two places
        // beside it or above it, never under the photo.
        const bool left = card->anchorMin.x < 0.5f;
        // A card 200 wide, 20 from the left edge, reserves 20 + 200 + 24 = 244. The free strip
        // then runs from 244 to 856, and its centre lies (244 - 24) / 2 = 110 right of the frame's
        // centre, which is the shift set below.
        const float reservedX = std::abs(card->anchoredPosition.x) + card->sizeDelta.x + pad;
        const float reservedY = std::abs(card->anchoredPosition.y) + card->sizeDelta.y + pad;
        const float beside = std::min((bw - reservedX - pad) / tw, (bh - 2 * pad) / th);
        const float above = std::min((bw - 2 * pad) / tw, (bh - reservedY - pad) / th);
        // The larger scale wins, and on a tie the preview goes beside the photo.
        if (beside >= above) {
            s = beside;
            at.x = (left ? 1.f : -1.f) * (reservedX - pad) * 0.5f;
        } else {
            s = above;
            at.y = (reservedY - pad) * 0.5f;
        }
    }
    n->sizeDelta = {tw * s, th * s};
    n->anchoredPosition = at;
    n->SetActive(true);
}

// `detail` goes to the log only; the player reads the localised text for `f`.
void ImportPanelCtrl::Fail(ImportFailure f, const std::string& detail) {
    failure_ = f;
    Engine::LogWarning("[ImportPanelCtrl] " + path_ + ": " + detail);
    ShowState(State::Failed);
    auto* prefab = Module::PrefabModule::Instance();
    auto* game = Module::GameModule::Instance();
    // The dialog hangs on the UI canvas or the panel's parent, not on the panel, which closes
    // right after.
    Engine::Node* parent = game && game->uiCanvasTrans ? game->uiCanvasTrans : node()->parent();
    if (prefab && parent) prefab->PopWarningDialog(parent, UI::StringExtension::ToLocale(Utility::ImportFailureKey(f)));
    HideForce();
}

void ImportPanelCtrl::ShowPalette() {
    if (!paletteText) return;
    const auto& palette = ImportPalette();
    if (!palette) {
        paletteText->SetText(UI::StringExtension::ToLocale("IMPORT_PALETTE"));
        return;
    }
    // A named palette shows as, say, "Autumn · 24"; one without a name shows its number of colours
    // alone.
    const std::string count = std::to_string(palette->colours.size());
    paletteText->SetText(UI::StringExtension::ToLocale("IMPORT_PALETTE_SET", palette->name.empty() ? count : palette->name + " · " + count));
}

void ImportPanelCtrl::OnPaletteBtn() {
    if (paletteChoice_ && !paletteChoice_->Done()) return;  // one dialog at a time
    paletteChoice_ = Engine::OpenFileChooser(UI::StringExtension::ToLocale("IMPORT_PALETTE"),
                                             {{UI::StringExtension::ToLocale("IMPORT_PALETTE"),
                                               {"application/x-gimp-palette", "text/plain"}}});
    // The chooser answers later, so its result is polled for.
    paletteChooser_ = Engine::ScopedPoller([this] {
        if (!paletteChoice_ || !paletteChoice_->Done()) return;
        // Moved out before use, which leaves paletteChoice_ empty and the button ready for another
        // dialog. A dismissed chooser changes nothing.
        auto choice = std::move(paletteChoice_);
        if (choice->GetResult() == Engine::FileChoice::Result::Chosen) UsePaletteFile(choice->Path());
        paletteChooser_.Reset();
    });
}

// An unreadable file leaves the palette, the builds and the previews as they were; the player gets
// a warning and the panel stays open.
bool ImportPanelCtrl::UsePaletteFile(const std::string& path) {
    std::string why;
    Print::PaletteProblem problem = Print::PaletteProblem::None;
    auto palette = Print::LoadPaletteFile(path, &why, &problem);
    if (!palette) {
        Engine::LogWarning("[ImportPanelCtrl] palette " + path + ": " + why);
        auto* prefab = Module::PrefabModule::Instance();
        auto* game = Module::GameModule::Instance();
        Engine::Node* parent = game && game->uiCanvasTrans ? game->uiCanvasTrans : node()->parent();
        if (prefab && parent)
            prefab->PopWarningDialog(parent, UI::StringExtension::ToLocale(Print::PaletteProblemKey(problem)));
        return false;
    }
    // A new object takes the place of the old one, so the former palette is not altered.
    ImportPalette() = std::make_shared<const Print::Palette>(std::move(*palette));
    ShowPalette();
    // Every preview was made with the colours before.
    for (int i = 0; i < 3; ++i) {
        if (builds_[i]) builds_[i]->Cancel();
        builds_[i].reset();
        previews_[i].reset();
    }
    // If the picture is still loading there is nothing to rebuild; Update starts the first build
    // later, with the new palette.
    if (source_) StartBuild();
    return true;
}

void ImportPanelCtrl::StartBuild() {
    if (!source_) return;
    // One build at a time: the others would only slow it down.
    for (int i = 0; i < 3; ++i)
        if (i != detail_ && builds_[i] && !builds_[i]->Done()) {
            // Finished builds of other levels are kept, so returning to them costs nothing.
            builds_[i]->Cancel();
            builds_[i].reset();
        }
    auto& b = builds_[detail_];
    // A build already present for this level is carried on with instead of being started anew.
    if (!b) b = Utility::ImportBuild::Start(source_, Utility::kImportDetailColours[detail_], id_, ImportPalette());
    ShowState(State::Building);
    // Until the build is done the frame shows this level's earlier preview or, failing that, the
    // photo.
    if (photo_) Fit(previewImage, previews_[detail_] ? previews_[detail_] : photo_);
}

void ImportPanelCtrl::ShowPreview() {
    const LB::LevelPictures* level = builds_[detail_]->Level();
    if (!level) return;
    // Drawing the numbers is done once per detail level; later visits reuse the texture.
    if (!previews_[detail_]) {
        LB::Image img;
        try {
            const std::string dir = Engine::Fonts::Directory();
            LB::TextPainter painter(dir + "/NotoSans-Regular.ttf", dir + "/NotoSans-Bold.ttf");
            img = LB::NumberedPreview(level->grey, level->mark, kPreviewSide, painter);
        } catch (const std::exception& e) {
            // Without the font the preview still shows the zones.
            Engine::LogWarning(std::string("[ImportPanelCtrl] numbers not drawn: ") + e.what());
            img = LB::ResizeLongSide(level->grey, kPreviewSide);
        }
        previews_[detail_] = ToTexture(img);
    }
    Fit(previewImage, previews_[detail_]);
    ShowState(State::Ready);
}

void ImportPanelCtrl::SelectDetail(int index) {
    if (index < 0 || index > 2) return;
    // In these states there is no picture to build from, or the chosen build is being stored and
    // must stay the chosen one.
    if (state_ == State::Loading || state_ == State::Saving || state_ == State::Failed || state_ == State::Idle) return;
    // Tapping the current level has an effect only after a stop, when it starts the build again.
    if (index == detail_ && state_ != State::Stopped) return;
    detail_ = index;
    auto& b = builds_[detail_];
    if (b && b->Done() && b->Level()) ShowPreview();
    else StartBuild();
}

// While loading there is nothing to fall back on, so the panel closes. During a build only the
// build ends: the photo returns and a level can be picked again.
void ImportPanelCtrl::OnCancelBtn() {
    if (state_ == State::Loading) {
        Hide();
        return;
    }
    if (state_ != State::Building) return;
    if (auto& b = builds_[detail_]) {
        b->Cancel();
        // Dropping the stopped build makes the next StartBuild create a fresh one for this level.
        b.reset();
    }
    if (photo_) Fit(previewImage, photo_);
    ShowState(State::Stopped);
}

void ImportPanelCtrl::OnStartBtn() {
    if (state_ != State::Ready) return;
    std::shared_ptr<Utility::ImportBuild> build = builds_[detail_];
    if (!build || !build->Level()) return;
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    ShowState(State::Saving);
    // The thread holds its own reference to the build, so the level it writes stays alive even if
    // the panel lets go of it.
    std::thread([pending, build] {
        pending->stored = MyPictureUtility::Store(*build->Level(), &pending->error);
        pending->done = true;
    }).detach();
}

void ImportPanelCtrl::Update(float) {
    // Results and progress are noticed only by polling here, so the window must not sleep while
    // work is under way.
    if (state_ == State::Loading || state_ == State::Building || state_ == State::Saving) Engine::Idle::KeepAwake();
    if (state_ == State::Loading && pending_ && pending_->done) {
        Utility::ImportLoad load = std::move(pending_->load);
        pending_.reset();
        if (!load.source) {
            Fail(load.failure, load.detail);
            return;
        }
        source_ = load.source;
        // The texture is for display only, and a photo of 4000 x 3000 is brought down to a long
        // side of 1024 for it. The build works from `source_` at its own size.
        photo_ = ToTexture(std::max(source_->image.width, source_->image.height) > kPreviewSide
                               ? LB::ResizeLongSide(source_->image, kPreviewSide)
                               : source_->image);
        Fit(photoImage, photo_);
        StartBuild();
        return;
    }
    if (state_ == State::Building) {
        auto& b = builds_[detail_];
        if (!b) return;
        SetBar(b->Progress());
        if (!b->Done()) return;
        // A cancelled build is no failure: it leads to Stopped, with no dialog, and the panel
        // stays open.
        if (b->Failure() == ImportFailure::Cancelled) {
            b.reset();
            ShowState(State::Stopped);
        } else if (b->Failure() != ImportFailure::None) {
            Fail(b->Failure(), b->Error());
        } else {
            ShowPreview();
        }
        return;
    }
    if (state_ == State::Saving && pending_ && pending_->done) {
        const bool stored = pending_->stored;
        const std::string error = pending_->error;
        pending_.reset();
        if (!stored) {
            // Whatever kept the package from being stored is reported to the player as a disk
            // failure; the exact error goes to the log.
            Fail(ImportFailure::Disk, error);
            return;
        }
        Engine::LogInfo("[ImportPanelCtrl] " + id_ + " made from " + path_);
        if (auto* bus = Module::MessageModule::Instance()) {
            // ReloadLevel is posted ahead of EnterLevel, and both only after the package has been
            // stored.
            bus->PostMessage("ReloadLevel", this, Module::OneEventArgs(std::string(MyPictureUtility::CategoryId)));
            bus->PostMessage("EnterLevel", this, Module::TwoEventArgs(id_, std::int32_t{1}));
        }
        HideForce();
    }
}

// Ends builds nobody will see. A worker still reading or storing is left to finish, as it holds
// what it needs itself.
void ImportPanelCtrl::BeforeHide() {
    for (auto& b : builds_)
        if (b && !b->Done()) b->Cancel();
}

// Creates the panel over the whole parent, behind its other children if `below` is set and in
// front of them otherwise. Returns null if the panel cannot be made; a node without the controller
// is destroyed, not left in the tree.
ImportPanelCtrl* PopImportPanel(Engine::Node* parent, const std::string& path, bool below) {
    auto* prefab = Module::PrefabModule::Instance();
    if (!prefab || !parent) return nullptr;
    Engine::Node* n = prefab->CreateObject("ImportPanel");
    if (!n) return nullptr;
    n->SetParent(parent, true);
    if (below) n->SetAsFirstSibling();
    else n->SetAsLastSibling();
    n->SetLocalPosition({0, 0, 0});
    n->localRotation = 0;
    n->SetLocalScale(1);
    UI::RectExtension::StretchFull(n, 0, 0, 0, 0);
    auto* w = n->GetComponent<ImportPanelCtrl>();
    if (!w) {
        Engine::LogError("[ImportPanelCtrl] the ImportPanel template carries no ImportPanelCtrl");
        Engine::Node::Destroy(n);
        return nullptr;
    }
    // Comes before Show, so the panel appears already in its Loading state.
    w->SetData(path);
    w->Show();
    return w;
}

}  // namespace Quorvel::Gallery
