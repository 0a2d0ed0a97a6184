/*
 * Builds the whole settings scene in code: a rail of buttons, four pages of panels, four popups on
 * a canvas of their own, and a 3D preview lane drawn by the scene's camera. The page and popup
 * builders create and style widgets, then add one component whose Parts struct carries references
 * to them. BuildSettingsContent calls them in order of need: managers, music and camera, then the
 * popups, then the pages, whose panels take references to all of these. Two small components refit
 * the backdrop and the lane to the camera each frame, another owns the music loop, and another
 * turns Escape into leaving. The managers' node is switched on last, once the manager knows its
 * pages and buttons.
 */
#include "screens/SettingsScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "common/FingerDetector.h"
#include "common/GameTheme.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Renderers.h"
#include "engine/Resources.h"
#include "engine/ScreenManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"
#include "gameplay/DataManager.h"
#include "gameplay/GameSkinData.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/SceneBuild.h"
#include "localisation/LanguageManager.h"
#include "profile/LoopAudio.h"
#include "screens/SettingsControls.h"
#include "screens/SettingsManager.h"
#include "screens/SettingsOffsetPopup.h"
#include "screens/SettingsPanels.h"
#include "screens/SettingsPopups.h"

namespace TOVAMI::GameUI::Settings {

namespace {

namespace Build = Engine::UI::Build;
namespace UI = Engine::UI;
using Build::TextRole;
using Engine::Color;
using Engine::Node;
using Engine::TextAnchor;
using Engine::Vector3;
using Language::LanguageManager;
using UI::Anchor;
using UI::LayoutAxis;

// The text is looked up once, while the scene is being built, and handed to the widgets as a plain
// string. A later change of language therefore does not reach these texts by itself.
std::string Tr(std::string_view key) { return LanguageManager::Translate(key); }

// Headings are set in capitals where the script has them.
std::string Capitals(std::string text) {
    // Only the ASCII letters a to z change: 'b' is 98, and 98 - 97 + 65 gives 66, 'B'. In UTF-8
    // each byte of a multi-byte character is 128 or above, so Chinese and Japanese headings pass
    // through whole, and an accented letter keeps its case.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// ---- the scene's parts that are not widgets ---------------------------------------------------

// Keeps the pages' music (the menu loop, played whole) for as long as the scene; its clip loads on
// a worker.
class SettingsMusic final : public Engine::Component {
public:
    static constexpr std::string_view ClipPath = "Sounds/Music/Menu";
    // The loop, made now; null without sound.
    TOVAMI::Global::Components::LoopAudio* Make(Engine::Application& app) {
        // The loop is made on this call and not in Awake, because the pages take the returned
        // pointer while this component's node is still inactive.
        Engine::Audio::AudioEngine* audio = app.GetAudio();
        // Without an audio engine the members stay empty. Update and OnDestroy test for that, and
        // each page is handed a null music pointer.
        if (!audio) return nullptr;
        source_ = std::make_unique<Engine::Audio::AudioSource>(audio->GetMixer());
        loop_ = std::make_unique<TOVAMI::Global::Components::LoopAudio>(*source_, app.GetTime(), app.GetTweens());
        loop_->loopAllRange = true;
        // The loop is held by pointer and not added to a node, so its Awake is called by hand,
        // after the source and the whole-clip flag are in place.
        loop_->Awake();
        // The caller gets the loop before it has a clip; Update hands the clip over once the load
        // has finished.
        clip_ = Engine::Resources::LoadAsync<Engine::Audio::AudioClip>(ClipPath);
        return loop_.get();
    }

protected:
    // Polls the pending load. Dropping the request at the end makes the handover happen once, and
    // later frames return at the first test. A load that ended without an asset drops the request
    // as well, so the loop stays without a clip and nothing is polled again.
    void Update() override {
        if (!clip_ || !clip_->IsDone()) return;
        if (clip_->Asset()) loop_->SetClip(clip_->Asset());
        clip_.reset();
    }
    // The loop is stopped before it is freed. The pages hold only the bare pointer that Make
    // returned, so they must not use it after this.
    void OnDestroy() override {
        if (loop_) loop_->Stop();
        loop_.reset();
    }

private:
    // The loop is built on *source_ and so must go first. Members are destroyed in reverse order
    // of declaration, which keeps that order even where OnDestroy has not run; keep source_ above
    // loop_.
    std::unique_ptr<Engine::Audio::AudioSource> source_;
    std::unique_ptr<TOVAMI::Global::Components::LoopAudio> loop_;
    // Set only while a load is waiting to be handed over; null before Make and after the handover.
    std::shared_ptr<Engine::ResourceRequest<Engine::Audio::AudioClip>> clip_;
};

// The play's hit feedback, for the preview: its state and the managers a play's notes use.
class SettingsFeedback final : public Engine::Component {
public:
    // Kept in a component so that it lives as long as its node: the three managers and the
    // gameplay page's preview all refer to this one object.
    Gameplay::HitFeedbackState State;
};
// References only. The objects belong to the nodes under "Managers", so a copy of this struct is
// cheap and still points at the same state.
struct Feedback {
    Gameplay::HitFeedbackState& State;
    Gameplay::Managers::HitEffectManager& Effects;
    Gameplay::Managers::HitSoundManager& Sounds;
    Gameplay::Managers::HapticManager& Haptics;
};
Feedback BuildFeedback(Node& managers) {
    using namespace Gameplay::Managers;
    using Gameplay::HitAccuracy;
    // The reference matters: a plain auto would copy the state, and the managers would then share
    // one that the component does not hold.
    auto& state = managers.AddComponent<SettingsFeedback>().State;
    auto& effects = managers.CreateChild("HitEffectManager").AddComponent<HitEffectManager>();
    auto& sounds = managers.CreateChild("HitSoundManager").AddComponent<HitSoundManager>();
    auto& haptics = managers.CreateChild("HapticManager").AddComponent<HapticManager>();
    // All three managers are given the same state here, so what one of them reads from it is what
    // the others see. The effects get one default effect for each of Precise, Great and Blur, in
    // that order.
    effects.Init({.Feedback = state,
                  .hitEffects = {HitEffectManager::DefaultEffect(HitAccuracy::Precise),
                                 HitEffectManager::DefaultEffect(HitAccuracy::Great),
                                 HitEffectManager::DefaultEffect(HitAccuracy::Blur)},
                  .hitEffectsLength = 4});
    sounds.Init({.Feedback = state, .IsHitSoundUnlocked = HitSoundManager::IsHitSoundUnlocked});
    haptics.Init({.Feedback = state, .Output = *HapticManager::Haptics()});
    return {state, effects, sounds, haptics};
}

// The height of the camera's view at `distance` in front of it, world units.
float ViewHeight(const Engine::Camera& camera, float distance) {
    // The field of view is the full vertical angle in degrees, so half of it is turned into
    // radians for the tangent. With 60 degrees at distance 50 this is 2 * 50 * tan(30°), about
    // 57.7 units.
    return 2 * distance * std::tan(camera.FieldOfView() * 0.5f * std::numbers::pi_v<float> / 180);
}

// The backdrop fills the camera's view behind everything, so that the preview lane, drawn by the
// camera, shows between the page's panels.
class BackdropFit final : public Engine::Component {
public:
    // The distance must lie between the camera's clip planes and beyond the preview lane, or the
    // backdrop would be cut away or cover the lane.
    BackdropFit(Engine::Camera& camera, float distance) : camera_(camera), distance_(distance) {}

protected:
    // The node is a child of the camera and its quad is 1 by 1, so the scale is the size. At a 60
    // degree view and distance 500 that is about 577 high and, at 16:9, about 1026 wide. Working
    // it out again each frame follows changes of window shape and field of view.
    void LateUpdate() override {
        const float height = ViewHeight(camera_, distance_);
        GetNode().SetLocalPosition({0, 0, distance_});
        GetNode().SetLocalScale({height * camera_.Aspect(), height, 1});
    }

private:
    Engine::Camera& camera_;
    float distance_;
};

// Keeps the preview rig on the page's preview frame: the lane is LaneWidth preview units and
// nine tenths of the frame wide, its judgement line LineInset canvas units above the frame's
// bottom, its body from the frame's bottom to its top.
class PreviewPlacement final : public Engine::Component {
public:
    static constexpr float LaneWidth = 560;     // preview units
    static constexpr float LineInset = 90;      // canvas units
    static constexpr float FrameHeight = 860;   // canvas units: room for PreviewHeight above the line

    // Goes on the rig's root, which it moves and scales as a whole. The lane's body comes in
    // separately because it alone is also stretched in height.
    PreviewPlacement(Engine::Camera& camera, UI::RectTransform& frame, Node& lane)
        : camera_(camera), frame_(frame), lane_(lane) {}

protected:
    // Works in screen pixels first, taken from the frame's rectangle, then turns them into world
    // units at a fixed depth. It runs each frame, so the lane follows the frame through layout and
    // window changes. Until the frame belongs to a canvas there is no scale to work with, and the
    // rig stays where it was.
    void LateUpdate() override {
        const UI::Canvas* canvas = frame_.GetCanvas();
        if (!canvas) return;
        // The same depth must serve both the line's world position and the world size of a pixel.
        // The size on screen does not depend on the value, since the scale is derived from the
        // view's height at that depth; it only has to stay in front of the backdrop.
        constexpr float distance = 50;
        const Engine::Rect rect = frame_.ScreenRect();
        const float pixelsPerCanvas = canvas->ScaleFactor();
        // The screen's y grows upwards, so rect.Y is the frame's bottom edge. At a canvas scale
        // factor of 0.5 the inset of 90 canvas units is 45 pixels.
        const float lineY = rect.Y + LineInset * pixelsPerCanvas;
        const Vector3 line = camera_.ScreenToWorldPoint(Vector3(rect.X + rect.Width * 0.5f, lineY, distance));
        // At least 1, so that a window of no height does not cause a division by zero below.
        const float screenHeight = std::max(static_cast<float>(App().GetScreen().Height), 1.0f);
        const float worldPerPixel = ViewHeight(camera_, distance) / screenHeight;
        // Pixels per preview unit. A frame 400 pixels wide gives 400 * 0.9 / 560, about 0.643, so
        // the 560 unit lane covers 360 pixels and leaves 20 free on either side.
        const float pixelsPerUnit = rect.Width * 0.9f / LaneWidth;
        GetNode().SetPosition(line);
        // World units per pixel times pixels per preview unit gives world units per preview unit.
        // The scale is local to the camera's node, so it holds only while that node is itself
        // unscaled.
        GetNode().SetLocalScale(Vector3(worldPerPixel * pixelsPerUnit));
        // Distances from the line to the frame's edges, in preview units. For a frame 400 by 860
        // pixels at scale factor 1 they are 90 / 0.643 = 140 below and 770 / 0.643, about 1198,
        // above. The body's origin is its bottom edge, so it is moved down by the first and
        // stretched to the sum, about 1338.
        const float below = (lineY - rect.Y) / pixelsPerUnit;
        const float above = (rect.Y + rect.Height - lineY) / pixelsPerUnit;
        lane_.SetLocalPosition({0, -below, 0});
        lane_.SetLocalScale({1, below + above, 1});
    }

private:
    Engine::Camera& camera_;
    UI::RectTransform& frame_;
    Node& lane_;
};

// Leaves the scene on Escape when no popup is open.
class SettingsScreen final : public Engine::ScreenRoot {
public:
    // The manager is read when Escape is pressed and not when listening begins, so it makes no
    // difference whether this call comes before or after OnEnter.
    void Init(SettingsManager& manager) { manager_ = &manager; }

protected:
    void OnEnter(std::string_view) override {
        UI::EventSystem* events = UI::EventSystem::Current();
        if (!events) return;
        // The returned handle is kept for removal; 0 stands for not listening.
        cancel_ = events->OnCancel().Add([this] {
            // An open popup takes Escape for itself. Without the test one key press would close
            // the popup and leave the scene as well.
            if (!UI::NavigationScope::Active() && manager_) manager_->Back();
        });
    }
    void OnLeave(std::string_view) override { StopListening(); }
    // The handler captures this object, so it must also be removed when the screen is destroyed
    // without having been left. After OnLeave the second call finds no handle and does nothing.
    void OnDestroy() override { StopListening(); }

private:
    // The event system may already be gone when a scene is torn down; then there is nothing to
    // remove from, and the handle is just forgotten.
    void StopListening() {
        if (UI::EventSystem* events = UI::EventSystem::Current(); events && cancel_) events->OnCancel().Remove(cancel_);
        cancel_ = 0;
    }
    SettingsManager* manager_ = nullptr;
    int cancel_ = 0;
};

// ---- widget rows ---------------------------------------------------------------------------------

// A glass panel as tall as what it holds: its heading, a hairline, then its rows.
Node& Column(Node& parent, const std::string& name, const std::string& heading) {
    const UI::Theme& theme = UI::Theme::Current();
    Build::Panel panel = Build::AddPanel(parent, name);
    // Two lists are nested: this outer one makes the panel as tall as its content plus the
    // padding, and the inner one stacks the rows. Both widen their children to the full width and
    // leave heights alone. The inner node is returned, so whatever a caller adds to it becomes the
    // next row below the hairline.
    UI::ListLayout& fit = panel.Rect.GetNode().AddComponent<UI::ListLayout>(LayoutAxis::Vertical);
    fit.SetPadding(UI::Padding::All(theme.Sizes.PanelPadding));
    fit.SetChildForceExpand(true, false);
    Node& content = panel.Content;
    UI::ListLayout& column = content.AddComponent<UI::ListLayout>(LayoutAxis::Vertical);
    column.SetSpacing(theme.Sizes.Spacing);
    column.SetChildForceExpand(true, false);
    UI::Text& title = Build::AddText(content, "Heading", Capitals(heading), TextRole::Heading);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetWrap(false);
    Build::AddDivider(content);
    return content;
}

// An icon of the settings screens (Textures/Settings) at the left of a button, tinted and dimmed
// with its label; the label makes room for it.
void AddIcon(UI::Button& button, const char* name) {
    auto picture = Engine::Resources::Load<Engine::Texture>(std::string("Textures/Settings/") + name);
    // A missing picture leaves the button as it was, with the label keeping its full room.
    if (!picture) return;
    UI::Text* label = Build::LabelOf(button);
    UI::Image& icon = Build::AddImage(button.GetNode(), "Icon", label ? label->GetColor() : Color{1, 1, 1, 1});
    icon.SetTexture(std::move(picture));
    icon.SetPreserveAspect(true);
    // The icon lies over the button and must not catch the pointer in its place.
    icon.SetRaycastTarget(false);
    Build::Place(icon, Anchor::Left, {30, 0}, {40, 40});
    // Registered with the theme's content states, so the icon changes with the button's state as
    // its label does.
    button.AddStateGraphic(&icon, UI::Theme::Current().ContentStates);
    // The text starts 84 units in from the left, clear of the icon, and ends 64 short of the right
    // edge.
    if (label) label->GetRect().Stretch(84, 0, 64, 0);
}

// A setting: its name above its control.
Node& Setting(Node& column, std::string name, const std::string& label) {
    // The returned block is a vertical list that already holds the name, so a control added to it
    // lands underneath.
    UI::ListLayout& block = Build::AddList(column, std::move(name), LayoutAxis::Vertical, 6);
    block.SetChildForceExpand(true, false);
    UI::Text& text = Build::AddText(block.GetNode(), "Name", label, TextRole::Label);
    text.SetColor(UI::Theme::Current().Colors.TextSecondary);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    // A long translation shrinks, down to size 20, on one line of fixed height. Wrapping would
    // make the block taller and push the rows below it down.
    text.SetShrinkToFit(true, 20);
    Build::LayoutOf(text).SetPreferredHeight(40);
    return block.GetNode();
}

// A slider setting with its value at the right of its name; with steps, "−" and "+" buttons.
SliderExtended& SliderRow(Node& column, std::string name, const std::string& label, SliderDisplayMode mode,
                          float start, float end, float step, bool stepButtons) {
    Node& block = Setting(column, std::move(name), label);
    UI::Button* down = nullptr;
    UI::Button* up = nullptr;
    Node* holder = &block;
    // With step buttons the slider goes into a horizontal row of its own; without them it goes
    // straight into the block. The row lays its children out in the order they are made, which is
    // why "−" is made before the slider and "+" after it.
    if (stepButtons) {
        UI::ListLayout& row = Build::AddList(block, "Row", LayoutAxis::Horizontal, 20);
        row.SetChildAlignment(TextAnchor::MiddleLeft);
        Build::LayoutOf(row).SetPreferredHeight(64);
        holder = &row.GetNode();
        down = &Build::AddButton(*holder, "StepDown", "−", Build::ButtonStyle::Secondary);
        Build::LayoutOf(*down).SetPreferredSize({64, 64});
    }
    UI::Slider& slider = Build::AddSlider(*holder, "Slider", start, end, start);
    if (stepButtons) {
        // The slider takes the width that the two 64 unit buttons and the gaps leave over.
        Build::LayoutOf(slider).SetFlexible({1, 0});
        up = &Build::AddButton(*holder, "StepUp", "+", Build::ButtonStyle::Secondary);
        Build::LayoutOf(*up).SetPreferredSize({64, 64});
    }
    // Relies on AddSlider giving the slider a child "Value" that carries a text.
    UI::Text& value = *slider.GetNode().Find("Value")->GetComponent<UI::Text>();
    if (stepButtons) {
        // The value stays on the line of the name, above the row's "+" button.
        value.GetRect().Place(Anchor::TopRight, {84, 16}, {200, 40});
        // With the pivot at its bottom right corner, the text ends 84 units right of the slider's
        // edge: the row's gap of 20 plus the 64 of the "+" button. The value is thus flush with
        // the button's right side, 16 units above the slider's top.
        value.GetRect().SetPivot({1, 0});
    }
    SliderExtended& extended = slider.GetNode().AddComponent<SliderExtended>();
    // Both step buttons are null for a slider without them. The range is given again here because
    // the display mode and the step are handled by SliderExtended and not by the plain slider.
    extended.Init({slider, value, down, up}, mode, start, end, step);
    return extended;
}

// Finds the label by the name "Name" that Setting gives it, so the two must be changed together.
UI::LeftRightSelector& HitSoundRow(Node& column, std::string name, const std::string& label, const Color& colour) {
    Node& block = Setting(column, std::move(name), label);
    // A dot in the note's colour before its name.
    UI::Text& title = *block.Find("Name")->GetComponent<UI::Text>();
    // The leading spaces keep the text clear of the dot, which is a child of the label and sits at
    // its left end.
    title.SetText("      " + label);
    UI::Image& dot = Build::AddImage(title.GetNode(), "Dot", colour);
    Build::SetArt(dot, UI::Theme::Current().Art.Knob);
    Build::Place(dot, Anchor::Left, {4, 0}, {22, 22});
    dot.SetRaycastTarget(false);
    return Build::AddLeftRightSelector(block, "Selector", {});
}

UI::Toggle& ToggleRow(Node& column, std::string name, const std::string& label) {
    UI::Toggle& toggle = Build::AddToggle(column, std::move(name), label);
    Build::LayoutOf(toggle).SetPreferredHeight(64);
    return toggle;
}

UI::Button& ActionButton(Node& column, std::string name, const std::string& label,
                         Build::ButtonStyle style = Build::ButtonStyle::Secondary) {
    UI::Button& button = Build::AddButton(column, std::move(name), label, style);
    // Only the height is fixed. In a column the list stretches the button to the full width; in a
    // horizontal row the caller sets a width, as the calibrate button does.
    Build::LayoutOf(button).SetPreferredHeight(84);
    return button;
}

// A page: a group over the content area holding two columns of panels, top-aligned.
struct PageFrame {
    // The group is the page's root, where its panel component goes; Left and Right are the lists
    // that Column adds panels to.
    UI::CanvasGroup& Group;
    Node& Columns;
    Node& Left;
    Node& Right;
};
PageFrame AddPage(Node& area, std::string name) {
    UI::CanvasGroup& group = Build::AddGroup(area, std::move(name));
    UI::ListLayout& columns = Build::AddList(group.GetNode(), "Columns", LayoutAxis::Horizontal, 40);
    UI::RectTransform::Of(columns.GetNode())->Stretch();
    // The columns take the width by their flexible shares and the full height.
    columns.SetChildForceExpand(false, true);
    const auto column = [&columns](std::string columnName) -> Node& {
        UI::ListLayout& list = Build::AddList(columns.GetNode(), std::move(columnName), LayoutAxis::Vertical, 40);
        // Panels are widened to the column but keep their own heights, so they stack from the top
        // and leave any spare room at the bottom.
        list.SetChildForceExpand(true, false);
        // The columns share the width equally, whatever their texts ask for.
        Build::LayoutOf(list).SetMinSize({0, -1});
        // A preferred width of 0 with equal flexible shares makes the split independent of the
        // contents. On a page 1240 wide, the gap of 40 leaves 1200, so each column gets 600. The
        // gameplay page changes these values for its preview column.
        Build::LayoutOf(list).SetPreferredWidth(0);
        Build::LayoutOf(list).SetFlexible({1, 1});
        return list.GetNode();
    };
    Node& left = column("Left");
    Node& right = column("Right");
    return {group, columns.GetNode(), left, right};
}

// ---- pages -----------------------------------------------------------------------------------

SettingsPanelBasic& BuildBasicPage(Node& area, Gameplay::Managers::HitSoundManager& sounds, SettingsOffsetPopup& offset,
                                   TOVAMI::Global::Components::LoopAudio* music) {
    const UI::Theme& theme = UI::Theme::Current();
    PageFrame page = AddPage(area, "BasicPage");
    Node& volume = Column(page.Left, "VolumePanel", Tr("settings.section.volume"));
    // The volumes run from 0 to 1 in steps of 0.01, which is one percent in the display.
    SliderExtended& musicVolume = SliderRow(volume, "Music", Tr("settings.musicvolume"), SliderDisplayMode::Percent, 0, 1, 0.01f, false);
    SliderExtended& hitVolume = SliderRow(volume, "HitSound", Tr("settings.hitsoundvolume"), SliderDisplayMode::Percent, 0, 1, 0.01f, false);
    SliderExtended& uiVolume = SliderRow(volume, "Interface", Tr("settings.uivolume"), SliderDisplayMode::Percent, 0, 1, 0.01f, false);
    Node& display = Column(page.Left, "DisplayPanel", Tr("settings.section.display"));
    // The labels come from FrameRateChoices, so the order of that table is the order of the
    // selector's steps.
    UI::StepSelector& frameRate = Build::AddStepSelector(Setting(display, "FrameRate", Tr("settings.framerate")), "Selector",
                                                         FrameRateChoices().AllLabels());

    Node& hits = Column(page.Right, "HitSoundPanel", Tr("settings.section.hitsounds"));
    // A braced list is evaluated from left to right, so the rows appear in the order of the array:
    // click, drag, flick. The panel receives them by position.
    std::array<UI::LeftRightSelector*, 3> selectors{
        &HitSoundRow(hits, "Click", Tr("settings.hitsound.click"), Palette::Click),
        &HitSoundRow(hits, "Drag", Tr("settings.hitsound.drag"), Palette::Drag),
        &HitSoundRow(hits, "Flick", Tr("settings.hitsound.flick"), Palette::Flick),
    };

    // Completion of the difficulty chosen on the level screen: its badge, then three counts.
    Node& completion = Column(page.Right, "CompletionPanel", Tr("settings.section.completion"));
    UI::ListLayout& row = Build::AddList(completion, "Counts", LayoutAxis::Horizontal, 24);
    row.SetChildAlignment(TextAnchor::MiddleLeft);
    Build::LayoutOf(row).SetPreferredHeight(104);
    UI::RectTransform& badges = UI::CreateUiNode(row.GetNode(), "Difficulty");
    badges.SetSizeDelta({96, 96});
    std::array<Node*, 5> images{};
    constexpr const char* abbreviations[] = {"EZ", "PL", "RY", "HC", "ER"};
    // The index ties together the picture's number, the abbreviation, the palette colour and the
    // slot in images, so all of them must keep the same order. The five badges fill the same
    // square, one over another.
    for (int i = 0; i < 5; ++i) {
        UI::Image& badge = Build::AddImage(badges.GetNode(), std::string("Badge_") + abbreviations[i]);
        badge.GetRect().Stretch();
        badge.SetPreserveAspect(true);
        badge.SetRaycastTarget(false);
        // The badge pictures carry their abbreviation; without one the colour and the letters stand in.
        if (auto picture = Engine::Resources::Load<Engine::Texture>("Textures/Gameplay/LevelHarder_" + std::to_string(i))) {
            badge.SetTexture(std::move(picture));
        } else {
            badge.SetColor(Palette::Difficulty[static_cast<std::size_t>(i)]);
            Build::AddText(badge.GetNode(), "Abbreviation", abbreviations[i], TextRole::Heading).GetRect().Stretch();
        }
        images[static_cast<std::size_t>(i)] = &badge.GetNode();
    }
    std::array<UI::Text*, 3> counts{};
    // The keys and the colours below are matched by index, and the texts reach the panel in the
    // same order.
    const char* countKeys[] = {"settings.completion.ap", "settings.completion.fc", "settings.completion.ac"};
    const Color countColours[] = {theme.Colors.AccentWarm, theme.Colors.Accent, theme.Colors.Positive};
    for (int i = 0; i < 3; ++i) {
        UI::ListLayout& stat = Build::AddList(row.GetNode(), std::string("Stat") + std::to_string(i), LayoutAxis::Vertical, 2);
        stat.SetChildForceExpand(true, false);
        // The three counts share the width that the badge leaves.
        Build::LayoutOf(stat).SetFlexible({1, 0});
        UI::Text& caption = Build::AddText(stat.GetNode(), "Caption", Tr(countKeys[i]), TextRole::Caption);
        caption.SetColor(theme.Colors.TextSecondary);
        caption.SetWrap(false);
        caption.SetShrinkToFit(true, 14);
        Build::LayoutOf(caption).SetPreferredHeight(34);
        UI::Text& count = Build::AddText(stat.GetNode(), "Count", "0/0", TextRole::Number);
        count.SetFontSize(44);
        count.SetColor(countColours[i]);
        count.SetWrap(false);
        Build::LayoutOf(count).SetPreferredHeight(56);
        counts[static_cast<std::size_t>(i)] = &count;
    }

    // The parts are given by position and must follow the order in which the struct declares them.
    // The three sliders have the same type, so swapping two of them would still compile and would
    // tie a volume to the wrong slider.
    auto& panel = page.Group.GetNode().AddComponent<SettingsPanelBasic>(SettingsPanelBasic::Parts{
        musicVolume, hitVolume, uiVolume, frameRate, selectors, images, counts, sounds, offset, music});
    panel.SetTargetGroup(page.Group);
    return panel;
}

// The preview's 3D lane: the skin's track body and judgement line, note pictures and the place
// where the hit effect shows. Units are preview units (PreviewHeight of them above the line).
struct PreviewRig {
    // The rig hangs from the camera and not from the page, so hiding the page's group does not
    // hide it; it has to be switched on and off through Root.
    Node& Root;
    Node& JudgeLine;
    std::vector<Node*> Notes;
};
PreviewRig BuildPreviewRig(Engine::Scene& scene, Engine::Camera& camera, UI::RectTransform& frame) {
    using namespace Gameplay::SceneBuild;
    Engine::IRenderer* renderer = scene.App().GetRenderer();
    std::shared_ptr<Gameplay::GameSkinData> skin = Gameplay::Managers::DataManager::LoadGameSkin();
    Gameplay::GameSkinData::TrackTextures track;
    TexturePtr noteTexture;
    // Without a skin the track's textures and the note's stay empty, and each part below falls
    // back by itself to a flat colour. A skin that lacks just one of the pictures is handled in
    // the same way.
    if (skin) {
        track = skin->GetTrackTextures();
        noteTexture = skin->GetNoteTexture(Data::NoteType::Click, false);
    }
    const float width = PreviewPlacement::LaneWidth;
    Node& root = camera.GetNode().CreateChild("PreviewRig");
    const auto body = track.body ? TexturedMaterial("PreviewLane", track.body, {1, 1, 1, 1}, Engine::Shaders::Unlit, 2900)
                                 : MakeMaterial(renderer, "PreviewLane", {0.08f, 0.1f, 0.16f, 0.72f}, Engine::Shaders::Unlit, 2900);
    // The quad is one unit high with its origin in the middle of its bottom edge, which lets
    // PreviewPlacement set the height by scale alone, growing upwards.
    Engine::MeshRenderer& lane = AddMesh(root, "Lane", Engine::Mesh::Quad(width, 1, {0.5f, 0}), body);
    const auto line = track.line ? TexturedMaterial("PreviewLine", track.line, {1, 1, 1, 1}, Engine::Shaders::Unlit, 2920)
                                 : MakeMaterial(renderer, "PreviewLine", {1.0f, 0.97f, 0.85f, 1}, Engine::Shaders::Unlit, 2920);
    // The camera looks along +z, so a smaller z is nearer to it. The line at -0.5, the notes at
    // -0.8 and the hit effects at -1 each lie in front of the layer before, with the lane's body
    // at 0 behind them.
    AddMesh(root, "Line", Engine::Mesh::Quad(width * 1.03f, 26), line, {0, 0, -0.5f});
    Node& judge = root.CreateChild("JudgeLine");
    judge.SetLocalPosition({0, 0, -1});
    // 560 / 3 is about 186.7, so an effect that spans 3 units covers the whole width of the
    // preview lane.
    judge.SetLocalScale(Vector3(width / 3));  // hit effects are sized for a lane 3 wide
    const auto note = noteTexture ? TexturedMaterial("PreviewNote", noteTexture, {1, 1, 1, 1}, Engine::Shaders::Unlit, 3000)
                                  : MakeMaterial(renderer, "PreviewNote", Palette::Click, Engine::Shaders::Unlit, 3000);
    // 537.6 by about 186.7 units: slightly narrower than the lane, so its edges stay visible
    // beside a note.
    const auto noteMesh = Engine::Mesh::Quad(width * 0.96f, width / 3);
    std::vector<Node*> notes;
    // The notes are made once, switched off, and share one mesh and one material. They wait 3000
    // units above the line, beyond the top of the lane.
    for (int i = 0; i < 8; ++i) {
        Engine::MeshRenderer& image = AddMesh(root, "Note" + std::to_string(i), noteMesh, note, {0, 3000, -0.8f});
        image.GetNode().SetActive(false);
        notes.push_back(&image.GetNode());
    }
    root.AddComponent<PreviewPlacement>(camera, frame, lane.GetNode());
    // Starts hidden; the gameplay panel receives the root in its PreviewParts.
    root.SetActive(false);
    return {root, judge, std::move(notes)};
}

SettingsPanelGameplay& BuildGameplayPage(Engine::Scene& scene, Node& area, Engine::Camera& camera, const Feedback& feedback,
                                         SettingsOffsetPopup& offset, TOVAMI::Global::Components::LoopAudio* music) {
    PageFrame page = AddPage(area, "GameplayPage");
    Build::LayoutOf(*UI::RectTransform::Of(page.Left)).SetFlexible({1, 1});
    Node& timing = Column(page.Left, "TimingPanel", Tr("settings.section.timing"));
    // Runs from -500 to 500 in whole steps, so the step buttons move the offset by exactly 1.
    SliderExtended& offsetSlider =
        SliderRow(timing, "Offset", Tr("settings.offset"), SliderDisplayMode::Offset, -500, 500, 1, true);
    UI::ListLayout& offsetActions = Build::AddList(timing, "OffsetActions", LayoutAxis::Horizontal, 24);
    offsetActions.SetChildAlignment(TextAnchor::MiddleLeft);
    Build::LayoutOf(offsetActions).SetPreferredHeight(84);
    UI::Button& calibrate = ActionButton(offsetActions.GetNode(), "Calibrate", Tr("settings.calibrate"), Build::ButtonStyle::Primary);
    // The row does not widen its children, so the button needs a width of its own.
    Build::LayoutOf(calibrate).SetPreferredWidth(420);
    AddIcon(calibrate, "IconCalibrate");
    UI::Toggle& wireless = ToggleRow(timing, "Wireless", Tr("settings.wireless"));
    Node& notes = Column(page.Left, "NotesPanel", Tr("settings.section.notes"));
    SliderExtended& noteSpeed =
        SliderRow(notes, "NoteSpeed", Tr("settings.notespeed"), SliderDisplayMode::NoteSpeed, 1, 1.5f, 0.01f, true);
    SliderExtended& hitFx =
        SliderRow(notes, "HitFxSize", Tr("settings.hitfxsize"), SliderDisplayMode::TwoPoints, 0.5f, 2, 0.05f, true);
    // The two switches share one row, each widened to its part of it.
    UI::ListLayout& switches = Build::AddList(notes, "Switches", LayoutAxis::Horizontal, 40);
    switches.SetChildForceExpand(true, false);
    Build::LayoutOf(switches).SetPreferredHeight(64);
    UI::Toggle& haptic = ToggleRow(switches.GetNode(), "Haptic", Tr("settings.haptic"));
    UI::Toggle& autoPlay = ToggleRow(switches.GetNode(), "AutoPlay", Tr("settings.autoplay"));

    // The preview: a caption over an open frame the 3D lane is fitted into.
    Build::LayoutOf(*UI::RectTransform::Of(page.Right)).SetFlexible({0, 1});
    // Replaces the equal share set by AddPage: this column keeps 400 units and the left one takes
    // the rest. On a page 1240 wide that is 1240 - 40 - 400 = 800.
    Build::LayoutOf(*UI::RectTransform::Of(page.Right)).SetPreferredWidth(400);
    UI::Text& caption = Build::AddText(page.Right, "Caption", Capitals(Tr("settings.section.preview")), TextRole::Heading);
    caption.SetWrap(false);
    Build::LayoutOf(caption).SetPreferredHeight(40);
    // Holds nothing but a rim. The lane is drawn by the camera beneath the canvas, so a filled
    // image here would cover it. The frame's rectangle is what PreviewPlacement fits the rig to.
    UI::RectTransform& frame = UI::CreateUiNode(page.Right, "Frame");
    Build::LayoutOf(frame).SetPreferredHeight(PreviewPlacement::FrameHeight);
    Build::AddDecoration(frame.GetNode(), "Rim", UI::Theme::Current().Art.PanelRim, UI::Theme::Current().Colors.PanelRim);

    PreviewRig rig = BuildPreviewRig(scene, camera, frame);
    SettingsPanelGameplay::PreviewParts preview{.NoteImages = rig.Notes,
                                                .Root = rig.Root,
                                                .JudgeLine = rig.JudgeLine,
                                                .Feedback = feedback.State,
                                                .Effects = feedback.Effects,
                                                .Sounds = feedback.Sounds,
                                                .Haptics = feedback.Haptics,
                                                .Haptic = Gameplay::HapticVolume("Preview", 0.6f, 0.5f, 0.05f),
                                                .MusicPath = "Sounds/Music/SettingsPreview"};
    auto& panel = page.Group.GetNode().AddComponent<SettingsPanelGameplay>(SettingsPanelGameplay::Parts{
        offsetSlider, noteSpeed, hitFx, wireless, haptic, autoPlay, calibrate, offset, music, std::move(preview)});
    panel.SetTargetGroup(page.Group);
    return panel;
}

SettingsPanelOther& BuildOtherPage(Node& area, SettingsGiftsPopup& gifts, SettingsLanguagePopup& languages,
                                   TOVAMI::Global::Components::LoopAudio* music) {
    const UI::Theme& theme = UI::Theme::Current();
    PageFrame page = AddPage(area, "OtherPage");
    Node& audio = Column(page.Left, "AudioPanel", Tr("settings.section.audio"));
    // As with the frame rate, the order of the choices table is the order of the steps.
    UI::StepSelector& buffer = Build::AddStepSelector(Setting(audio, "DspBuffer", Tr("settings.dspbuffer")), "Selector",
                                                      DspBufferChoices().AllLabels());
    UI::Text& hint = Build::AddText(audio, "Hint", Tr("settings.dspbuffer.hint"), TextRole::Caption);
    hint.SetColor(theme.Colors.TextSecondary);
    hint.SetAlignment(TextAnchor::UpperLeft);
    UI::Button& apply = ActionButton(audio, "Apply", Tr("settings.dspbuffer.apply"), Build::ButtonStyle::Primary);
    UI::Text& status = Build::AddText(audio, "Status", "", TextRole::Caption);
    status.SetColor(theme.Colors.Accent);
    status.SetAlignment(TextAnchor::MiddleLeft);
    Node& about = Column(page.Left, "AboutPanel", Tr("settings.version"));
    UI::Text& version = Build::AddText(about, "Version", "", TextRole::Number);
    version.SetAlignment(TextAnchor::MiddleLeft);
    version.SetColor(theme.Colors.TextSecondary);

    Node& more = Column(page.Right, "MorePanel", Tr("settings.section.more"));
    UI::Button& tutorial = ActionButton(more, "Tutorial", Tr("settings.tutorial"), Build::ButtonStyle::Primary);
    AddIcon(tutorial, "IconTutorial");
    UI::Button& language = ActionButton(more, "Language", Tr("settings.language"));
    AddIcon(language, "IconLanguage");
    UI::Button& gift = ActionButton(more, "Gift", Tr("settings.gift"));
    AddIcon(gift, "IconGift");
    UI::Button& privacy = ActionButton(more, "Privacy", Tr("settings.privacy"));
    AddIcon(privacy, "IconPrivacy");

    // The parts follow the struct's order, which is not the order on screen: privacy is shown last
    // but comes right after tutorial here. All are plain buttons, so the compiler would not notice
    // a swap.
    auto& panel = page.Group.GetNode().AddComponent<SettingsPanelOther>(
        SettingsPanelOther::Parts{buffer, apply, status, tutorial, privacy, language, gift, version, gifts, languages, music});
    panel.SetTargetGroup(page.Group);
    return panel;
}

SettingsPanelAccount& BuildAccountPage(Node& area, SettingsAvatarPopup& avatars, TOVAMI::Global::Components::LoopAudio* music) {
    const UI::Theme& theme = UI::Theme::Current();
    PageFrame page = AddPage(area, "AccountPage");
    Node& player = Column(page.Left, "PlayerPanel", Tr("settings.section.player"));
    UI::ListLayout& card = Build::AddList(player, "Card", LayoutAxis::Horizontal, 36);
    card.SetChildAlignment(TextAnchor::MiddleLeft);
    Build::LayoutOf(card).SetPreferredHeight(220);
    UI::RectTransform& frame = UI::CreateUiNode(card.GetNode(), "AvatarFrame");
    frame.SetSizeDelta({200, 200});
    UI::Image& avatar = Build::AddImage(frame.GetNode(), "Avatar");
    // Inset by 8 on each side, so the picture is 184 units across within the 200 unit frame and
    // the rim has room around it.
    avatar.GetRect().Stretch(8, 8, 8, 8);
    avatar.SetPreserveAspect(true);
    avatar.SetRaycastTarget(false);
    Build::AddDecoration(frame.GetNode(), "Rim", theme.Art.ControlRim, theme.Colors.AccentWarm);
    UI::ListLayout& lines = Build::AddList(card.GetNode(), "Lines", LayoutAxis::Vertical, 10);
    lines.SetChildForceExpand(true, false);
    Build::LayoutOf(lines).SetFlexible({1, 0});
    UI::Text& name = Build::AddText(lines.GetNode(), "Name", "", TextRole::Title);
    name.SetAlignment(TextAnchor::MiddleLeft);
    name.SetLetterSpacing(1);
    name.SetWrap(false);
    // The name stays on one line, and a long one shrinks, down to size 24, so the information
    // below does not move.
    name.SetShrinkToFit(true, 24);
    Build::LayoutOf(name).SetPreferredHeight(64);
    UI::Text& information = Build::AddText(lines.GetNode(), "Information", "", TextRole::Number);
    information.SetAlignment(TextAnchor::UpperLeft);
    information.SetColor(theme.Colors.TextSecondary);
    information.SetFontSize(28);
    UI::Button& change = ActionButton(player, "ChangeAvatar", Tr("settings.avatar.change"), Build::ButtonStyle::Primary);
    AddIcon(change, "IconAccount");

    Node& cloud = Column(page.Right, "CloudPanel", Tr("settings.section.cloud"));
    UI::Button& upload = ActionButton(cloud, "Upload", Tr("settings.cloud.upload"));
    AddIcon(upload, "IconUpload");
    UI::Button& retrieve = ActionButton(cloud, "Retrieve", Tr("settings.cloud.retrieve"));
    AddIcon(retrieve, "IconRetrieve");
    Node& session = Column(page.Right, "SessionPanel", Tr("settings.section.session"));
    UI::Button& signOut = ActionButton(session, "SignOut", Tr("settings.signout"), Build::ButtonStyle::Danger);
    AddIcon(signOut, "IconSignOut");

    // Change, sign out, upload, retrieve is the order of the struct and not of the page, where
    // sign out stands last. These are references of one type, so check both orders when a button
    // is added.
    auto& panel = page.Group.GetNode().AddComponent<SettingsPanelAccount>(
        SettingsPanelAccount::Parts{avatar, name, information, change, signOut, upload, retrieve, avatars, music});
    panel.SetTargetGroup(page.Group);
    return panel;
}

// ---- popups ----------------------------------------------------------------------------------

UI::Button& PopupButton(Node& row, std::string name, const std::string& label, Build::ButtonStyle style) {
    UI::Button& button = Build::AddButton(row, std::move(name), label, style);
    // A fixed size keeps a row of popup buttons even, whatever the length of the translated
    // labels.
    Build::LayoutOf(button).SetPreferredSize({320, 92});
    return button;
}

SettingsOffsetPopup& BuildOffsetPopup(Node& layer) {
    const UI::Theme& theme = UI::Theme::Current();
    PopupFrame frame = BuildPopupFrame(layer, "OffsetPopup", {1240, 760}, Tr("settings.calibration.title"));
    Node& body = frame.Body;
    UI::Text& guide = Build::AddText(body, "Guide", Tr("settings.calibration.guide"), TextRole::Body);
    // The body is divided by hand. From the top, the guide takes 96 units and the beat cells start
    // at 116, 20 below it, and end at 266. From the bottom, the result covers 8 to 92 and its
    // caption 92 to 128. A change to one height has to be carried into its neighbours.
    guide.GetRect().Place(Anchor::StretchTop, {0, 0}, {-40, 96});
    guide.SetAlignment(TextAnchor::MiddleCenter);
    guide.SetShrinkToFit(true, 20);
    guide.SetColor(theme.Colors.TextSecondary);

    // Four beat cells, each lit while its beat is measured, then showing its offset.
    UI::ListLayout& beats = Build::AddList(body, "Beats", LayoutAxis::Horizontal, 24);
    UI::RectTransform::Of(beats.GetNode())->Place(Anchor::StretchTop, {0, -116}, {-40, 150});
    beats.SetChildForceExpand(true, true);
    std::array<UI::Text*, 4> values{};
    std::array<Node*, 4> lamps{};
    for (int i = 0; i < 4; ++i) {
        UI::Image& cell = Build::AddImage(beats.GetNode(), "Beat" + std::to_string(i), theme.Colors.ControlFill);
        Build::SetArt(cell, theme.Art.Control);
        cell.SetRaycastTarget(false);
        Build::AddDecoration(cell.GetNode(), "Rim", theme.Art.ControlRim, theme.Field.Rim);
        // The lamp is a second rim in a warm colour over the plain one. Its node is handed to the
        // popup, so a cell can be lit without touching its other parts.
        UI::Image& lamp = Build::AddDecoration(cell.GetNode(), "Lamp", theme.Art.ControlRim, theme.Colors.AccentWarm, 3);
        lamps[static_cast<std::size_t>(i)] = &lamp.GetNode();
        UI::Text& number = Build::AddText(cell.GetNode(), "Number", std::to_string(i + 1), TextRole::Caption);
        number.GetRect().Place(Anchor::StretchTop, {0, -10}, {0, 34});
        number.SetColor(theme.Colors.TextSecondary);
        UI::Text& value = Build::AddText(cell.GetNode(), "Value", "", TextRole::Number);
        // Leaves 40 units free at the top for the beat's number and 10 at the bottom.
        value.GetRect().Stretch(0, 10, 0, 40);
        value.SetFontSize(48);
        values[static_cast<std::size_t>(i)] = &value;
    }
    UI::Text& caption = Build::AddText(body, "ResultCaption", Tr("settings.calibration.result"), TextRole::Caption);
    caption.GetRect().Place(Anchor::StretchBottom, {0, 92}, {0, 36});
    caption.SetColor(theme.Colors.TextSecondary);
    UI::Text& result = Build::AddText(body, "Result", "", TextRole::Number);
    result.GetRect().Place(Anchor::StretchBottom, {0, 8}, {0, 84});
    result.SetFontSize(72);
    result.SetColor(theme.Colors.AccentWarm);

    // Group 0: start; group 1: again, cancel, confirm.
    std::array<Node*, 2> fields{};
    for (int i = 0; i < 2; ++i) {
        UI::ListLayout& row = Build::AddList(frame.Buttons, "Field" + std::to_string(i), LayoutAxis::Horizontal, 32);
        row.SetChildAlignment(TextAnchor::MiddleCenter);
        UI::RectTransform::Of(row.GetNode())->Stretch();
        // Both rows stretch over the whole button bar and are left out of its layout, so they lie
        // in the same place and one can stand in for the other. As laid-out children they would be
        // set side by side.
        Build::LayoutOf(row).SetIgnoreLayout(true);
        fields[static_cast<std::size_t>(i)] = &row.GetNode();
    }
    UI::Button& start = PopupButton(*fields[0], "Start", Tr("settings.calibration.start"), Build::ButtonStyle::Primary);
    UI::Button& restart = PopupButton(*fields[1], "Restart", Tr("settings.calibration.restart"), Build::ButtonStyle::Secondary);
    UI::Button& cancel = PopupButton(*fields[1], "Cancel", Tr("basic.cancel"), Build::ButtonStyle::Secondary);
    UI::Button& confirm = PopupButton(*fields[1], "Confirm", Tr("basic.confirm"), Build::ButtonStyle::Primary);
    auto& click = frame.Root.AddComponent<Utils::Tools::FingerDetector>();
    return frame.Root.AddComponent<SettingsOffsetPopup>(SettingsOffsetPopup::Parts{
        frame, start, restart, cancel, confirm, fields, values, result, click, lamps});
}

SettingsAvatarPopup& BuildAvatarPopup(Node& layer) {
    PopupFrame frame = BuildPopupFrame(layer, "AvatarPopup", {1240, 820}, Tr("settings.avatar.title"));
    UI::ScrollView& scroll = Build::AddScrollView(frame.Body, "Scroll");
    UI::RectTransform::Of(scroll.GetNode())->Stretch();
    Node& content = scroll.Content()->GetNode();
    // The grid is left empty here; the popup fills it with its cards when it wakes.
    UI::GridLayout& grid = content.AddComponent<UI::GridLayout>();
    grid.SetCellSize({220, 220});
    grid.SetSpacing({24, 24});
    grid.SetPadding({16, 16, 16, 16});
    grid.SetChildAlignment(TextAnchor::UpperCenter);
    // The width stays that of the scroll view, while the height follows the grid, so the scrolling
    // range grows with the cards. Two rows need 16 + 220 + 24 + 220 + 16 = 496 units.
    content.AddComponent<UI::ContentSizeFitter>().SetFit(UI::ContentSizeFitter::Fit::Unconstrained,
                                                          UI::ContentSizeFitter::Fit::PreferredSize);
    UI::Button& cancel = PopupButton(frame.Buttons, "Cancel", Tr("basic.cancel"), Build::ButtonStyle::Secondary);
    UI::Button& confirm = PopupButton(frame.Buttons, "Confirm", Tr("basic.confirm"), Build::ButtonStyle::Primary);
    // Cancel is made first so that it stands before confirm in the row, yet the struct takes
    // confirm first. Both are buttons, so a mix-up would compile.
    return frame.Root.AddComponent<SettingsAvatarPopup>(
        SettingsAvatarPopup::Parts{frame, scroll, content, confirm, cancel});
}

SettingsGiftsPopup& BuildGiftsPopup(Node& layer) {
    PopupFrame frame = BuildPopupFrame(layer, "GiftsPopup", {1040, 560}, Tr("settings.exchangegift.title"));
    UI::InputField& code = Build::AddInputField(frame.Body, "Code", Tr("settings.exchangegift.hint"));
    UI::RectTransform::Of(code.GetNode())->Place(Anchor::Center, {0, 10}, {760, 96});
    // Limits what can be typed to 32 characters; the code is trimmed only when it is confirmed.
    code.SetCharacterLimit(32);
    UI::Button& cancel = PopupButton(frame.Buttons, "Cancel", Tr("basic.cancel"), Build::ButtonStyle::Secondary);
    UI::Button& confirm = PopupButton(frame.Buttons, "Confirm", Tr("basic.confirm"), Build::ButtonStyle::Primary);
    return frame.Root.AddComponent<SettingsGiftsPopup>(SettingsGiftsPopup::Parts{frame, code, confirm, cancel});
}

SettingsLanguagePopup& BuildLanguagePopup(Node& layer) {
    PopupFrame frame = BuildPopupFrame(layer, "LanguagePopup", {1040, 620}, Tr("settings.language"));
    UI::GridLayout& grid = frame.Body.AddComponent<UI::GridLayout>();
    // Three cells of 420 with gaps of 32 would need 1324 units, more than the panel's 1040, so the
    // four buttons wrap into rows of at most two.
    grid.SetCellSize({420, 100});
    grid.SetSpacing({32, 28});
    grid.SetChildAlignment(TextAnchor::MiddleCenter);
    // Each language by its own name.
    constexpr const char* names[] = {"简体中文", "繁體中文", "English", "日本語"};
    // Matched by index with the names above. The buttons must also stand in the order of
    // LanguageManager::AllLanguages, because the popup gets them as a bare list.
    constexpr const char* languages[] = {"zh-Hans", "zh-Hant", "en", "ja"};
    std::vector<UI::Button*> buttons;
    for (int i = 0; i < 4; ++i) {
        UI::Button& button = Build::AddButton(frame.Body, std::string("Language") + std::to_string(i), names[i]);
        // Tells each label the language of its own text. The theme's text language can fit only
        // one of the four, and some characters shared by Chinese and Japanese are drawn
        // differently in each.
        Build::LabelOf(button)->SetLanguage(languages[i]);
        buttons.push_back(&button);
    }
    UI::Button& cancel = PopupButton(frame.Buttons, "Cancel", Tr("basic.cancel"), Build::ButtonStyle::Secondary);
    return frame.Root.AddComponent<SettingsLanguagePopup>(SettingsLanguagePopup::Parts{frame, buttons, cancel});
}

}  // namespace

SettingsSceneView BuildSettingsContent(Engine::Scene& scene) {
    const UI::Theme& theme = UI::Theme::Current();

    // The manager first: it starts before the pages it sets up. Managers wait on an inactive node
    // until they are wired.
    Node& managers = scene.CreateNode("Managers");
    managers.SetActive(false);
    auto& manager = managers.CreateChild("SettingsManager").AddComponent<SettingsManager>();
    TOVAMI::Global::Components::LoopAudio* music = managers.CreateChild("PageMusic").AddComponent<SettingsMusic>().Make(scene.App());
    const Feedback feedback = BuildFeedback(managers.CreateChild("Feedback"));

    // The backdrop and the preview are drawn by the camera, beneath every canvas.
    Node& cameraNode = scene.CreateNode("SettingsCamera");
    Engine::Camera& camera = cameraNode.AddComponent<Engine::Camera>();
    camera.SetBackground(theme.Colors.Background);
    // The range has to hold both the preview lane at distance 50 and the backdrop at 500.
    camera.SetClipPlanes(0.1f, 1000);
    {
        using namespace Gameplay::SceneBuild;
        // No picture is loaded without a renderer or when the theme names none. In these cases,
        // and when the load fails, the backdrop is a plain surface in the theme's background
        // colour.
        TexturePtr picture = scene.App().GetRenderer() && !theme.Art.Backdrop.Texture.empty()
                                 ? Engine::Resources::Load<Engine::Texture>(theme.Art.Backdrop.Texture)
                                 : nullptr;
        auto material = picture ? TexturedMaterial("SettingsBackdrop", picture, {1, 1, 1, 1}, Engine::Shaders::Unlit, 1000,
                                                   Engine::BlendMode::Opaque)
                                : MakeMaterial(scene.App().GetRenderer(), "SettingsBackdrop", theme.Colors.Background,
                                               Engine::Shaders::Unlit, 1000, Engine::BlendMode::Opaque);
        Engine::MeshRenderer& backdrop = AddMesh(cameraNode, "Backdrop", Engine::Mesh::Quad(1, 1), std::move(material));
        backdrop.GetNode().AddComponent<BackdropFit>(camera, 500.0f);
    }

    UI::Canvas& canvas = Build::CreateCanvas(scene, "SettingsUI");
    Node& safe = Build::AddSafeArea(canvas.GetNode()).GetNode();
    UI::Canvas& popupCanvas = Build::CreateCanvas(scene, "SettingsPopups", 100);
    // The layer hangs from the canvas itself and not from a safe area, so a popup's scrim reaches
    // the edges of the screen, while the pages and the rail keep within the safe area.
    Node& popupLayer = UI::CreateUiNode(popupCanvas.GetNode(), "Layer").GetNode();
    UI::RectTransform::Of(popupLayer)->Stretch();

    // The rail: the title, a button per page, test play and back.
    UI::Text& title = Build::AddText(safe, "Title", Capitals(Tr("settings.title")), TextRole::Display);
    title.GetRect().Place(Anchor::TopLeft, {96, -56}, {440, 96});
    title.SetFontSize(68);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetWrap(false);
    title.SetShrinkToFit(true, 40);
    title.SetOutline(2, theme.Colors.TextOutline);
    // The order of the pages: the keys, the icons and the settingPages list given to the manager
    // below must all agree, since buttons and pages are handed over as two separate lists.
    const char* pageKeys[] = {"settings.page.basic", "settings.page.gameplay", "settings.page.other", "settings.page.account"};
    const char* pageIcons[] = {"IconSound", "IconGameplay", "IconMore", "IconAccount"};
    std::vector<UI::TwoStateButton*> pageButtons;
    for (int i = 0; i < 4; ++i) {
        UI::TwoStateButton& button = Build::AddTwoStateButton(safe, std::string("Page") + std::to_string(i), Tr(pageKeys[i]));
        Build::Place(button, Anchor::Left, {96, 0}, {400, 104});
        // With the pivot on its left edge the button begins 96 units in, in line with the back and
        // test play buttons below.
        UI::RectTransform::Of(button.GetNode())->SetPivot({0, 0.5f});
        AddIcon(button, pageIcons[i]);
        pageButtons.push_back(&button);
    }
    UI::Button& back = Build::AddButton(safe, "Back", Tr("settings.back"), Build::ButtonStyle::Secondary);
    Build::Place(back, Anchor::BottomLeft, {96, 64}, {400, 92});
    UI::RectTransform::Of(back.GetNode())->SetPivot({0, 0});
    AddIcon(back, "IconBack");
    UI::Button& testPlay = Build::AddButton(safe, "TestPlay", Tr("settings.testplay"), Build::ButtonStyle::Secondary);
    // Placed by its bottom edge: the back button ends at 64 + 92 = 156, and a gap of 20 gives 176.
    Build::Place(testPlay, Anchor::BottomLeft, {96, 176}, {400, 92});
    UI::RectTransform::Of(testPlay.GetNode())->SetPivot({0, 0});
    AddIcon(testPlay, "IconTestPlay");

    // Popups over the pages.
    SettingsOffsetPopup& offset = BuildOffsetPopup(popupLayer);
    SettingsAvatarPopup& avatars = BuildAvatarPopup(popupLayer);
    SettingsGiftsPopup& gifts = BuildGiftsPopup(popupLayer);
    SettingsLanguagePopup& languages = BuildLanguagePopup(popupLayer);

    // The pages fill the area right of the rail.
    UI::RectTransform& area = UI::CreateUiNode(safe, "Pages");
    // The left inset is the rail's 96 + 400 plus a gap of 80. The other edges keep 64 above and
    // below and 96 on the right, the same margin as left of the rail.
    area.Stretch(576, 64, 96, 64);
    SettingsPanelBasic& basic = BuildBasicPage(area.GetNode(), feedback.Sounds, offset, music);
    SettingsPanelGameplay& gameplay = BuildGameplayPage(scene, area.GetNode(), camera, feedback, offset, music);
    SettingsPanelOther& other = BuildOtherPage(area.GetNode(), gifts, languages, music);
    SettingsPanelAccount& account = BuildAccountPage(area.GetNode(), avatars, music);

    manager.Init({.pageSelectButtons = pageButtons,
                  .settingPages = {&basic, &gameplay, &other, &account},
                  .backButton = back,
                  .testplayButton = testPlay});
    scene.CreateNode("SettingsScreen").AddComponent<SettingsScreen>().Init(manager);
    // Has to come after Init: on an active node the manager could start without its pages and
    // buttons.
    managers.SetActive(true);
    return {manager, basic, gameplay, other, account, offset, avatars, gifts, languages, pageButtons, back, testPlay};
}

// The returned view can be dropped, because the nodes and components it points to belong to the
// scene.
void BuildSettingsScene(Engine::Scene& scene) { BuildSettingsContent(scene); }

}  // namespace TOVAMI::GameUI::Settings
