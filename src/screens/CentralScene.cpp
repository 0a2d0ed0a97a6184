/*
 * Builds the central scene in code and lists the assets to load before that. BuildCentralScene
 * makes the background and the music first, because the Home panel takes both as parts, then the
 * panels, then the manager that will open one of them, and last the screen component, which needs
 * the panels' group, the free-play button and the music. Panels are nodes under one shared group;
 * their opening and closing runs through the CentralPanelParts given to them here. Numbers and
 * translated texts are read once, while the nodes are built. The music pointer is null when the
 * application has no audio, and its users here test for that.
 */
#include "screens/CentralScene.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "common/GameTheme.h"
#include "common/PopupManager.h"
#include "common/SceneDatabase.h"
#include "common/UserAvatarManager.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderers.h"
#include "engine/Resources.h"
#include "engine/ScreenManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Animator.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"
#include "profile/GameManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "profile/LoopAudio.h"
#include "screens/ChapterPanel.h"
#include "screens/HomePanel.h"
#include "screens/LevelPanel.h"
#include "screens/StorePanel.h"
#include "screens/TransitionArt.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::GameUI::Central {

using namespace Engine::UI;
using Build::ButtonStyle;
using Build::TextRole;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;
using TOVAMI::Global::SceneDatabase;
using TOVAMI::Global::SceneName;
using TOVAMI::Global::Components::LoopAudioLowPass;

namespace {

// Widgets receive the finished string, not the key, so a text built here keeps the language that
// was current at building time.
std::string Label(std::string_view key) {
    return Language::LanguageManager::Translate(key);
}

std::shared_ptr<const Engine::Texture> Picture(const std::string& path) {
    return Engine::Resources::Load<Engine::Texture>(path);
}

std::string IconPath(std::string_view name) {
    return std::string(HomeArt::Folder) + std::string(name);
}

// The chapter whose picture the free-play card shows.
std::string FeaturedChapterPicture() {
    const auto* manager = TOVAMI::Global::GameManager::Instance();
    // An empty path means no picture: BuildHome then gives the card a null texture, and
    // PreloadCentralScene skips the entry.
    if (!manager || manager->AllChaptersName.empty()) return {};
    // "Prelude" is preferred when it exists; otherwise the first key in the container's own order
    // is taken, which the emptiness test above makes valid to read.
    const std::string chapter =
        manager->AllChaptersName.count("Prelude") > 0 ? "Prelude" : manager->AllChaptersName.begin()->first;
    return "Levels/[ INFO ]/Illustrations/" + chapter;
}

// One path shared by Home's background, the shade on a mode card and the preload list, so the
// picture that is preloaded is the one that is used.
const std::string ShadePath = TransitionArt::Picture(TransitionArt::Shade);
constexpr const char* GlowPath = "Textures/Gameplay/Glow";

std::shared_ptr<const Engine::Texture> Icon(std::string_view name) {
    return Picture(IconPath(name));
}

// An icon image that takes no touches; invisible when its picture is missing.
Image& AddIcon(Engine::Node& parent, std::string name, std::string_view icon, const Engine::Color& colour,
               float size) {
    Image& image = Build::AddImage(parent, std::move(name), colour);
    // Icons lie on top of buttons and cards; with raycasts on they would catch the touch meant for
    // what is beneath them.
    image.SetRaycastTarget(false);
    image.SetPreserveAspect(true);
    // A square box; together with the preserved aspect a picture that is not square is fitted into
    // it undistorted. Callers that place the icon set the size again.
    image.GetRect().SetSizeDelta({size, size});
    if (auto picture = Icon(icon))
        image.SetTexture(std::move(picture));
    else
        image.SetAlpha(0);
    return image;
}

// ---- the menu music --------------------------------------------------------------------------

// The menu song looped whole. Silent until a panel with music opens (it ramps the loop's factor);
// its low-pass glides in while the screen is covered or a popup asks for attention.
class MenuMusic final : public Engine::Component {
public:
    // Public because PreloadCentralScene loads the same path ahead of the scene.
    static constexpr const char* Clip = "Sounds/Music/Menu";
    // Null until Awake has made the loop, after OnDestroy, and throughout when there is no audio
    // engine. The component keeps ownership, so a holder of the pointer must not use it beyond
    // this node's life.
    LoopAudioLowPass* Loop() const { return loop_.get(); }

protected:
    void Awake() override {
        Engine::Audio::AudioEngine* audio = App().GetAudio();
        if (!audio) return;
        source_ = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
        loop_ = std::make_unique<LoopAudioLowPass>(*source_, App().GetTime(), App().GetTweens());
        loop_->loopAllRange = true;
        // The loop starts at zero gain and is raised by the OpenPanel of a panel that has it as
        // baseAudio, so the song is not heard before such a panel opens.
        loop_->volumeFactor = 0;
        loop_->passFreq = 700;
        loop_->passRes = 1.3f;
        loop_->passVolume = 0.75f;
        loop_->passDuration = 0.6f;
        loop_->passCurve = Engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
        // The loop is a plain object held by this component, not a component of a node, so its
        // Awake is called by hand, after the fields above are filled in.
        loop_->Awake();
        // Playing is requested before there is a clip; LoadClip hands the clip over when it
        // arrives.
        loop_->Play(false);
        // The load runs as a task, so Awake returns at once and the scene does not wait for the
        // song.
        Run(LoadClip());
    }
    void OnDestroy() override {
        // The loop was built on a reference to the source, so it has to go first.
        loop_.reset();
        source_.reset();
    }

private:
    Engine::Task<> LoadClip() {
        auto clip = co_await Engine::Resources::LoadAsync<Engine::Audio::AudioClip>(Clip);
        // Both can be null after the wait: the clip when loading gave nothing, the loop when
        // OnDestroy ran in the meantime.
        if (clip && loop_) loop_->SetClip(std::move(clip));
    }

    std::unique_ptr<Engine::Audio::AudioSource> source_;
    std::unique_ptr<LoopAudioLowPass> loop_;
};

// ---- the screen ------------------------------------------------------------------------------

// The scene as a screen: entering it focuses the free-play button when Home is open, and while an
// overlay covers it nothing in it can be pressed and the music is muffled (also under a popup).
class CentralScreen final : public Engine::ScreenRoot {
public:
    // Keeps pointers without owning them. `music` may be null, in which case LateUpdate does
    // nothing.
    void Init(CanvasGroup& panels, Button& first, LoopAudioLowPass* music) {
        panels_ = &panels;
        first_ = &first;
        music_ = music;
    }

protected:
    void OnEnter(std::string_view) override {
        EventSystem* events = EventSystem::Current();
        // The scene can also start on another panel, since the manager opens the last recorded
        // one; focus on a button of the closed Home panel would then be lost to the player.
        if (events && CentralPanelManager::LastSceneName().State == SceneDatabase::Home.State)
            events->Focus(first_);
    }
    // Acts on the group around the panels, not on a panel's own group, so resuming need not know
    // which panel is open. The settings button is in the same group and is blocked with them.
    void OnSuspend() override { panels_->SetInteractable(false); }
    void OnResume() override { panels_->SetInteractable(true); }
    void LateUpdate() override {
        if (!music_) return;
        const Global::Popup::PopupManager* popups = Global::Popup::PopupManager::Instance();
        // Asked anew each frame, because a popup does not have to suspend this screen and so may
        // bring no OnSuspend. The filter goes off when neither cause is left.
        music_->SetLowPassOn(IsSuspended() || (popups && popups->IsPopping()));
    }

private:
    CanvasGroup* panels_ = nullptr;
    Button* first_ = nullptr;
    LoopAudioLowPass* music_ = nullptr;
};

// Escape presses a page's back button while its panel is open and nothing covers the screen.
class BackOnEscape final : public Engine::Component {
public:
    // Must be called before the first cancel event. OnEnable may run earlier than this, since the
    // handler reads the two pointers when it fires, not when it is added.
    void Init(const CentralPanelBase& panel, Button& back) {
        panel_ = &panel;
        back_ = &back;
    }

protected:
    void OnEnable() override {
        if (EventSystem* events = EventSystem::Current())
            cancel_ = events->OnCancel().Add([this] {
                // isOpened() turns false as soon as the panel starts to close, so a second Escape
                // during the fade-out does not press the button again. The scene check leaves
                // Escape to an overlay that covers this screen.
                if (panel_->isOpened() && !App().GetScenes().IsScreenCovered()) back_->Press();
            });
    }
    void OnDisable() override {
        // An id of 0 stands for no subscription, as when there was no event system in OnEnable.
        // Removing the handler matters because it captures this component.
        if (EventSystem* events = EventSystem::Current(); events && cancel_)
            events->OnCancel().Remove(cancel_);
        cancel_ = 0;
    }

private:
    const CentralPanelBase* panel_ = nullptr;
    Button* back_ = nullptr;
    int cancel_ = 0;
};

// ---- the living background -------------------------------------------------------------------

std::shared_ptr<Engine::Material> Unlit(const char* name, std::shared_ptr<const Engine::Texture> texture,
                                        Engine::BlendMode blend, int queue) {
    // Additive light adds to what is already drawn, so it has to follow the sky: the callers pass
    // queue 1000 for the opaque sky and 3000 for the light.
    auto material = std::make_shared<Engine::Material>();
    material->Name = name;
    material->MainTexture = std::move(texture);
    material->Blend = blend;
    material->RenderQueue = queue;
    return material;
}

// The night sky far behind, light drifting up through it, and a few glints; the panels' glass lies
// over them. Returns the particle systems, which the panels restart as they open.
std::vector<Engine::ParticleSystem*> BuildBackground(Engine::Scene& scene) {
    const Theme& theme = Theme::Current();
    Engine::Node& rig = scene.CreateNode("Background");
    Engine::Camera& camera = rig.CreateChild("Camera").AddComponent<Engine::Camera>();
    camera.SetBackground(theme.Colors.Background);
    // The range has to hold the sky at 40 units and the particles placed at 30 and 34.
    camera.SetClipPlanes(0.1f, 100);

    // The sky: a quad filling the view at 40 units (60° of view: 46.2 units high).
    Engine::Node& sky = rig.CreateChild("Sky");
    sky.SetLocalPosition(Vector3(0, 0, 40));
    auto& skyRenderer = sky.AddComponent<Engine::MeshRenderer>();
    // Larger than the view on purpose of its shape: at 40 units the view is 46.2 high, so 54
    // leaves a margin above and below, and 96 / 46.2 covers screens up to about 2.08 times as wide
    // as high. A wider screen would show the plain background colour at the sides.
    skyRenderer.SetMesh(Engine::Mesh::Quad(96, 54));
    skyRenderer.SetSharedMaterial(
        Unlit("Central sky", Picture(theme.Art.Backdrop.Texture), Engine::BlendMode::Opaque, 1000));

    // One material for both systems; a change to it shows in both.
    const auto glow = Unlit("Central light", Picture(GlowPath), Engine::BlendMode::Additive, 3000);
    std::vector<Engine::ParticleSystem*> systems;
    // Makes one system on its own node, lets the caller fill in its settings, and records it for
    // the Home panel. The pointers in `systems` do not own anything; the nodes do.
    const auto add = [&](const char* name, Vector3 at, auto configure) {
        Engine::Node& node = rig.CreateChild(name);
        node.SetLocalPosition(at);
        auto& particles = node.AddComponent<Engine::ParticleSystem>();
        configure(particles.Settings());
        particles.SetSharedMaterial(glow);
        systems.push_back(&particles);
    };
    // Motes rising from below the screen, slowly, in the accent colours.
    add("Motes", Vector3(0, -16, 30), [&](Engine::ParticleSettings& s) {
        s.Looping = true;
        s.Duration = 4;
        s.RateOverTime = 7;
        s.Bursts = {{0, 40}};
        // Room for the steady stream and part of the burst: at 7 per second and lifetimes of 14 to
        // 22 s, the rate alone keeps between 98 and 154 motes alive. Raising the rate or the
        // lifetime without this limit would have no visible effect beyond 160.
        s.MaxParticles = 160;
        s.Shape = Engine::ParticleShape::Fan;
        s.Radius = 30;
        s.ConeAngle = 12;
        s.StartSpeed = {0.8f, 2.2f};
        s.StartLifetime = {14, 22};
        s.StartSize = {0.25f, 0.9f};
        s.StartColorA = {0.35f, 0.65f, 1.0f, 0.55f};
        s.StartColorB = {0.85f, 0.45f, 1.0f, 0.35f};
        // Alpha ends at 0, so a mote fades away instead of vanishing at the end of its life.
        s.ColorAtEnd = {1, 1, 1, 0};
        s.SizeAtEnd = 0.6f;
        s.Seed = 7;
    });
    // A field of faint specks in the whole view from the first frame, drifting apart.
    add("Field", Vector3(0, 0, 34), [&](Engine::ParticleSettings& s) {
        s.Looping = true;
        s.Duration = 6;
        s.RateOverTime = 3;
        // The burst at time 0 is what fills the view at once; the rate alone, 3 per second, would
        // need many seconds to do so.
        s.Bursts = {{0, 70}};
        // The rate keeps 24 to 48 specks alive (3 per second over 8 to 16 s); the rest of the
        // limit leaves room for the burst of 70.
        s.MaxParticles = 120;
        s.Shape = Engine::ParticleShape::Sphere;
        s.Radius = 26;
        s.StartSpeed = {0.05f, 0.3f};
        s.StartLifetime = {8, 16};
        s.StartSize = {0.12f, 0.4f};
        s.StartColorA = {0.7f, 0.85f, 1.0f, 0.5f};
        s.StartColorB = {1.0f, 0.85f, 0.55f, 0.3f};
        s.ColorAtEnd = {1, 1, 1, 0};
        s.Seed = 11;
    });
    return systems;
}

// ---- pages: the store ---------------------------------------------------

struct Page {
    // Both refer to nodes the scene owns. The root is what the opening and closing clips move, and
    // the back button is returned unconnected, for the caller to give it a target.
    Engine::Node& Root;
    Button& Back;
};

// A full-screen page: a back button and the title at the top, a glass card in the middle.
Page BuildPage(Engine::Node& parent, const std::string& name, const std::string& title,
               std::string_view icon) {
    const Theme& theme = Theme::Current();
    RectTransform& root = CreateUiNode(parent, name);
    root.Stretch();
    Button& back = Build::AddButton(root.GetNode(), "Back", Label("central.back"), ButtonStyle::Secondary);
    Build::Place(back, Anchor::TopLeft, {64, -48}, {220, 80});
    // The label starts 64 units in, clear of the chevron, which is placed at 26 and is 30 wide.
    Build::LabelOf(back)->GetRect().Stretch(64, 6, 20, 6);
    Image& chevron = Build::AddImage(back.GetNode(), "Chevron", theme.Colors.TextPrimary);
    Build::SetArt(chevron, theme.Art.ChevronLeft);
    chevron.SetRaycastTarget(false);
    chevron.GetRect().Place(Anchor::Left, {26, 0}, {30, 30});
    Text& heading = Build::AddText(root.GetNode(), "Title", title, TextRole::Display);
    heading.GetRect().Place(Anchor::TopLeft, {320, -40}, {1200, 96});
    heading.SetAlignment(Engine::TextAnchor::MiddleLeft);
    heading.SetWrap(false);
    heading.SetOutline(2, theme.Colors.TextOutline);

    Build::Panel card = Build::AddPanel(root.GetNode(), "Card");
    card.Rect.Place(Anchor::Center, {0, -20}, {880, 420});
    AddIcon(card.Content, "Icon", icon, theme.Colors.Accent, 120)
        .GetRect()
        .Place(Anchor::Top, {0, -20}, {120, 120});
    Text& message = Build::AddText(card.Content, "Message", Label("basic.unfinished.tip"), TextRole::Body);
    // The inset of 170 keeps the message under the icon, which ends 140 units below the card's top
    // (20 + 120).
    message.GetRect().Stretch(20, 20, 20, 170);
    message.SetColor(theme.Colors.TextSecondary);
    return {root.GetNode(), back};
}

// A panel's opening and closing clips: the page rises a little as it fades in.
HudAnimator& PanelClips(Engine::Node& node, RectTransform& content) {
    // OpenPanel and ClosePanel play the clips by these names. The positions are those of a
    // stretched rect at rest, so IN has to end at 0.
    HudAnimator& anim = node.AddComponent<HudAnimator>();
    anim.AddClip("IN", 0.35f).Move(content, {{0, Vector4(0, -24, 0, 0)}, {0.35f, Vector4(0, 0, 0, 0)}});
    // As long as the fade-out in PanelParts, 0.2 s: the node is switched off when that fade ends,
    // so a longer clip would not be seen to its end.
    anim.AddClip("OUT", 0.2f).Move(content, {{0, Vector4(0, 0, 0, 0)}, {0.2f, Vector4(0, -12, 0, 0)}});
    return anim;
}

// A panel on a full-screen node of its own.
template <class P>
P& AddPanelOn(Engine::Node& parent, const std::string& name) {
    // The panel gets a node to itself because closing it switches the whole node off; anything
    // that should stay visible must not be placed under it.
    RectTransform& rect = CreateUiNode(parent, name);
    rect.Stretch();
    return rect.GetNode().template AddComponent<P>();
}

CentralPanelParts PanelParts(Image* backGround, HudAnimator* anim,
                             std::vector<Engine::ParticleSystem*> particles, LoopAudioLowPass* music) {
    // Null parts are allowed: OpenPanel and ClosePanel leave out a missing background, animator or
    // music loop, and an empty particle list is simply not walked.
    CentralPanelParts parts;
    parts.backGround = backGround;
    parts.baseAnim = anim;
    parts.baseParticles = std::move(particles);
    parts.baseAudio = music;
    parts.fadeWaitTime = {0, 0};
    // Changing the second value also changes how much of an OUT clip is seen, since the node goes
    // inactive when the fade-out ends.
    parts.fadeDuration = {0.3f, 0.2f};
    return parts;
}

// A page panel: the page, its clips, Escape for its back button.
template <class P>
std::pair<P*, Page> AddPagePanel(Engine::Node& parent, const std::string& name, const std::string& title,
                                 std::string_view icon) {
    P& panel = AddPanelOn<P>(parent, name);
    Page page = BuildPage(panel.GetNode(), "Page", title, icon);
    // The clips move the child "Page", not the panel's own node, which keeps its full-screen
    // place.
    HudAnimator& anim = PanelClips(panel.GetNode(), *RectTransform::Of(page.Root));
    // A page has no background, particles or music of its own, so opening it neither restarts the
    // motes nor raises the menu song.
    panel.SetParts(PanelParts(nullptr, &anim, {}, nullptr));
    panel.GetNode().template AddComponent<BackOnEscape>().Init(panel, page.Back);
    return {&panel, page};
}

// ---- Home ------------------------------------------------------------------------------------

std::string Thousands(std::int32_t value) {
    std::string digits = std::to_string(value);
    // Inserts from the right, so the positions still to come are not shifted: 1234567 gets a comma
    // at 4, then at 1, giving 1,234,567. For a negative number the loop stops above 1, so -123456
    // becomes -123,456 with no comma after the sign.
    for (int at = static_cast<int>(digits.size()) - 3; at > (value < 0 ? 1 : 0); at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// The player bar's place: the avatar, the mirror level and rank. The player bar widget takes this
// place once it lands; until then its contents are plain texts.
Button& BuildPlayerBar(Engine::Node& parent) {
    const Theme& theme = Theme::Current();
    RectTransform& slot = CreateUiNode(parent, "PlayerBarSlot");
    slot.Place(Anchor::TopLeft, {64, -40}, {600, 112});
    Button& bar = Build::AddButton(slot.GetNode(), "PlayerButton", "", ButtonStyle::Secondary);
    // The button fills the slot, so the whole bar can be pressed; the avatar lets touches through
    // for the same reason.
    RectTransform::Of(bar.GetNode())->Stretch();
    bar.SetPressedScale(0.985f);
    Image& avatar = Build::AddImage(bar.GetNode(), "Avatar");
    avatar.SetRaycastTarget(false);
    avatar.GetRect().Place(Anchor::Left, {14, 0}, {84, 84});
    // Without an avatar picture the image keeps its plain look and its place, so the texts beside
    // it do not move.
    if (auto picture = Global::Managers::UserAvatarManager::GetUsingAvatar())
        avatar.SetTexture(std::move(picture));
    const std::int32_t level = TOVAMI::Global::GlobalNumericalSystem::CurrentMirrorLevel();
    Text& name = Build::AddText(bar.GetNode(), "Level",
                                Label("basic.mirrorlevel") + " " + std::to_string(level), TextRole::Title);
    name.GetRect().Place(Anchor::TopLeft, {120, -14}, {460, 48});
    name.SetFontSize(36);
    name.SetLetterSpacing(2);
    name.SetAlignment(Engine::TextAnchor::MiddleLeft);
    name.SetWrap(false);
    char rank[32];
    // Two decimals, so 12.5 shows as "12.50". snprintf is given the buffer's size: a figure too
    // long for it is cut, not written past the end.
    std::snprintf(rank, sizeof rank, "%.2f",
                  static_cast<double>(TOVAMI::Global::GlobalResultSave::GetMirrorRank()));
    Text& detail =
        Build::AddText(bar.GetNode(), "Rank", Label("basic.mirrorrank") + "  " + rank, TextRole::Caption);
    detail.GetRect().Place(Anchor::BottomLeft, {120, 16}, {460, 36});
    detail.SetAlignment(Engine::TextAnchor::MiddleLeft);
    detail.SetColor(theme.Colors.AccentWarm);
    detail.SetWrap(false);
    return bar;
}

// The currency bar's place: Prism and Fluidium with their icons. The currency bar widget takes this
// place once it lands; until then its contents are plain texts.
void BuildCurrencyBar(Engine::Node& parent) {
    const Theme& theme = Theme::Current();
    RectTransform& slot = CreateUiNode(parent, "CurrencyBarSlot");
    // The offset of 180 leaves room for the settings button in the same corner, which reaches 152
    // units in from the right edge (64 + 88).
    slot.Place(Anchor::TopRight, {-180, -52}, {520, 88});
    ListLayout& row = slot.GetNode().AddComponent<ListLayout>(LayoutAxis::Horizontal);
    row.SetSpacing(16);
    // The two pills share the row evenly: (520 - 16) / 2 gives 252 units for each.
    row.SetChildForceExpand(true, true);
    const auto pill = [&](const char* name, std::string_view icon, const Engine::Color& colour,
                          std::int32_t value) {
        Build::Panel box = Build::AddPanel(slot.GetNode(), name);
        RectTransform::Of(box.Content)->Stretch(18, 0, 24, 0);
        AddIcon(box.Content, "Icon", icon, colour, 48).GetRect().Place(Anchor::Left, {0, 0}, {48, 48});
        Text& amount = Build::AddText(box.Content, "Amount", Thousands(value), TextRole::Number);
        // Starts after the 48-unit icon with a gap of 12. A long amount shrinks, down to size 18,
        // instead of wrapping or running over the icon.
        amount.GetRect().Stretch(60, 0, 0, 0);
        amount.SetAlignment(Engine::TextAnchor::MiddleRight);
        amount.SetWrap(false);
        amount.SetShrinkToFit(true, 18);
    };
    pill("Prism", HomeArt::Prism, {0.55f, 0.85f, 1.0f, 1},
         TOVAMI::Global::GlobalNumericalSystem::CurrentPrism());
    pill("Fluidium", HomeArt::Fluidium, theme.Colors.AccentSoft,
         TOVAMI::Global::GlobalNumericalSystem::CurrentFluidium());
}

// A mode card: a button with an icon, a title and a caption; `picture` (optional) fills it.
Button& ModeCard(Engine::Node& parent, const char* name, std::string title, std::string caption,
                 std::string_view icon, const Engine::Color& accent, ButtonStyle style,
                 std::shared_ptr<const Engine::Texture> picture) {
    const Theme& theme = Theme::Current();
    Button& card = Build::AddButton(parent, name, "", style);
    card.SetPressedScale(0.98f);
    // Counts the layers put at the bottom: the picture takes sibling index 0 and the shade 1, so
    // the shade lies over the picture and both lie under the parts the button already has. Without
    // a picture neither is made.
    int under = 0;  // pictures go beneath the rim
    if (picture) {
        Image& art = Build::AddImage(card.GetNode(), "Picture");
        // A chapter picture carries its name at the lower left: the card shows the rest, at the
        // card's proportions.
        art.SetSprite(Sprite{std::move(picture), {0.12f, 0.2f, 0.88f, 0.8f}});
        art.SetRaycastTarget(false);
        // Inset by 4 units on each side, which leaves the card's rim uncovered.
        art.GetRect().Stretch(4, 4, 4, 4);
        // A new material for this card, so its edge values can be changed without touching another
        // image.
        auto soft = std::make_shared<Engine::Material>();
        soft->Name = "Mode card picture";
        soft->Shader = std::string(Engine::Shaders::EdgeFade);
        soft->Properties.SetFloat(Engine::ShaderProperty::ToId("_AlphaLX"), 0.02f);
        soft->Properties.SetFloat(Engine::ShaderProperty::ToId("_AlphaRX"), 0.02f);
        soft->Properties.SetFloat(Engine::ShaderProperty::ToId("_AlphaTY"), 0.04f);
        soft->Properties.SetFloat(Engine::ShaderProperty::ToId("_AlphaBY"), 0.04f);
        art.SetMaterial(soft);
        art.GetNode().SetSiblingIndex(under++);
        Image& shade = Build::AddImage(card.GetNode(), "Shade");
        shade.SetRaycastTarget(false);
        shade.GetRect().Stretch(4, 4, 4, 4);
        shade.SetTexture(Picture(ShadePath));
        shade.GetNode().SetSiblingIndex(under++);
    }
    // The three parts made from here on are not placed yet; LayoutCard finds them by the names
    // "IconDisc", "Title" and "Caption", so a renamed part has to be renamed there too.
    Image& disc = Build::AddImage(card.GetNode(), "IconDisc", {accent.r, accent.g, accent.b, 0.22f});
    Build::SetArt(disc, theme.Art.Knob);
    disc.SetRaycastTarget(false);
    AddIcon(disc.GetNode(), "Icon", icon, accent, 46).GetRect().Place(Anchor::Center, {0, 0}, {46, 46});
    Text& heading = Build::AddText(card.GetNode(), "Title", std::move(title), TextRole::Title);
    heading.SetAlignment(Engine::TextAnchor::MiddleLeft);
    heading.SetWrap(false);
    heading.SetShrinkToFit(true, 22);
    Text& line = Build::AddText(card.GetNode(), "Caption", std::move(caption), TextRole::Caption);
    line.SetAlignment(Engine::TextAnchor::MiddleLeft);
    line.SetWrap(false);
    line.SetShrinkToFit(true, 16);
    // The title follows the button's states with the theme's content colours; the caption keeps
    // its own colour.
    card.AddStateGraphic(&heading, theme.ContentStates);
    return card;
}

// Lays out a card's parts: the icon at the left (or the foot's right for a big card), the texts.
void LayoutCard(Button& card, bool big) {
    // Works on cards made by ModeCard alone: the results of Find are dereferenced untested, so a
    // card without one of the three names would crash here.
    Engine::Node& node = card.GetNode();
    RectTransform& disc = *RectTransform::Of(*node.Find("IconDisc"));
    RectTransform& title = *RectTransform::Of(*node.Find("Title"));
    RectTransform& caption = *RectTransform::Of(*node.Find("Caption"));
    if (big) {
        disc.Place(Anchor::BottomRight, {-28, 28}, {96, 96});
        // With a stretched anchor the width is relative to the card: -200 on the 780-unit card
        // leaves 580 for the text. The title stands above the caption, 76 against 34 units from
        // the bottom edge.
        title.Place(Anchor::StretchBottom, {-20, 76}, {-200, 64});
        title.GetNode().GetComponent<Text>()->SetFontSize(58);
        caption.Place(Anchor::StretchBottom, {-20, 34}, {-200, 40});
        return;
    }
    disc.Place(Anchor::Left, {24, 0}, {84, 84});
    // The texts begin 144 units from the left at either card width, clear of the icon, which ends
    // at 108 (24 + 84): half of 168 plus the shift of 60 is 144, and 84 - 60 leaves 24 at the
    // right.
    title.Place(Anchor::StretchMiddle, {60, 20}, {-168, 52});
    caption.Place(Anchor::StretchMiddle, {60, -24}, {-168, 36});
}

struct HomeParts {
    // Passed on by BuildCentralScene: the panel to the manager and the returned view, the button
    // to CentralScreen as the first focus.
    HomePanel& Panel;
    Button& FreeMode;
};

HomeParts BuildHome(Engine::Node& parent, std::vector<Engine::ParticleSystem*> particles,
                    LoopAudioLowPass* music) {
    const Theme& theme = Theme::Current();
    // Made before the panel's node and beside it, so it lies beneath the panel and is not part of
    // the panel's group; it fades by its own tween in OpenPanel and ClosePanel.
    Image& backGround = Build::AddImage(parent, "HomeBackGround");
    backGround.GetRect().Stretch();
    backGround.SetRaycastTarget(false);
    backGround.SetTexture(Picture(ShadePath));
    // Starts transparent because the first OpenPanel fades it to 1. Closing brings it back to 0
    // but does not switch its node off.
    backGround.SetAlpha(0);

    HomePanel& panel = AddPanelOn<HomePanel>(parent, "HomePanel");
    RectTransform& content = CreateUiNode(panel.GetNode(), "Content");
    content.Stretch();
    HudAnimator& anim = panel.GetNode().AddComponent<HudAnimator>();

    Button& player = BuildPlayerBar(content.GetNode());
    BuildCurrencyBar(content.GetNode());

    // The title.
    RectTransform& brand = CreateUiNode(content.GetNode(), "Brand");
    brand.Place(Anchor::Left, {112, 120}, {860, 300});
    Text& title = Build::AddText(brand.GetNode(), "Title", "TOVAMI", TextRole::Display);
    title.GetRect().Place(Anchor::TopLeft, {0, 0}, {860, 170});
    title.SetFontSize(156);
    title.SetLetterSpacing(30);
    title.SetAlignment(Engine::TextAnchor::MiddleLeft);
    title.SetWrap(false);
    title.SetOutline(3, theme.Colors.TextOutline);
    Image& rule = Build::AddImage(brand.GetNode(), "Rule", theme.Colors.Accent);
    Build::SetArt(rule, theme.Art.Pill);
    rule.SetRaycastTarget(false);
    rule.GetRect().Place(Anchor::TopLeft, {8, -184}, {120, 8});
    Text& tagline =
        Build::AddText(brand.GetNode(), "Tagline", Label("central.home.tagline"), TextRole::Heading);
    tagline.GetRect().Place(Anchor::TopLeft, {8, -206}, {860, 44});
    tagline.SetFontSize(30);
    tagline.SetLetterSpacing(8);
    tagline.SetColor(theme.Colors.Accent);
    tagline.SetAlignment(Engine::TextAnchor::MiddleLeft);
    tagline.SetWrap(false);

    // What the game holds, at a glance.
    if (const auto* manager = TOVAMI::Global::GameManager::Instance()) {
        std::size_t charts = 0;
        // The ratings of a level are one comma-separated text, so its charts are the commas plus
        // one: "3,7,11" counts 3. An empty text has no commas and must count 0, hence the test.
        for (const auto& [level, ratings] : manager->AllLevelsDiff)
            charts += static_cast<std::size_t>(std::count(ratings.begin(), ratings.end(), ',')) +
                      (ratings.empty() ? 0 : 1);
        Build::Panel facts = Build::AddPanel(content.GetNode(), "Facts");
        facts.Rect.Place(Anchor::BottomLeft, {112, 96}, {640, 150});
        ListLayout& row = facts.Content.AddComponent<ListLayout>(LayoutAxis::Horizontal);
        row.SetChildForceExpand(true, true);
        const auto fact = [&](const char* name, std::size_t value, std::string caption) {
            RectTransform& cell = CreateUiNode(facts.Content, name);
            Text& number = Build::AddText(cell.GetNode(), "Value", std::to_string(value), TextRole::Number);
            number.GetRect().Place(Anchor::StretchTop, {0, 4}, {0, 50});
            number.SetFontSize(48);
            number.SetWrap(false);
            Text& label = Build::AddText(cell.GetNode(), "Caption", std::move(caption), TextRole::Heading);
            label.GetRect().Place(Anchor::StretchBottom, {0, -2}, {0, 30});
            label.SetFontSize(20);
            label.SetWrap(false);
            label.SetShrinkToFit(true, 12);
        };
        // Chapters and songs are the sizes of the manager's maps, read now; content added later
        // would not change the numbers shown.
        fact("Chapters", manager->AllChaptersName.size(), Label("central.home.chapters"));
        fact("Songs", manager->AllLevelsDiff.size(), Label("central.home.songs"));
        fact("Charts", charts, Label("central.home.charts"));
    }

    // The ways into the game, on the right: free play large with a chapter's picture, story and
    // dan side by side, the store below.
    const std::string featured = FeaturedChapterPicture();
    // An empty path is not sent to the loader; the null texture makes ModeCard build a plain card.
    std::shared_ptr<const Engine::Texture> chapterArt = featured.empty() ? nullptr : Picture(featured);
    RectTransform& modes = CreateUiNode(content.GetNode(), "Modes");
    // The cards fill this box exactly: 400 + 24 + 156 + 24 + 156 is 760 in height, and 378 + 24 +
    // 378 is 780 across. A change to one card's size has to be carried through the offsets of
    // those below it.
    modes.Place(Anchor::Right, {-64, -48}, {780, 760});
    Button& freeMode = ModeCard(modes.GetNode(), "FreeMode", Label("central.home.freemode"),
                                Label("central.home.freemode.caption"), HomeArt::Play, theme.Colors.Accent,
                                ButtonStyle::Primary, chapterArt);
    Build::Place(freeMode, Anchor::Top, {0, 0}, {780, 400});
    LayoutCard(freeMode, true);
    Button& story =
        ModeCard(modes.GetNode(), "Story", Label("central.home.story"), Label("central.home.story.caption"),
                 HomeArt::Story, theme.Colors.AccentWarm, ButtonStyle::Secondary, nullptr);
    Build::Place(story, Anchor::TopLeft, {0, -424}, {378, 156});
    LayoutCard(story, false);
    Button& dan =
        ModeCard(modes.GetNode(), "Dan", Label("central.home.dan"), Label("central.home.dan.caption"),
                 HomeArt::Dan, theme.Colors.Danger, ButtonStyle::Secondary, nullptr);
    Build::Place(dan, Anchor::TopRight, {0, -424}, {378, 156});
    LayoutCard(dan, false);
    Button& store =
        ModeCard(modes.GetNode(), "Store", Label("central.home.store"), Label("central.home.store.caption"),
                 HomeArt::Store, theme.Colors.AccentSoft, ButtonStyle::Secondary, nullptr);
    Build::Place(store, Anchor::TopLeft, {0, -604}, {780, 156});
    LayoutCard(store, false);

    // In: the title from the left, the cards from the right, one after another.
    RectTransform& modesRect = modes;
    // Repeats the place given to "Modes" above, because the clips write whole positions, not
    // offsets. If the two differ, the cards settle somewhere other than where they were laid out.
    const Vector4 modesHome{-64, -48, 0, 0};
    // The end values are the layout's own: the brand at 112, 120 and the title's letter spacing of
    // 30. The cards are held 80 units to the right until 0.1 s and arrive at 0.6 s, after the
    // brand, which arrives at 0.45 s.
    anim.AddClip("IN", 0.6f)
        .Move(brand, {{0, Vector4(64, 120, 0, 0)}, {0.45f, Vector4(112, 120, 0, 0)}})
        .Move(modesRect, {{0, modesHome + Vector4(80, 0, 0, 0)},
                          {0.1f, modesHome + Vector4(80, 0, 0, 0)},
                          {0.6f, modesHome}})
        .Spacing(title, {{0, 48}, {0.6f, 30}});
    // The brand does not move on the way out. The cards may stop 40 units off their place, since
    // IN sets their position from its first key when Home opens again.
    anim.AddClip("OUT", 0.2f).Move(modesRect, {{0, modesHome}, {0.2f, modesHome + Vector4(40, 0, 0, 0)}});

    // Home alone among the panels built in this function's file gets the particles and the music,
    // so it is its opening that restarts the motes and ramps the song up.
    panel.SetParts(PanelParts(&backGround, &anim, std::move(particles), music));
    // Filled by position, and the order is not that of the layout: the store comes second.
    // Swapping two entries compiles and connects the wrong buttons.
    panel.SetButtons({freeMode, store, story, dan, player});
    return {panel, freeMode};
}

}  // namespace

std::vector<std::shared_ptr<Engine::AsyncOperation>> PreloadCentralScene() {
    const ThemeArt& art = Theme::Current().Art;
    // Names what the build functions will ask for, so that they find it loaded. A picture added to
    // the scene should be added here as well; the featured chapter and the avatar depend on the
    // player's data at the time of the call.
    std::vector<std::string> pictures = {ShadePath,
                                         GlowPath,
                                         art.Backdrop.Texture,
                                         art.Panel.Texture,
                                         art.PanelRim.Texture,
                                         art.Shadow.Texture,
                                         art.Control.Texture,
                                         art.ControlRim.Texture,
                                         art.FocusRing.Texture,
                                         art.Pill.Texture,
                                         art.Knob.Texture,
                                         art.ChevronLeft.Texture,
                                         FeaturedChapterPicture(),
                                         std::string(Global::Managers::UserAvatarManager::ImageFolder) +
                                             Global::Managers::UserAvatarManager::GetUsingKey()};
    for (std::string_view icon : {HomeArt::Play, HomeArt::Story, HomeArt::Dan, HomeArt::Store,
                                  HomeArt::Settings, HomeArt::Prism, HomeArt::Fluidium})
        pictures.push_back(IconPath(icon));
    std::vector<std::shared_ptr<Engine::AsyncOperation>> loads;
    // Paths can be empty, as the featured chapter's is when there are no chapters, and such
    // entries start no load.
    for (const std::string& path : pictures)
        if (!path.empty()) loads.push_back(Engine::Resources::LoadAsync<Engine::Texture>(path));
    loads.push_back(Engine::Resources::LoadAsync<Engine::Audio::AudioClip>(MenuMusic::Clip));
    // The loads are only started here; the caller gets the operations to follow them to their end.
    return loads;
}

CentralSceneView BuildCentralScene(Engine::Scene& scene) {
    const Theme& theme = Theme::Current();
    Engine::Node& screenNode = scene.CreateNode("CentralScene");
    std::vector<Engine::ParticleSystem*> particles = BuildBackground(scene);
    // Loop() is read right after the component is added, so it relies on Awake having run by then.
    // Without audio it gives null, and the scene is built without music.
    LoopAudioLowPass* music = scene.CreateNode("MenuMusic").AddComponent<MenuMusic>().Loop();

    Canvas& canvas = Build::CreateCanvas(scene, "Central");
    Engine::Node& safe = Build::AddSafeArea(canvas.GetNode()).GetNode();
    // The one group that CentralScreen switches off while the scene is covered. Whatever must be
    // blocked by an overlay belongs under it.
    CanvasGroup& panelsGroup = Build::AddGroup(safe, "Panels");
    Engine::Node& panels = panelsGroup.GetNode();

    HomeParts home = BuildHome(panels, particles, music);
    CentralPanelBase& chapter = BuildChapterPanel(panels);
    CentralPanelBase& level = BuildLevelPanel(panels);

    auto [store, storePage] =
        AddPagePanel<StorePanel>(panels, "StorePanel", Label("central.home.store"), HomeArt::Store);
    storePage.Back.OnClick().Add([] {
        // The target is looked up when the button is pressed, not when it is built, so it is the
        // one last recorded for the store, or Home when none was.
        TransitionManager::DoScene(CentralPanelBase::GetSceneToGo(*SceneDatabase::Store.State),
                                   TransitionType::Loading);
    });

    // The settings button sits over every panel.
    Button& settings = Build::AddButton(panelsGroup.GetNode(), "Settings", "", ButtonStyle::Secondary);
    Build::Place(settings, Anchor::TopRight, {-64, -52}, {88, 88});
    AddIcon(settings.GetNode(), "Icon", HomeArt::Settings, theme.Colors.TextPrimary, 48)
        .GetRect()
        .Place(Anchor::Center, {0, 0}, {48, 48});

    CentralPanelManager& manager =
        scene.CreateNode("CentralPanelManager").AddComponent<CentralPanelManager>();
    // The panels have their parts by now, as they must before the manager's Start sets them up.
    // Their order does not decide which one opens; that goes by the recorded state.
    manager.Init({&home.Panel, &chapter, &level, store}, &settings);
    // Added last, though its node was made first, because it needs the group, the focus button and
    // the music.
    screenNode.AddComponent<CentralScreen>().Init(panelsGroup, home.FreeMode, music);
    return {manager, home.Panel, chapter, level, *store, settings, music};
}

}  // namespace TOVAMI::GameUI::Central
