// The score display: texts, colours and combo animation per judgement, the record's creation at
// the start of play, and the completion display once the last note is judged.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "chart/ChartData.h"
#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/HeadlessAudio.h"
#include "engine/ui/Text.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ScoreManager.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay {
namespace {

using Managers::ScoreManager;
using Combo = ScoreRecord::ComboState;

Engine::EngineServices WithSilentAudio() {
    Engine::EngineServices services;
    services.AudioOutput = std::make_unique<Engine::Headless::HeadlessAudioDevice>(60);
    return services;
}

// A score display with every text, the completion display and a judgement manager to listen to.
class ScoreDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        Global::GlobalSettings settings;
        settings.MusicVolume = 0.3f;
        Global::GlobalSettings::UseSettings(settings);
        Managers::LevelManager::LevelData.reset();

        Engine::Scene& scene = app.GetScenes().ActiveScene();
        judgement = &scene.CreateNode("Judgement").AddComponent<Managers::JudgementManager>();
        // Fields are set before the manager's start step, as the scene builder does.
        Engine::Node& hud = scene.CreateNode("Score");
        hud.SetActive(false);
        score = &hud.AddComponent<ScoreManager>();
        score->scoreText = &Label(hud, "score", "?");
        score->comboText = &Label(hud, "combo", "?");
        score->comboName = &Label(hud, "comboName", "?");
        score->accText = &Label(hud, "acc", "");
        score->autoPlayText = &Label(hud, "autoplay", "AUTO");
        score->completeAnimText = &Label(hud, "complete", "");
        completion = &hud.CreateChild("completion");
        completion->SetActive(false);
        score->completeAnimPlayer = completion;
        music = std::make_unique<Engine::Audio::AudioSource>(app.GetAudio()->GetMixer());
        score->completeMusicSource = music.get();
        score->comboText->SetColor(Engine::Color(0.2f, 0.2f, 0.2f, 0.4f));
        hud.SetActive(true);
    }
    void TearDown() override { Managers::LevelManager::LevelData.reset(); }

    static Engine::UI::Text& Label(Engine::Node& parent, std::string name, std::string text) {
        auto& label = parent.CreateChild(std::move(name)).AddComponent<Engine::UI::Text>();
        label.SetText(std::move(text));
        return label;
    }
    void Judge(std::initializer_list<HitAccuracy> accuracies) {
        for (HitAccuracy a : accuracies) judgement->OnNoteJudged.Invoke(Data::NoteType::Click, a);
    }
    void JudgeMany(int count, HitAccuracy accuracy) {
        for (int i = 0; i < count; ++i) judgement->OnNoteJudged.Invoke(Data::NoteType::Click, accuracy);
    }

    Engine::Application app{WithSilentAudio()};
    Managers::JudgementManager* judgement = nullptr;
    ScoreManager* score = nullptr;
    Engine::Node* completion = nullptr;
    std::unique_ptr<Engine::Audio::AudioSource> music;
};

TEST_F(ScoreDisplay, SceneStartShowsZerosAndHidesTheAutoplayMarker) {
    EXPECT_EQ(score->scoreText->GetText(), "0000000");
    EXPECT_EQ(score->comboText->GetText(), "0");
    EXPECT_FALSE(score->autoPlayText->GetNode().ActiveSelf());
    EXPECT_EQ(score->CurrentScoreRecord, nullptr);
    // No record yet: a judgement changes nothing.
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(score->comboText->GetText(), "0");
}

TEST_F(ScoreDisplay, EveryJudgementUpdatesTextsColourAndAnimation) {
    score->BeginRecord(4);
    EXPECT_EQ(score->comboName->GetText(), "COMBO");

    struct Step {
        HitAccuracy accuracy;
        const char *combo, *score, *acc;
        Engine::Color rgb;
        const char* anim;
    };
    const Engine::Color green(0.86f, 1.0f, 0.55f, 1), blue(0.49f, 0.84f, 1.0f, 1), white(1, 1, 1, 1);
    const std::vector<Step> steps = {
        {HitAccuracy::Precise, "1", "0500000", "100.00%", green, "ComboAdd"},
        {HitAccuracy::Great, "2", "0875000", "75.00%", blue, "ComboAdd"},
        {HitAccuracy::Blur, "0", "0975000", "50.00%", white, "ComboFail"},
        {HitAccuracy::Precise, "1", "1475000", "62.50%", white, "ComboAdd"},
    };
    for (const Step& step : steps) {
        Judge({step.accuracy});
        const std::string at = std::string("after ") + std::string(ToString(step.accuracy));
        EXPECT_EQ(score->comboText->GetText(), step.combo) << at;
        EXPECT_EQ(score->scoreText->GetText(), step.score) << at;
        EXPECT_EQ(score->accText->GetText(), step.acc) << at;
        EXPECT_EQ(score->LastComboAnimState, step.anim) << at;
        const Engine::Color c = score->comboText->GetColor();
        EXPECT_EQ(c.r, step.rgb.r) << at;
        EXPECT_EQ(c.g, step.rgb.g) << at;
        EXPECT_EQ(c.b, step.rgb.b) << at;
        EXPECT_EQ(c.a, 0.4f) << at;  // alpha kept
    }
    EXPECT_EQ(score->CurrentScoreRecord->ToCombo(true), 2);
    // Every note judged, but a C result: no completion.
    EXPECT_FALSE(score->isCompleted);
    EXPECT_FALSE(completion->ActiveSelf());
}

struct CompletionCase {
    const char* name;
    int noteCount, precise, great, blur;
    bool completes;
    const char* text;
};

// Names the case in failure messages instead of its bytes.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class Completion : public ScoreDisplay, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(Completion, ShowsTheComboStateOnlyFromLevelSUp) {
    const CompletionCase& c = GetParam();
    score->BeginRecord(c.noteCount);
    JudgeMany(c.precise, HitAccuracy::Precise);
    JudgeMany(c.great, HitAccuracy::Great);
    JudgeMany(c.blur, HitAccuracy::Blur);
    EXPECT_EQ(score->isCompleted, c.completes);
    EXPECT_EQ(completion->ActiveSelf(), c.completes);
    EXPECT_EQ(score->completeAnimText->GetText(), c.text);
    EXPECT_EQ(music->Volume(), c.completes ? 0.3f : 1.0f);
    EXPECT_EQ(score->CompletedState.has_value(), c.completes);
}

INSTANTIATE_TEST_SUITE_P(
    States, Completion,
    ::testing::Values(CompletionCase{"AllPrecise", 3, 3, 0, 0, true, "ALL PRECISE"},
                      CompletionCase{"FullComboExp", 50, 49, 1, 0, true, "FULL COMBO"},
                      CompletionCase{"AllClearEx", 100, 99, 0, 1, true, "ALL CLEAR"},
                      // Full combo at level A: below S, nothing shows.
                      CompletionCase{"FullComboA", 3, 2, 1, 0, false, ""},
                      CompletionCase{"NotYetLast", 4, 3, 0, 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreDisplay, CompletionIsCheckedAgainUntilShownThenOnlyOnce) {
    score->BeginRecord(2);
    Judge({HitAccuracy::Precise, HitAccuracy::Blur});  // all judged, 1,200,000: failed
    EXPECT_FALSE(score->isCompleted);

    Judge({HitAccuracy::Precise});  // more notes than declared: 2,200,000
    ASSERT_TRUE(score->isCompleted);
    EXPECT_EQ(score->CompletedState, Combo::AllClear);
    EXPECT_EQ(score->completeAnimText->GetText(), "ALL CLEAR");

    score->completeAnimText->SetText("");
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(score->completeAnimText->GetText(), "");
}

TEST_F(ScoreDisplay, StartStepCreatesTheRecordOfThePlayedChart) {
    auto level = std::make_shared<Data::LevelData>();
    level->UsingChart = std::make_shared<Data::ChartData>();
    level->UsingChart->NoteCount = 7;
    Managers::LevelManager::LevelData = level;
    app.StepFrame(1.0 / 60);
    ASSERT_NE(score->CurrentScoreRecord, nullptr);
    EXPECT_EQ(score->CurrentScoreRecord->NoteCount, 7);

    // A new record (a restart) listens once, not twice.
    score->BeginRecord(7);
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(score->CurrentScoreRecord->JudgedNoteCount(), 1);
}

TEST_F(ScoreDisplay, StopsListeningWhenDestroyed) {
    score->BeginRecord(5);
    const std::shared_ptr<ScoreRecord> record = score->CurrentScoreRecord;
    Engine::DestroyImmediate(score->GetNode());
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(record->JudgedNoteCount(), 0);
}

TEST(ScoreAccuracyText, TwoDecimalsHalvesToEven) {
    struct Case {
        float percent;  // accuracy × 100, exact in float32
        const char* text;
    };
    for (const Case& c : {Case{99.0f, "99.00%"}, Case{100.0f, "100.00%"}, Case{0.0f, "0.00%"},
                          Case{12.125f, "12.12%"}, Case{12.375f, "12.38%"}, Case{50.625f, "50.62%"},
                          Case{83.875f, "83.88%"}}) {
        const float accuracy = c.percent / 100.0f;
        if (accuracy * 100.0f != c.percent) continue;  // not a float32 half: nothing to show
        EXPECT_EQ(ScoreManager::FormatAccuracy(accuracy), c.text) << c.percent;
    }
    EXPECT_EQ(ScoreManager::FormatAccuracy(2.0f / 3.0f), "66.67%");
}

}  // namespace
}  // namespace TOVAMI::Gameplay
