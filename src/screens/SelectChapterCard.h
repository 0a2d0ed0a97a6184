#pragma once
// One card of the chapter row: the chapter's illustration and name, its lock, how many of its
// levels are all-precised and cleared at the current difficulty, and a tab for its pack chapter
// when it has one. The row's layout places and scales it and sets how much it looks chosen.

#include <functional>
#include <memory>
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Task.h"

namespace TOVAMI::Engine {
class Node;
namespace UI {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace UI
}  // namespace TOVAMI::Engine
namespace TOVAMI::Data {
class ChapterData;
}

namespace TOVAMI::GameUI::Central {

class SelectChapterCard final : public Engine::Component {
public:
    static constexpr Engine::Vector2 Size{560, 440};  // canvas units at scale 1

    // What a card's two buttons ask for: the level panel of a chapter (the panel takes it only
    // while the row stands still).
    using ChapterChosen = std::function<void(const std::shared_ptr<Data::ChapterData>&)>;

    struct Parts {
        Engine::UI::RectTransform& baseTransform;
        Engine::UI::Image& unselected;
        Engine::UI::Image& selected;
        Engine::UI::Image& illustration;
        Engine::UI::Image& blackMask;
        Engine::Node& unlockedTransform;
        Engine::Node& lockedTransform;
        Engine::Node& dlcTransform;
        Engine::Node& dlcUnlockedTransform;
        Engine::Node& dlcLockedTransform;
        Engine::UI::Text& titleText;
        Engine::UI::Text& comboState;
        Engine::UI::Text& comboStateDlc;
        Engine::UI::Text& dlcName;
        Engine::UI::Image& harderBadge;  // the difficulty the counts are at
        Engine::UI::Text& harderText;
        Engine::UI::Button& targetButton;
        Engine::UI::Button& dlcButton;
    };
    void Build(const Parts& parts, ChapterChosen chosen);

    // Fills the card for `data`: texts, lock and counts at once, the pictures and the pack
    // chapter as they load.
    void Init(std::shared_ptr<Data::ChapterData> data);
    void SetAnchorPos(Engine::Vector2 position);
    void SetAnchorScale(Engine::Vector3 scale);
    // 0 … 1: how much the card looks chosen.
    void SetSelectedAmount(float x);

    const std::shared_ptr<Data::ChapterData>& CurrentData() const { return currentData_; }
    const std::shared_ptr<Data::ChapterData>& DlcData() const { return dlcData_; }
    bool IsUnlocked() const { return _unlocked; }
    const Parts& Part() const { return *parts_; }

    // "<size=35>AP</size><size=55>{0}</size> <size=35>CL</size><size=55>{1}</size>" at the current
    // difficulty.
    static std::string ComboStateText(const std::string& chapterId);

private:
    Engine::Task<> LoadIllustration(std::string identifier);

    std::optional<Parts> parts_;
    ChapterChosen chosen_;
    std::shared_ptr<Data::ChapterData> currentData_;
    std::shared_ptr<Data::ChapterData> dlcData_;
    bool _unlocked = false;
};

// A card under `parent`.
SelectChapterCard& BuildSelectChapterCard(Engine::Node& parent, SelectChapterCard::ChapterChosen chosen);

}  // namespace TOVAMI::GameUI::Central
