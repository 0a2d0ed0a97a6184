#pragma once
// Captions of the tutorial level, shown over the play at given chart times. In every other level
// the manager removes itself and its panel when the scene starts.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/SceneSingleton.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "engine/ui/Group.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/PlaySession.h"
#include "gameplay/Wiring.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::Gameplay::Managers {

class TutorialManager final : public Utils::Singleton::SceneSingleton<TutorialManager> {
public:
    // One caption: shown from 0.15 s before `start` until 0.15 s after `end` (chart seconds).
    struct TutorialData {
        std::string text;
        float start = 0;
        float end = 0;

        // `a` trimmed; `b` − 0.15 and `c` + 0.15 in float32. Throws std::invalid_argument when a
        // time is not a plain decimal number (surrounding white space allowed).
        TutorialData(std::string_view a, std::string_view b, std::string_view c);
    };

    // Where the shipped caption scripts live; the language abbreviation follows.
    static constexpr std::string_view CaptionPathPrefix = "Levels/Beginner/Tutorial/Captions_";

    struct View {
        PlaySession& Session;               // the level, the clock and the play state
        Engine::UI::CanvasGroup& target;    // the caption panel; its opacity fades
        Engine::UI::Text& tutorial;         // the caption text
        Engine::UI::RectTransform& band;    // the caption's background, resized to each caption
        // Caption scripts by language: simplified Chinese, traditional Chinese, English, Japanese
        // (none where the content lacks one). Only advancedTexts is read; introductionTexts is
        // carried for content that wants it.
        std::array<std::shared_ptr<const Engine::TextAsset>, 4> introductionTexts;
        std::array<std::shared_ptr<const Engine::TextAsset>, 4> advancedTexts;
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // ---- state ---------------------------------------------------------------------------------
    // Parsed captions in script order; an unreadable entry is empty and never shown.
    std::vector<std::optional<TutorialData>> tutorials;
    int index = -1;  // the caption shown last
    Engine::Tween _tween;

    // Entries separated by ";" (blank ones skipped), each "text:start:end"; fields after the third
    // are ignored. An entry with fewer fields or times that do not parse gives an empty slot.
    static std::vector<std::optional<TutorialData>> ParseTutorials(std::string_view script);
    // Which of the four scripts `language` reads: 0 simplified Chinese, 1 traditional Chinese,
    // 3 Japanese, 2 English and any other value.
    static int ScriptIndex(Language::LanguageType language);
    // Captions run in levels whose identifier begins with "Tutorial" (case as written).
    static bool IsTutorialLevel(std::string_view identifier);

    // The per-frame step at chart time `now` (the manager calls it while the play is running).
    // Allocates only when a new caption's text is set.
    void OnFrame(float now);

protected:
    void OnAwake() override;
    void Update() override;

private:
    void ShowCaption(int captionIndex);
    void RemoveFromScene();

    Wired<View> view_;
    bool _fadingOut = false;  // _tween fades the panel out
};

// Adds the tutorial manager of `session` under `managers` and its caption panel under `hud` (the
// HUD's safe-area node), with the shipped caption scripts.
TutorialManager& AddTutorialManager(Engine::Node& managers, Engine::Node& hud, PlaySession& session);

}  // namespace TOVAMI::Gameplay::Managers
