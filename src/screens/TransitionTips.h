#pragma once
// The tip box of the loading screen: one tip at a time from the current language's tips file
// ("Languages/Tips/" + the language's abbreviation), a title line followed by a body line per
// tip. Every tip is shown once, in random order, before any repeats.

#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace TOVAMI::Engine::UI {
class Text;
}
namespace TOVAMI::Language {
enum class LanguageType : std::int32_t;
}

namespace TOVAMI::GameUI {

class TransitionTips final : public Engine::Component {
public:
    static constexpr const char* TipsFolder = "Languages/Tips/";

    void Init(Engine::UI::Text& title, Engine::UI::Text& body) {
        titleText = &title;
        bodyText = &body;
    }

    // Shows one random tip not shown in this round (a new round starts when all were shown);
    // reads the tips again first when the language changed.
    void Refresh();

    // The tips file's lines, and the tips of this round not shown yet.
    const std::vector<std::string>& Lines() const { return lines; }
    const std::vector<int>& RandomList() const { return _randomList; }

    // The lines of a tips file: split at line breaks, blank pieces dropped except the last one.
    static std::vector<std::string> SplitLines(std::string_view text);

protected:
    void Awake() override;

private:
    void ReadLines();
    void RebuildRandomList();

    Engine::UI::Text* titleText = nullptr;
    Engine::UI::Text* bodyText = nullptr;
    std::vector<std::string> lines;
    std::optional<Language::LanguageType> _lastLanguage;
    std::vector<int> _randomList;
};

}  // namespace TOVAMI::GameUI
