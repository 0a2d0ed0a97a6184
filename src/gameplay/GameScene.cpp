#include "gameplay/GameScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/Renderers.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Widgets.h"
#include "gameplay/CameraManager.h"
#include "gameplay/DataManager.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/InstantiateManager.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NotePoolManager.h"
#include "gameplay/NoteVisual.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/ScoreManager.h"
#include "gameplay/StateManager.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay {

namespace {

using Engine::Color;
using Engine::Material;
using Engine::Mesh;
using Engine::MeshRenderer;
using Engine::Node;
using Engine::Vector2;
using Engine::Vector3;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;

using MaterialPtr = std::shared_ptr<Material>;
using MeshPtr = std::shared_ptr<const Mesh>;

// A small texture of one colour: the material's look. The per-instance "_Color" of a draw
// replaces the material's own colour, so the hue must live in the texture for it to survive.
std::shared_ptr<const Engine::Texture> Swatch(Engine::IRenderer* renderer, const Color& color, const std::string& name) {
    if (!renderer) return nullptr;
    constexpr int size = 4;
    Engine::Image image{size, size, std::vector<std::uint8_t>(size * size * 4)};
    for (int i = 0; i < size * size; ++i)
        for (int c = 0; c < 4; ++c)
            image.Pixels[static_cast<std::size_t>(i * 4 + c)] =
                static_cast<std::uint8_t>(std::lround(std::clamp(color[c], 0.0f, 1.0f) * 255));
    return renderer->CreateTexture(image, name);
}

MaterialPtr MakeMaterial(Engine::IRenderer* renderer, std::string name, const Color& color,
                         std::string_view shader = Engine::Shaders::Unlit, int queue = 3000,
                         Engine::BlendMode blend = Engine::BlendMode::Alpha) {
    auto material = std::make_shared<Material>();
    material->MainTexture = Swatch(renderer, color, name);
    // Without a renderer (bare test hosts) the colour stays on the material.
    if (!material->MainTexture) material->BaseColor = color;
    material->Name = std::move(name);
    material->Shader = std::string(shader);
    material->RenderQueue = queue;
    material->Blend = blend;
    return material;
}

MeshRenderer& AddMesh(Node& parent, std::string name, MeshPtr mesh, MaterialPtr material,
                      const Vector3& position = Vector3(0)) {
    Node& node = parent.CreateChild(std::move(name));
    node.SetLocalPosition(position);
    MeshRenderer& renderer = node.AddComponent<MeshRenderer>();
    renderer.SetMesh(std::move(mesh));
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}

// A bar with a chevron on top, pointing up the track: the flick notes' head.
MeshPtr FlickMesh(float width, float height) {
    auto mesh = std::make_shared<Mesh>();
    mesh->Name = "FlickHead";
    const float w = width / 2, h = height / 2, tip = height * 1.6f;
    mesh->Vertices = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0},                // bar
                      {-w * 0.45f, h, 0}, {w * 0.45f, h, 0}, {0, h + tip, 0}};       // chevron
    mesh->Uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.3f, 1}, {0.7f, 1}, {0.5f, 1}};
    mesh->Indices = {0, 2, 1, 0, 3, 2, 4, 6, 5};
    return mesh;
}

// Hit effects per accuracy made up front: enough for a dense chart with held holds.
constexpr int EffectPoolLength = 48;

// Shared look of one play: materials and meshes made once and used by every template.
struct Looks {
    explicit Looks(Engine::IRenderer* r)
        : trackBody(MakeMaterial(r, "TrackBody", {0.08f, 0.1f, 0.16f, 0.72f}, Engine::Shaders::Unlit, 2900)),
          trackBottom(MakeMaterial(r, "TrackBottom", {0.3f, 0.45f, 0.7f, 0.9f}, Engine::Shaders::Unlit, 2910)),
          trackLine(MakeMaterial(r, "TrackLine", {1.0f, 0.97f, 0.85f, 1}, Engine::Shaders::Unlit, 2920)),
          trackApplique(MakeMaterial(r, "TrackApplique", {0.45f, 0.65f, 1.0f, 0.25f}, Engine::Shaders::UnlitClip, 2915)),
          click(MakeMaterial(r, "Click", {0.2f, 0.85f, 1.0f, 1})),
          clickLit(MakeMaterial(r, "ClickHighlight", {0.75f, 0.97f, 1.0f, 1})),
          drag(MakeMaterial(r, "Drag", {1.0f, 0.86f, 0.2f, 1})),
          dragLit(MakeMaterial(r, "DragHighlight", {1.0f, 0.97f, 0.72f, 1})),
          flick(MakeMaterial(r, "Flick", {1.0f, 0.3f, 0.85f, 1})),
          flickLit(MakeMaterial(r, "FlickHighlight", {1.0f, 0.78f, 0.96f, 1})),
          hold(MakeMaterial(r, "Hold", {0.3f, 1.0f, 0.55f, 1})),
          holdLit(MakeMaterial(r, "HoldHighlight", {0.8f, 1.0f, 0.86f, 1})),
          holdBody(MakeMaterial(r, "HoldBody", {0.3f, 1.0f, 0.55f, 0.45f}, Engine::Shaders::Unlit, 2990)),
          holdApplique(MakeMaterial(r, "HoldApplique", {1.0f, 1.0f, 1.0f, 0.35f}, Engine::Shaders::UnlitClip, 2995)),
          dFlick(MakeMaterial(r, "DFlick", {1.0f, 0.55f, 0.1f, 1})),
          dFlickLit(MakeMaterial(r, "DFlickHighlight", {1.0f, 0.85f, 0.6f, 1})),
          dFlickOther(MakeMaterial(r, "DFlickOther", {1.0f, 0.42f, 0.05f, 1})),
          dFlickOtherLit(MakeMaterial(r, "DFlickOtherHighlight", {1.0f, 0.8f, 0.55f, 1})),
          dFlickLine(MakeMaterial(r, "DFlickLine", {1.0f, 0.6f, 0.2f, 0.8f}, Engine::Shaders::Unlit, 2980)) {}

    MaterialPtr trackBody;
    MaterialPtr trackBottom;
    MaterialPtr trackLine;
    MaterialPtr trackApplique;
    MaterialPtr click;
    MaterialPtr clickLit;
    MaterialPtr drag;
    MaterialPtr dragLit;
    MaterialPtr flick;
    MaterialPtr flickLit;
    MaterialPtr hold;
    MaterialPtr holdLit;
    MaterialPtr holdBody;
    MaterialPtr holdApplique;
    MaterialPtr dFlick;
    MaterialPtr dFlickLit;
    MaterialPtr dFlickOther;
    MaterialPtr dFlickOtherLit;
    MaterialPtr dFlickLine;

    MeshPtr trackBodyMesh = Mesh::Quad(3.0f, 10, {0.5f, 0});
    MeshPtr trackBottomMesh = Mesh::Quad(3.0f, 0.35f, {0.5f, 1});
    MeshPtr trackLineMesh = Mesh::Quad(3.1f, 0.12f);
    MeshPtr headMesh = Mesh::Quad(2.8f, 0.4f);
    MeshPtr dragMesh = Mesh::Quad(2.0f, 0.22f);
    MeshPtr flickMesh = FlickMesh(2.8f, 0.4f);
    MeshPtr holdBodyMesh = Mesh::Quad(2.3f, 1, {0.5f, 0});
    MeshPtr holdTailMesh = Mesh::Quad(2.3f, 1.0f, {0.5f, 1});  // 0.2 tall in the body frame
};

Controls::TrackControl& MakeTrack(const std::shared_ptr<Looks>& looks, Node& parent) {
    Node& node = parent.CreateChild("Track");
    Node& center = node.CreateChild("center");
    auto& track = node.AddComponent<Controls::TrackControl>();
    track.center = &center;
    track.trackBody = &AddMesh(center, "Body", looks->trackBodyMesh, looks->trackBody);
    track.trackApplique = &AddMesh(center, "Applique", looks->trackBodyMesh, looks->trackApplique);
    track.trackBottom = &AddMesh(node, "Bottom", looks->trackBottomMesh, looks->trackBottom);
    track.trackLine = &AddMesh(node, "JudgeLine", looks->trackLineMesh, looks->trackLine);
    track.noteTransform = &node.CreateChild("noteTransform");
    // Visuals and hit effects are moved under the track while they show.
    track.noteTransform->ReserveChildren(Managers::NotePoolManager::PoolLength);
    node.ReserveChildren(8 + 3 * EffectPoolLength);
    return track;
}

// A head renderer with its normal and highlighted materials on a new visual node.
template <class Visual>
Visual& MakeVisual(Node& parent, std::string name, MeshPtr mesh, const MaterialPtr& normal,
                   const MaterialPtr& highlight) {
    Node& node = parent.CreateChild(std::move(name));
    auto& visual = node.AddComponent<Visual>();
    MeshRenderer& head = node.AddComponent<MeshRenderer>();
    head.SetMesh(std::move(mesh));
    head.SetSharedMaterial(normal);
    visual.baseTexture = &head;
    visual.normalMat = normal;
    visual.highlightMat = highlight;
    return visual;
}

void SetNoteTemplates(Managers::NotePoolManager& pools, const std::shared_ptr<Looks>& looks) {
    pools.clickTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
        return MakeVisual<Controls::NoteVisual>(parent, "Click", looks->headMesh, looks->click, looks->clickLit);
    };
    pools.dragTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
        return MakeVisual<Controls::NoteVisual>(parent, "Drag", looks->dragMesh, looks->drag, looks->dragLit);
    };
    pools.flickTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
        return MakeVisual<Controls::NoteVisual>(parent, "Flick", looks->flickMesh, looks->flick, looks->flickLit);
    };
    pools.holdTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
        auto& visual =
            MakeVisual<Controls::HoldNoteVisual>(parent, "Hold", looks->headMesh, looks->hold, looks->holdLit);
        // The hold code stretches the body to (5 × length − 2) and puts the tail at 5 × length: the
        // body parts live in a frame scaled by 1/5 along the track, the body starting 2 units up.
        Node& bodyFrame = visual.GetNode().CreateChild("BodyFrame");
        bodyFrame.SetLocalScale(Vector3(1, 0.2f, 1));
        Node& body = bodyFrame.CreateChild("Body");
        body.SetLocalPosition(Vector3(0, 2, 0));
        visual.holdBodyTransform = &body;
        MeshRenderer& bodyRenderer = body.AddComponent<MeshRenderer>();
        bodyRenderer.SetMesh(looks->holdBodyMesh);
        bodyRenderer.SetSharedMaterial(looks->holdBody);
        visual.holdBodyTexture = &bodyRenderer;
        visual.holdAppliqueTexture = &AddMesh(body, "Applique", looks->holdBodyMesh, looks->holdApplique);
        visual.holdEndTexture = &AddMesh(bodyFrame, "Tail", looks->holdTailMesh, looks->hold, {0, 2, 0});
        return visual;
    };
    pools.dFlickTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
        auto& visual =
            MakeVisual<Controls::DFlickNoteVisual>(parent, "DFlick", looks->flickMesh, looks->dFlick, looks->dFlickLit);
        visual.otherNormalMat = looks->dFlickOther;
        visual.otherHighlightMat = looks->dFlickOtherLit;
        Node& lineNode = visual.GetNode().CreateChild("Line");
        auto& line = lineNode.AddComponent<Engine::LineRenderer>();
        line.SetUseWorldSpace(true);
        line.SetPositionCount(2);
        line.SetWidth(0.15f, 0.15f);
        line.SetColors({1.0f, 0.6f, 0.2f, 0.8f}, {1.0f, 0.6f, 0.2f, 0.8f});
        line.SetSharedMaterial(looks->dFlickLine);
        visual.dFlickLine = &line;
        return visual;
    };
}

// Places a widget by its anchor (fractions of the 1920 × 1080 canvas) and pivot offset.
template <class W>
W& Put(W& widget, Vector2 anchor, Vector2 position, Vector2 size) {
    UI::RectTransform::Of(widget.GetNode())->Place(anchor, position, size);
    return widget;
}

UI::Text& HudText(Node& parent, std::string name, std::string text, float fontSize, Vector2 anchor,
                  Vector2 position, Vector2 size, Engine::TextAnchor alignment) {
    UI::Text& label = Build::AddText(parent, std::move(name), std::move(text), fontSize);
    Put(label, anchor, position, size);
    label.SetAlignment(alignment);
    label.SetWrap(false);
    return label;
}

}  // namespace

void BuildGameScene(Engine::Scene& scene) {
    Engine::Application& app = scene.App();
    Engine::Audio::AudioEngine* audio = app.GetAudio();
    auto looks = std::make_shared<Looks>(app.GetRenderer());

    // Managers wait on an inactive node until their parts are wired, so their initialisation sees
    // a complete scene. Creation order is the per-frame order: clock, level, judgement, the rest.
    Node& managers = scene.CreateNode("Managers");
    managers.SetActive(false);
    auto& progress = managers.CreateChild("ProgressManager").AddComponent<Managers::ProgressManager>();
    auto& level = managers.CreateChild("LevelManager").AddComponent<Managers::LevelManager>();
    managers.CreateChild("JudgementManager").AddComponent<Managers::JudgementManager>();
    auto& state = managers.CreateChild("StateManager").AddComponent<Managers::StateManager>();
    auto& score = managers.CreateChild("ScoreManager").AddComponent<Managers::ScoreManager>();
    auto& instantiate = managers.CreateChild("InstantiateManager").AddComponent<Managers::InstantiateManager>();
    auto& pools = managers.CreateChild("NotePoolManager").AddComponent<Managers::NotePoolManager>();
    auto& camera = managers.CreateChild("CameraManager").AddComponent<Managers::CameraManager>();
    managers.CreateChild("DataManager").AddComponent<Managers::DataManager>();
    auto& effects = managers.CreateChild("HitEffectManager").AddComponent<Managers::HitEffectManager>();
    managers.CreateChild("HitSoundManager").AddComponent<Managers::HitSoundManager>();
    managers.CreateChild("HapticManager").AddComponent<Managers::HapticManager>();
    (void)progress;

    // ---- 3D level and camera ------------------------------------------------------------------
    Node& levelRoot = scene.CreateNode("Level");
    level.mLevel = &levelRoot;

    Node& rig = scene.CreateNode("[ Game Camera ]");
    Node& cameraNode = rig.CreateChild("Camera");
    auto& gameCamera = cameraNode.AddComponent<Engine::Camera>();
    gameCamera.SetBackground({0.03f, 0.035f, 0.06f, 1});
    gameCamera.SetClipPlanes(0.1f, 1000);
    MeshRenderer& backPlane =
        AddMesh(rig, "BackGround", Mesh::Quad(400, 225),
                MakeMaterial(app.GetRenderer(), "BackGroundPlane", {0.06f, 0.07f, 0.12f, 1}, Engine::Shaders::Unlit, 1000,
                             Engine::BlendMode::Opaque),
                {0, 0, 200});
    camera.baseTransform = &rig;
    camera.targetCamera = &gameCamera;
    camera.backGroundTransform = &backPlane.GetNode();
    level.mCamera = &gameCamera;

    // ---- templates ----------------------------------------------------------------------------
    instantiate.trackTemplate = [looks](Node& parent) -> Controls::TrackControl& { return MakeTrack(looks, parent); };
    Node& pool = scene.CreateNode("NotePool");
    pool.SetActive(false);
    pools.poolTransform = &pool;
    SetNoteTemplates(pools, looks);
    pools.CreatePools();
    effects.hitEffects = {Managers::HitEffectManager::PlaceholderEffect(HitAccuracy::Precise),
                          Managers::HitEffectManager::PlaceholderEffect(HitAccuracy::Great),
                          Managers::HitEffectManager::PlaceholderEffect(HitAccuracy::Blur)};
    effects.hitEffectsLength = EffectPoolLength;
    effects.CreatePools();

    // ---- sound --------------------------------------------------------------------------------
    if (audio) {
        level.mMusicSource = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
        level.mVideoMusicSource = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
        state.loopSource = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
    }

    // ---- HUD ----------------------------------------------------------------------------------
    UI::Canvas& canvas = Build::CreateCanvas(scene, "GameUI");
    Node& hud = Build::AddSafeArea(canvas.GetNode()).GetNode();

    // A faint stripe pattern over the scene that scrolls with the tempo.
    UI::Image& applique = Build::AddImage(hud, "BackGroundApplique", {0.6f, 0.75f, 1.0f, 0.04f});
    applique.GetRect().Stretch();
    applique.SetMaterial(MakeMaterial(app.GetRenderer(), "BackGroundApplique", {1, 1, 1, 1}, Engine::Shaders::UnlitScroll));
    applique.SetRaycastTarget(false);
    level.mBackGroundApplique = &applique;

    UI::Image& progressBar = Build::AddImage(hud, "ProgressBar", {0.85f, 0.92f, 1.0f, 0.9f});
    progressBar.GetRect().SetAnchors({0, 1}, {1, 1});
    progressBar.GetRect().SetPivot({0.5f, 1});
    progressBar.GetRect().SetAnchoredPosition({0, 0});
    progressBar.GetRect().SetSizeDelta({0, 6});
    progressBar.SetFillMethod(UI::FillMethod::Horizontal);
    progressBar.SetFillAmount(0);
    level.mProgressBar = &progressBar;

    UI::Button& pauseButton = Build::AddButton(hud, "PauseButton", "II", {1, 1, 1, 0.5882353f});
    Put(pauseButton, {0, 1}, {20 + 45, -20 - 45}, {90, 90});
    if (UI::Text* label = Build::LabelOf(pauseButton)) label->SetColor({0.1f, 0.12f, 0.18f, 1});
    state.pauseButton = &pauseButton;
    state.pauseImage = pauseButton.GetNode().GetComponent<UI::Image>();

    level.mMusicName = &HudText(hud, "MusicName", "", 40, {0, 1}, {130 + 400, -42}, {800, 56},
                                Engine::TextAnchor::MiddleLeft);
    UI::Image& badge = Build::AddImage(hud, "LevelHarderBadge", {1, 1, 1, 1});
    Put(badge, {0, 1}, {130 + 22, -96}, {44, 44});
    level.mLevelHarderImage = &badge;
    // One colour per difficulty index: Easy, Parallel, Rhythm (and test play), Havoc, Error.
    const Color badgeColors[] = {{0.35f, 0.85f, 0.45f, 1}, {0.3f, 0.6f, 1.0f, 1}, {0.7f, 0.45f, 1.0f, 1},
                                 {1.0f, 0.32f, 0.3f, 1}, {0.12f, 0.12f, 0.14f, 1}};
    for (const Color& color : badgeColors)
        if (auto texture = Swatch(app.GetRenderer(), color, "LevelHarderBadge"))
            level.levelHarderTextures.push_back(texture);
    level.mLevelHarder = &HudText(hud, "LevelHarder", "", 28, {0, 1}, {186 + 300, -96}, {600, 40},
                                  Engine::TextAnchor::MiddleLeft);

    score.scoreText = &HudText(hud, "Score", "0000000", 60, {1, 1}, {-40 - 250, -50}, {500, 72},
                               Engine::TextAnchor::MiddleRight);
    score.accText = &HudText(hud, "Accuracy", "100.00%", 28, {1, 1}, {-40 - 250, -104}, {500, 40},
                             Engine::TextAnchor::MiddleRight);
    score.comboText = &HudText(hud, "Combo", "0", 64, {0.5f, 1}, {0, -58}, {400, 76}, Engine::TextAnchor::MiddleCenter);
    score.comboName = &HudText(hud, "ComboName", "COMBO", 24, {0.5f, 1}, {0, -112}, {400, 32},
                               Engine::TextAnchor::MiddleCenter);
    score.comboName->SetLetterSpacing(6);

    UI::Text& ready = HudText(hud, "Ready", "READY", 96, {0.5f, 0.5f}, {0, 80}, {900, 130},
                              Engine::TextAnchor::MiddleCenter);
    ready.SetLetterSpacing(18);
    ready.SetOutline(2, {0.2f, 0.5f, 0.9f, 1});
    ready.GetNode().SetActive(false);
    state.readyAnim = &ready.GetNode();

    UI::Text& counter = HudText(hud, "Counter", "", 160, {0.5f, 0.5f}, {0, 0}, {400, 200},
                                Engine::TextAnchor::MiddleCenter);
    counter.SetOutline(3, {0.1f, 0.1f, 0.15f, 1});
    counter.GetNode().SetActive(false);
    state.counterText = &counter;

    Node& complete = hud.CreateChild("CompleteAnim");
    UI::RectTransform& completeRect = complete.AddComponent<UI::RectTransform>();
    completeRect.Stretch();
    UI::Text& completeText = HudText(complete, "CompleteText", "", 88, {0.5f, 0.5f}, {0, 120}, {1400, 120},
                                     Engine::TextAnchor::MiddleCenter);
    completeText.SetLetterSpacing(10);
    completeText.SetOutline(3, {0.9f, 0.7f, 0.2f, 1});
    complete.SetActive(false);
    score.completeAnimPlayer = &complete;
    score.completeAnimText = &completeText;

    // ---- pause panel --------------------------------------------------------------------------
    UI::CanvasGroup& panel = Build::AddGroup(canvas.GetNode(), "PausePanel");
    state.pausePanel = &panel;
    Node& panelNode = panel.GetNode();

    UI::Image& blurred = Build::AddImage(panelNode, "PauseBackGround", {1, 1, 1, 1});
    Put(blurred, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    state.pauseBackGround = &blurred;
    UI::Image& tint = Build::AddImage(panelNode, "Tint", {0.02f, 0.03f, 0.06f, 0.55f});
    tint.GetRect().Stretch();

    // A dim figure at the right edge until the panel has its art (its opacity is animated to 1).
    UI::Image& character = Build::AddImage(panelNode, "Character", {0.14f, 0.18f, 0.3f, 1});
    Put(character, {1, 0.5f}, {0, 0}, {300, 640});
    state.pauseCharacter = &character;

    UI::Image& band = Build::AddImage(panelNode, "Mask", {0.05f, 0.07f, 0.12f, 0.85f});
    band.GetRect().SetAnchors({0, 0.5f}, {1, 0.5f});
    band.GetRect().SetSizeDelta({0, 420});
    band.GetNode().AddComponent<UI::RectMask>();
    state.pauseMask = &band.GetRect();

    UI::Text& pausedTitle = HudText(band.GetNode(), "Title", "PAUSED", 64, {0.5f, 0.5f}, {0, 110}, {800, 90},
                                    Engine::TextAnchor::MiddleCenter);
    pausedTitle.SetLetterSpacing(16);
    const struct {
        const char* name;
        const char* label;
        Color color;
        float x;
        UI::Button** slot;
    } buttons[] = {{"BackButton", "Back", {0.35f, 0.38f, 0.45f, 1}, -380, &state.backButton},
                   {"RestartButton", "Restart", {0.75f, 0.45f, 0.2f, 1}, 0, &state.restartButton},
                   {"ContinueButton", "Continue", {0.2f, 0.55f, 0.9f, 1}, 380, &state.continueButton}};
    for (const auto& b : buttons) {
        UI::Button& button = Build::AddButton(band.GetNode(), b.name, b.label, b.color);
        Put(button, {0.5f, 0.5f}, {b.x, -50}, {300, 100});
        *b.slot = &button;
    }

    managers.SetActive(true);
}

void RegisterGameScene(Engine::SceneManager& scenes) { scenes.Register(GameSceneName, BuildGameScene); }

}  // namespace TOVAMI::Gameplay
