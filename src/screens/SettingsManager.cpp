/*
 * Runs the settings scene: it initialises the pages, keeps one of them selected and leads out to
 * the previous scene, test play or the tutorial. Init must hand over the view before Start, which
 * wires the buttons and opens the first page. After that lastPageIndex_ decides both which page is
 * shown and where the page buttons stand. Leaving through Back or TestPlay saves the settings
 * before the scene changes, and the tutorial is loaded by a coroutine that switches scenes once
 * its content is ready.
 */
#include "screens/SettingsManager.h"

// Before the headers of TOVAMI::GameUI::Global, which would hide TOVAMI::Global from its names.
#include "screens/TransitionManager.h"

#include "common/PopupManager.h"
#include "common/SceneDatabase.h"
#include "common/TweenHelper.h"
#include "common/UIUtility.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlaySession.h"
#include "localisation/LanguageManager.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"
#include "profile/TovPrefs.h"
#include "screens/SettingsAccount.h"
#include "screens/SettingsPanels.h"

namespace TOVAMI::GameUI::Settings {

using Profile = TOVAMI::Global::GlobalSettings;
using TOVAMI::Global::SceneDatabase;

namespace {

constexpr float PageButtonGlide = 0.25f;  // seconds

// Loads the tutorial's Easy chart, music and illustration on workers, then hands the level to the
// game scene; the play and its result return to Home.
Engine::Task<> PlayTutorial(std::string path) {
    const auto asset = Data::LevelDataObject::Load(path);
    if (!asset) {
        Engine::Log::Warning("The tutorial level is missing: " + path);
        co_return;
    }
    const std::shared_ptr<Data::LevelData> level = asset->CurrentData();
    // The illustration, chart and music are all requested before the first co_await, so the loads
    // can overlap instead of queueing one after another.
    const auto illustration = Engine::Resources::LoadAsync<Engine::Texture>(level->PathBase() + "/Illustration");
    const auto chart = Data::LevelDataHelper::LoadChartAsync(level, Data::LevelHarder::Easy);
    level->UsingLevelHarder = Data::LevelHarder::Easy;
    const auto music = Data::LevelDataHelper::LoadMusicClip(level);
    // These waits hold back the hand-off until all three loads have ended. Only the illustration
    // is taken from its result and stored here.
    co_await chart;
    co_await music;
    level->UsingIllustration = co_await illustration;
    // The level to play and the scene to return to are set before the transition, so both are in
    // place when the game scene starts.
    Gameplay::PlayHandOff::RequestPlay(level);
    Gameplay::Managers::LevelManager::SetSceneToDo(SceneDatabase::Home);
    TransitionManager::DoScene(SceneDatabase::Gameplay, TransitionType::Loading);
}

}  // namespace

const Profile& SettingsManager::EditingSettings() { return Profile::CurrentSettings(); }

void SettingsManager::Save() { Profile::SaveSettings(Profile::CurrentSettings()); }

bool SettingsManager::CanConnectWeb() { return SettingsAccount::Current().CanConnectWeb(); }

bool SettingsManager::PlayedTutorial() { return TOVAMI::Global::TovPrefs::GetBool(PlayedTutorialKey, false); }

void SettingsManager::SetPlayedTutorial(bool played) { TOVAMI::Global::TovPrefs::SetBool(PlayedTutorialKey, played); }

void SettingsManager::StartTutorial() {
    Save();
    SettingsManager* manager = Instance();
    // The scene's view may name another tutorial level; the constant serves when there is no
    // manager.
    const std::string path = manager ? manager->Parts().tutorialObject : std::string(TutorialLevelPath);
    Engine::Task<> play = PlayTutorial(path);
    if (manager) manager->Run(std::move(play));
}

std::vector<float> SettingsManager::PageButtonPositions(int index, int count) {
    // The layout depends on which page is open, so the buttons need placing again whenever the
    // index changes. The shift below moves them all by the same amount.
    std::vector<float> positions = Utils::UIUtility::GroupPosOnTop(index, count, -130, -30);
    for (float& y : positions) y += 270;
    return positions;
}

void SettingsManager::Init(View view) { view_ = std::make_unique<View>(std::move(view)); }

void SettingsManager::Start() {
    View& view = *view_;
    for (SettingsPanelBase* page : view.settingPages) {
        page->InitPanel();
        page->GetNode().SetActive(false);
    }
    for (std::size_t i = 0; i < view.pageSelectButtons.size(); ++i) {
        Engine::UI::TwoStateButton* button = view.pageSelectButtons[i];
        // A click must not toggle the button itself: SelectPage sets the states, and pressing the
        // open page's button has to leave it lit.
        button->SetFlipOnClick(false);
        button->SetState(static_cast<int>(i) == lastPageIndex_);
        button->OnClick().Add([this, i] { SelectPage(static_cast<int>(i)); });
    }
    PlacePageButtons(0);
    // Opened directly, because SelectPage returns early for the page that lastPageIndex_ already
    // names.
    if (!view.settingPages.empty()) view.settingPages[static_cast<std::size_t>(lastPageIndex_)]->OpenPanel();
    view.backButton.OnClick().Add([this] { Back(); });
    view.testplayButton.OnClick().Add([this] { TestPlay(); });

    // A first start may find the progress of another device in the cloud.
    if (!PlayedTutorial())
        SettingsAccount::Current().CountCloudSaves([](int saves) {
            // Zero also stands for being offline or not signed in, so the question appears only
            // when there is a save to fetch.
            if (saves <= 0) return;
            Global::Popup::PopupManager::PopupDoubleStatic(
                Language::LanguageManager::Translate("basic.gamesave.hasoldsave"), {},
                [] { SettingsAccount::Current().RetrieveCloudSave(); });
        });
}

void SettingsManager::PlacePageButtons(float duration) {
    const View& view = *view_;
    const std::vector<float> positions = PageButtonPositions(lastPageIndex_, static_cast<int>(view.pageSelectButtons.size()));
    // A quick second page change can come while buttons still glide. The old tweens are stopped
    // first, or two would pull the same button towards different heights.
    for (Engine::Tween& glide : buttonGlides_) glide.Kill();
    buttonGlides_.clear();
    for (std::size_t i = 0; i < view.pageSelectButtons.size() && i < positions.size(); ++i) {
        Engine::UI::RectTransform& rect = *Engine::UI::RectTransform::Of(view.pageSelectButtons[i]->GetNode());
        // Only the height changes; each button keeps its own horizontal position.
        const Engine::Vector2 target{rect.AnchoredPosition().x, positions[i]};
        if (duration <= 0) {
            rect.SetAnchoredPosition(target);
            continue;
        }
        buttonGlides_.push_back(Utils::TweenHelper::DoAnchorPos(rect, target, duration));
    }
}

void SettingsManager::SelectPage(int index) {
    View& view = *view_;
    if (index == lastPageIndex_ || index < 0 || index >= static_cast<int>(view.settingPages.size())) return;
    // Has to be set before PlacePageButtons, which reads it to work out the new layout.
    lastPageIndex_ = index;
    PlacePageButtons(PageButtonGlide);
    for (std::size_t i = 0; i < view.pageSelectButtons.size(); ++i)
        view.pageSelectButtons[i]->SetState(static_cast<int>(i) == index);
    view.settingPages[static_cast<std::size_t>(index)]->OpenPanel();
    // Every other page is closed, not just the previous one, so ClosePanel must cope with a page
    // that is not open.
    for (std::size_t i = 0; i < view.settingPages.size(); ++i)
        if (static_cast<int>(i) != index) view.settingPages[i]->ClosePanel();
}

void SettingsManager::Back() {
    if (PlayedTutorial()) {
        Save();
        TransitionManager::DoScene(SceneToGo(), TransitionType::Loading);
        return;
    }
    // StartTutorial saves the settings itself, so this branch needs no Save. The flag is set right
    // after the start is requested, without waiting for the play to end, and the next Back leaves
    // normally.
    StartTutorial();
    SetPlayedTutorial(true);
}

void SettingsManager::TestPlay() {
    Save();
    TransitionManager::DoScene(SceneDatabase::Testplay, TransitionType::Loading);
}

}  // namespace TOVAMI::GameUI::Settings
