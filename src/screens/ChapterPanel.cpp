/*
 * Runs a swiped row of chapter cards and turns the chosen chapter into a transition to the level
 * scene. BuildChapterPanel makes the widgets and hands them over with the chapter ids through
 * Init, which has to come before OnPanelInit because that dereferences the parts. OnPanelInit
 * fills a static chapter list and builds one card per entry in the same order, so one index serves
 * the list, the cards and the scroll picker. The picker's whole index drives UpdateIndex (texts,
 * arrows, saved choice), while its fractional scroll index drives the layout in LateUpdate. Both
 * ways of opening a chapter end in GotoSelectLevel.
 */
#include "screens/ChapterPanel.h"
// Ahead of the popup and sound headers, whose GameUI::Global would hide the names it takes from
// TOVAMI::Global.
#include "screens/TransitionManager.h"

#include <algorithm>
#include <cmath>

#include "common/SceneDatabase.h"
#include "common/UISoundManager.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/TovPrefs.h"
#include "screens/LevelPanel.h"
#include "screens/ReturnTargets.h"
#include "screens/SelectChapterCard.h"
#include "screens/SelectionLook.h"
#include "screens/UIScrollGetter.h"

namespace TOVAMI::GameUI::Central {

using namespace Engine::UI;
using Engine::TextAnchor;
using Engine::Vector2;
namespace Colors = Engine::Colors;
using Build::TextRole;
using Language::LanguageManager;
using TOVAMI::Global::GlobalUnlockSystem;
using TOVAMI::Global::SceneDatabase;

namespace {
constexpr std::string_view ChapterListAsset = "DataAssets/ChapterSelect";
// 620 is the card step of CalculateCardPos, 310 row units, times RowUnit 2; changing either calls
// for a new value here.
constexpr float ChapterSwipeSpeed = 1080.0f / 620.0f;  // a swipe across one card moves the row by one
}  // namespace

// ---- statics ------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Data::ChapterData>>& SelectChapterPanel::ChapterDataSlot() {
    // Shared by every instance and built on first use. It outlives the panel, so its contents have
    // to be cleared before each refill.
    static std::vector<std::shared_ptr<Data::ChapterData>> chapters;
    return chapters;
}
const std::vector<std::shared_ptr<Data::ChapterData>>& SelectChapterPanel::ChapterData() {
    return ChapterDataSlot();
}

// Null while no panel is live, and also before Init has supplied the parts.
UIScrollGetter* SelectChapterPanel::ScrollGetter() {
    SelectChapterPanel* panel = Instance();
    return panel && panel->parts_ ? &panel->parts_->scrollGetter : nullptr;
}

void SelectChapterPanel::ResetStatics() {
    ChapterDataSlot().clear();
}

TOVAMI::Global::SceneName SelectChapterPanel::GetSceneName() const {
    return SceneDatabase::SelectChapter;
}

void SelectChapterPanel::Init(const Parts& parts, std::vector<std::string> chapterIds) {
    // Parts consists of references, which can't be reassigned, so the optional is filled in place.
    // The widgets have to live as long as the panel uses them.
    parts_.emplace(parts);
    chapterDataObjects_ = std::move(chapterIds);
}

// ---- life -----------------------------------------------------------------------------------------

void SelectChapterPanel::OnPanelInit() {
    instance_ = Engine::WeakRef<SelectChapterPanel>(this);
    const Parts& p = *parts_;
    // The target is looked up at the press, not here, so it follows whatever return target is
    // recorded by then.
    p.backButton.OnClick().Add([] {
        TransitionManager::DoScene(GetSceneToGo(*SceneDatabase::SelectChapter.State),
                                   TransitionType::Loading);
    });
    p.homeButton.OnClick().Add(
        [] { TransitionManager::DoScene(SceneDatabase::Home, TransitionType::Loading); });
    p.allSongsButton.OnClick().Add([this] { GotoSelectLevelWithAll(); });

    std::vector<std::shared_ptr<Data::ChapterData>>& chapters = ChapterDataSlot();
    // Without this a rebuilt panel would append its chapters to those of the previous one.
    chapters.clear();
    for (const std::string& id : chapterDataObjects_) {
        // An id without an asset is skipped, and the cards below are built from the resulting list
        // rather than from the ids. With A, B, C and no asset for B, both hold A at 0 and C at 1.
        if (const auto asset = Data::ChapterDataObject::Load(id)) {
            chapters.push_back(std::make_shared<Data::ChapterData>(asset->CurrentData()));
        } else {
            Engine::Log::Warning("Chapter selection: no chapter " + id);
        }
    }
    CurrentCards_.clear();
    for (const auto& chapter : chapters) {
        SelectChapterCard& card = BuildSelectChapterCard(
            p.cardTransform, [this](const std::shared_ptr<Data::ChapterData>& c) { GotoSelectLevel(c); });
        card.Init(chapter);
        CurrentCards_.push_back(&card);
    }
    // The horizontal movement is negated, so moving towards negative x raises the index. The
    // lambda's capture refers to the component itself, not to this function's local name, and so
    // stays valid after the return.
    UIScrollGetter& picker = p.scrollGetter;
    picker.Init(
        static_cast<int>(chapters.size()), [&picker] { return -picker.FrameMovement().x; },
        [this](int index) { UpdateIndex(index); });
    picker.OnSubmitted().Add([this] {
        const int index = parts_->scrollGetter.CurrentIndex();
        // The index is checked because the row may be empty.
        if (index >= 0 && index < static_cast<int>(CurrentCards_.size()))
            GotoSelectLevel(CurrentCards_[static_cast<std::size_t>(index)]->CurrentData());
    });
}

void SelectChapterPanel::OnPanelOpen() {
    RecordReturnTargets(SceneDatabase::SelectChapter, {});
    for (SelectChapterCard* card : CurrentCards_) card->Init(card->CurrentData());

    const std::vector<std::shared_ptr<Data::ChapterData>>& chapters = ChapterData();
    const std::string last = TOVAMI::Global::TovPrefs::GetString(LastChapterKey);
    // Stays 0 when nothing is saved or the saved chapter is no longer in the row. The test for an
    // empty key keeps a missing save from matching a chapter whose identifier is empty.
    int index = 0;
    for (std::size_t i = 0; i < chapters.size(); ++i)
        if (!last.empty() && chapters[i]->identifier == last) {
            index = static_cast<int>(i);
            break;
        }
    UIScrollGetter& picker = parts_->scrollGetter;
    const int before = picker.CurrentIndex();
    picker.SetScrollIndex(static_cast<float>(index));
    // An unchanged index gives the picker no change to report, so the texts and arrows are filled
    // by a direct call. This matters when the saved chapter is the one already selected.
    if (picker.CurrentIndex() == before) UpdateIndex(index);

    if (EventSystem* events = EventSystem::Current()) {
        events->Focus(&picker);
        // Drops an earlier listener first, so opening twice without a close can't make one cancel
        // press the back button twice.
        StopListening();
        cancel_ = events->OnCancel().Add([this] { parts_->backButton.Press(); });
    }
}

void SelectChapterPanel::OnPanelClose() {
    // Makes the first selection of the next opening silent again.
    _indexUpdated = false;
    StopListening();
}

void SelectChapterPanel::OnDestroy() {
    StopListening();
    // A newer panel may already have taken the slot in its own OnPanelInit; only the panel still
    // registered clears it.
    if (instance_.Is(this)) instance_.Reset();
}

void SelectChapterPanel::StopListening() {
    // Zero means no listener is registered, so repeated calls do nothing. If the event system is
    // already gone, the handle is simply dropped.
    if (EventSystem* events = EventSystem::Current(); events && cancel_) events->OnCancel().Remove(cancel_);
    cancel_ = 0;
}

// ---- selection ------------------------------------------------------------------------------------

void SelectChapterPanel::UpdateIndex(int index) {
    const std::vector<std::shared_ptr<Data::ChapterData>>& chapters = ChapterData();
    // Also covers the empty row, where OnPanelOpen still passes index 0.
    if (index < 0 || index >= static_cast<int>(chapters.size())) return;
    // The first selection after opening is silent.
    if (_indexUpdated)
        Global::Managers::UISoundManager::Play("Selector_Change_0");
    else
        _indexUpdated = true;

    const Parts& p = *parts_;
    const int count = static_cast<int>(chapters.size());
    // With three chapters, index 0 lights only the right arrow, 1 both and 2 only the left; a
    // single chapter lights neither.
    p.leftArrow.SetColor(index < 1 ? UnselectedArrow : SelectedArrow);
    p.rightArrow.SetColor(index < count - 1 ? SelectedArrow : UnselectedArrow);
    const Data::ChapterData& chapter = *chapters[static_cast<std::size_t>(index)];
    p.chapterName.SetText(chapter.ChapterName());
    p.chapterTitle.SetText(chapter.ChapterTitle());
    p.chapterDescription.SetText("\"" + chapter.ChapterDescription() + "\"");
    // Saved at each selection, not just when a chapter is opened, so OnPanelOpen can restore a
    // chapter that was merely scrolled to.
    TOVAMI::Global::TovPrefs::SetString(LastChapterKey, chapter.identifier);
}

// Three pieces that meet without a jump. Up to 1 the x step is 310: index 0 gives x 40 and index 1
// gives 350, where the last piece takes over with a step of 250, so index 2 gives 600. Between 0
// and 1 the curve carries y from 50 to -50, clamped so that an overshooting curve can't leave that
// range.
Engine::Vector2 SelectChapterPanel::CalculateCardPos(float index) const {
    if (index < 0) return {index * 310 + 40, 50};
    if (index <= 1) {
        const float c = selectedCurve.Evaluate(index);
        return {index * 310 + 40, c < 0 ? 50.0f : 50 - 100 * std::min(c, 1.0f)};
    }
    return {(index - 1) * 250 + 350, -50};
}

// Full size at 0, shrinking to 0.85 at a distance of 1 on either side, which is the constant used
// beyond, so cards don't jump in size as they cross it.
Engine::Vector3 SelectChapterPanel::CalculateCardScale(float index) const {
    if (index < -1 || index > 1) return Engine::Vector3(0.85f);
    const float c = selectedCurve.Evaluate(std::abs(index));
    return Engine::Vector3(c < 0 ? 1.0f : 1 - 0.15f * std::min(c, 1.0f));
}

// Peaks at 0 and reaches 0 at a distance of 1, so two neighbours cross-fade. At scroll 1.25, card
// 1 has index -0.25 and evaluates the curve at 0.75, while card 2 has index 0.75 and evaluates it
// at 0.25.
float SelectChapterPanel::CalculateCardAlpha(float index) const {
    if (index < -1 || index > 1) return 0;
    return index < 0 ? selectedCurve.Evaluate(index + 1) : selectedCurve.Evaluate(1 - index);
}

void SelectChapterPanel::LateUpdate() {
    if (!parts_ || !isOpened()) return;
    const float scroll = parts_->scrollGetter.ScrollIndex();
    for (std::size_t i = 0; i < CurrentCards_.size(); ++i) {
        SelectChapterCard& card = *CurrentCards_[i];
        const bool shown = static_cast<int>(i) < ShownCards;
        // Touches the active state only when it changes, not on every frame.
        if (card.GetNode().ActiveSelf() != shown) card.GetNode().SetActive(shown);
        if (!shown) continue;
        // At scroll 1.5, card 2 gets 0.5, so its x is 0.5 * 310 + 40 = 195 row units, or 390
        // canvas units after RowUnit.
        const float d = static_cast<float>(i) - scroll;
        card.SetAnchorPos(CalculateCardPos(d) * RowUnit);
        card.SetAnchorScale(CalculateCardScale(d));
        card.SetSelectedAmount(CalculateCardAlpha(d));
    }
}

void SelectChapterPanel::GotoSelectLevel(const std::shared_ptr<Data::ChapterData>& chapter) {
    const float scroll = parts_->scrollGetter.ScrollIndex();
    const auto count = static_cast<float>(ChapterData().size());
    // With three chapters the scroll may lie between -0.1 and 2.1, a small tolerance around the
    // end cards. With none the upper bound is -0.9, so a row resting at 0 opens nothing, "All
    // Songs" included.
    if (!chapter || !UIScrollGetter::IsAtRest(scroll) || scroll < -0.1f || scroll > count - 0.9f) return;
    // The chapter is handed over before the transition is requested, so the level panel has it by
    // the time it opens.
    SelectLevelPanel::SetChapterData(chapter);
    GlobalUnlockSystem::PutChapter(chapter);
    TransitionManager::DoScene(SceneDatabase::SelectLevel, TransitionType::Loading);
}

std::shared_ptr<Data::ChapterData> SelectChapterPanel::AllSongsChapter() const {
    std::vector<std::shared_ptr<Data::LevelData>> levels;
    const std::vector<std::shared_ptr<Data::ChapterData>>& chapters = ChapterData();
    for (const auto& chapter : chapters)
        if (GlobalUnlockSystem::IsChapterUnlocked(chapter->identifier))
            levels.insert(levels.end(), chapter->levelData.begin(), chapter->levelData.end());
    for (const auto& chapter : chapters) {
        // A pack is tested by its own identifier, so it can contribute levels even while the
        // chapter that names it is locked.
        if (!chapter->hasDlc || !GlobalUnlockSystem::IsChapterUnlocked(chapter->dlcIdentifier)) continue;
        if (const auto pack = Data::ChapterDataObject::Load(chapter->dlcIdentifier)) {
            for (const auto& object : pack->levelDataObjects) levels.push_back(object->CurrentData());
            // Released by path once its levels are collected; the list holds those through shared
            // pointers of its own.
            Engine::Resources::Release(Data::ChapterDataObject::PathOf(chapter->dlcIdentifier));
        }
    }
    // Stable, so levels with equal identifiers keep the order they were gathered in: row chapters
    // first, then packs.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a->identifier < b->identifier; });
    // A new object on each call that never joins the row's list, so it reflects the unlocks of
    // this moment and has no card.
    auto all = std::make_shared<Data::ChapterData>("All Songs", "allsongs", std::move(levels));
    all->identifier = "All";
    return all;
}

void SelectChapterPanel::GotoSelectLevelWithAll() {
    GotoSelectLevel(AllSongsChapter());
}

// ---- view -----------------------------------------------------------------------------------------

namespace {

// The chapters of the row: the content's list, else the catalogue's chapters that are no pack.
std::vector<std::string> RowChapters() {
    std::vector<std::string> ids;
    if (const auto list = Engine::Resources::Load<Engine::DataAsset>(ChapterListAsset)) {
        try {
            // A missing key or a wrong type throws before the assignment, leaving the ids empty
            // for the fallback below. A list that reads correctly but is empty is returned as it
            // is.
            ids = list->Data().at("chapters").get<std::vector<std::string>>();
            return ids;
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string("Chapter selection: the chapter list is unreadable: ") +
                                 e.what());
        }
    }
    const TOVAMI::Global::GameManager* manager = TOVAMI::Global::GameManager::Instance();
    if (!manager) return ids;
    // Two passes, because a pack may come before the chapter that names it. For a catalogue of P,
    // A where A names P, the first pass collects P and the second keeps only A.
    std::vector<std::string> packs;
    for (const auto& [id, name] : manager->AllChaptersName)
        if (const auto asset = Data::ChapterDataObject::Load(id); asset && asset->chapterHasDlc)
            packs.push_back(asset->chapterDlc);
    for (const auto& [id, name] : manager->AllChaptersName)
        if (std::find(packs.begin(), packs.end(), id) == packs.end()) ids.push_back(id);
    return ids;
}

// `at` is the arrow's centre: half of the 64 size is taken off, so {190, 450} is placed at {158,
// 418}. With raycasts off, swipes that start on an arrow still reach the band.
Image& Arrow(Engine::Node& parent, std::string name, const SliceArt& art, Engine::Vector2 at) {
    Image& arrow = Build::AddImage(parent, std::move(name), SelectChapterPanel::UnselectedArrow);
    Build::SetArt(arrow, art);
    arrow.SetRaycastTarget(false);
    Build::Place(arrow, Anchor::BottomLeft, at - Engine::Vector2(32, 32), {64, 64});
    return arrow;
}

}  // namespace

SelectChapterPanel& BuildChapterPanel(Engine::Node& parent,
                                      std::optional<std::vector<std::string>> chapterIds) {
    const Theme& theme = Theme::Current();
    RectTransform& root = CreateUiNode(parent, "ChapterPanel");
    root.Stretch();
    Engine::Node& node = root.GetNode();
    SelectChapterPanel& panel = node.AddComponent<SelectChapterPanel>();

    // The row: the picker's band takes the swipes; cards sit around its origin.
    Image& band = Build::AddImage(node, "Row", Colors::Clear);
    band.GetRect().Stretch(0, 140, 0, 120);
    UIScrollGetter& picker = band.GetNode().AddComponent<UIScrollGetter>();
    picker.scrollSpeed = ChapterSwipeSpeed;
    picker.SetAxis(LayoutAxis::Horizontal);
    RectTransform& cards = CreateUiNode(band.GetNode(), "Cards");
    // A point of zero size from which the cards' positions count. The selected card's offset is
    // (40, 50) * 2 = (80, 100), which puts it at (520, 450) in the band, level with the two arrows
    // and midway between them. Moving this origin means moving the arrows too.
    cards.Place(Anchor::BottomLeft, {440, 350}, {0, 0});
    Image& left = Arrow(band.GetNode(), "LeftArrow", theme.Art.ChevronLeft, {190, 450});
    Image& right = Arrow(band.GetNode(), "RightArrow", theme.Art.ChevronRight, {851, 450});

    // The selected chapter, under its card.
    Text& name = Build::AddText(node, "ChapterName", "", TextRole::Heading);
    name.SetColor(theme.Colors.AccentWarm);
    name.SetAlignment(TextAnchor::MiddleLeft);
    name.SetWrap(false);
    Build::Place(name, Anchor::BottomLeft, {244, 310}, {620, 36});
    Text& title = Build::AddText(node, "ChapterTitle", "", TextRole::Title);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetWrap(false);
    // Wrapping is off, so a long title has to shrink to fit the box on its single line.
    title.SetShrinkToFit(true, 28);
    title.SetOutline(2, theme.Colors.TextOutline);
    Build::Place(title, Anchor::BottomLeft, {240, 242}, {640, 64});
    Text& description = Build::AddText(node, "ChapterDescription", "", TextRole::Body);
    description.SetFontSize(28);
    description.SetColor(theme.Colors.TextSecondary);
    description.SetAlignment(TextAnchor::UpperLeft);
    description.SetShrinkToFit(true, 18);
    Build::Place(description, Anchor::BottomLeft, {244, 110}, {620, 120});

    PanelHeader header = AddPanelHeader(node, LanguageManager::Translate("selection.chapters"));
    Button& allSongs =
        Build::AddButton(node, "AllSongs", LanguageManager::Translate("chapter.title.allsongs"));
    Build::Place(allSongs, Anchor::TopRight, {-56, -40}, {340, 84});

    // Parts is filled by position, and several neighbours share a type, so swapped buttons, arrows
    // or texts would still compile. Keep the order of the struct's declaration. Passing an empty
    // id list gives an empty row; only an absent one falls back to RowChapters.
    panel.Init({allSongs, header.backButton, header.homeButton, picker, cards.GetNode(), left, right, name,
                title, description},
               chapterIds ? std::move(*chapterIds) : RowChapters());
    return panel;
}

}  // namespace TOVAMI::GameUI::Central
