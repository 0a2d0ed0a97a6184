#pragma once
// The difficulty selector of the level panel: one two-state button per difficulty (button i for
// the flag 1 << i: Easy, Parallel, Rhythm, Havoc, and Error, which only the levels that have an
// Error chart show), of which only those the selected level offers are shown and the current
// difficulty's is on. The current difficulty is kept in the profile
// ("LevelSelect_LastHarder") and read once per run.

#include <array>
#include <optional>
#include <string_view>

#include "common/SceneSingleton.h"
#include "engine/Tween.h"
#include "profile/LevelHarder.h"

namespace TOVAMI::Engine::UI {
class RectTransform;
class Text;
class TwoStateButton;
}  // namespace TOVAMI::Engine::UI
namespace TOVAMI::Data {
class LevelData;
}

namespace TOVAMI::GameUI::Central {

class LevelHarderSelector final : public Utils::Singleton::SceneSingleton<LevelHarderSelector> {
public:
    static constexpr int ButtonCount = 5;
    static constexpr float ButtonOffset = -125;  // canvas units between two buttons
    static constexpr float AnimSeconds = 0.25f;
    static constexpr std::string_view LastHarderKey = "LevelSelect_LastHarder";

    // What a button is made of: the button, the picture that moves, and the text that shows the
    // selected level's rating for the button's difficulty.
    struct HarderButton {
        Engine::UI::TwoStateButton* Button = nullptr;
        Engine::UI::RectTransform* Picture = nullptr;
        Engine::UI::Text* Rating = nullptr;
    };
    void Init(const std::array<HarderButton, ButtonCount>& buttons) { harderButtons_ = buttons; }
    const std::array<HarderButton, ButtonCount>& Buttons() const { return harderButtons_; }

    // The current difficulty: read from the profile on first use (Easy when none is stored).
    static Data::LevelHarder CurrentHarder();
    // Stores `harder` and refreshes an open level panel; a value that is not exactly one flag is
    // refused with the error "<value> is not a single harder!!!".
    static void SetCurrentHarder(Data::LevelHarder harder);
    // The difficulties of the selected level.
    static Data::LevelHarder ValidHarder() { return ValidHarderSlot(); }
    // Switches to the highest difficulty of `validHarder` when the current one is not among them,
    // shows the buttons of `validHarder` only, the current one on.
    static void SetValidHarder(Data::LevelHarder validHarder);
    // Sets the current difficulty and turns its button on, the others off.
    static void ChangeHarder(Data::LevelHarder harder, std::optional<float> duration = std::nullopt);
    // Moves every button's picture to its place in the column (button i at i × ButtonOffset) over
    // `duration` seconds (AnimSeconds when none), easing out.
    static void HarderAnim(int index, std::optional<float> duration = std::nullopt);
    // Shows `level`'s rating of each difficulty on its button ("" without a level).
    static void ShowRatings(const Data::LevelData* level);

    // Forgets the difficulty read from the profile and the valid set (tests: a new run).
    static void ResetStatics();

protected:
    void Start() override;

private:
    static std::optional<Data::LevelHarder>& LevelHarderSlot();
    static Data::LevelHarder& ValidHarderSlot();
    void ShowButtons(Data::LevelHarder valid) const;
    void SwitchButtons(int index) const;

    std::array<HarderButton, ButtonCount> harderButtons_{};
    std::array<Engine::Tween, ButtonCount> _buttonTween{};
};

// "Easy", "Easy, Parallel", "0", or the number for bits that name no difficulty.
std::string HarderFlagName(Data::LevelHarder harder);

}  // namespace TOVAMI::GameUI::Central
