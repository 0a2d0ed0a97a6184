/*
 * Runs the chapter and level panels in a small loop of scenes: home, chapter row, level column, a
 * play, a result, and back. BuildSelectionScene puts the three panels under one manager, and
 * BuildStandInResult stores the finished play and leaves after a delay. StartDemo prepares
 * services, theme and scene registrations, in that order, before it asks TransitionManager for the
 * first panel. The scenes share no object here; they pass data through statics such as
 * PlayHandOff, JumpDict and the level panel's chapter data.
 */
#include "app/SelectionDemo.h"

// Ahead of the headers that declare GameUI::Global, which would hide the names these take from
// TOVAMI::Global.
#include "screens/CentralPanelManager.h"
#include "screens/ChapterPanel.h"
#include "screens/LevelPanel.h"
#include "screens/ReturnTargets.h"
#include "screens/TransitionManager.h"

#include <exception>
#include <string>
#include <vector>

#include "app/GameScenes.h"
#include "common/GameTheme.h"
#include "common/SceneDatabase.h"
#include "common/Utility.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlaySession.h"
#include "localisation/LanguageManager.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "app/GameServices.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalUnlockSystem.h"

namespace TOVAMI::App {

using namespace Engine::UI;
using Engine::TextAnchor;
using Engine::Vector2;
namespace Colors = Engine::Colors;
using Build::TextRole;
using GameUI::TransitionManager;
using GameUI::TransitionType;
using GameUI::Central::CentralPanelBase;
using Global::SceneDatabase;

namespace {

// The Home panel of the stand-in scene: the game's name and the way into the chapter row.
class StandInHome final : public CentralPanelBase {
public:
    // Must run before OnPanelInit, which dereferences the button.
    void Init(Button& freeMode) { freeMode_ = &freeMode; }
    Global::SceneName GetSceneName() const override { return SceneDatabase::Home; }

protected:
    void OnPanelInit() override {
        freeMode_->OnClick().Add([] {
            TransitionManager::DoScene(SceneDatabase::SelectChapter, TransitionType::Loading);
            // The dictionary is keyed by the scene's State, so SelectChapter must have one.
            CentralPanelBase::JumpDict[*SceneDatabase::SelectChapter.State] = SceneDatabase::Home;
        });
    }
    void OnPanelOpen() override {
        GameUI::Central::RecordReturnTargets(SceneDatabase::Home, {});
        // Puts the focus on the single button each time the panel opens, so that it can be used
        // without a pointer.
        if (EventSystem* events = EventSystem::Current()) events->Focus(freeMode_);
    }
    void OnPanelClose() override {}

private:
    Button* freeMode_ = nullptr;
};

// Creates the panel and hands the button out twice: to the component through Init, and to the
// caller through `freeMode`, which ends up in the scene's view.
StandInHome& BuildHome(Engine::Node& parent, Button*& freeMode) {
    RectTransform& root = CreateUiNode(parent, "HomePanel");
    root.Stretch();
    StandInHome& home = root.GetNode().AddComponent<StandInHome>();
    Text& title = Build::AddText(root.GetNode(), "Title", "TOVAMI", TextRole::Display);
    title.SetOutline(2, Theme::Current().Colors.TextOutline);
    title.SetAlignment(TextAnchor::MiddleCenter);
    Build::Place(title, Anchor::Center, {0, 120}, {900, 120});
    Button& button = Build::AddButton(root.GetNode(), "FreeMode",
                                      Language::LanguageManager::Translate("selection.freemode"));
    Build::Place(button, Anchor::Center, {0, -60}, {420, 96});
    home.Init(button);
    freeMode = &button;
    return home;
}

// What the result screen does with a finished play, without its screen: the record becomes the
// best result when it is, the profile is saved, and the way back is the one the panels recorded.
class StandInResult final : public Engine::Component {
public:
    // Must run before Start, which reads the delay and writes the result through `line_`.
    void Init(float seconds, Text& line) {
        seconds_ = seconds;
        line_ = &line;
    }

protected:
    void Start() override {
        // Without a finished play, or with one that lacks its level or record, nothing is stored
        // and the text line stays empty; the timer below still leads back.
        if (const auto& result = Gameplay::PlayHandOff::LastResult();
            result && result->LevelData && result->ScoreRecord) {
            const Data::LevelData& level = *result->LevelData;
            // Set before the commit, so that the record is already marked as played when it is
            // stored.
            result->ScoreRecord->IsPlayed = true;
            Global::GlobalResultSave::CommitPerformance(level.identifier, level.UsingLevelHarder,
                                                        result->ScoreRecord);
            // The steps go from the committed record to the push and then the save, so the save
            // comes after both changes.
            Global::GlobalResultSave::PushPerformance(level.identifier, level.UsingLevelHarder);
            Global::GlobalResultSave::SavePerformances();
            Global::GlobalUnlockSystem::PutScoreRecord(result->ScoreRecord);
            line_->SetText(level.musicName + "   " + result->ScoreRecord->ToString());
        }
        // The target is looked up when the timer fires, not when the screen starts.
        Utils::Utility::WaitToDo(seconds_, [] {
            TransitionManager::DoScene(Gameplay::Managers::LevelManager::SceneToGo(),
                                       TransitionType::Loading);
        });
    }

private:
    float seconds_ = 1.5f;
    Text* line_ = nullptr;
};

}  // namespace

// The panels are built first because the manager takes their addresses. The returned view holds
// references to components in the scene, so it must not be used after the scene is gone.
SelectionSceneView BuildSelectionScene(Engine::Scene& scene,
                                       std::optional<std::vector<std::string>> chapterIds) {
    Canvas& canvas = Build::CreateCanvas(scene, "Central");
    Build::AddBackdrop(canvas.GetNode());
    Engine::Node& area = Build::AddSafeArea(canvas.GetNode()).GetNode();
    Button* freeMode = nullptr;
    StandInHome& home = BuildHome(area, freeMode);
    GameUI::Central::SelectChapterPanel& chapter =
        GameUI::Central::BuildChapterPanel(area, std::move(chapterIds));
    GameUI::Central::SelectLevelPanel& level = GameUI::Central::BuildLevelPanel(area);
    auto& manager =
        scene.CreateNode("CentralPanelManager").AddComponent<GameUI::Central::CentralPanelManager>();
    manager.Init({&home, &chapter, &level}, nullptr);
    return {manager, home, *freeMode, chapter, level};
}

void BuildStandInResult(Engine::Scene& scene, float seconds) {
    Canvas& canvas = Build::CreateCanvas(scene, "Result");
    Build::AddBackdrop(canvas.GetNode());
    Text& title = Build::AddText(canvas.GetNode(), "Title", "RESULT", TextRole::Display);
    title.SetAlignment(TextAnchor::MiddleCenter);
    Build::Place(title, Anchor::Center, {0, 80}, {900, 120});
    // Starts empty; StandInResult fills it with the song's name and the record.
    Text& line = Build::AddText(canvas.GetNode(), "Record", "", TextRole::Title);
    line.SetAlignment(TextAnchor::MiddleCenter);
    Build::Place(line, Anchor::Center, {0, -40}, {1400, 80});
    scene.CreateNode("StandInResult").AddComponent<StandInResult>().Init(seconds, line);
}

void RegisterSelectionScenes(Engine::SceneManager& scenes) {
    // The lambdas drop the builders' extra parameters, so the registered scenes use the defaults:
    // no chapter ids given, and 1.5 seconds on the result screen.
    scenes.Register(SceneDatabase::Home.Name, [](Engine::Scene& scene) { BuildSelectionScene(scene); });
    scenes.Register(SceneDatabase::Result.Name, [](Engine::Scene& scene) { BuildStandInResult(scene); });
    RegisterGameScenes(scenes);
}

namespace {

void StartDemo(Engine::Scene& scene, const Global::SceneName& panel) {
    Engine::Application& app = scene.App();
    // A GameManager that already exists means the services are there, so they are not installed a
    // second time.
    if (!Global::GameManager::Instance()) Global::GameServices::Install(app);
    GameUI::InstallGameTheme(std::string(GameUI::TextLanguageOf(Language::LanguageManager::UsingLanguage())));
    // The scene names must be registered before DoScene asks for one of them.
    RegisterSelectionScenes(app.GetScenes());
    // No transition object here: the central scene loads at once.
    TransitionManager::DoScene(panel, TransitionType::Loading);
}

}  // namespace

void BuildSelectionDemo(Engine::Scene& scene, const DemoSettings&) {
    StartDemo(scene, SceneDatabase::SelectChapter);
}

// The chapter data goes into the level panel's static before StartDemo, since the scene is loaded
// during that call. If Prelude cannot be loaded, the static is left as it was and the level column
// opens all the same. The panel receives a ChapterData object of its own, built from the asset's
// current data.
void BuildSelectionLevelsDemo(Engine::Scene& scene, const DemoSettings&) {
    // The level column of Prelude, as the chapter panel would open it.
    if (const auto asset = Data::ChapterDataObject::Load("Prelude"))
        GameUI::Central::SelectLevelPanel::SetChapterData(
            std::make_shared<Data::ChapterData>(asset->CurrentData()));
    StartDemo(scene, SceneDatabase::SelectLevel);
}

}  // namespace TOVAMI::App
