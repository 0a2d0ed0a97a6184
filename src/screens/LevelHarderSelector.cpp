/*
 * Keeps the current difficulty and the set the selected level offers in static slots, and mirrors
 * them on a column of buttons. A click runs ChangeHarder, which stores the value, tells an open
 * level panel, then updates button states and picture positions. The panel answers by selecting
 * its level again, which comes back here through SetValidHarder and ShowRatings. The static calls
 * also work without a selector in the scene: the values are kept and the drawing is skipped.
 */
#include "screens/LevelHarderSelector.h"

#include <string>

#include "common/TweenHelper.h"
#include "engine/Log.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "profile/LevelData.h"
#include "profile/LevelDataHelper.h"
#include "profile/TovPrefs.h"
#include "screens/LevelPanel.h"

namespace TOVAMI::GameUI::Central {

using Data::LevelDataHelper;
using Data::LevelHarder;

namespace {
LevelHarder FlagOf(int index) {
    return static_cast<LevelHarder>(1 << index);
}
// A lone bit disappears when ANDed with the number below it: 4 & 3 is 0, while 6 & 5 leaves 4.
// Zero and negative values fail the first test.
bool IsSingleFlag(LevelHarder harder) {
    const std::int32_t value = Data::ToInt(harder);
    return value > 0 && (value & (value - 1)) == 0;
}
}  // namespace

std::string HarderFlagName(LevelHarder harder) {
    static constexpr std::pair<LevelHarder, const char*> Names[] = {
        {LevelHarder::Easy, "Easy"},   {LevelHarder::Parallel, "Parallel"}, {LevelHarder::Rhythm, "Rhythm"},
        {LevelHarder::Havoc, "Havoc"}, {LevelHarder::Error, "Error"},       {LevelHarder::Test, "Test"},
    };
    const std::int32_t value = Data::ToInt(harder);
    // Collects the bits that found a name. If a bit of the value is left over, the partial list is
    // dropped and the whole number is returned.
    std::int32_t named = 0;
    std::string text;
    for (const auto& [flag, name] : Names) {
        if (!Data::HasAll(harder, flag)) continue;
        named |= Data::ToInt(flag);
        text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return value != 0 && named == value ? text : std::to_string(value);
}

// An empty slot means the profile has not been read yet in this run.
std::optional<LevelHarder>& LevelHarderSelector::LevelHarderSlot() {
    static std::optional<LevelHarder> harder;
    return harder;
}

LevelHarder& LevelHarderSelector::ValidHarderSlot() {
    static LevelHarder valid = LevelHarder::None;
    return valid;
}

void LevelHarderSelector::ResetStatics() {
    LevelHarderSlot().reset();
    ValidHarderSlot() = LevelHarder::None;
}

LevelHarder LevelHarderSelector::CurrentHarder() {
    std::optional<LevelHarder>& harder = LevelHarderSlot();
    if (!harder) harder = static_cast<LevelHarder>(TOVAMI::Global::TovPrefs::GetInt(LastHarderKey, 1));
    return *harder;
}

void LevelHarderSelector::SetCurrentHarder(LevelHarder harder) {
    // Refused before anything is written, so the slot and the profile keep their earlier value.
    if (!IsSingleFlag(harder)) {
        Engine::Log::Error(HarderFlagName(harder) + " is not a single harder!!!");
        return;
    }
    LevelHarderSlot() = harder;
    TOVAMI::Global::TovPrefs::SetInt(LastHarderKey, Data::ToInt(harder));
    // Comes after the store because the panel ignores the argument's value and reads CurrentHarder
    // again.
    if (SelectLevelPanel* panel = SelectLevelPanel::Instance(); panel && panel->isOpened())
        panel->UpdateHarder(harder);
}

void LevelHarderSelector::Start() {
    for (int i = 0; i < ButtonCount; ++i)
        if (Engine::UI::TwoStateButton* button = harderButtons_[static_cast<std::size_t>(i)].Button) {
            // SwitchButtons sets the states from the chosen index; a button that flipped itself
            // would go off when the current difficulty is clicked again.
            button->SetFlipOnClick(false);
            button->OnClick().Add([i] { ChangeHarder(FlagOf(i)); });
        }
    ChangeHarder(CurrentHarder(), 0.0f);
    ShowButtons(ValidHarder());
}

void LevelHarderSelector::ChangeHarder(LevelHarder harder, std::optional<float> duration) {
    SetCurrentHarder(harder);
    LevelHarderSelector* selector = Instance();
    // SetCurrentHarder refuses a bad value without telling its caller, so the flag is tested again
    // before it is turned into an index.
    if (!selector || !IsSingleFlag(harder)) return;
    const int index = LevelDataHelper::Index(harder);
    selector->SwitchButtons(index);
    HarderAnim(index, duration);
}

void LevelHarderSelector::SwitchButtons(int index) const {
    for (int i = 0; i < ButtonCount; ++i)
        if (Engine::UI::TwoStateButton* button = harderButtons_[static_cast<std::size_t>(i)].Button)
            button->SetState(i == index);
}

void LevelHarderSelector::HarderAnim(int /*index*/, std::optional<float> duration) {
    LevelHarderSelector* selector = Instance();
    if (!selector) return;
    for (int i = 0; i < ButtonCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        Engine::Tween& tween = selector->_buttonTween[slot];
        // Ends the movement still running, so that two tweens do not pull one picture.
        tween.Kill();
        if (Engine::UI::RectTransform* picture = selector->harderButtons_[slot].Picture)
            tween = Utils::TweenHelper::DoAnchorPos(*picture, {0, static_cast<float>(i) * ButtonOffset},
                                                    duration.value_or(AnimSeconds));
    }
}

void LevelHarderSelector::SetValidHarder(LevelHarder validHarder) {
    // Brings the current difficulty into the set before the buttons are drawn, as ShowButtons
    // reads it to decide which is on. An empty set leaves the choice as it was.
    if (validHarder != LevelHarder::None && (validHarder & CurrentHarder()) == LevelHarder::None)
        ChangeHarder(LevelDataHelper::Max(validHarder));
    if (LevelHarderSelector* selector = Instance()) selector->ShowButtons(validHarder);
    ValidHarderSlot() = validHarder;
}

void LevelHarderSelector::ShowButtons(LevelHarder valid) const {
    const LevelHarder current = CurrentHarder();
    for (int i = ButtonCount - 1; i >= 0; --i) {
        Engine::UI::TwoStateButton* button = harderButtons_[static_cast<std::size_t>(i)].Button;
        if (!button) continue;
        button->GetNode().SetActive(Data::HasAll(valid, FlagOf(i)));
        const bool on = FlagOf(i) == current;
        if (button->IsOn() != on) button->SetState(on);
    }
}

void LevelHarderSelector::ShowRatings(const Data::LevelData* level) {
    LevelHarderSelector* selector = Instance();
    if (!selector) return;
    for (int i = 0; i < ButtonCount; ++i) {
        Engine::UI::Text* rating = selector->harderButtons_[static_cast<std::size_t>(i)].Rating;
        if (!rating) continue;
        const auto slot = static_cast<std::size_t>(i);
        // The rating list may be shorter than the column: with four entries, button 4 gets an
        // empty text, as do the five buttons when there is no level.
        const bool rated = level && slot < level->levelDifficulty.size();
        rating->SetText(rated ? LevelDataHelper::GetDifficultyName(level->levelDifficulty[slot])
                              : std::string());
    }
}

}  // namespace TOVAMI::GameUI::Central
