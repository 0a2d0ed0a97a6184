/*
 * Builds a reusable level card and updates it through small setters, several of which remember
 * what they last showed and return early when nothing changed. BuildSelectLevelCard creates the
 * widgets and passes them to Build, which must run before the setters. Init then ties the card to
 * an index and a click callback. SetLevel stores the level that SetHarder later reads for the
 * rating and best result, so for a new level SetLevel has to come first.
 */
#include "screens/SelectLevelCard.h"

#include <cctype>
#include <string>

#include "common/GameTheme.h"
#include "common/ScoreRecord.h"
#include "engine/ui/Widgets.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/LevelData.h"
#include "profile/LevelDataHelper.h"
#include "screens/SelectionLook.h"

namespace TOVAMI::GameUI::Central {

using namespace Engine::UI;
using Engine::TextAnchor;
using Engine::Vector2;
namespace Colors = Engine::Colors;
using Build::TextRole;
using Data::LevelDataHelper;
using Data::LevelHarder;
using Gameplay::ScoreRecord;

// The art is kept because SetIllustration needs its placeholder for as long as the card lives.
void SelectLevelCard::Build(const Parts& parts, std::shared_ptr<const LevelCardArt> art) {
    parts_.emplace(parts);
    art_ = std::move(art);
}

// A card can be taken over for another index, so earlier listeners are dropped. The new one reads
// index_ and onChosen_ at the click, not when it is added.
void SelectLevelCard::Init(int index, std::function<void(int)> onChosen) {
    index_ = index;
    onChosen_ = std::move(onChosen);
    Engine::Event<>& click = parts_->targetButton.OnClick();
    click.Clear();
    click.Add([this] {
        if (onChosen_) onChosen_(index_);
    });
}

void SelectLevelCard::SetLevel(const std::shared_ptr<Data::LevelData>& data) {
    // Compares the pointers, not the contents: changing the names inside the same LevelData does
    // not refresh the texts. A null level empties both of them.
    if (data == currentData_) return;
    currentData_ = data;
    parts_->musicName.SetText(data ? data->musicName : std::string());
    parts_->composerName.SetText(data ? data->composerName : std::string());
}

void SelectLevelCard::SetAnchorPos(Engine::Vector2 pos) {
    parts_->baseTransform.SetAnchoredPosition(pos);
}

void SelectLevelCard::SetHarder(LevelHarder harder, std::uint32_t revision) {
    const Data::LevelData* level = currentData_.get();
    // Results and unlocks can change while level and difficulty stay the same, for example after a
    // run. Only a different revision gets past this test then, so callers must pass a new one to
    // have the card look again.
    if (harder == shownHarder_ && revision == shownRevision_ && level == shownLevel_) return;
    shownHarder_ = harder;
    shownRevision_ = revision;
    shownLevel_ = level;
    const Parts& p = *parts_;
    const auto index = static_cast<std::size_t>(LevelDataHelper::Index(harder));
    ShowDifficultyBadge(p.harderImage, p.harderText, harder);
    std::string rating = "-";
    // The null test has to come first, as the rest read the level. The dash stays if the level
    // lacks this difficulty, if it is locked, or if the list is too short: index 3 with three
    // entries gives "-".
    if (level && Data::HasAll(level->levelHarder, harder) &&
        TOVAMI::Global::GlobalUnlockSystem::IsLevelUnlocked(*level, harder) &&
        index < level->levelDifficulty.size())
        rating = LevelDataHelper::GetDifficultyName(level->levelDifficulty[index]);
    p.difficultyText.SetText(rating);
    // An index past the end of the palette takes its last colour.
    p.difficultyText.SetColor(
        Palette::Difficulty[std::min<std::size_t>(index, Palette::Difficulty.size() - 1)]);

    // Cleared before the lookup so that a level with no played record does not keep the result of
    // the one shown before.
    shownResult_ = -1;
    std::string combo;
    if (level) {
        const auto record = TOVAMI::Global::GlobalResultSave::FindPerformance(level->identifier, harder);
        if (record->IsPlayed) {
            shownResult_ = static_cast<int>(record->ToResultLevel());
            combo = ComboLabel(record->ToComboState());
        }
    }
    // Turns on at most one badge: a result of 4 shows results[4] and hides the others, and -1
    // hides them all.
    for (std::size_t i = 0; i < p.results.size(); ++i)
        p.results[i]->GetNode().SetActive(static_cast<int>(i) == shownResult_);
    p.comboText.SetText(combo);
    // The text's parent is the pill made by AddComboTag. It is hidden along with an empty label,
    // or a bare pill would remain.
    if (Engine::Node* tag = p.comboText.GetNode().Parent()) tag->SetActive(!combo.empty());
}

void SelectLevelCard::SetSelected(bool isSelected) {
    if (isSelected == selected_) return;
    selected_ = isSelected;
    parts_->selectedImage.GetNode().SetActive(isSelected);
}

// Changes only the flag and the cover. The click listener does not test locked_, so onChosen_ is
// called for locked cards too.
void SelectLevelCard::SetLocked(bool locked) {
    locked_ = locked;
    // The lock shows on a locked card (the cover over its picture).
    parts_->lockedImage.GetNode().SetActive(locked);
}

void SelectLevelCard::SetIllustration(const std::shared_ptr<const Engine::Texture>& picture) {
    const std::shared_ptr<const Engine::Texture>& shown = picture ? picture : art_->illustrationEmpty;
    // pictureShown_ tells "nothing set yet" from "shows no picture". shownPicture_ is null in both
    // cases, so without the flag a first call with neither picture nor placeholder would return
    // before setting the colour.
    if (pictureShown_ && shown.get() == shownPicture_) return;
    pictureShown_ = true;
    shownPicture_ = shown.get();
    Image& image = parts_->illustrationPreview;
    image.SetTexture(shown);
    image.SetColor(shown ? Colors::White : Theme::Current().Colors.ControlFill);
}

SelectLevelCard& BuildSelectLevelCard(Engine::Node& parent, std::shared_ptr<const LevelCardArt> art) {
    const Theme& theme = Theme::Current();
    Button& button = Build::AddButton(parent, "LevelCard", "", Build::ButtonStyle::Row);
    Build::Recolor(button, CardLook());
    button.SetSoundKey("");  // a selection is heard through the selector's sound
    button.SetNavigable(false);
    button.SetPressedScale(0.985f);
    Engine::Node& node = button.GetNode();
    RectTransform& rect = *RectTransform::Of(node);
    rect.Place(Anchor::Center, {0, 0}, SelectLevelCard::Size);
    if (Text* label = Build::LabelOf(button)) label->GetNode().SetActive(false);

    Image& selected =
        Build::AddDecoration(node, "Selected", SelectionPictures::ArtOf(SelectionPictures::CardFrame),
                             theme.Colors.Accent, CardFrameReach, true);
    // Matches the initial selected_ = false. SetSelected(false) returns early on a new card and
    // would not hide the frame.
    selected.GetNode().SetActive(false);

    // The small illustration at the left, with the best result over its corner.
    const Engine::Vector2 pictureSize{270, 152};
    Image& picture = Build::AddImage(node, "Illustration", theme.Colors.ControlFill);
    Build::Place(picture, Anchor::Left, {12, 0}, pictureSize);
    picture.SetRaycastTarget(false);
    Image& locked = Build::AddImage(picture.GetNode(), "Locked", WithAlpha(theme.Colors.Background, 0.62f));
    locked.GetRect().Stretch();
    locked.SetRaycastTarget(false);
    // A child of the cover, so SetLocked shows and hides both with one call.
    Image& lockIcon = Build::AddImage(locked.GetNode(), "Lock", theme.Colors.TextPrimary);
    lockIcon.SetTexture(art->lock);
    // An image without a texture is a plain coloured area, like the cover itself, so a missing
    // lock picture is made transparent.
    if (!art->lock) lockIcon.SetAlpha(0);
    Build::Place(lockIcon, Anchor::Center, {0, 0}, {64, 64});
    lockIcon.SetRaycastTarget(false);
    locked.GetNode().SetActive(false);

    // Title and composer.
    Text& title = Build::AddText(node, "MusicName", "", TextRole::Title);
    title.SetFontSize(36);
    title.SetLetterSpacing(1);
    title.SetAlignment(TextAnchor::LowerLeft);
    title.SetWrap(false);
    title.SetShrinkToFit(true, 22);
    title.GetRect().SetAnchors({0, 0.5f}, {1, 1});
    title.GetRect().SetPivot({0, 0});
    // The text starts at 306, which is the picture's 12 + 270 plus a gap of 24, and keeps 224 free
    // at the right for result and difficulty, which take up 150 + 70 = 220. On a card 700 wide
    // that leaves 700 - 530 = 170 units, hence the shrinking.
    title.GetRect().SetSizeDelta({-306 - 224, -26});
    title.GetRect().SetAnchoredPosition({306, 0});
    Text& composer = Build::AddText(node, "ComposerName", "", TextRole::Caption);
    composer.SetColor(theme.Colors.TextSecondary);
    composer.SetAlignment(TextAnchor::UpperLeft);
    composer.SetWrap(false);
    composer.SetShrinkToFit(true, 16);
    composer.GetRect().SetAnchors({0, 0}, {1, 0.5f});
    composer.GetRect().SetPivot({0, 1});
    composer.GetRect().SetSizeDelta({-306 - 224, -30});
    composer.GetRect().SetAnchoredPosition({306, -8});

    // The best result, its combo state under it, beside the difficulty.
    RectTransform& best = CreateUiNode(node, "Best");
    best.Place(Anchor::Right, {-150, 0}, {70, 140});
    std::vector<Image*> results = AddResultBadges(best.GetNode(), art->resultBadge, {-3, -12}, 64);
    Text& combo = AddComboTag(best.GetNode(), {3, 12});
    // No result is shown yet, so the whole tag starts hidden, not just its text.
    combo.GetNode().Parent()->SetActive(false);

    // The difficulty: its badge above its rating, at the right end.
    Image& badge = Build::AddImage(node, "Harder", theme.Colors.Accent);
    Build::Place(badge, Anchor::Right, {-30, 36}, {92, 36});
    badge.SetRaycastTarget(false);
    Text& abbreviation = AddBadgeText(badge.GetNode());
    Text& rating = Build::AddText(node, "Difficulty", "-", TextRole::Number);
    rating.SetFontSize(52);
    rating.SetAlignment(TextAnchor::MiddleCenter);
    rating.SetWrap(false);
    Build::Place(rating, Anchor::Right, {-30, -22}, {92, 64});

    SelectLevelCard& card = node.AddComponent<SelectLevelCard>();
    // Listed in the member order of Parts. The art is moved only here because the lock icon and
    // the result badges above still read it.
    card.Build({rect, button, selected, locked, badge, std::move(results), combo, title, composer,
                abbreviation, rating, picture},
               std::move(art));
    return card;
}

}  // namespace TOVAMI::GameUI::Central
