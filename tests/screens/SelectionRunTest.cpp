// A scripted run of the menus around one play: from the Home panel into the chapter row, a
// chapter, a level and its difficulty, the play itself (the scripted player hits every note), the
// result, and back to the level column, where the level's card now shows its best result.

#include "SelectionFixture.h"

#include "gameplay/BotPlayer.h"
#include "gameplay/LevelManager.h"
#include "screens/SelectLevelCard.h"

namespace TOVAMI::Testing {
namespace {

using Data::LevelHarder;
using Gameplay::ScoreRecord;
using GameUI::Central::LevelHarderSelector;
using GameUI::Central::SelectLevelPanel;

TEST_F(SelectionTest, FromHomeThroughAChapterAndALevelIntoPlayAndBackWithTheBestResultOnItsCard) {
    Engine::Headless::HeadlessOptions options;
    options.Fps = 30;
    options.InputFront =
        [](Engine::Headless::ScriptedInput& scripted) -> std::unique_ptr<Engine::IInputSource> {
        return std::make_unique<Gameplay::BotPlayer>(Gameplay::BotMode{}, &scripted);
    };
    Start({}, options);
    Enter(SceneDatabase::Home);

    // Home → the chapter row → Prelude with the keys.
    auto* home = GameUI::Central::CentralPanelManager::Instance()->centralPanels().front();
    Tap(*home->GetNode().Find("FreeMode"));
    Host().StepSeconds(0.6);
    ASSERT_TRUE(IsOpen(SceneDatabase::SelectChapter));
    Key(Engine::KeyCode::RightArrow);
    Host().StepSeconds(0.3);
    EXPECT_EQ(Chapter().Part().chapterName.GetText(), "Prelude");
    Key(Engine::KeyCode::Return);
    Host().StepSeconds(0.6);
    ASSERT_TRUE(IsOpen(SceneDatabase::SelectLevel));

    // Tidepool, on Easy.
    const int tidepool = 3;
    ASSERT_EQ(SelectLevelPanel::LevelData().at(tidepool)->identifier, "Tidepool");
    Tap(Level().LevelCardsCache().at(tidepool)->Part().targetButton);
    Tap(*LevelHarderSelector::Instance()->Buttons()[0].Picture);
    ASSERT_TRUE(Host().StepUntil([&] { return !Level().IsLoadingPreviewClip(); }, 60));
    EXPECT_EQ(Level().LastIndex(), tidepool);
    EXPECT_EQ(LevelHarderSelector::CurrentHarder(), LevelHarder::Easy);
    EXPECT_EQ(Level().LevelCardsCache()[tidepool]->ShownResult(), -1) << "never played";

    Tap(Level().Part().startButton);
    ASSERT_TRUE(
        Host().StepUntil([] { return Gameplay::Managers::LevelManager::Instance() != nullptr; }, 120));
    // The play, the result, and the way back the level panel recorded.
    ASSERT_TRUE(Host().StepUntil([&] { return IsOpen(SceneDatabase::SelectLevel); }, 30 * 120));
    Host().StepSeconds(0.6);

    const auto best = Global::GlobalResultSave::FindPerformance("Tidepool", LevelHarder::Easy);
    ASSERT_TRUE(best->IsPlayed);
    EXPECT_EQ(best->ToComboState(), ScoreRecord::ComboState::AllPrecise);
    EXPECT_EQ(Level().LastIndex(), tidepool) << "the level panel opens on the level played";
    const auto* card = Level().LevelCardsCache().at(tidepool);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->ShownResult(), static_cast<int>(best->ToResultLevel()));
    EXPECT_TRUE(
        card->Part().results[static_cast<std::size_t>(best->ToResultLevel())]->GetNode().ActiveSelf());
    EXPECT_EQ(card->Part().comboText.GetText(), "AP");
    EXPECT_EQ(Level().Part().scoreText.GetText(), best->ToString());
    EXPECT_EQ(Level().Part().accuracyText.GetText(), "ACC 100.00%");
}

}  // namespace
}  // namespace TOVAMI::Testing
