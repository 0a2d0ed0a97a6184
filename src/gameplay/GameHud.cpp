/*
 * Builds the play screen's HUD and returns references to the parts that the level, score and state
 * code drive. Each builder creates its nodes, places them relative to an anchor and registers its
 * animation clips by name; no clip is started here. The pause panel goes under the canvas node and
 * everything else under the HUD node. Pictures are optional, and each builder has a fallback for a
 * missing one. The returned references point at scene nodes and their components, so they are
 * valid only while those nodes live.
 */
#include "gameplay/GameHud.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "common/GameTheme.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Widgets.h"
#include "gameplay/SceneBuild.h"

namespace TOVAMI::Gameplay {

using Engine::Color;
using Engine::Node;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;
using namespace SceneBuild;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;

// ---- building -------------------------------------------------------------------------------------

namespace {

using Engine::Ease::InSine;
using Engine::Ease::Linear;
using Engine::Ease::OutQuad;
using Engine::Ease::OutSine;

constexpr const char* TextureFolder = "Textures/Gameplay/";

// A HUD picture from the content, or null (bare hosts without a renderer, a missing file).
TexturePtr HudTexture(Engine::Application& app, const char* name) {
    if (!app.GetRenderer()) return nullptr;
    return Engine::Resources::Load<Engine::Texture>(std::string(TextureFolder) + name);
}

// Shows the HUD picture `name` on `image` at its own colours; false (the image keeps its plain
// colour) when the picture is missing.
bool ShowPicture(Engine::Application& app, UI::Image& image, const char* name) {
    TexturePtr picture = HudTexture(app, name);
    if (!picture) return false;
    image.SetTexture(std::move(picture));
    image.SetColor({1, 1, 1, 1});
    return true;
}

// A 6-unit strip along the top edge of the screen.
void TopStrip(UI::Image& image) {
    // The anchors span the parent's width, so a size delta of 0 by 6 means full width and 6 high.
    // The pivot at the top makes the strip hang down from the edge.
    image.GetRect().SetAnchors({0, 1}, {1, 1});
    image.GetRect().SetPivot({0.5f, 1});
    image.GetRect().SetAnchoredPosition({0, 0});
    image.GetRect().SetSizeDelta({0, 6});
    image.SetRaycastTarget(false);
}

// A decorative picture (not a pointer target); a plain colour when the picture is missing.
UI::Image& Picture(Engine::Application& app, Node& parent, std::string name, const char* texture, const Color& color,
                   Vector2 anchor, Vector2 position, Vector2 size) {
    UI::Image& image = Build::AddImage(parent, std::move(name), color);
    // Without a picture the image starts at alpha 0 but keeps its colour. A clip that raises the
    // alpha later still shows it as a plain rectangle, as with the completion band, which its clip
    // tints to alpha 0.92.
    if (TexturePtr picture = HudTexture(app, texture)) image.SetTexture(std::move(picture));
    else image.SetAlpha(0);
    image.SetRaycastTarget(false);
    Build::Place(image, anchor, position, size);
    return image;
}

// A stretched node for a group of HUD parts.
Node& Layer(Node& parent, std::string name) {
    // Stretched over the parent, so children anchored in the layer are laid out as if they were
    // anchored in the parent itself.
    UI::RectTransform& rect = UI::CreateUiNode(parent, std::move(name));
    rect.Stretch();
    return rect.GetNode();
}

// Replaces the colour's own alpha with the caller's, so an opaque banner colour can start hidden
// at 0 until an alpha track raises it.
Vector4 Rgba(const Color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// ---- top bar: progress, title, difficulty, score, accuracy ----------------------------------------

struct TopBar {
    UI::Image& progressBar;
    UI::Text& title;
    UI::Text& harder;
    UI::Image& badge;
    // Held by value, unlike the other members, because the list is moved on into the returned
    // level parts.
    std::vector<TexturePtr> badges;
    UI::Text& score;
    UI::Text& accuracy;
    UI::Text& autoPlay;
};

TopBar BuildTopBar(Engine::Application& app, Node& hud) {
    // Picture places the shade at one point, 100 wide. Once the anchors span the whole width, the
    // size delta is added to the parent's width, so it has to be set again with 0; the old 100
    // would make the shade overhang the screen.
    UI::Image& shade = Picture(app, hud, "TopShade", "TopShade", {1, 1, 1, 1}, {0.5f, 1}, {0, 0}, {100, 230});
    shade.GetRect().SetAnchors({0, 1}, {1, 1});
    shade.GetRect().SetSizeDelta({0, 230});

    TopStrip(Build::AddImage(hud, "ProgressTrack", {1, 1, 1, 0.12f}));
    UI::Image& progressBar = Build::AddImage(hud, "ProgressBar", {0.85f, 0.92f, 1.0f, 0.95f});
    ShowPicture(app, progressBar, "ProgressFill");
    TopStrip(progressBar);
    // Progress is shown by the fill amount, from 0 to 1, and not by resizing the strip, which
    // stays anchored to the full width.
    progressBar.SetFillMethod(UI::FillMethod::Horizontal);
    progressBar.SetFillAmount(0);

    // Badge pictures by difficulty index: Easy, Parallel, Rhythm (and test play), Havoc, Error;
    // swatches of the difficulty colours stand in when the pictures are missing.
    std::vector<TexturePtr> badges;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "LevelHarder_" + std::to_string(i);
        TexturePtr texture = HudTexture(app, name.c_str());
        if (!texture) texture = Swatch(app.GetRenderer(), GameUI::Palette::Difficulty[static_cast<std::size_t>(i)], name);
        // Nothing is added when there is neither a picture nor a swatch, so the list can hold
        // fewer than five entries; check its size before indexing by difficulty.
        if (texture) badges.push_back(std::move(texture));
    }
    // Built without a picture. The badge list travels with it in the returned parts, so that one
    // can be set once the difficulty is known.
    UI::Image& badge = Build::AddImage(hud, "LevelHarderBadge", {1, 1, 1, 1});
    // The top-left corner is a row with gaps of 16: the pause button covers 28 to 116 from the
    // left edge, the badge 132 to 212, and the title starts at 228. Widening one of them means
    // moving those after it.
    Build::Place(badge, {0, 1}, {132, -30}, {80, 80});
    badge.SetPreserveAspect(true);
    badge.SetRaycastTarget(false);

    const Color shadow = UI::Theme::Current().Colors.TextOutline;
    UI::Text& title = Build::HudText(hud, "MusicName", "", 42, {0, 1}, {228, -26}, {900, 54}, Engine::TextAnchor::MiddleLeft);
    // A long title shrinks from size 42 to fit its box, but not below 24.
    title.SetShrinkToFit(true, 24);
    title.SetOutline(1.5f, shadow);
    UI::Text& harder = Build::HudText(hud, "LevelHarder", "", 26, {0, 1}, {230, -78}, {600, 36}, Engine::TextAnchor::MiddleLeft);
    harder.SetColor({0.78f, 0.85f, 0.97f, 1});
    harder.SetLetterSpacing(2);
    harder.SetOutline(1, shadow);

    // The offset is measured leftwards from the right edge, and the right alignment keeps the last
    // digit in place however wide the text gets.
    UI::Text& scoreText = Build::HudText(hud, "Score", "0000000", 68, {1, 1}, {-44, -18}, {520, 80},
                                  Engine::TextAnchor::MiddleRight);
    scoreText.SetLetterSpacing(4);
    scoreText.SetOutline(2, shadow);
    UI::Text& accuracy = Build::HudText(hud, "Accuracy", "100.00%", 30, {1, 1}, {-50, -96}, {520, 40},
                                 Engine::TextAnchor::MiddleRight);
    accuracy.SetColor({0.72f, 0.85f, 1.0f, 1});
    accuracy.SetLetterSpacing(2);
    accuracy.SetOutline(1, shadow);
    // Shown only under autoplay (which is off).
    UI::Text& autoPlay = Build::HudText(hud, "AutoPlay", "AUTOPLAY", 24, {1, 1}, {-50, -136}, {520, 32},
                                        Engine::TextAnchor::MiddleRight);
    autoPlay.SetLetterSpacing(6);
    autoPlay.SetColor({1.0f, 0.8f, 0.45f, 1});
    autoPlay.SetOutline(1, shadow);
    autoPlay.GetNode().SetActive(false);
    return {progressBar, title, harder, badge, std::move(badges), scoreText, accuracy, autoPlay};
}

// ---- combo: the number, its label, a pop on every kept note and a red flash on a break ---------------

struct Combo {
    // The animator sits on the group's own node and its clips animate the children.
    UI::CanvasGroup& group;
    UI::Text& number;
    UI::Text& label;
    HudAnimator& animator;
};

Combo BuildCombo(Engine::Application& app, Node& hud) {
    UI::CanvasGroup& group = Build::AddGroup(hud, "ComboGroup");
    // The group must not take pointer input, or touches landing on the combo would not reach what
    // lies beneath it.
    group.SetBlocksInput(false);
    Node& node = group.GetNode();

    // The number's rest position. Both clips start from it and the shake is written as offsets
    // from it, so the number is moved by changing this alone.
    const Vector2 numberAt{0, -22};
    // Starts at alpha 0. Of the two clips, only ComboFail makes it visible.
    UI::Image& flash = Picture(app, node, "ComboFlash", "Glow", {1.0f, 0.22f, 0.28f, 0}, {0.5f, 1}, {0, 0}, {560, 160});
    UI::Text& number = Build::HudText(node, "Combo", "0", 78, {0.5f, 1}, numberAt, {500, 92}, Engine::TextAnchor::MiddleCenter);
    const Color outline = UI::Theme::Current().Colors.TextOutline;
    number.SetOutline(2, outline);
    const Color labelColor{0.8f, 0.88f, 1.0f, 1};
    UI::Text& label = Build::HudText(node, "ComboName", "COMBO", 22, {0.5f, 1}, {4, -112}, {400, 30}, Engine::TextAnchor::MiddleCenter);
    label.SetLetterSpacing(8);
    label.SetColor(labelColor);
    label.SetOutline(1, outline);

    auto& animator = node.AddComponent<HudAnimator>();
    UI::RectTransform& numberRect = number.GetRect();
    // Each clip sets every part it touches at its start, so a pop cuts a flash off cleanly.
    animator.AddClip(std::string(HudClips::ComboAdd), 0.12f)
        .Scale(number.GetNode(), {{0, 1.15f}, {0.12f, 1.0f, OutQuad}})
        .Move(numberRect, {{0, Vector4(numberAt, 0, 0)}})
        .Alpha(flash, {{0, 0.0f}})
        .Tint(label, {{0, labelColor}});
    // The number shrinks from 1.3 to its normal size while it shakes sideways by -14, 12, -8 and 4
    // units, and it is back at rest at 0.28 s. The flash and the label's red go on fading until
    // 0.4 s, the clip's full length.
    animator.AddClip(std::string(HudClips::ComboFail), 0.4f)
        .Scale(number.GetNode(), {{0, 1.3f}, {0.4f, 1.0f, OutQuad}})
        .Move(numberRect, {{0, Vector4(numberAt, 0, 0)},
                           {0.05f, Vector4(numberAt + Vector2(-14, 0), 0, 0), Linear},
                           {0.10f, Vector4(numberAt + Vector2(12, 0), 0, 0), Linear},
                           {0.16f, Vector4(numberAt + Vector2(-8, 0), 0, 0), Linear},
                           {0.22f, Vector4(numberAt + Vector2(4, 0), 0, 0), Linear},
                           {0.28f, Vector4(numberAt, 0, 0), Linear}})
        .Alpha(flash, {{0, 0.9f}, {0.4f, 0.0f, InSine}})
        .Tint(label, {{0, Color(1.0f, 0.36f, 0.38f, 1)}, {0.4f, labelColor}});
    return {group, number, label, animator};
}

// ---- lead-in "READY" and the 3-2-1 countdown ------------------------------------------------------

struct Ready {
    // Two independent animations: `clips` runs the lead-in on the ready layer, and `tick` runs the
    // ring around the countdown number.
    Node& ready;
    HudAnimator& clips;
    UI::Text& counter;
    HudAnimator& tick;
};

Ready BuildReady(Engine::Application& app, Node& hud) {
    Node& ready = Layer(hud, "Ready");
    // The glow, the ring and the words share this centre, so they stay concentric while their
    // scales change at different rates.
    const Vector2 at{0, 70};
    UI::Image& glow = Picture(app, ready, "Glow", "Glow", {0.3f, 0.55f, 1.0f, 0}, {0.5f, 0.5f}, at, {1100, 300});
    UI::Image& ring = Picture(app, ready, "Ring", "Ring", {0.55f, 0.78f, 1.0f, 0}, {0.5f, 0.5f}, at, {380, 380});
    UI::Text& text = Build::HudText(ready, "ReadyText", "READY", 124, {0.5f, 0.5f}, at, {1200, 160}, Engine::TextAnchor::MiddleCenter);
    text.SetLetterSpacing(28);
    text.SetOutline(3, {0.12f, 0.32f, 0.85f, 1});
    // Hidden from the start, like the glow and the ring, so the layer shows nothing if it is
    // switched on before its clip has set the first keys.
    text.SetAlpha(0);

    // Shown from the start of the lead-in until play starts, about three seconds.
    auto& animator = ready.AddComponent<HudAnimator>();
    // The words fade in by 0.3 s, hold until 2.3 s and are gone at 2.8 s. The last keys come
    // before the clip's end at 2.9 s, so every part reaches its final value. The letter spacing
    // closes from 80 to 28, the value the text was built with.
    animator.AddClip(std::string(HudClips::Ready), 2.9f)
        .Alpha(text, {{0, 0.0f}, {0.3f, 1.0f}, {2.3f, 1.0f}, {2.8f, 0.0f, InSine}})
        .Scale(text.GetNode(), {{0, 1.5f}, {0.3f, 1.0f}, {2.3f, 1.04f, Linear}, {2.8f, 1.18f, InSine}})
        .Spacing(text, {{0, 80.0f}, {0.5f, 28.0f}})
        .Alpha(ring, {{0, 0.0f}, {0.2f, 0.9f}, {0.7f, 0.5f}, {2.3f, 0.35f}, {2.8f, 0.0f}})
        .Scale(ring.GetNode(), {{0, 0.3f}, {0.7f, 1.0f}, {2.3f, 1.12f, Linear}, {2.8f, 1.7f, InSine}})
        .Alpha(glow, {{0, 0.0f}, {0.4f, 0.5f}, {2.3f, 0.3f}, {2.8f, 0.0f}});
    // The layer starts switched off, so its node has to be activated for the clip to be seen. That
    // is why both the node and the animator are returned.
    ready.SetActive(false);

    // Hangs on the HUD and not on the ready layer, so the countdown can show while that layer is
    // switched off.
    UI::Text& counter = Build::HudText(hud, "Counter", "", 200, {0.5f, 0.5f}, {0, 60}, {420, 260}, Engine::TextAnchor::MiddleCenter);
    counter.SetOutline(4, {0.08f, 0.16f, 0.42f, 1});
    // A child of the counter text, so it is switched on and off together with the number.
    UI::Image& counterRing = Picture(app, counter.GetNode(), "Ring", "Ring", {0.55f, 0.78f, 1.0f, 0}, {0.5f, 0.5f}, {0, 0}, {360, 360});
    auto& tick = counter.GetNode().AddComponent<HudAnimator>();
    // One tick lasts a second. The ring swells from 0.72 to full size in the first quarter, then
    // drifts to 1.14 while its alpha falls evenly from 1 to 0.1. It does not reach 0, so a faint
    // ring remains until the clip is played again or the counter is switched off.
    tick.AddClip(std::string(HudClips::CountdownTick), 1.0f)
        .Scale(counterRing.GetNode(), {{0, 0.72f}, {0.25f, 1.0f}, {1.0f, 1.14f, Linear}})
        .Alpha(counterRing, {{0, 1.0f}, {1.0f, 0.1f, Linear}});
    counter.GetNode().SetActive(false);
    return {ready, animator, counter, tick};
}

// ---- completion banner: a band sweeping in, the words closing up, a shine, then out ----------------

struct BannerLook {
    // Only what differs between the three banners: the clip's name and its colours. The timing is
    // shared, in the loop that builds the clips.
    std::string_view clip;
    Color band, glow, text, outline;
};

// The text is built empty, so the words have to be set for each result before a clip is played.
struct Completion {
    Node& player;
    HudAnimator& animator;
    UI::Text& text;
    Engine::Audio::ClipPtr sound;
};

Completion BuildCompletion(Engine::Application& app, Node& hud) {
    Node& complete = Layer(hud, "CompleteAnim");
    const Vector2 at{0, 150};
    UI::Image& glow = Picture(app, complete, "Glow", "Glow", {1, 1, 1, 0}, {0.5f, 0.5f}, at, {1500, 440});
    UI::Image& band = Picture(app, complete, "Band", "CompleteBand", {1, 1, 1, 0}, {0.5f, 0.5f}, at, {1920, 176});
    UI::Text& text = Build::HudText(complete, "CompleteText", "", 104, {0.5f, 0.5f}, at, {1600, 140}, Engine::TextAnchor::MiddleCenter);
    text.SetLetterSpacing(16);
    // The shine runs across the words inside a window the band's size.
    Node& window = UI::CreateUiNode(complete, "ShineWindow").GetNode();
    window.AddComponent<UI::RectMask>();
    Build::Place(*UI::RectTransform::Of(window), {0.5f, 0.5f}, at, {1500, 150});
    // The window reaches 750 units to either side of its centre. The shine is 170 wide, so at -900
    // it is wholly outside. The sweep runs from -820 to 820, where 15 units of it still overlap
    // the window, and the alpha keys hide those at both ends.
    UI::Image& shine = Picture(app, window, "Shine", "Shine", {1, 1, 1, 0}, {0.5f, 0.5f}, {-900, 0}, {170, 210});
    complete.SetActive(false);

    const BannerLook looks[] = {
        {HudClips::CompleteAp, {1.0f, 0.84f, 0.42f, 1}, {1.0f, 0.78f, 0.32f, 1}, {1.0f, 0.98f, 0.9f, 1}, {0.86f, 0.55f, 0.08f, 1}},
        {HudClips::CompleteFc, {0.32f, 0.64f, 1.0f, 1}, {0.25f, 0.55f, 1.0f, 1}, {0.94f, 0.98f, 1.0f, 1}, {0.1f, 0.36f, 0.88f, 1}},
        {HudClips::CompleteAc, {0.8f, 0.84f, 0.92f, 1}, {0.72f, 0.78f, 0.92f, 1}, {1.0f, 1.0f, 1.0f, 1}, {0.36f, 0.4f, 0.52f, 1}},
    };
    auto& animator = complete.AddComponent<HudAnimator>();
    // The outline track's function is kept by the animator and runs after this builder has
    // returned. Capturing `text` by value would copy the component, so the function holds a
    // pointer, which is good only while the text exists.
    UI::Text* words = &text;
    // The three clips animate the same nodes, so each one sets the outline and all its colours at
    // time 0. If a clip left one out, it would show the colour of whichever clip ran before it.
    for (const BannerLook& look : looks) {
        // A copy for the function to capture, since `looks` is gone by the time the clip plays.
        const Color outline = look.outline;
        // The band arrives from the left by 0.35 s, the words are fully visible at 0.45 s and the
        // shine crosses from 0.6 to 1.3 s. From 2.5 s the parts leave, the band last, off to the
        // right at 2.9 s. Hiding at 3.0 s therefore cuts nothing short.
        animator.AddClip(std::string(look.clip), 3.0f)
            .HideAtEnd()
            // Colours first: the alpha tracks below override their alpha.
            .Track([words, outline](const Vector4&) { words->SetOutline(4, outline); }, {{0, 0.0f}})
            .Tint(text, {{0, Rgba(look.text, 0)}})
            .Tint(band, {{0, Rgba(look.band, 0.92f)}})
            .Tint(glow, {{0, Rgba(look.glow, 0)}})
            .Move(band.GetRect(), {{0, Vector4(at + Vector2(-1920, 0), 0, 0)},
                                   {0.35f, Vector4(at, 0, 0)},
                                   {2.5f, Vector4(at, 0, 0)},
                                   {2.9f, Vector4(at + Vector2(1920, 0), 0, 0), InSine}})
            .Alpha(glow, {{0.1f, 0.0f}, {0.5f, 0.6f}, {1.2f, 0.45f}, {2.5f, 0.4f}, {2.9f, 0.0f}})
            .Scale(glow.GetNode(), {{0, 0.5f}, {0.5f, 1.0f}, {2.5f, 1.05f, Linear}})
            .Alpha(text, {{0.12f, 0.0f}, {0.45f, 1.0f}, {2.5f, 1.0f}, {2.85f, 0.0f, InSine}})
            .Spacing(text, {{0.12f, 64.0f}, {0.6f, 16.0f}, {2.5f, 20.0f, Linear}})
            .Scale(text.GetNode(), {{0.12f, 1.12f}, {0.6f, 1.0f}})
            .Alpha(shine, {{0.55f, 0.0f}, {0.6f, 0.85f}, {1.3f, 0.85f}, {1.35f, 0.0f}})
            .Move(shine.GetRect(), {{0.6f, Vector4(-820, 0, 0, 0)}, {1.3f, Vector4(820, 0, 0, 0), InSine}});
    }

    // The completion sting, played at the music volume.
    return {complete, animator, text, Engine::Resources::Load<Engine::Audio::AudioClip>("Sounds/Gameplay_Complete")};
}

// ---- pause button and panel -----------------------------------------------------------------------

// The picture a button shows.
UI::Image& ImageOf(UI::Button& button) {
    UI::Image* image = button.GetNode().GetComponent<UI::Image>();
    // Throws because the result is a reference and cannot stand for a missing picture; the error
    // names the button.
    if (!image) throw std::logic_error("the button " + button.GetNode().Name() + " has no picture");
    return *image;
}

UI::Button& BuildPauseButton(Engine::Application& app, Node& hud) {
    // StateManager sets the picture's colour: dim (alpha 150 / 255) and lit on a first press.
    UI::Button& pauseButton = Build::AddButton(hud, "PauseButton", "", {1, 1, 1, 0.5882353f});
    Build::Place(pauseButton, {0, 1}, {28, -28}, {88, 88});
    // With a picture, the text label is switched off so that it does not show on top. Without one,
    // the label becomes the icon, in dark letters on the pale button. Either way the button may
    // have no label, hence the checks.
    if (TexturePtr picture = HudTexture(app, "PauseButton")) {
        ImageOf(pauseButton).SetTexture(std::move(picture));
        if (UI::Text* label = Build::LabelOf(pauseButton)) label->GetNode().SetActive(false);
    } else if (UI::Text* label = Build::LabelOf(pauseButton)) {
        label->SetText("II");
        label->SetColor({0.1f, 0.12f, 0.18f, 1});
    }
    return pauseButton;
}

struct PausePanel {
    UI::CanvasGroup& panel;
    UI::Image& blurred;
    // The rect of the clipping band. Changing its height uncovers or hides the contents without
    // resizing them.
    UI::RectTransform& mask;
    UI::Button& back;
    UI::Button& restart;
    UI::Button& resume;
    UI::Image& character;
};

PausePanel BuildPausePanel(Engine::Application& app, Node& canvasNode) {
    UI::CanvasGroup& panel = Build::AddGroup(canvasNode, "PausePanel");
    Node& panelNode = panel.GetNode();

    // Built plain white and without a picture; it goes out to the state parts as pauseBackGround.
    UI::Image& blurred = Build::AddImage(panelNode, "PauseBackGround", {1, 1, 1, 1});
    Build::Place(blurred, {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    UI::Image& tint = Build::AddImage(panelNode, "Tint", {0.02f, 0.03f, 0.07f, 0.6f});
    tint.GetRect().Stretch();

    // The band whose height opens from 200 to 420; everything on it is clipped to it.
    UI::Image& band = Build::AddImage(panelNode, "Mask", {0.05f, 0.07f, 0.12f, 0.85f});
    ShowPicture(app, band, "PauseBand");
    // The anchors span the panel's width at mid-height, so the size delta's y is the band's height
    // itself, while its width follows the panel. It is built at the fully open height.
    band.GetRect().SetAnchors({0, 0.5f}, {1, 0.5f});
    band.GetRect().SetSizeDelta({0, 420});
    band.GetNode().AddComponent<UI::RectMask>();

    // Contents sit left of centre: the figure takes the right third.
    const float contentX = -250;
    UI::Text& pausedTitle = Build::HudText(band.GetNode(), "Title", "PAUSED", 84, {0.5f, 0.5f}, {contentX, 100}, {900, 110},
                                    Engine::TextAnchor::MiddleCenter);
    pausedTitle.SetLetterSpacing(26);
    pausedTitle.SetOutline(2, {0.1f, 0.25f, 0.7f, 1});
    UI::Image& rule = Build::AddImage(band.GetNode(), "Rule", {0.55f, 0.75f, 1.0f, 0.5f});
    Build::Place(rule, {0.5f, 0.5f}, {contentX, 36}, {1080, 2});
    rule.SetRaycastTarget(false);

    // Loaded once and shared by the three buttons. Whether it is there also decides how bright
    // their colours are.
    const TexturePtr frame = HudTexture(app, "ButtonFrame");
    const struct {
        const char* name;
        const char* label;
        const char* icon;
        Color color;
        // The centres are 380 apart, at -630, -250 and 130. With buttons 340 wide that leaves gaps
        // of 40 and a row from -800 to 300, close to the width of the rule above it.
        float x;
    } buttons[] = {{"BackButton", "Back", "IconBack", {0.72f, 0.77f, 0.88f, 1}, contentX - 380},
                   {"RestartButton", "Restart", "IconRestart", {1.0f, 0.7f, 0.36f, 1}, contentX},
                   {"ContinueButton", "Continue", "IconContinue", {0.42f, 0.76f, 1.0f, 1}, contentX + 380}};
    // Filled in the order of the table. The return statement takes entries 0, 1 and 2 as back,
    // restart and resume, so reordering the table means changing it too.
    std::vector<UI::Button*> made;
    for (const auto& b : buttons) {
        // Without the frame picture the button is a plain block, so its colour is darkened to keep
        // the white label readable: a red of 0.72 becomes about 0.43. The alpha is multiplied by 1
        // and stays as it is.
        UI::Button& button = Build::AddButton(band.GetNode(), b.name, b.label, frame ? b.color : b.color * Color(0.6f, 0.6f, 0.6f, 1));
        Build::Place(button, {0.5f, 0.5f}, {b.x, -70}, {340, 112});
        if (frame)
            if (auto* image = button.GetNode().GetComponent<UI::Image>()) image->SetTexture(frame);
        if (UI::Text* label = Build::LabelOf(button)) {
            label->SetFontSize(38);
            label->SetLetterSpacing(3);
            label->SetColor({1, 1, 1, 1});
            label->SetOutline(1, UI::Theme::Current().Colors.TextOutline);
            label->SetAlignment(Engine::TextAnchor::MiddleLeft);
            // The icon covers 40 to 100 from the button's left edge, so the label begins at 112 to
            // stay clear of it.
            label->GetRect().Stretch(112, 0, 16, 0);
        }
        Picture(app, button.GetNode(), "Icon", b.icon, b.color, {0, 0.5f}, {40, 0}, {60, 60});
        made.push_back(&button);
    }

    // The figure at the right edge; it fades in and slides to −185 as the panel opens.
    UI::Image& character = Build::AddImage(panelNode, "Character", {0.14f, 0.18f, 0.3f, 1});
    // The result of ShowPicture also picks the size: 460 by 920 for the picture, or a smaller
    // block of 300 by 640 in the dark colour given above.
    if (ShowPicture(app, character, "PauseCharacter")) Build::Place(character, {1, 0.5f}, {0, 0}, {460, 920});
    else Build::Place(character, {1, 0.5f}, {0, 0}, {300, 640});
    character.SetRaycastTarget(false);
    return {panel, blurred, band.GetRect(), *made[0], *made[1], *made[2], character};
}

}  // namespace

GameHudParts BuildGameHud(Engine::Scene& scene, Node& canvasNode, Node& hud) {
    Engine::Application& app = scene.App();
    // Not const, like `completion` below, because its badge list is moved into the result; a const
    // value would be copied instead.
    TopBar top = BuildTopBar(app, hud);
    const Combo combo = BuildCombo(app, hud);
    UI::Button& pauseButton = BuildPauseButton(app, hud);
    const Ready ready = BuildReady(app, hud);
    Completion completion = BuildCompletion(app, hud);
    const PausePanel pause = BuildPausePanel(app, canvasNode);
    // Designated initialisers must name the members in the order in which the struct declares
    // them, so a member moved there has to move here as well.
    return {
        .Level = {.mProgressBar = top.progressBar,
                  .mMusicName = top.title,
                  .mLevelHarder = top.harder,
                  .mLevelHarderImage = top.badge,
                  .levelHarderTextures = std::move(top.badges)},
        .Score = {.scoreText = top.score,
                  .comboText = combo.number,
                  .comboName = combo.label,
                  .accText = top.accuracy,
                  .autoPlayText = top.autoPlay,
                  .comboAnim = combo.animator,
                  .comboGroup = combo.group,
                  .completeAnimPlayer = completion.player,
                  .completeAnimator = completion.animator,
                  .completeAnimText = completion.text,
                  .completeSound = std::move(completion.sound)},
        .State = {.readyAnim = ready.ready,
                  .readyClips = ready.clips,
                  .pauseButton = pauseButton,
                  .pauseImage = ImageOf(pauseButton),
                  .pausePanel = pause.panel,
                  .pauseMask = pause.mask,
                  .pauseCharacter = pause.character,
                  .backButton = pause.back,
                  .restartButton = pause.restart,
                  .continueButton = pause.resume,
                  .pauseBackGround = pause.blurred,
                  .counterText = ready.counter,
                  .counterTick = ready.tick},
    };
}

}  // namespace TOVAMI::Gameplay
