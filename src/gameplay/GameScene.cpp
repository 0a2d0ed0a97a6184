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
#include "gameplay/GameHud.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/InstantiateManager.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NotePoolManager.h"
#include "gameplay/NoteVisual.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/SceneBuild.h"
#include "gameplay/ScoreManager.h"
#include "gameplay/StateManager.h"
#include "gameplay/TrackControl.h"
#include "gameplay/TutorialManager.h"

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
using namespace SceneBuild;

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
    effects.hitEffects = {Managers::HitEffectManager::DefaultEffect(HitAccuracy::Precise),
                          Managers::HitEffectManager::DefaultEffect(HitAccuracy::Great),
                          Managers::HitEffectManager::DefaultEffect(HitAccuracy::Blur)};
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

    BuildGameHud(scene, canvas.GetNode(), hud, level, state, score);
    // Last of the managers: the captions read the clock after the level and judgement steps.
    Managers::AddTutorialManager(managers, hud);

    managers.SetActive(true);
}

void RegisterGameScene(Engine::SceneManager& scenes) { scenes.Register(GameSceneName, BuildGameScene); }

}  // namespace TOVAMI::Gameplay
