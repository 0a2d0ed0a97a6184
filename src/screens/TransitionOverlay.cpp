/*
 * Builds in code the canvas that carries the loading screen, the pre-game card and the colour
 * fade. BuildTransitionManager is the way in: it creates the tree in the application's kept scene
 * under an inactive root, has BuildLoading and BuildCard fill in their groups, hands the collected
 * parts to TransitionManager::Init and only then activates the root. Components added on the way
 * thus have their targets before they are enabled. The parts are references and raw pointers into
 * the node tree, so those nodes must live as long as the manager uses them.
 */
#include "screens/TransitionOverlay.h"

#include <memory>
#include <string>
#include <vector>

#include "common/GameTheme.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"
#include "screens/TransitionArt.h"
#include "screens/TransitionGameplay.h"
#include "screens/TransitionIllus.h"
#include "screens/TransitionManager.h"
#include "screens/TransitionTips.h"

namespace TOVAMI::GameUI {

using namespace Engine::UI;
using Build::TextRole;
using Engine::Vector2;
using Engine::Vector4;

namespace {

// A label of the kept overlays, translated whenever it shows: the language may have changed since.
class OverlayLabel : public Engine::Component {
public:
    // Must run before the component is first enabled, since OnEnable and Show use the text without
    // a null check. Building under an inactive root gives the time for it.
    void Init(Text& text, std::string key) {
        text_ = &text;
        key_ = std::move(key);
    }

protected:
    void OnEnable() override {
        label_ = Language::LanguageManager::Translate(key_);
        Show();
    }
    virtual void Show() { text_->SetText(label_); }

    Text* text_ = nullptr;
    std::string key_;
    std::string label_;
};

// "LOADING" with one, two, three dots in turn: the screen is alive even while the load is quick.
class LoadingDots final : public OverlayLabel {
protected:
    void OnEnable() override {
        // Reset before the base call, because that ends in the overridden Show, which reads the
        // elapsed time.
        elapsed_ = 0;
        OverlayLabel::OnEnable();
    }
    void Update() override {
        // Unscaled time keeps the dots moving even when the game's time scale is 0.
        elapsed_ += App().GetTime().UnscaledDeltaTime();
        Show();
    }
    void Show() override {
        // Each step lasts 0.3 s and the cycle has four, from no dots to three. At 0.7 s the
        // quotient 2.33 is cut to 2, giving two dots and one space; the padding keeps the text at
        // the label plus three characters throughout.
        const auto dots = static_cast<std::size_t>(elapsed_ / 0.3f) % 4;
        text_->SetText(label_ + std::string(dots, '.') + std::string(3 - dots, ' '));
    }

private:
    float elapsed_ = 0;
};

// Puts the label component on the text's own node, so the text is translated again each time that
// node becomes active. Only the key is stored here.
template <class L = OverlayLabel>
void Label(Text& text, std::string key) {
    text.GetNode().AddComponent<L>().Init(text, std::move(key));
}

// A missing picture is logged and returned as null; each caller decides how to go on without it.
std::shared_ptr<const Engine::Texture> Picture(const std::string& path) {
    auto texture = Engine::Resources::Load<Engine::Texture>(path);
    if (!texture) Engine::Log::Warning("Transitions: no picture " + path);
    return texture;
}

// The frames of a character's sprite sheet, side by side.
std::vector<Sprite> Frames(const std::shared_ptr<const Engine::Texture>& sheet, int count) {
    // Each sprite shares the sheet and takes a normalised slice of it: with 4 frames, frame 2
    // starts at x 0.5 and is 0.25 wide, at full height. A count of 0 gives an empty list and never
    // divides.
    std::vector<Sprite> frames;
    for (int f = 0; f < count; ++f)
        frames.push_back(Sprite{
            sheet,
            {static_cast<float>(f) / static_cast<float>(count), 0, 1.0f / static_cast<float>(count), 1}});
    return frames;
}

FrameAnimation& PixelCharacter(Engine::Node& parent, const PixelCharacterArt& art, float size) {
    Image& image = Build::AddImage(parent, std::string(art.Name));
    image.SetRaycastTarget(false);
    image.GetRect().Place(Anchor::Bottom, {0, 0}, {size, size});
    FrameAnimation& animation = image.GetNode().AddComponent<FrameAnimation>();
    // Without its sheet the character still gets an animation, only one with no frames, so callers
    // always have a valid reference. With it, frame 0 is set at once, so a picture is there before
    // anything plays.
    if (const auto sheet = Picture(TransitionArt::Character(art.Name))) {
        animation.SetFrames(Frames(sheet, art.Frames));
        animation.ShowFrame(0);
    }
    animation.SetFramesPerSecond(art.FramesPerSecond);
    return animation;
}

struct LoadingParts {
    CanvasGroup& Group;
    HudAnimator& Anim;
    Image& BackGround;
    std::vector<FrameAnimation*> Characters;
    TransitionTips& Tips;
};

// The lengths are read from the manager here and fixed into the clips. A later change to
// loadingTimeIn or loadingTimeOut would alter the waits in TransitionManager::Loading but not the
// clips, and the two would drift apart.
LoadingParts BuildLoading(Engine::Node& canvas, const TransitionManager& timing) {
    const Theme& theme = Theme::Current();
    CanvasGroup& group = Build::AddGroup(canvas, "Loading");
    HudAnimator& anim = group.GetNode().AddComponent<HudAnimator>();
    // A second group inside the first: the clips animate this one's alpha, while the manager sets
    // the outer one to 0 or 1, so neither overwrites the other.
    CanvasGroup& content = Build::AddGroup(group.GetNode(), "Content");

    // The scene fills the screen and takes every touch.
    Image& background = Build::AddImage(content.GetNode(), "BackGround", theme.Colors.Background);
    background.GetRect().Stretch();
    Image& shade = Build::AddImage(content.GetNode(), "Shade");
    shade.GetRect().Stretch();
    // Only the background under it needs to catch touches.
    shade.SetRaycastTarget(false);
    shade.SetTexture(Picture(TransitionArt::Picture(TransitionArt::Shade)));

    // The characters stand on the scene's floor at the right, one shown at a time.
    RectTransform& stage = CreateUiNode(content.GetNode(), "Characters");
    stage.Place(Anchor::BottomRight, {-150, 168}, {216, 216});
    CanvasGroup& stageGroup = stage.GetNode().AddComponent<CanvasGroup>();
    std::vector<FrameAnimation*> characters;
    // The characters are stacked in the same spot, so more than one active would overlap; Loading
    // activates the picked one and deactivates the others on each run.
    for (const PixelCharacterArt& art : TransitionArt::Characters)
        characters.push_back(&PixelCharacter(stage.GetNode(), art, 216));

    Text& status = Build::AddText(content.GetNode(), "Status", "", TextRole::Heading);
    status.GetRect().Place(Anchor::BottomRight, {-96, 72}, {420, 48});
    status.SetAlignment(Engine::TextAnchor::MiddleRight);
    status.SetWrap(false);
    status.SetColor(theme.Colors.TextPrimary);
    Label<LoadingDots>(status, "transition.loading");

    // The tip: a glass box at the foot, left.
    Build::Panel box = Build::AddPanel(content.GetNode(), "Tips");
    box.Rect.Place(Anchor::BottomLeft, {96, 72}, {1120, 196});
    // The tip box and the character stage have groups of their own, so that the clips can fade
    // them later than the scene around them.
    CanvasGroup& boxGroup = box.Rect.GetNode().AddComponent<CanvasGroup>();
    RectTransform::Of(box.Content)->Stretch(40, 26, 40, 26);
    Image& badge = Build::AddImage(box.Content, "Badge", theme.Colors.AccentWarm);
    Build::SetArt(badge, theme.Art.Pill);
    badge.SetRaycastTarget(false);
    badge.GetRect().Place(Anchor::TopLeft, {0, 0}, {92, 40});
    Text& badgeText = Build::AddText(badge.GetNode(), "Label", "", TextRole::Heading);
    Label(badgeText, "transition.tip");
    badgeText.GetRect().Stretch();
    badgeText.SetColor(theme.Colors.Background);
    badgeText.SetFontSize(22);
    Text& title = Build::AddText(box.Content, "Title", "", TextRole::Title);
    // On the stretched axis the size is relative to the parent: -116 makes the title 116 narrower
    // than the box, room for the 92-wide badge and a gap of 24.
    title.GetRect().Place(Anchor::StretchTop, {58, 2}, {-116, 44});
    title.SetFontSize(34);
    title.SetLetterSpacing(2);
    title.SetAlignment(Engine::TextAnchor::MiddleLeft);
    title.SetWrap(false);
    title.SetShrinkToFit(true, 20);
    Text& body = Build::AddText(box.Content, "Body", "", TextRole::Body);
    body.GetRect().Stretch(0, 0, 0, 58);
    body.SetFontSize(30);
    body.SetColor(theme.Colors.TextSecondary);
    body.SetAlignment(Engine::TextAnchor::UpperLeft);
    body.SetShrinkToFit(true, 20);
    TransitionTips& tips = box.Rect.GetNode().AddComponent<TransitionTips>();
    tips.Init(title, body);

    // In: the scene fades in while it settles from a slight zoom, then the tip rises in; out:
    // everything fades while the tip sinks.
    const float in = timing.loadingTimeIn, out = timing.loadingTimeOut;
    const Vector4 tipHome{96, 72, 0, 0}, tipLow{96, 36, 0, 0};
    // With the default 0.4 s, the scene is opaque at 0.32 s while its zoom settles until 0.4 s.
    // The tip stays low and transparent until 0.14 s, then rises from y 36 to 72, and the
    // characters fade in from 0.2 s. The first keys restate the starting pose, so the clip can
    // replay after LoadingOut has left the content transparent and the tip low.
    anim.AddClip("LoadingIn", in)
        .Alpha(content, {{0, 0}, {in * 0.8f, 1}})
        .Scale(background.GetNode(), {{0, 1.06f}, {in, 1}})
        .Alpha(boxGroup, {{0, 0}, {in * 0.35f, 0}, {in, 1}})
        .Move(box.Rect, {{0, tipLow}, {in * 0.35f, tipLow}, {in, tipHome}})
        .Alpha(stageGroup, {{0, 0}, {in * 0.5f, 0}, {in, 1}});
    // With the default 0.45 s, the tip fades and sinks within 0.27 s, while the content holds
    // until 0.135 s and is gone at the end.
    anim.AddClip("LoadingOut", out)
        .Alpha(content, {{0, 1}, {out * 0.3f, 1}, {out, 0}})
        .Alpha(boxGroup, {{0, 1}, {out * 0.6f, 0}})
        .Move(box.Rect, {{0, tipHome}, {out * 0.6f, tipLow}});
    return {group, anim, background, std::move(characters), tips};
}

// The pre-game card: information on the left, the illustration on the right, the points at the
// foot, a pixel character walking above them.
std::pair<CanvasGroup*, TransitionGameplay*> BuildCard(Engine::Node& canvas) {
    const Theme& theme = Theme::Current();
    CanvasGroup& group = Build::AddGroup(canvas, "Gameplay");
    TransitionGameplay& card = group.GetNode().AddComponent<TransitionGameplay>();
    Image& background = Build::AddBackdrop(group.GetNode(), "BackGround");

    // Right: the illustration, fading into the card at its edges.
    RectTransform& right = CreateUiNode(group.GetNode(), "Right");
    // The three panels are built at their shown positions; the card's Init moves them to the
    // hidden ones before each run.
    right.Place(Anchor::StretchRight, {TransitionGameplay::RightDes, 0}, {1215, 0});
    Image& illustration = Build::AddImage(right.GetNode(), "Illustration");
    illustration.SetRaycastTarget(false);
    illustration.GetRect().Place(Anchor::Right, {0, 50}, {1215, 683});
    auto edgeFade = std::make_shared<Engine::Material>();
    edgeFade->Name = "Transition illustration";
    edgeFade->Shader = std::string(Engine::Shaders::EdgeFade);
    illustration.SetMaterial(edgeFade);
    TransitionIllus& fade = illustration.GetNode().AddComponent<TransitionIllus>();
    fade.targetImage = &illustration;
    // Fractions of the picture's size: 0.25 of its 1215 width fades about 304 units on the left,
    // the side towards the texts, and 0.3 of its 683 height about 205 at top and bottom.
    fade.left = 0.25f, fade.right = 0.03f, fade.top = 0.3f, fade.bottom = 0.3f;

    // Left: a glass slab with the level's texts.
    RectTransform& left = CreateUiNode(group.GetNode(), "Left");
    left.Place(Anchor::StretchLeft, {TransitionGameplay::LeftDes, 0}, {600, 0});
    Image& slab = Build::AddImage(
        left.GetNode(), "Slab",
        {theme.Colors.Background.r, theme.Colors.Background.g, theme.Colors.Background.b, 0.88f});
    slab.GetRect().Stretch();
    slab.SetRaycastTarget(false);
    Image& rim = Build::AddImage(left.GetNode(), "Rim", theme.Colors.PanelRim);
    rim.GetRect().Place(Anchor::StretchRight, {0, 0}, {3, 0});
    rim.SetRaycastTarget(false);

    RectTransform& info = CreateUiNode(left.GetNode(), "Info");
    info.Place(Anchor::Left, {80, 60}, {460, 440});
    // Only the starting tint; the badge is among the card's parts, to be recoloured for the
    // level's difficulty.
    Image& badge = Build::AddImage(info.GetNode(), "LevelHarderBadge", Palette::Difficulty[3]);
    Build::SetArt(badge, theme.Art.Pill);
    badge.SetRaycastTarget(false);
    badge.GetRect().Place(Anchor::TopLeft, {0, 0}, {250, 54});
    Text& harder = Build::AddText(badge.GetNode(), "LevelHarder", "", TextRole::Heading);
    harder.GetRect().Stretch();
    harder.SetColor(Engine::Colors::White);
    harder.SetFontSize(26);
    harder.SetWrap(false);

    RectTransform& titleBox = CreateUiNode(info.GetNode(), "MusicNameBox");
    titleBox.Place(Anchor::TopLeft, {0, -82}, {460, 96});
    // Clips the title to its 460-wide box. The title does not wrap, so a long one would otherwise
    // run out over the illustration while it rolls.
    titleBox.GetNode().AddComponent<RectMask>();
    Text& title = Build::AddText(titleBox.GetNode(), "MusicName", "", TextRole::Display);
    title.GetRect().Stretch();
    title.SetFontSize(66);
    title.SetLetterSpacing(4);
    title.SetAlignment(Engine::TextAnchor::MiddleLeft);
    title.SetWrap(false);
    title.SetOutline(2, theme.Colors.TextOutline);
    ScrollingText& roll = title.GetNode().AddComponent<ScrollingText>();

    Image& divider = Build::AddImage(info.GetNode(), "Divider", theme.Colors.Divider);
    divider.GetRect().Place(Anchor::TopLeft, {0, -204}, {460, 2});
    divider.SetRaycastTarget(false);
    std::vector<Text*> lines;
    for (const char* name : {"Composer", "Illustrator", "Charter"}) {
        Text& line = Build::AddText(info.GetNode(), name, "", TextRole::Body);
        // The number of lines already made sets the row: y is -228, then -286, then -344. With a
        // height of 48 and a step of 58, there is a gap of 10 between rows.
        line.GetRect().Place(Anchor::TopLeft, {0, -228 - 58 * static_cast<float>(lines.size())}, {460, 48});
        line.SetFontSize(30);
        line.SetColor(theme.Colors.TextSecondary);
        line.SetAlignment(Engine::TextAnchor::MiddleLeft);
        line.SetWrap(false);
        line.SetShrinkToFit(true, 18);
        lines.push_back(&line);
    }

    // Bottom: a band with the points.
    RectTransform& bottom = CreateUiNode(group.GetNode(), "Bottom");
    bottom.Place(Anchor::StretchBottom, {0, TransitionGameplay::BottomDes}, {0, 132});
    Image& band = Build::AddImage(bottom.GetNode(), "Band", {0.01f, 0.015f, 0.05f, 0.92f});
    band.GetRect().Stretch();
    band.SetRaycastTarget(false);
    Image& edge = Build::AddImage(bottom.GetNode(), "Edge", theme.Colors.Accent);
    edge.GetRect().Place(Anchor::StretchTop, {0, 0}, {0, 3});
    edge.SetRaycastTarget(false);
    Text& status = Build::AddText(bottom.GetNode(), "Status", "", TextRole::Heading);
    Label(status, "transition.loading");
    status.GetRect().Place(Anchor::Right, {-332, -2}, {400, 48});
    status.SetAlignment(Engine::TextAnchor::MiddleRight);
    status.SetWrap(false);
    std::vector<Image*> points;
    for (int i = 0; i < 5; ++i) {
        Image& point = Build::AddImage(bottom.GetNode(), "Point" + std::to_string(i), {1, 1, 1, 0.5f});
        Build::SetArt(point, theme.Art.Knob);
        point.SetRaycastTarget(false);
        // Laid out from the right edge so that index order runs left to right: point 0 is at x
        // -272 and point 4 at -96. The step of 44 leaves a gap of 22 between points, and the
        // status text at -332 ends to the left of them all.
        point.GetRect().Place(Anchor::Right, {-96 - 44 * static_cast<float>(4 - i), 0}, {22, 22});
        points.push_back(&point);
    }

    // A character walking on the band below the texts, fading with the card.
    RectTransform& stage = CreateUiNode(group.GetNode(), "Character");
    // The height of 118 is 14 less than the band's 132, so the character's picture overlaps the
    // band's upper edge and seems to stand on it.
    stage.Place(Anchor::BottomLeft, {404, 118}, {168, 168});
    // Takes the second entry of the art table, which must therefore hold at least two.
    FrameAnimation& walker = PixelCharacter(stage.GetNode(), TransitionArt::Characters[1], 168);
    walker.Play();
    // Safe to dereference, as PixelCharacter adds the animation to the node of an Image it has
    // just made.
    Image& character = *walker.GetNode().GetComponent<Image>();

    // The values must follow the order of the fields in Parts. The three lines are composer,
    // illustrator and charter, as in the loop above; they share one type, so a swap would compile
    // and show the names in the wrong rows.
    card.SetParts({background, left, right, bottom, illustration, character, title, &roll, *lines[0],
                   *lines[1], *lines[2], harder, &badge, std::move(points)});
    return {&group, &card};
}

}  // namespace

TransitionManager& BuildTransitionManager(Engine::Application& app) {
    Engine::Scene& kept = app.GetScenes().KeptScene();
    // Makes repeated calls harmless: the overlays are built once, and later callers get the
    // manager that already exists.
    if (TransitionManager* existing = kept.FindComponent<TransitionManager>()) return *existing;

    Canvas& canvas = Build::CreateCanvas(kept, "TransitionManager", TransitionSortingOrder);
    Engine::Node& root = canvas.GetNode();
    // Built inactive: the manager wakes with its parts.
    root.SetActive(false);
    TransitionManager& manager = root.AddComponent<TransitionManager>();
    LoadingParts loading = BuildLoading(root, manager);
    auto [cardGroup, card] = BuildCard(root);

    CanvasGroup& colorGroup = Build::AddGroup(root, "Color");
    Image& colorImage = Build::AddImage(colorGroup.GetNode(), "ColorImage", Engine::Colors::Black);
    colorImage.GetRect().Stretch();
    colorGroup.SetAlpha(0);
    colorGroup.GetNode().SetActive(false);

    std::vector<std::shared_ptr<const Engine::Texture>> backgrounds;
    // Pictures that fail to load are left out, so the list holds no nulls and the random pick over
    // its size always lands on a real texture.
    for (int i = 0; i < TransitionArt::BackgroundCount; ++i)
        if (auto picture = Picture(TransitionArt::Background(i))) backgrounds.push_back(std::move(picture));

    // The scenes show as drawn; without any the screen stays the theme's background colour.
    if (!backgrounds.empty()) loading.BackGround.SetColor(Engine::Colors::White);
    // The background list is moved away here, so the test for an empty list has to come before
    // this call.
    manager.Init({loading.Group, loading.Anim, loading.BackGround, std::move(backgrounds),
                  std::move(loading.Characters), loading.Tips, *cardGroup, *card, colorGroup, colorImage});
    // Comes after Init because the manager's OnAwake hides the loading and gameplay groups only if
    // it already has its parts.
    root.SetActive(true);
    return manager;
}

}  // namespace TOVAMI::GameUI
