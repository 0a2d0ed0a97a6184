#include "gameplay/GameScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/GameTheme.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/Renderers.h"
#include "engine/ui/Widgets.h"
#include "gameplay/CameraManager.h"
#include "gameplay/DataManager.h"
#include "gameplay/GameHud.h"
#include "gameplay/GameSkinData.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/InstantiateManager.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NotePoolManager.h"
#include "gameplay/NoteTypes.h"
#include "gameplay/NoteVisual.h"
#include "gameplay/PlaySession.h"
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

// A quad of the skin's size (x across, y along the track) with `pivot` at `offset`.
MeshPtr SkinQuad(std::string name, const Vector3& size, const Vector3& offset, Vector2 pivot = {0.5f, 0.5f}) {
    auto mesh = Mesh::Quad(size.x, size.y, pivot);
    mesh->Name = std::move(name);
    for (Vector3& vertex : mesh->Vertices) vertex += offset;
    return mesh;
}

// Hit effects per accuracy made up front: enough for a dense chart with held holds.
constexpr int EffectPoolLength = 48;

// The skin's layout when no skin asset could be read: the geometry the note and track code
// expects (lanes 3 wide, the body 10 long, hold parts in a frame scaled 1/5 along the track).
GameSkinData FallbackSkin() {
    GameSkinData skin;
    skin.trackBodyScale = {3, 10, 1};
    skin.trackBottomScale = {3, 0.5f, 1};
    skin.trackLineScale = {3.1f, 0.14f, 1};
    skin.trackAppliqueScale = {3, 3.65f, 1};
    skin.noteScale = {3, 1, 1};
    skin.holdCenterScaleFunc = 0.2f;
    skin.holdBodyScale = {2.4f, 1, 1};
    skin.holdEndScale = {2.4f, 1.5f, 1};
    skin.holdAppliqueScale = {2.4f, 7.8f, 1};
    skin.bgAppliqueAlpha = 0.3f;
    return skin;
}

// Shared look of one play: materials and meshes made once and used by every template. Pictures
// come from the skin; a picture it lacks becomes a swatch of the fallback colour.
struct Looks {
    Looks(Engine::IRenderer* r, GameSkinData* skinData) : skin(skinData ? *skinData : FallbackSkin()) {
        const auto pick = [&](std::string name, TexturePtr texture, const Color& fallback, std::string_view shader,
                              int queue) {
            return texture ? TexturedMaterial(std::move(name), std::move(texture), {1, 1, 1, 1}, shader, queue)
                           : MakeMaterial(r, std::move(name), fallback, shader, queue);
        };
        const auto note = [&](Data::NoteType type, bool lit, const Color& fallback) {
            TexturePtr texture = skinData ? skinData->GetNoteTexture(type, lit) : nullptr;
            std::string name(NoteTypes::Of(type).Name);
            return pick(lit ? name + "Highlight" : name, std::move(texture), fallback, Engine::Shaders::Unlit, 3000);
        };
        GameSkinData::TrackTextures tracks;
        GameSkinData::HoldTextures holds;
        TexturePtr dFlickLineTexture;
        if (skinData) {
            tracks = skinData->GetTrackTextures();
            holds = skinData->GetHoldTextures();
            dFlickLineTexture = skinData->GetDFlickLine();
        }
        trackBody = pick("TrackBody", tracks.body, {0.08f, 0.1f, 0.16f, 0.72f}, Engine::Shaders::Unlit, 2900);
        trackBottom = pick("TrackBottom", tracks.bottom, {0.3f, 0.45f, 0.7f, 0.5f}, Engine::Shaders::Unlit, 2910);
        trackApplique = pick("TrackApplique", tracks.applique, {0.45f, 0.65f, 1.0f, 0.2f}, Engine::Shaders::UnlitClip, 2915);
        trackApplique->BaseColor.a = skin.trackAppliqueAlpha;
        trackLine = pick("TrackLine", tracks.line, {1.0f, 0.97f, 0.85f, 1}, Engine::Shaders::Unlit, 2920);
        trackLightPrecise = tracks.lightPrecise;
        trackLightGreat = tracks.lightGreat;

        click = note(Data::NoteType::Click, false, GameUI::Palette::Click);
        clickLit = note(Data::NoteType::Click, true, {0.75f, 0.97f, 1.0f, 1});
        drag = note(Data::NoteType::Drag, false, GameUI::Palette::Drag);
        dragLit = note(Data::NoteType::Drag, true, {1.0f, 0.97f, 0.72f, 1});
        flick = note(Data::NoteType::Flick, false, GameUI::Palette::Flick);
        flickLit = note(Data::NoteType::Flick, true, {1.0f, 0.78f, 0.96f, 1});
        hold = note(Data::NoteType::Hold, false, GameUI::Palette::Hold);
        holdLit = note(Data::NoteType::Hold, true, {0.8f, 1.0f, 0.86f, 1});
        dFlick = note(Data::NoteType::DFlick, false, GameUI::Palette::DFlick);
        dFlickLit = note(Data::NoteType::DFlick, true, {1.0f, 0.85f, 0.6f, 1});
        // The second half has a picture of its own when the skin brings one, else the first's.
        const auto other = [&](bool lit) {
            TexturePtr texture = skinData ? skinData->GetTexture(lit ? "Note_DFlick_Other_HL" : "Note_DFlick_Other") : nullptr;
            if (!texture) return lit ? dFlickLit : dFlick;
            return TexturedMaterial(lit ? "DFlickOtherHighlight" : "DFlickOther", std::move(texture));
        };
        dFlickOther = other(false);
        dFlickOtherLit = other(true);

        holdBody = pick("HoldBody", holds.body, {0.3f, 1.0f, 0.55f, 0.45f}, Engine::Shaders::Unlit, 2990);
        holdEnd = pick("HoldEnd", holds.end, GameUI::Palette::Hold, Engine::Shaders::Unlit, 2992);
        holdApplique = pick("HoldApplique", holds.applique, {1.0f, 1.0f, 1.0f, 0.35f}, Engine::Shaders::UnlitClip, 2995);
        holdApplique->BaseColor.a = skin.holdAppliqueAlpha;
        dFlickLine = pick("DFlickLine", dFlickLineTexture, {1.0f, 0.6f, 0.2f, 0.8f}, Engine::Shaders::Unlit, 2980);

        trackBodyMesh = SkinQuad("TrackBody", skin.trackBodyScale, skin.trackBodyOffset, {0.5f, 0});
        trackBottomMesh = SkinQuad("TrackBottom", skin.trackBottomScale, skin.trackBottomOffset, {0.5f, 1});
        trackLineMesh = SkinQuad("TrackLine", skin.trackLineScale, skin.trackLineOffset);
        trackAppliqueMesh = SkinQuad("TrackApplique", skin.trackAppliqueScale, skin.trackAppliqueOffset, {0.5f, 0});
        headMesh = SkinQuad("NoteHead", skin.noteScale, skin.noteOffset);
        holdBodyMesh = SkinQuad("HoldBody", skin.holdBodyScale, skin.holdBodyOffset, {0.5f, 0});
        holdTailMesh = SkinQuad("HoldEnd", skin.holdEndScale, skin.holdEndOffset, {0.5f, 1});
        holdAppliqueMesh = SkinQuad("HoldApplique", skin.holdAppliqueScale, skin.holdAppliqueOffset, {0.5f, 0});
    }

    GameSkinData skin;  // layout values (pictures are in the materials)

    MaterialPtr trackBody, trackBottom, trackLine, trackApplique;
    TexturePtr trackLightPrecise, trackLightGreat;  // for judgement-line glows
    MaterialPtr click, clickLit, drag, dragLit, flick, flickLit, hold, holdLit;
    MaterialPtr holdBody, holdEnd, holdApplique;
    MaterialPtr dFlick, dFlickLit, dFlickOther, dFlickOtherLit, dFlickLine;

    MeshPtr trackBodyMesh, trackBottomMesh, trackLineMesh, trackAppliqueMesh;
    MeshPtr headMesh, holdBodyMesh, holdTailMesh, holdAppliqueMesh;
};

Controls::TrackControl::Parts MakeTrack(const std::shared_ptr<Looks>& looks, Node& parent) {
    Node& node = parent.CreateChild("Track");
    Node& center = node.CreateChild("center");
    center.SetLocalPosition(looks->skin.trackCenterOffset);
    // The body stretches with the track's scale; the applique keeps its length from the line and
    // is cut by the track's "_Clip" where the track ends.
    MeshRenderer& body = AddMesh(center, "Body", looks->trackBodyMesh, looks->trackBody);
    MeshRenderer& applique = AddMesh(node, "Applique", looks->trackAppliqueMesh, looks->trackApplique);
    MeshRenderer& bottom = AddMesh(node, "Bottom", looks->trackBottomMesh, looks->trackBottom);
    MeshRenderer& line = AddMesh(node, "JudgeLine", looks->trackLineMesh, looks->trackLine);
    Node& notes = node.CreateChild("noteTransform");
    // Visuals and hit effects are moved under the track while they show.
    notes.ReserveChildren(Managers::NotePoolManager::PoolLength);
    node.ReserveChildren(8 + 3 * EffectPoolLength);
    return {.trackObject = node,
            .center = center,
            .noteTransform = notes,
            .trackBody = body,
            .trackBottom = bottom,
            .trackLine = line,
            .trackApplique = applique};
}

// A head renderer with its normal and highlighted materials on a new visual node.
Controls::NoteVisual::Parts MakeHead(Node& node, MeshPtr mesh, const MaterialPtr& normal,
                                     const MaterialPtr& highlight) {
    MeshRenderer& head = node.AddComponent<MeshRenderer>();
    head.SetMesh(std::move(mesh));
    head.SetSharedMaterial(normal);
    return {.baseTexture = head, .normalMat = normal, .highlightMat = highlight};
}

Managers::NotePoolManager::VisualTemplate HeadTemplate(const std::shared_ptr<Looks>& looks, std::string name,
                                                       MaterialPtr Looks::*normal, MaterialPtr Looks::*lit) {
    return [looks, name = std::move(name), normal, lit](Node& parent) -> Controls::NoteVisual& {
        Node& node = parent.CreateChild(name);
        return node.AddComponent<Controls::NoteVisual>(MakeHead(node, looks->headMesh, *looks.*normal, *looks.*lit));
    };
}

Controls::NoteVisual& MakeHoldVisual(const Looks& looks, Node& parent) {
    Node& node = parent.CreateChild("Hold");
    const Controls::NoteVisual::Parts head = MakeHead(node, looks.headMesh, looks.hold, looks.holdLit);
    // The hold code stretches the body to (5 × length − 2) and puts the tail at 5 × length: the
    // body parts live in a frame scaled by 1/5 along the track, the body starting 2 units up.
    // The applique starts at the head and is 1.56 track units long, so its clip (length / 1.56)
    // cuts it where the tail is.
    Node& bodyFrame = node.CreateChild("BodyFrame");
    bodyFrame.SetLocalPosition(looks.skin.holdCenterOffset);
    bodyFrame.SetLocalScale(Vector3(1, looks.skin.holdCenterScaleFunc, 1));
    Node& body = bodyFrame.CreateChild("Body");
    body.SetLocalPosition(Vector3(0, 2, 0));
    MeshRenderer& bodyRenderer = body.AddComponent<MeshRenderer>();
    bodyRenderer.SetMesh(looks.holdBodyMesh);
    bodyRenderer.SetSharedMaterial(looks.holdBody);
    MeshRenderer& applique = AddMesh(bodyFrame, "Applique", looks.holdAppliqueMesh, looks.holdApplique);
    MeshRenderer& tail = AddMesh(bodyFrame, "Tail", looks.holdTailMesh, looks.holdEnd, {0, 2, 0});
    return node.AddComponent<Controls::HoldNoteVisual>(head, Controls::HoldNoteVisual::HoldParts{
                                                                 .holdBodyTransform = body,
                                                                 .holdBodyTexture = bodyRenderer,
                                                                 .holdEndTexture = tail,
                                                                 .holdAppliqueTexture = applique});
}

Controls::NoteVisual& MakeDFlickVisual(const Looks& looks, Node& parent) {
    Node& node = parent.CreateChild("DFlick");
    const Controls::NoteVisual::Parts head = MakeHead(node, looks.headMesh, looks.dFlick, looks.dFlickLit);
    auto& line = node.CreateChild("Line").AddComponent<Engine::LineRenderer>();
    line.SetUseWorldSpace(true);
    line.SetPositionCount(2);
    line.SetWidth(0.3f, 0.3f);
    // From the first half's orange to the second half's violet.
    line.SetColors({1.0f, 0.62f, 0.25f, 0.85f}, {0.75f, 0.55f, 1.0f, 0.85f});
    line.SetSharedMaterial(looks.dFlickLine);
    return node.AddComponent<Controls::DFlickNoteVisual>(
        head, Controls::DFlickNoteVisual::DFlickParts{
                  .otherNormalMat = looks.dFlickOther, .otherHighlightMat = looks.dFlickOtherLit, .dFlickLine = line});
}

}  // namespace

void BuildGameScene(Engine::Scene& scene) {
    Engine::Application& app = scene.App();

    // The session first: its root goes last when the scene is destroyed. Managers wait on an
    // inactive node until they are wired, so their initialisation sees a complete scene. Creation
    // order is the per-frame order: clock, level, judgement, the rest.
    Node& managers = scene.CreateNode("Managers");
    managers.SetActive(false);
    PlaySession& session = managers.AddComponent<PlaySessionOwner>(PlayHandOff::TakeRequest()).Session();
    auto& progress = managers.CreateChild("ProgressManager").AddComponent<Managers::ProgressManager>();
    auto& level = managers.CreateChild("LevelManager").AddComponent<Managers::LevelManager>();
    auto& judgement = managers.CreateChild("JudgementManager").AddComponent<Managers::JudgementManager>();
    auto& state = managers.CreateChild("StateManager").AddComponent<Managers::StateManager>();
    auto& score = managers.CreateChild("ScoreManager").AddComponent<Managers::ScoreManager>();
    auto& instantiate = managers.CreateChild("InstantiateManager").AddComponent<Managers::InstantiateManager>();
    auto& pools = managers.CreateChild("NotePoolManager").AddComponent<Managers::NotePoolManager>();
    auto& camera = managers.CreateChild("CameraManager").AddComponent<Managers::CameraManager>();
    auto& data = managers.CreateChild("DataManager").AddComponent<Managers::DataManager>();
    auto& effects = managers.CreateChild("HitEffectManager").AddComponent<Managers::HitEffectManager>();
    auto& sounds = managers.CreateChild("HitSoundManager").AddComponent<Managers::HitSoundManager>();
    auto& haptics = managers.CreateChild("HapticManager").AddComponent<Managers::HapticManager>();

    // ---- skin ---------------------------------------------------------------------------------
    // There is no skin chooser yet: every play wears the default skin.
    std::shared_ptr<GameSkinData> skin = Managers::DataManager::LoadGameSkin(GameSkinData::DefaultSkinId);
    auto looks = std::make_shared<Looks>(app.GetRenderer(), skin.get());
    const int backGroundType = session.LevelData ? static_cast<int>(session.LevelData->backGroundType) : 0;

    // ---- 3D level and camera ------------------------------------------------------------------
    Node& levelRoot = scene.CreateNode("Level");

    Node& rig = scene.CreateNode("[ Game Camera ]");
    Node& cameraNode = rig.CreateChild("Camera");
    auto& gameCamera = cameraNode.AddComponent<Engine::Camera>();
    gameCamera.SetBackground({0.03f, 0.035f, 0.06f, 1});
    gameCamera.SetClipPlanes(0.1f, 1000);
    // The level's background picture far behind the tracks (a dark colour when the skin has none).
    TexturePtr backGround = skin ? skin->GetBackGround(backGroundType) : nullptr;
    MaterialPtr backMaterial =
        backGround ? TexturedMaterial("BackGroundPlane", backGround, {1, 1, 1, 1}, Engine::Shaders::Unlit, 1000,
                                      Engine::BlendMode::Opaque)
                   : MakeMaterial(app.GetRenderer(), "BackGroundPlane", {0.06f, 0.07f, 0.12f, 1}, Engine::Shaders::Unlit,
                                  1000, Engine::BlendMode::Opaque);
    MeshRenderer& backPlane = AddMesh(rig, "BackGround", Mesh::Quad(400, 225), std::move(backMaterial), {0, 0, 200});
    // Faint light streaks that scroll with the tempo ("_YAdded"), just in front of the background
    // so that they pass behind the tracks and notes; scaled with the background plane.
    TexturePtr appliqueTexture = skin ? skin->GetBackGroundApplique(backGroundType) : nullptr;
    MeshRenderer& applique = AddMesh(
        backPlane.GetNode(), "BackGroundApplique", backPlane.GetMesh(),
        appliqueTexture ? TexturedMaterial("BackGroundApplique", appliqueTexture, {1, 1, 1, 1}, Engine::Shaders::UnlitScroll, 1001)
                        : MakeMaterial(app.GetRenderer(), "BackGroundApplique", {0.6f, 0.75f, 1.0f, 1}, Engine::Shaders::UnlitScroll, 1001),
        {0, 0, -1});
    applique.PropertyBlock().SetColor(Engine::ShaderProperty::Color,
                                      Color(1, 1, 1, appliqueTexture ? looks->skin.bgAppliqueAlpha : 0.04f));

    // ---- templates ----------------------------------------------------------------------------
    Node& pool = scene.CreateNode("NotePool");
    pool.SetActive(false);
    pools.Init({.poolTransform = pool,
                .clickTemplate = HeadTemplate(looks, "Click", &Looks::click, &Looks::clickLit),
                .dragTemplate = HeadTemplate(looks, "Drag", &Looks::drag, &Looks::dragLit),
                .dFlickTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
                    return MakeDFlickVisual(*looks, parent);
                },
                .holdTemplate = [looks](Node& parent) -> Controls::NoteVisual& {
                    return MakeHoldVisual(*looks, parent);
                },
                .flickTemplate = HeadTemplate(looks, "Flick", &Looks::flick, &Looks::flickLit)});
    effects.Init({.Feedback = session.Feedback,
                  .hitEffects = {Managers::HitEffectManager::DefaultEffect(HitAccuracy::Precise),
                                 Managers::HitEffectManager::DefaultEffect(HitAccuracy::Great),
                                 Managers::HitEffectManager::DefaultEffect(HitAccuracy::Blur)},
                  .hitEffectsLength = EffectPoolLength});
    sounds.Init({.Feedback = session.Feedback, .IsHitSoundUnlocked = Managers::HitSoundManager::IsHitSoundUnlocked});
    haptics.Init({.Feedback = session.Feedback, .Output = *Managers::HapticManager::Haptics()});
    data.Init({.gameSkinDataObject = skin});
    instantiate.Init({.trackTemplate = [looks](Node& parent) { return MakeTrack(looks, parent); },
                      .Play = {.Session = session,
                               .Judgement = judgement,
                               .Pools = pools,
                               .Effects = effects,
                               .Sounds = sounds,
                               .Haptics = haptics,
                               .HapticVolumes = Managers::DataManager::JudgeNoteHapticVolumes}});
    camera.Init({.Session = session,
                 .baseTransform = rig,
                 .backGroundTransform = backPlane.GetNode(),
                 .targetCamera = gameCamera});
    judgement.Init({.Session = session, .GameCamera = gameCamera, .Camera = camera});
    progress.Init({.Session = session});

    // ---- HUD ----------------------------------------------------------------------------------
    UI::Canvas& canvas = Build::CreateCanvas(scene, "GameUI");
    Node& hud = Build::AddSafeArea(canvas.GetNode()).GetNode();
    GameHudParts parts = BuildGameHud(scene, canvas.GetNode(), hud);
    level.Init({.Session = session,
                .mLevel = levelRoot,
                .mCamera = gameCamera,
                .mBackGround = backPlane,
                .mBackGroundApplique = applique,
                .Hud = std::move(parts.Level),
                .Instantiate = instantiate,
                .Camera = camera,
                .State = state,
                .Score = score,
                .Haptics = haptics});
    state.Init({.Session = session, .Progress = progress, .Level = level, .Hud = parts.State});
    score.Init({.Session = session, .Judgement = judgement, .Hud = std::move(parts.Score)});
    // Last of the managers: the captions read the clock after the level and judgement steps.
    Managers::AddTutorialManager(managers, hud, session);

    managers.SetActive(true);
}

void RegisterGameScene(Engine::SceneManager& scenes) { scenes.Register(GameSceneName, BuildGameScene); }

}  // namespace TOVAMI::Gameplay
