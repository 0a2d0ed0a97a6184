/*
 * Builds a chapter card's node tree, fills it from a chapter and reports clicks through one
 * callback. BuildSelectChapterCard creates the widgets, adds the component and hands it their
 * references through Build, which must come before anything that reads parts_. Init then writes
 * texts, locks and counts at once, while a coroutine brings the illustration in later. Init also
 * stores _unlocked, which SetSelectedAmount needs for the dark mask, so a card should be
 * initialised before its selected amount is set.
 */
#include "screens/SelectChapterCard.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"
#include "profile/ChapterData.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalUnlockSystem.h"
#include "screens/LevelHarderSelector.h"
#include "screens/SelectionLook.h"

namespace TOVAMI::GameUI::Central {

using namespace Engine::UI;
using Engine::TextAnchor;
using Engine::Vector2;
namespace Colors = Engine::Colors;
using Build::TextRole;
using Gameplay::ScoreRecord;
using Language::LanguageManager;
using TOVAMI::Global::GlobalUnlockSystem;

namespace {
// The chapter identifier is appended directly, so the folder has to keep its trailing slash.
constexpr const char* IllustrationFolder = "Levels/[ INFO ]/Illustrations/";

// Clears the earlier listeners before adding the new one. Init can run again on the same card, and
// without the Clear one click would then call the callback once per Init.
void Replace(Button& button, std::function<void()> action) {
    button.OnClick().Clear();
    button.OnClick().Add(std::move(action));
}
}  // namespace

// Both counts start at 0 and share one try block, so a throw still yields a full label. If the
// first call throws, both stay 0; if only the second does, the all-precise count is kept and the
// cleared count is 0.
std::string SelectChapterCard::ComboStateText(const std::string& chapterId) {
    int precise = 0, cleared = 0;
    try {
        const Data::LevelHarder harder = LevelHarderSelector::CurrentHarder();
        precise = TOVAMI::Global::GlobalResultSave::GetChapterComboStateCount(
                      chapterId, harder, ScoreRecord::ComboState::AllPrecise)
                      .first;
        cleared = TOVAMI::Global::GlobalResultSave::GetChapterComboStateCount(
                      chapterId, harder, ScoreRecord::ComboState::AllClear)
                      .first;
    } catch (const std::exception& e) {
        Engine::Log::Warning("Chapter " + chapterId + ": no counts (" + e.what() + ")");
    }
    // The size tags make the letters small and the numbers large: 3 and 7 read as a small AP, a
    // large 3, a small CL and a large 7. The text that shows this needs rich text turned on.
    return "<size=35>AP</size><size=55>" + std::to_string(precise) + "</size> <size=35>CL</size><size=55>" +
           std::to_string(cleared) + "</size>";
}

// Parts consists of references, which cannot be reseated by assignment, so the optional is filled
// with emplace.
void SelectChapterCard::Build(const Parts& parts, ChapterChosen chosen) {
    parts_.emplace(parts);
    chosen_ = std::move(chosen);
}

void SelectChapterCard::Init(std::shared_ptr<Data::ChapterData> data) {
    const Parts& p = *parts_;
    currentData_ = std::move(data);
    // With no chapter there is nothing to read below, so Init ends here with currentData_ null and
    // the widgets as they were.
    if (!currentData_) return;
    const Data::ChapterData& chapter = *currentData_;
    p.titleText.SetText("#" + chapter.ChapterName());
    // Runs on its own, so the rest of the card is filled without waiting for the picture.
    Run(LoadIllustration(chapter.identifier));

    // Kept as a field because SetSelectedAmount reads it later. Init does not touch the mask
    // itself, so a changed lock only darkens or clears the picture at the next SetSelectedAmount.
    _unlocked = GlobalUnlockSystem::IsChapterUnlocked(chapter.identifier);
    p.unlockedTransform.SetActive(_unlocked);
    p.lockedTransform.SetActive(!_unlocked);
    p.comboState.SetText(ComboStateText(chapter.identifier));
    ShowDifficultyBadge(p.harderBadge, p.harderText, LevelHarderSelector::CurrentHarder());

    p.dlcTransform.SetActive(chapter.hasDlc);
    if (chapter.hasDlc) {
        const bool dlcUnlocked = GlobalUnlockSystem::IsChapterUnlocked(chapter.dlcIdentifier);
        p.dlcUnlockedTransform.SetActive(dlcUnlocked);
        p.dlcLockedTransform.SetActive(!dlcUnlocked);
        // Reset first, so a failed load cannot leave the previous pack chapter behind the button.
        // The loaded chapter goes into an object of the card's own before the asset is released by
        // its path.
        dlcData_.reset();
        if (const auto asset = Data::ChapterDataObject::Load(chapter.dlcIdentifier)) {
            dlcData_ = std::make_shared<Data::ChapterData>(asset->CurrentData());
            Engine::Resources::Release(Data::ChapterDataObject::PathOf(chapter.dlcIdentifier));
        }
        // Without a loaded pack chapter the tab shows the raw identifier, and its button does
        // nothing because the listener tests dlcData_.
        p.dlcName.SetText("#" + (dlcData_ ? dlcData_->ChapterName() : chapter.dlcIdentifier));
        Replace(p.dlcButton, [this] {
            if (dlcData_ && chosen_) chosen_(dlcData_);
        });
        p.comboStateDlc.SetText(ComboStateText(chapter.dlcIdentifier));
    }
    Replace(p.targetButton, [this] {
        if (chosen_) chosen_(currentData_);
    });
}

// The identifier is taken by value so that the coroutine has its own copy and does not depend on
// chapter data that a later Init may replace.
Engine::Task<> SelectChapterCard::LoadIllustration(std::string identifier) {
    const auto request = Engine::Resources::LoadAsync<Engine::Texture>(IllustrationFolder + identifier);
    co_await request;
    Image& illustration = parts_->illustration;
    // A missing picture leaves the card's picture empty.
    illustration.SetTexture(request->Asset());
    // White leaves the picture's own colours unchanged; without a picture the area becomes a plain
    // fill in the theme's control colour.
    illustration.SetColor(request->Asset() ? Colors::White : Theme::Current().Colors.ControlFill);
}

void SelectChapterCard::SetAnchorPos(Engine::Vector2 position) {
    parts_->baseTransform.SetAnchoredPosition(position);
}

void SelectChapterCard::SetAnchorScale(Engine::Vector3 scale) {
    GetNode().SetLocalScale(scale);
}

void SelectChapterCard::SetSelectedAmount(float x) {
    // Clamped because the value feeds straight into alphas: 1.2 counts as 1, and -0.1 as 0.
    x = std::clamp(x, 0.0f, 1.0f);
    const Parts& p = *parts_;
    p.unselected.SetAlpha(1 - x);
    p.selected.SetAlpha(x);
    // An unlocked card darkens as it loses the selection: x = 1 gives 0, x = 0.5 gives 0.125 and x
    // = 0 gives 0.25. A locked one stays at 0.75 whatever x is.
    p.blackMask.SetAlpha(_unlocked ? (1 - x) * 0.25f : 0.75f);
}

SelectChapterCard& BuildSelectChapterCard(Engine::Node& parent, SelectChapterCard::ChapterChosen chosen) {
    const Theme& theme = Theme::Current();
    Button& button = Build::AddButton(parent, "ChapterCard", "", Build::ButtonStyle::Row);
    Build::Recolor(button, CardLook());
    button.SetNavigable(false);
    button.SetPressedScale(0.985f);
    Engine::Node& node = button.GetNode();
    RectTransform& rect = *RectTransform::Of(node);
    rect.Place(Anchor::Center, {0, 0}, SelectChapterCard::Size);
    // The button's own label is hidden, as the separate texts below carry the card's words.
    if (Text* label = Build::LabelOf(button)) label->GetNode().SetActive(false);

    Image& unselected = Build::AddDecoration(node, "Unselected", theme.Art.ControlRim,
                                             WithAlpha(theme.Colors.PanelRim, 0.45f));
    Image& selected =
        Build::AddDecoration(node, "Selected", SelectionPictures::ArtOf(SelectionPictures::CardFrame),
                             theme.Colors.Accent, CardFrameReach, true);

    // The picture over the top, the name and the counts on the band below it.
    Image& illustration = Build::AddImage(node, "Illustration", theme.Colors.ControlFill);
    // Leaves 12 units at either side (560 - 24 = 536) and at the top. Of the height of 440, 440 -
    // 12 - 302 = 126 units remain for the band with the name and counts.
    Build::Place(illustration, Anchor::Top, {0, -12}, {SelectChapterCard::Size.x - 24, 302});
    illustration.SetRaycastTarget(false);
    // Starts fully transparent black; SetSelectedAmount changes only its alpha.
    Image& mask = Build::AddImage(node, "BlackMask", {0, 0, 0, 0});
    Build::SetArt(mask, theme.Art.Control);
    mask.GetRect().Stretch();
    mask.SetRaycastTarget(false);

    Text& title = Build::AddText(node, "Title", "", TextRole::Title);
    title.SetFontSize(40);
    title.SetLetterSpacing(4);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetWrap(false);
    title.SetShrinkToFit(true, 24);
    title.SetOutline(2, theme.Colors.TextOutline);
    Build::Place(title, Anchor::BottomLeft, {28, 34}, {300, 60});

    // Holds what only an unlocked card shows, the counts and their difficulty badge. Init switches
    // this node and "Locked" as a pair, while the title sits outside both and stays visible.
    RectTransform& unlocked = CreateUiNode(node, "Unlocked");
    unlocked.Stretch();
    Text& combo = Build::AddText(unlocked.GetNode(), "ComboState", "", 40);
    combo.SetRichText(true);
    combo.SetAlignment(TextAnchor::MiddleRight);
    combo.SetWrap(false);
    combo.SetColor(theme.Colors.TextPrimary);
    Build::Place(combo, Anchor::BottomRight, {-28, 30}, {220, 70});
    Image& harder = Build::AddImage(unlocked.GetNode(), "Harder", theme.Colors.Accent);
    // Sits right on top of the counts, which end at 30 + 70 = 100, and reaches 126, the lower edge
    // of the picture.
    Build::Place(harder, Anchor::BottomRight, {-28, 100}, {64, 26});
    harder.SetRaycastTarget(false);
    Text& harderText = AddBadgeText(harder.GetNode());
    harderText.SetFontSize(16);

    RectTransform& locked = CreateUiNode(node, "Locked");
    locked.Stretch();
    Image& lock = Build::AddImage(locked.GetNode(), "Lock", theme.Colors.TextPrimary);
    lock.SetTexture(LoadPicture(SelectionPictures::PathOf(SelectionPictures::Lock)));
    Build::Place(lock, Anchor::Top, {0, -104}, {96, 96});
    lock.SetRaycastTarget(false);
    Text& lockedText = Build::AddText(locked.GetNode(), "LockedText",
                                      LanguageManager::Translate("selection.locked"), TextRole::Heading);
    lockedText.SetAlignment(TextAnchor::MiddleCenter);
    lockedText.SetColor(theme.Colors.TextSecondary);
    Build::Place(lockedText, Anchor::Top, {0, -214}, {400, 40});

    // The pack chapter: a tab over the picture's top right corner.
    RectTransform& dlc = CreateUiNode(node, "Dlc");
    dlc.Stretch();
    Button& dlcButton = Build::AddButton(dlc.GetNode(), "DlcButton", "", Build::ButtonStyle::Primary);
    Build::Place(dlcButton, Anchor::TopRight, {-24, -24}, {236, 104});
    dlcButton.SetNavigable(false);
    if (Text* label = Build::LabelOf(dlcButton)) label->GetNode().SetActive(false);
    Text& dlcName = Build::AddText(dlcButton.GetNode(), "Name", "", TextRole::Heading);
    dlcName.SetFontSize(22);
    dlcName.SetAlignment(TextAnchor::MiddleLeft);
    dlcName.SetWrap(false);
    dlcName.SetShrinkToFit(true, 14);
    Build::Place(dlcName, Anchor::TopLeft, {18, -8}, {200, 32});
    RectTransform& dlcUnlocked = CreateUiNode(dlcButton.GetNode(), "DlcUnlocked");
    dlcUnlocked.Stretch();
    Text& dlcCombo = Build::AddText(dlcUnlocked.GetNode(), "ComboState", "", 36);
    dlcCombo.SetRichText(true);
    dlcCombo.SetAlignment(TextAnchor::MiddleLeft);
    dlcCombo.SetWrap(false);
    dlcCombo.SetShrinkToFit(true, 16);
    Build::Place(dlcCombo, Anchor::BottomLeft, {18, 4}, {200, 62});
    RectTransform& dlcLocked = CreateUiNode(dlcButton.GetNode(), "DlcLocked");
    dlcLocked.Stretch();
    Image& dlcLock = Build::AddImage(dlcLocked.GetNode(), "Lock", theme.Colors.TextPrimary);
    dlcLock.SetTexture(LoadPicture(SelectionPictures::PathOf(SelectionPictures::Lock)));
    Build::Place(dlcLock, Anchor::BottomLeft, {18, 14}, {44, 44});
    dlcLock.SetRaycastTarget(false);

    SelectChapterCard& card = node.AddComponent<SelectChapterCard>();
    // The order must match the members of Parts. Many neighbours share a type, such as the four
    // images or the nodes, so a swapped pair would still compile and drive the wrong widget.
    card.Build({rect, unselected, selected, illustration, mask, unlocked.GetNode(), locked.GetNode(),
                dlc.GetNode(), dlcUnlocked.GetNode(), dlcLocked.GetNode(), title, combo, dlcCombo, dlcName,
                harder, harderText, button, dlcButton},
               std::move(chosen));
    return card;
}

}  // namespace TOVAMI::GameUI::Central
