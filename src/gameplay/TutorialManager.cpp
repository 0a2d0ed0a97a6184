/*
 * Builds the caption panel, reads the caption script of the current language and shows its entries
 * as the chart clock passes them. AddTutorialManager wires panel, text and scripts into the
 * manager before its node becomes active, and OnAwake then either parses the script or removes
 * manager and panel from the scene. While the play runs, Update passes the clock to OnFrame, which
 * shows the next due caption or fades the current one out. That step rests on index, which moves
 * forward through the script, and on _tween with _fadingOut, which tell whether a fade-out is
 * already under way.
 */
#include "gameplay/TutorialManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/NumberText.h"
#include "common/StringHelper.h"
#include "common/TweenHelper.h"
#include "common/Utf8.h"
#include "common/Utility.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Widgets.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

using Language::LanguageType;
using Utils::Tools::StringHelper;

constexpr float CaptionLead = 0.15f;  // shown this long before the start and after the end
constexpr float FadeDuration = 0.1f;

// Panel look, canvas units.
constexpr float BandHeight = 92;
constexpr float BandMinWidth = 560;
constexpr float BandMaxWidth = 1640;
constexpr float TextPadding = 64;  // between the text and each rounded end
constexpr float CaptionFontSize = 44;


// Throws instead of returning a default, so that ParseTutorials can turn the whole entry into an
// empty slot.
float ParseTime(std::string_view field) {
    const std::optional<float> value = Utils::ParseFloat(Utils::TrimWhiteSpace(field));
    if (!value) throw std::invalid_argument("caption time is not a number: " + std::string(field));
    return *value;
}

// Font forms of the CJK glyphs, in script order.
constexpr std::array<std::string_view, 4> ScriptTextLanguage = {"zh-Hans", "zh-Hant", "en", "ja"};

// A soft-edged disc with a faint rim, dark and translucent: its halves are the band's rounded
// ends and its middle column the band's body, so the three parts meet without a seam.
std::shared_ptr<const Engine::Texture> BandTexture(Engine::IRenderer* renderer) {
    // Without a renderer the band parts are drawn in their flat fallback colour.
    if (!renderer) return nullptr;
    constexpr int size = 128;
    constexpr float radius = size / 2.0f;
    Engine::Image image{size, size, std::vector<std::uint8_t>(size * size * 4)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - radius;
            const float dy = static_cast<float>(y) + 0.5f - radius;
            const float inside = radius - std::sqrt(dx * dx + dy * dy);  // pixels from the edge
            // The edge is softened over 1.5 pixels: 0.75 pixels inside the circle gives half
            // coverage, and outside it the result is 0.
            const float coverage = std::clamp(inside / 1.5f, 0.0f, 1.0f);
            // The rim peaks 2.5 pixels inside the edge and is gone at 1 and at 4 pixels.
            const float rim = std::clamp(1.0f - std::abs(inside - 2.5f) / 1.5f, 0.0f, 1.0f);
            const float light = 0.5f + 0.5f * static_cast<float>(y) / size;  // a touch lighter at the top
            const float r = 0.035f + 0.03f * light, g = 0.05f + 0.04f * light, b = 0.1f + 0.07f * light;
            const float body = 0.66f;
            const float rimAlpha = 0.5f * rim;
            // The rim is laid over the translucent body. At its peak rimAlpha is 0.5, so the alpha
            // is 0.66 + 0.34 * 0.5 = 0.83 before coverage.
            const float alpha = coverage * (body + (1 - body) * rimAlpha);
            // The rim's share of the combined colour: at the peak 0.5 / 0.83, about 0.6. Dividing
            // by the alpha keeps the colour unpremultiplied.
            const float mix = rimAlpha / (body + (1 - body) * rimAlpha + 1e-6f);
            const float cr = r + (0.55f - r) * mix, cg = g + (0.75f - g) * mix, cb = b + (1.0f - b) * mix;
            std::uint8_t* p = &image.Pixels[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = static_cast<std::uint8_t>(std::lround(cr * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(cg * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(cb * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return renderer->CreateTexture(image, "TutorialBand");
}

// A textured part is tinted white so the texture's own colours come through. Raycasts are off so
// the band does not take touches meant for the play.
Engine::UI::Image& BandPart(Engine::Node& band, std::string name, const std::shared_ptr<const Engine::Texture>& texture,
                            const Engine::Rect& uv, const Engine::Color& fallback) {
    Engine::UI::Image& image = Engine::UI::Build::AddImage(band, std::move(name), texture ? Engine::Colors::White : fallback);
    if (texture) image.SetSprite({texture, uv});
    image.SetRaycastTarget(false);
    return image;
}

}  // namespace

// ---- captions ------------------------------------------------------------------------------

TutorialManager::TutorialData::TutorialData(std::string_view a, std::string_view b, std::string_view c)
    : text(Utils::TrimWhiteSpace(a)), start(ParseTime(b) - CaptionLead), end(ParseTime(c) + CaptionLead) {}

// Unreadable entries keep their slot, so one bad line does not stop the rest. "Tap:2:4;;Hold:x:9"
// gives two slots: "Tap" from 1.85 to 4.15 and an empty one. A caption cannot contain ":" or ";"
// itself: "a:b:1:2" takes "b" as its start time and ends up empty.
std::vector<std::optional<TutorialManager::TutorialData>> TutorialManager::ParseTutorials(std::string_view script) {
    std::vector<std::optional<TutorialData>> result;
    for (const std::string& piece : StringHelper::FastSplit(script, ";", true)) {
        const std::string_view entry = Utils::TrimWhiteSpace(piece);
        if (entry.empty()) continue;
        const std::vector<std::string> fields = StringHelper::FastSplit(entry, ":", false);
        if (fields.size() < 3) {
            result.emplace_back();
            continue;
        }
        // Only a bad time is handled here; other exceptions reach the handler in OnAwake, which
        // drops all captions.
        try {
            result.emplace_back(std::in_place, fields[0], fields[1], fields[2]);
        } catch (const std::invalid_argument&) {
            result.emplace_back();
        }
    }
    return result;
}

// The result indexes both ScriptTextLanguage and the View's script arrays, so all of them must
// keep the same order.
int TutorialManager::ScriptIndex(LanguageType language) {
    switch (language) {
        case LanguageType::SimChinese: return 0;
        case LanguageType::TradChinese: return 1;
        case LanguageType::Japanese: return 3;
        default: return 2;
    }
}

bool TutorialManager::IsTutorialLevel(std::string_view identifier) { return identifier.starts_with("Tutorial"); }

// ---- scene ---------------------------------------------------------------------------------

void TutorialManager::OnAwake() {
    if (GetNode().IsBeingDestroyed()) return;  // a second manager on its way out
    // Throws when Init has not run yet, which is why AddTutorialManager keeps the node inactive
    // until the view is set.
    const View& view = *view_;
    const auto& level = view.Session.LevelData;
    if (!level || !IsTutorialLevel(level->identifier)) {
        RemoveFromScene();
        return;
    }
    // The group starts opaque, yet nothing shows until ShowCaption activates the band node.
    view.target.SetAlpha(1);
    index = -1;
    tutorials.clear();
    // A failure leaves the list empty, and OnFrame then does nothing: the level plays on without
    // captions.
    Utils::Utility::TryAndCatch(
        [this, &view] {
            const int script = ScriptIndex(Language::LanguageManager::UsingLanguage());
            view.tutorial.SetLanguage(std::string(ScriptTextLanguage[static_cast<std::size_t>(script)]));
            if (const auto& text = view.advancedTexts[static_cast<std::size_t>(script)])
                tutorials = ParseTutorials(text->Text());
            else
                Engine::Log::Warning("Tutorial captions missing for script " + std::to_string(script));
        },
        [this](const std::exception& failure) {
            Engine::Log::Error(std::string("Tutorial captions unreadable: ") + failure.what());
            tutorials.clear();
        });
    // Room for the fades, so restarting one each frame never grows the tween storage.
    App().GetTweens().Reserve(64);
}

void TutorialManager::Update() {
    if (view_->Session.IsPlaying()) OnFrame(view_->Session.NowTime);
}

// Shows at most one caption per call; when the clock has jumped past several, they follow one per
// frame. The search takes the first due entry after index, in script order, so scripts need
// ascending start times: with starts 20 and 10 listed in that order, the second shows at 10 and
// the first is passed over for good.
void TutorialManager::OnFrame(const float now) {
    const int count = static_cast<int>(tutorials.size());
    for (int i = index + 1; i < count; ++i) {
        const auto& caption = tutorials[static_cast<std::size_t>(i)];
        if (caption && now > caption->start) {
            ShowCaption(i);
            return;
        }
    }
    // Nothing has been shown yet, or the list is empty. After a caption ends index stays on it, so
    // the end test below runs again each frame.
    if (index < 0 || index >= count) return;
    const auto& current = tutorials[static_cast<std::size_t>(index)];
    // Restarted while the caption is over; a fade-out still running is left to finish, since a
    // tween only starts moving in the frame after it was made and a restart every frame would
    // hold the panel where it is.
    if (current && now > current->end && !(_fadingOut && _tween.IsActive())) {
        _tween.Kill();
        _fadingOut = true;
        _tween = Utils::TweenHelper::DoFade(view_->target, 0, FadeDuration).SetEase(Engine::Ease::OutSine);
    }
}

// The slot must hold a caption, as it is dereferenced unchecked; OnFrame tests that first.
void TutorialManager::ShowCaption(const int captionIndex) {
    const TutorialData& caption = *tutorials[static_cast<std::size_t>(captionIndex)];
    index = captionIndex;
    const View& view = *view_;
    view.tutorial.SetText(caption.text);
    view.band.GetNode().SetActive(true);
    // Measured after SetText, as the width depends on the new text. The margins add 2 * (46 + 32)
    // = 156, so a 600-unit text gets a 756-unit band; texts under 404 get the minimum and those
    // over 1484 the maximum.
    const float width = view.tutorial.PreferredSize().x + 2 * (BandHeight / 2 + TextPadding / 2);
    view.band.SetWidth(std::clamp(width, BandMinWidth, BandMaxWidth));
    // A fade-out still running would work against the new fade-in on the same panel. Clearing
    // _fadingOut lets OnFrame start a fresh fade-out when this caption ends.
    _tween.Kill();
    _fadingOut = false;
    _tween = Utils::TweenHelper::DoFade(view.target, 1, FadeDuration).SetEase(Engine::Ease::InSine);
}

void TutorialManager::RemoveFromScene() {
    // The fade targets the panel that is about to be destroyed, so it is stopped first. The panel
    // hangs under the HUD, not under the manager, and needs its own Destroy.
    _tween.Kill();
    // Hidden now, gone with the manager at the end of the frame.
    Engine::Node& panel = view_->target.GetNode();
    panel.SetActive(false);
    Engine::Destroy(panel);
    Engine::Destroy(GetNode());
}

// ---- building ------------------------------------------------------------------------------

TutorialManager& AddTutorialManager(Engine::Node& managers, Engine::Node& hud, PlaySession& session) {
    namespace UI = Engine::UI;
    Engine::Node& node = managers.CreateChild("TutorialManager");
    // Inactive while it is wired: the manager starts with its parts in place.
    const bool wasActive = node.ActiveSelf();
    node.SetActive(false);
    TutorialManager& manager = node.AddComponent<TutorialManager>();

    std::array<std::shared_ptr<const Engine::TextAsset>, 4> scripts;
    // Slot i takes the script of AllLanguages[i] and is read back through ScriptIndex, so the two
    // orders must agree. A slot left null leads to a warning in OnAwake, not to a failure.
    for (std::size_t i = 0; i < Language::LanguageManager::AllLanguages.size(); ++i) {
        const std::string path = std::string(TutorialManager::CaptionPathPrefix) +
                                 std::string(Language::LanguageManager::Abbr(Language::LanguageManager::AllLanguages[i]));
        scripts[i] = Engine::Resources::Load<Engine::TextAsset>(path);
    }

    // The panel: a rounded translucent band in the lower middle, over the tracks' far half and
    // clear of the judgement lines, with the caption in white.
    UI::CanvasGroup& panel = UI::Build::AddGroup(hud, "TutorialPanel");
    panel.SetBlocksInput(false);
    panel.SetInteractable(false);

    Engine::Node& bandNode = panel.GetNode().CreateChild("Band");
    UI::RectTransform& band = bandNode.AddComponent<UI::RectTransform>();
    band.Place({0.5f, 0.0f}, {0, 372}, {BandMinWidth, BandHeight});

    Engine::IRenderer* renderer = Engine::Application::Current().GetRenderer();
    const auto texture = BandTexture(renderer);
    const Engine::Color fallback{0.05f, 0.07f, 0.13f, 0.66f};
    // Half the band's height: each end shows half of the square disc texture at 46 by 92, which
    // keeps the round shape undistorted.
    constexpr float cap = BandHeight / 2;
    UI::Image& left = BandPart(bandNode, "Left", texture, {0, 0, 0.5f, 1}, fallback);
    left.GetRect().SetAnchors({0, 0}, {0, 1});
    left.GetRect().SetPivot({0, 0.5f});
    left.GetRect().SetSizeDelta({cap, 0});
    left.GetRect().SetAnchoredPosition({0, 0});
    // Stretches a thin slice from the middle of the disc, u 0.49 to 0.51, where the disc spans the
    // full height, between the two ends.
    UI::Image& middle = BandPart(bandNode, "Middle", texture, {0.49f, 0, 0.02f, 1}, fallback);
    middle.GetRect().Stretch(cap, 0, cap, 0);
    UI::Image& right = BandPart(bandNode, "Right", texture, {0.5f, 0, 0.5f, 1}, fallback);
    right.GetRect().SetAnchors({1, 0}, {1, 1});
    right.GetRect().SetPivot({1, 0.5f});
    right.GetRect().SetSizeDelta({cap, 0});
    right.GetRect().SetAnchoredPosition({0, 0});

    UI::Text& text = UI::Build::AddText(bandNode, "Caption", "", CaptionFontSize);
    text.GetRect().Stretch(cap, 0, cap, 0);
    text.SetAlignment(Engine::TextAnchor::MiddleCenter);
    // With wrapping off, a caption too wide for the largest band has to shrink to fit.
    text.SetWrap(false);
    text.SetRichText(false);
    text.SetShrinkToFit(true, 28);
    text.SetColor({1, 1, 1, 1});
    text.SetOutline(1.5f, {0.02f, 0.03f, 0.08f, 0.9f});
    text.SetRaycastTarget(false);
    // Shown with the first caption: an empty band would hang over the lead-in.
    bandNode.SetActive(false);

    // The View stores references, so the session, panel, text and band must outlive the manager's
    // use of them. This has to come before the node is activated again, because OnAwake reads the
    // view.
    manager.Init({.Session = session,
                  .target = panel,
                  .tutorial = text,
                  .band = band,
                  .introductionTexts = {},
                  .advancedTexts = std::move(scripts)});

    node.SetActive(wasActive);
    return manager;
}

}  // namespace TOVAMI::Gameplay::Managers
