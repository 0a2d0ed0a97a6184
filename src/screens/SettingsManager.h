#pragma once
// The settings scene's manager: the page buttons and pages, back (to the scene that opened the
// settings), test play, and the tutorial, which the back button also starts while it was never
// played.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/SceneSingleton.h"
#include "engine/Tween.h"
#include "profile/LevelData.h"

namespace TOVAMI::Engine::UI {
class Button;
class TwoStateButton;
}  // namespace TOVAMI::Engine::UI
namespace TOVAMI::Global {
class GlobalSettings;
}

namespace TOVAMI::GameUI::Settings {

class SettingsPanelBase;

class SettingsManager final : public Utils::Singleton::SceneSingleton<SettingsManager> {
public:
    // The level data asset of the tutorial level.
    static constexpr std::string_view TutorialLevelPath = "Levels/Beginner/Tutorial/LevelData";
    // The profile flag of a tutorial played once.
    static constexpr std::string_view PlayedTutorialKey = "PublicBeta_PlayedTutorial";

    struct View {
        std::vector<Engine::UI::TwoStateButton*> pageSelectButtons;  // one per page
        std::vector<SettingsPanelBase*> settingPages;                // in page order
        Engine::UI::Button& backButton;
        Engine::UI::Button& testplayButton;
        std::string tutorialObject{TutorialLevelPath};
    };
    void Init(View view);

    // The settings being edited: the shared ones (changed through GlobalSettings::Change).
    static const TOVAMI::Global::GlobalSettings& EditingSettings();
    // Stores the settings.
    static void Save();
    // Saves, then loads the tutorial level's Easy chart and music and plays it; the play returns
    // to Home.
    static void StartTutorial();
    // False only when the device reports that the network cannot be reached.
    static bool CanConnectWeb();
    // The tutorial was played once (EntryManager's flag).
    static bool PlayedTutorial();
    static void SetPlayedTutorial(bool played);

    // The page buttons' vertical positions with page `index` open.
    static std::vector<float> PageButtonPositions(int index, int count);

    // Opens page `index` and closes the others (nothing when it is open already).
    void SelectPage(int index);
    int lastPageIndex() const { return lastPageIndex_; }
    // The back button (and Escape): the tutorial when it was never played, else the scene to go
    // back to.
    void Back();
    void TestPlay();
    const View& Parts() const { return *view_; }

protected:
    void Start() override;

private:
    void PlacePageButtons(float duration);

    std::unique_ptr<View> view_;
    std::vector<Engine::Tween> buttonGlides_;
    int lastPageIndex_ = 0;
};

}  // namespace TOVAMI::GameUI::Settings
