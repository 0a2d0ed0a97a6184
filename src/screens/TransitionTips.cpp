#include "screens/TransitionTips.h"

#include "common/UIUtility.h"
#include "engine/Resources.h"
#include "engine/ui/Text.h"
#include "localisation/LanguageManager.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::GameUI {

using Language::LanguageManager;

namespace {

// A tip's line with its written line breaks ("\n" as two characters) made real.
std::string WithLineBreaks(std::string line) {
    // The search resumes behind the new line break, which takes one character where the written
    // one took two.
    for (std::size_t at = line.find("\\n"); at != std::string::npos; at = line.find("\\n", at + 1))
        line.replace(at, 2, "\n");
    return line;
}

}  // namespace

std::vector<std::string> TransitionTips::SplitLines(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const bool last = end == std::string_view::npos;
        // The last piece is kept even when blank: "A\nB\n" gives "A", "B" and "", which still
        // makes one tip.
        if (last || Utils::UIUtility::IsValid(piece)) pieces.emplace_back(piece);
        if (last) return pieces;
        start = end + 1;
    }
}

void TransitionTips::Awake() {
    ReadLines();
}

void TransitionTips::ReadLines() {
    const Language::LanguageType language = LanguageManager::UsingLanguage();
    _lastLanguage = language;
    const std::string path = TipsFolder + std::string(LanguageManager::Abbr(language));
    const auto asset = Engine::Resources::Load<Engine::TextAsset>(path);
    lines = asset ? SplitLines(asset->Text()) : std::vector<std::string>{};
    Engine::Resources::Release(path);
    RebuildRandomList();
}

void TransitionTips::RebuildRandomList() {
    _randomList.clear();
    // The division drops a title without a body: five lines give tips 0 and 1.
    for (int k = 0; k < static_cast<int>(lines.size() / 2); ++k) _randomList.push_back(k);
}

void TransitionTips::Refresh() {
    if (_lastLanguage != LanguageManager::UsingLanguage()) ReadLines();
    if (_randomList.empty()) RebuildRandomList();
    // Without a whole tip the box stays empty rather than ending the loading screen.
    if (_randomList.empty()) {
        if (titleText) titleText->SetText("");
        if (bodyText) bodyText->SetText("");
        return;
    }
    const int position = TransitionManager::RandomIndex(static_cast<int>(_randomList.size()));
    const auto k = static_cast<std::size_t>(_randomList[static_cast<std::size_t>(position)]);
    _randomList.erase(_randomList.begin() + position);
    if (titleText) titleText->SetText(WithLineBreaks(lines[2 * k]));
    if (bodyText) bodyText->SetText(WithLineBreaks(lines[2 * k + 1]));
}

}  // namespace TOVAMI::GameUI
