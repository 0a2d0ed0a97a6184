#pragma once
// The chapter panel of the central scene (state "Chapter"): the chapters as a row of cards
// scrolled by swiping, the wheel or the arrow keys; the card in front is the selected chapter,
// whose name, title and description show beside the row. A card (or Return) opens the level panel
// for its chapter, its pack tab for the pack chapter, and "All Songs" a chapter of every level the
// player can reach. The last selected chapter is kept in the profile ("ChapterSelect_Last").

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "screens/CentralPanelManager.h"

namespace TOVAMI::Engine {
class Node;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace TOVAMI::Engine
namespace TOVAMI::Data {
class ChapterData;
}

namespace TOVAMI::GameUI::Central {

class SelectChapterCard;
class UIScrollGetter;

class SelectChapterPanel final : public CentralPanelBase {
public:
    static constexpr std::string_view LastChapterKey = "ChapterSelect_Last";
    static constexpr int ShownCards = 9;  // cards from the tenth on are never shown
    static constexpr float RowUnit = 2;   // canvas units per unit of the row's layout

    struct Parts {
        Engine::UI::Button& allSongsButton;
        Engine::UI::Button& backButton;
        Engine::UI::Button& homeButton;
        UIScrollGetter& scrollGetter;
        Engine::Node& cardTransform;
        Engine::UI::Image& leftArrow;
        Engine::UI::Image& rightArrow;
        Engine::UI::Text& chapterName;
        Engine::UI::Text& chapterTitle;
        Engine::UI::Text& chapterDescription;
    };
    // The arrows' two looks.
    static constexpr Engine::Color UnselectedArrow{0.55f, 0.62f, 0.78f, 0.28f};
    static constexpr Engine::Color SelectedArrow{1, 1, 1, 0.95f};

    // `chapterIds`: the chapters of the row, in order (their data assets are read on init).
    void Init(const Parts& parts, std::vector<std::string> chapterIds);

    TOVAMI::Global::SceneName GetSceneName() const override;

    // The chapters of the row, in order; the live panel.
    static const std::vector<std::shared_ptr<Data::ChapterData>>& ChapterData();
    static SelectChapterPanel* Instance() { return instance_.Get(); }
    static UIScrollGetter* ScrollGetter();

    // The scroll picker's listener: the chapter `index` is selected.
    void UpdateIndex(int index);
    // The row's layout at `index` (the card's place minus the scroll index), in the row's units.
    Engine::Vector2 CalculateCardPos(float index) const;
    Engine::Vector3 CalculateCardScale(float index) const;
    float CalculateCardAlpha(float index) const;
    // Opens the level panel for `chapter`; ignored unless the row stands still within its range.
    void GotoSelectLevel(const std::shared_ptr<Data::ChapterData>& chapter);
    // Opens the level panel for "All Songs": every level of the unlocked chapters and packs,
    // sorted by identifier.
    void GotoSelectLevelWithAll();
    // The "All Songs" chapter as it would be opened now.
    std::shared_ptr<Data::ChapterData> AllSongsChapter() const;

    const std::vector<SelectChapterCard*>& CurrentCards() const { return CurrentCards_; }
    const Parts& Part() const { return *parts_; }
    // The curve the row's layout follows on [0, 1].
    Engine::AnimationCurve selectedCurve = Engine::AnimationCurve::EaseInOut(0, 0, 1, 1);

    // Forgets the chapters and the live panel (tests: a new run).
    static void ResetStatics();

protected:
    void OnPanelInit() override;
    void OnPanelOpen() override;
    void OnPanelClose() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    static std::vector<std::shared_ptr<Data::ChapterData>>& ChapterDataSlot();
    void StopListening();

    inline static Engine::WeakRef<SelectChapterPanel> instance_;
    std::optional<Parts> parts_;
    std::vector<std::string> chapterDataObjects_;
    std::vector<SelectChapterCard*> CurrentCards_;
    bool _indexUpdated = false;
    int cancel_ = 0;
};

// The panel's view under `parent` (stretched over it). Its chapters: `chapterIds`, else the
// content's chapter list ("DataAssets/ChapterSelect"), else the catalogue's chapters that are no
// pack.
SelectChapterPanel& BuildChapterPanel(Engine::Node& parent,
                                      std::optional<std::vector<std::string>> chapterIds = {});

}  // namespace TOVAMI::GameUI::Central
