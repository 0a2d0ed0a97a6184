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
#include "engine/audio/AudioClip.h"
#include "engine/headless/HeadlessAudio.h"
#include "engine/ui/Group.h"
#include "engine/ui/Text.h"
#include "gameplay/GameHud.h"
#include "gameplay/JudgementManager.h"
#include "GameplayFixture.h"
#include "gameplay/ScoreManager.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay {
namespace {

using Managers::ScoreManager;
using Combo = ScoreRecord::ComboState;

// The tests read the volume, play state and position of the completion sound, so the application
// they run in needs an audio engine. A headless device gives it one without sound hardware. Both
// users of this helper pass the result straight to the Application constructor.
Engine::EngineServices WithSilentAudio() {
    Engine::EngineServices services;
    services.AudioOutput = std::make_unique<Engine::Headless::HeadlessAudioDevice>(60);
    return services;
}

// Puts the text on a child node of its own, so that hiding one label by its node leaves its
// siblings alone. The returned reference belongs to that node and dies with it.
Engine::UI::Text& Label(Engine::Node& parent, std::string name, std::string text) {
    auto& label = parent.CreateChild(std::move(name)).AddComponent<Engine::UI::Text>();
    label.SetText(std::move(text));
    return label;
}

// A score display of `parts`' play with every text, a combo animator and group, and a completion
// display with one clip per combo state and a 4-second sting, as the game scene builds them.
ScoreManager& AddScoreDisplay(Engine::Application& app, Testing::PlayParts& parts) {
    Engine::Node& hud = app.GetScenes().ActiveScene().CreateNode("Score");
    // The manager starts once it is wired, as in the game scene.
    hud.SetActive(false);
    ScoreManager& score = hud.AddComponent<ScoreManager>();
    Engine::Node& combo = hud.CreateChild("comboDisplay");
    auto& comboAnim = combo.AddComponent<HudAnimator>();
    comboAnim.AddClip(std::string(HudClips::ComboAdd), 0.12f);
    comboAnim.AddClip(std::string(HudClips::ComboFail), 0.4f);
    Engine::Node& completion = hud.CreateChild("completion");
    // Hidden from the start, so that a test finding the node active knows the manager has shown
    // the banner.
    completion.SetActive(false);
    auto& completeAnim = completion.AddComponent<HudAnimator>();
    // A test that steps more than three seconds past the completion sees the node hide itself,
    // because of the clip length and HideAtEnd set here.
    for (std::string_view name : {HudClips::CompleteAp, HudClips::CompleteFc, HudClips::CompleteAc})
        completeAnim.AddClip(std::string(name), 3.0f).HideAtEnd();
    constexpr int rate = Engine::Audio::AudioConfiguration{}.SampleRate;
    // The parts are handed over as references into the nodes under `hud`, so they are usable only
    // as long as those nodes live. The placeholders are chosen to be overwritten: a score text
    // that reads "0000000" instead of "?" was written by the manager, and the autoplay label
    // starts active so that hiding it can be observed.
    score.Init({.Session = parts.Session,
                .Judgement = parts.Judgement,
                .Hud = {.scoreText = Label(hud, "score", "?"),
                        .comboText = Label(hud, "combo", "?"),
                        .comboName = Label(hud, "comboName", "?"),
                        .accText = Label(hud, "acc", ""),
                        .autoPlayText = Label(hud, "autoplay", "AUTO"),
                        .comboAnim = comboAnim,
                        .comboGroup = combo.AddComponent<Engine::UI::CanvasGroup>(),
                        .completeAnimPlayer = completion,
                        .completeAnimator = completeAnim,
                        .completeAnimText = Label(hud, "complete", ""),
                        .completeSound = std::make_shared<Engine::Audio::AudioClip>(
                            "sting", rate, std::vector<float>(rate * 4, 0.0f))}});
    // This grey is none of the judgement colours, and the alpha of 0.4 is unusual on purpose: a
    // later check for 0.4 shows that a colour change replaces red, green and blue only.
    score.Parts().Hud.comboText.SetColor(Engine::Color(0.2f, 0.2f, 0.2f, 0.4f));
    // Activation must come after Init. When this returns the zeros can already be read without a
    // frame, while the record of a level's chart appears only after one has been stepped.
    hud.SetActive(true);
    return score;
}

// A score display and the judgement it listens to, in a play without a level (records are begun
// by hand).
class ScoreDisplay : public ::testing::Test {
protected:
    // The settings are put in force before the display is built. Their music volume of 0.3 differs
    // from the 1.0 the source has before a completion, so the volume alone tells whether the
    // completion sound has been started. The settings are global, so each test sets them afresh
    // here.
    void SetUp() override {
        Global::GlobalSettings settings;
        settings.MusicVolume = 0.3f;
        Global::GlobalSettings::UseSettings(settings);
        score = &AddScoreDisplay(app, parts);
        // A failed assertion here also keeps the test body from running, so the raw pointers taken
        // below are not used while null. They point into the display's nodes and become invalid
        // once those are destroyed.
        ASSERT_TRUE(score->completeMusicSource);
        music = &*score->completeMusicSource;
        completion = &hud().completeAnimPlayer;
        comboAnim = &hud().comboAnim;
        completeAnim = &hud().completeAnimator;
    }

    // The struct is const but its members are references, so a test can still change a label
    // through it, as the one that clears the completion text does.
    const ScoreManager::HudParts& hud() const { return score->Parts().Hud; }
    // Goes through the judgement's event and not through a method of the manager, so the
    // subscription is tested along with the display. Without a subscription the call has no effect
    // on the record.
    void Judge(std::initializer_list<HitAccuracy> accuracies) {
        for (HitAccuracy a : accuracies) parts.Judgement.OnNoteJudged.Invoke(Data::NoteType::Click, a);
    }
    void JudgeMany(int count, HitAccuracy accuracy) {
        for (int i = 0; i < count; ++i) parts.Judgement.OnNoteJudged.Invoke(Data::NoteType::Click, accuracy);
    }

    // `parts` is built from `app`, so `app` has to be declared first; it is then also destroyed
    // last. The null level means that no record is created at the start, which leaves BeginRecord
    // to each test.
    Engine::Application app{WithSilentAudio()};
    Testing::PlayParts parts{app, nullptr};
    ScoreManager* score = nullptr;
    Engine::Audio::AudioSource* music = nullptr;
    Engine::Node* completion = nullptr;
    HudAnimator* comboAnim = nullptr;
    HudAnimator* completeAnim = nullptr;
};

TEST_F(ScoreDisplay, SceneStartShowsZerosAndHidesTheAutoplayMarker) {
    EXPECT_EQ(hud().scoreText.GetText(), "0000000");
    EXPECT_EQ(hud().comboText.GetText(), "0");
    EXPECT_FALSE(hud().autoPlayText.GetNode().ActiveSelf());
    EXPECT_EQ(score->CurrentScoreRecord, nullptr);
    // No record yet: a judgement changes nothing.
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(hud().comboText.GetText(), "0");
}

// Four notes make each worth up to 500,000 points. Precise adds all of that, Great 375,000 and
// Blur 100,000, hence 500,000, 875,000, 975,000 and 1,475,000. For accuracy Precise counts 1,
// Great one half and Blur 0, over the notes judged so far: 1/1, 1.5/2, 1.5/3 and 2.5/4.
TEST_F(ScoreDisplay, EveryJudgementUpdatesTextsColourAndAnimation) {
    score->BeginRecord(4);
    EXPECT_EQ(hud().comboName.GetText(), "COMBO");

    struct Step {
        HitAccuracy accuracy;
        const char *combo, *score, *acc;
        Engine::Color rgb;
        const char* anim;
    };
    // The colour follows the whole play and not the last judgement: green while there are only
    // Precise hits, blue after a Great, white once the combo has broken. That is why the last
    // Precise in the list still expects white.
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
        EXPECT_EQ(hud().comboText.GetText(), step.combo) << at;
        EXPECT_EQ(hud().scoreText.GetText(), step.score) << at;
        EXPECT_EQ(hud().accText.GetText(), step.acc) << at;
        EXPECT_EQ(score->LastComboAnimState, step.anim) << at;
        const Engine::Color c = hud().comboText.GetColor();
        EXPECT_EQ(c.r, step.rgb.r) << at;
        EXPECT_EQ(c.g, step.rgb.g) << at;
        EXPECT_EQ(c.b, step.rgb.b) << at;
        EXPECT_EQ(c.a, 0.4f) << at;  // alpha kept
    }
    // The record updates its best combo only when the combo is read. Getting 2 here, although the
    // current combo is 1, means the display read it after the second judgement, before the Blur
    // reset it.
    EXPECT_EQ(score->CurrentScoreRecord->ToCombo(true), 2);
    // Every note judged, but a C result: no completion.
    EXPECT_FALSE(score->isCompleted);
    EXPECT_FALSE(completion->ActiveSelf());
}

// The three counts are judged in the order precise, great, blur. They may add up to less than
// `noteCount`, which leaves the play unfinished. `text` is empty where no completion is expected,
// the same as the label's placeholder.
struct CompletionCase {
    const char* name;
    int noteCount, precise, great, blur;
    bool completes;
    const char* text;
};

// Names the case in failure messages instead of its bytes.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

// Takes the display and its SetUp from the fixture and adds only the parameter, so each case
// starts with a new application and a new display.
class Completion : public ScoreDisplay, public ::testing::WithParamInterface<CompletionCase> {};

// Two conditions must hold together: the last declared note is judged and the score is high
// enough. 49 Precise and 1 Great of 50 give 1,960,000 + 30,000 = 1,990,000 and complete; 2 Precise
// and 1 Great of 3 give about 1,833,333 and do not.
TEST_P(Completion, ShowsTheComboStateOnlyFromLevelSUp) {
    const CompletionCase& c = GetParam();
    score->BeginRecord(c.noteCount);
    JudgeMany(c.precise, HitAccuracy::Precise);
    JudgeMany(c.great, HitAccuracy::Great);
    JudgeMany(c.blur, HitAccuracy::Blur);
    EXPECT_EQ(score->isCompleted, c.completes);
    EXPECT_EQ(completion->ActiveSelf(), c.completes);
    EXPECT_EQ(hud().completeAnimText.GetText(), c.text);
    // Without a completion the source must still have its initial volume of 1.0, as the setting is
    // applied when the sound is started.
    EXPECT_EQ(music->Volume(), c.completes ? 0.3f : 1.0f);
    EXPECT_EQ(score->CompletedState.has_value(), c.completes);
}

// The last argument turns the case name into part of the test name, so names must be unique and
// made of letters, digits or underscores.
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
    EXPECT_EQ(hud().completeAnimText.GetText(), "ALL CLEAR");

    // The label is emptied by hand, so any second completion would show up as text written again.
    hud().completeAnimText.SetText("");
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(hud().completeAnimText.GetText(), "");
}

// Here the play has a level, so the manager itself must begin the record. The count of 7 is set
// directly on the chart, which holds no notes, so the record can only have taken it from
// NoteCount.
TEST(ScoreDisplayOfALevel, StartStepCreatesTheRecordOfThePlayedChart) {
    auto level = std::make_shared<Data::LevelData>();
    level->UsingChart = std::make_shared<Data::ChartData>();
    level->UsingChart->NoteCount = 7;
    Engine::Application app{WithSilentAudio()};
    Testing::PlayParts parts(app, level);
    ScoreManager& score = AddScoreDisplay(app, parts);
    app.StepFrame(1.0 / 60);
    ASSERT_NE(score.CurrentScoreRecord, nullptr);
    EXPECT_EQ(score.CurrentScoreRecord->NoteCount, 7);

    // A new record (a restart) listens once, not twice.
    score.BeginRecord(7);
    // If BeginRecord had subscribed a second time, this single event would be counted twice and
    // the record would hold 2.
    parts.Judgement.OnNoteJudged.Invoke(Data::NoteType::Click, HitAccuracy::Precise);
    EXPECT_EQ(score.CurrentScoreRecord->JudgedNoteCount(), 1);
}

TEST_F(ScoreDisplay, StopsListeningWhenDestroyed) {
    score->BeginRecord(5);
    // This copy keeps the record alive after the manager is gone, so its count can still be read
    // below.
    const std::shared_ptr<ScoreRecord> record = score->CurrentScoreRecord;
    // From here on `score`, `music` and the other pointers of the fixture dangle. Judge remains
    // usable because it touches only `parts`.
    Engine::DestroyImmediate(score->GetNode());
    Judge({HitAccuracy::Precise});
    EXPECT_EQ(record->JudgedNoteCount(), 0);
}

// The halves go to the even last digit: 12.125 becomes 12.12 and 12.375 becomes 12.38. Values such
// as 12.125 are exact in binary, so they are true halves and not numbers slightly above or below
// one.
TEST(ScoreAccuracyText, TwoDecimalsHalvesToEven) {
    struct Case {
        float percent;  // accuracy × 100, exact in float32
        const char* text;
    };
    for (const Case& c : {Case{99.0f, "99.00%"}, Case{100.0f, "100.00%"}, Case{0.0f, "0.00%"},
                          Case{12.125f, "12.12%"}, Case{12.375f, "12.38%"}, Case{50.625f, "50.62%"},
                          Case{83.875f, "83.88%"}}) {
        const float accuracy = c.percent / 100.0f;
        // Dividing by 100 and multiplying again can miss the starting value by a rounding step.
        // Such a case no longer lies on a half and says nothing about the rounding rule, so it is
        // passed over.
        if (accuracy * 100.0f != c.percent) continue;  // not a float32 half: nothing to show
        EXPECT_EQ(ScoreManager::FormatAccuracy(accuracy), c.text) << c.percent;
    }
    EXPECT_EQ(ScoreManager::FormatAccuracy(2.0f / 3.0f), "66.67%");
}

// ---- the clip player of the HUD ----------------------------------------------------------------

TEST(HudClipPlayer, SamplesKeysAsAFunctionOfTimeAndHidesWhenAsked) {
    Engine::Application app;
    Engine::Node& node = app.GetScenes().ActiveScene().CreateNode("banner");
    // No key of the clip has the value -1, so reading it later means the track has not been
    // sampled.
    float value = -1;
    auto& player = node.AddComponent<HudAnimator>();
    // Linear between keys: from 10 at 0.2 s up to 30 at 0.6 s, then down to 20 at 1.0 s. The track
    // writes through a captured reference, so the test sees each sampled value directly.
    player.AddClip("Fade", 1.0f)
        .HideAtEnd()
        .Track([&value](const Engine::Vector4& v) { value = v.x; },
               {{0.2f, 10.0f}, {0.6f, 30.0f, Engine::Ease::Linear}, {1.0f, 20.0f, Engine::Ease::Linear}});

    player.Play("NoSuchClip");
    EXPECT_EQ(player.Current(), nullptr);
    EXPECT_EQ(value, -1.0f) << "an unknown state plays nothing";

    player.Play("Fade");
    EXPECT_EQ(value, 10.0f) << "the first frame is shown at once, before the first key's time too";
    EXPECT_EQ(player.StateName(), "Fade");
    // The steps add up: 0.1, then 0.4, then 0.8 s. At 0.4 s the clip is halfway from 10 to 30,
    // which gives 20; at 0.8 s halfway from 30 to 20, which gives 25.
    struct Mark {
        double step;
        float expected;
    } const marks[] = {{0.1, 10.0f}, {0.3, 20.0f}, {0.4, 25.0f}};  // at 0.1, 0.4 and 0.8 s
    for (const Mark& m : marks) {
        app.StepFrame(m.step);
        EXPECT_NEAR(value, m.expected, 1e-4f) << "at " << player.Time() << " s";
    }
    EXPECT_TRUE(node.ActiveSelf());
    app.StepFrame(0.5);  // past the end: the last key holds and the node hides
    EXPECT_EQ(value, 20.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(node.ActiveSelf());

    // Played again, it starts over from its first frame.
    node.SetActive(true);
    player.Play("Fade");
    EXPECT_EQ(value, 10.0f);
    // Two and not three, since asking for the unknown clip was not counted as a play.
    EXPECT_EQ(player.PlayCount(), 2);
}

// The combo runs 1, 2, 0, 1, 0 through these five judgements, so only the second step reaches 2
// and full alpha. Ten declared notes keep the play unfinished, and so no completion interferes.
TEST_F(ScoreDisplay, EveryJudgementPlaysItsComboStateAndDimsAShortCombo) {
    score->BeginRecord(10);
    struct Step {
        HitAccuracy accuracy;
        std::string_view state;
        float groupAlpha;  // the combo display is dimmed below a combo of 2
    } const steps[] = {{HitAccuracy::Precise, HudClips::ComboAdd, 0.4f}, {HitAccuracy::Great, HudClips::ComboAdd, 1.0f},
                       {HitAccuracy::Miss, HudClips::ComboFail, 0.4f}, {HitAccuracy::Precise, HudClips::ComboAdd, 0.4f},
                       {HitAccuracy::Blur, HudClips::ComboFail, 0.4f}};
    int plays = 0;
    for (const Step& step : steps) {
        Judge({step.accuracy});
        const std::string at = std::string("after ") + std::string(ToString(step.accuracy));
        EXPECT_EQ(comboAnim->StateName(), step.state) << at;
        // The first two steps play the same clip. The count must still go up, which shows that a
        // repeated state is played again and not ignored because it is already current.
        EXPECT_EQ(comboAnim->PlayCount(), ++plays) << at << ": one play per judgement";
        EXPECT_TRUE(comboAnim->IsPlaying()) << at;
        EXPECT_EQ(hud().comboGroup.Alpha(), step.groupAlpha) << at;
    }
}

// The three cases share one display, so each new record must make a further completion possible
// although the one before has already been shown.
TEST_F(ScoreDisplay, CompletionPlaysTheClipOfItsStateWithItsSoundOnce) {
    struct Case {
        const char* name;
        int noteCount, precise, great, blur;
        std::string_view clip;
    } const cases[] = {{"all precise", 4, 4, 0, 0, HudClips::CompleteAp},
                       {"full combo", 100, 98, 2, 0, HudClips::CompleteFc},
                       {"all clear", 100, 99, 0, 1, HudClips::CompleteAc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind, so that the active banner and the playing
        // sound checked below are due to this case.
        music->Stop();
        completion->SetActive(false);
        const int playsBefore = completeAnim->PlayCount();
        score->BeginRecord(c.noteCount);
        JudgeMany(c.precise, HitAccuracy::Precise);
        JudgeMany(c.great, HitAccuracy::Great);
        JudgeMany(c.blur, HitAccuracy::Blur);
        ASSERT_TRUE(score->isCompleted);
        EXPECT_EQ(completeAnim->StateName(), c.clip);
        EXPECT_EQ(completeAnim->PlayCount(), playsBefore + 1);
        EXPECT_TRUE(completion->ActiveSelf());
        EXPECT_TRUE(music->IsPlaying());
        EXPECT_EQ(music->Volume(), 0.3f);

        // Judgements after the completion neither replay the banner nor restart the sound.
        app.StepFrame(0.5);
        // Half a second has moved the sound away from its start. A restart by the extra judgements
        // would set the position back and fail the comparison.
        const double soundAt = music->Time();
        JudgeMany(3, HitAccuracy::Precise);
        EXPECT_EQ(completeAnim->PlayCount(), playsBefore + 1);
        EXPECT_GE(music->Time(), soundAt);
        // With the half second above this makes 3.5 s, past the 3-second clip.
        app.StepFrame(3.0);
        EXPECT_FALSE(completion->ActiveSelf()) << "the banner leaves at the end of its clip";
    }

    // A failed play that ends below S plays nothing.
    music->Stop();
    const int playsBefore = completeAnim->PlayCount();
    // 5 Precise of 10 are worth 1,000,000. All ten notes are judged, so it is the low score and
    // not an open note that prevents the completion.
    score->BeginRecord(10);
    JudgeMany(5, HitAccuracy::Precise);
    JudgeMany(5, HitAccuracy::Miss);
    EXPECT_FALSE(score->isCompleted);
    EXPECT_EQ(completeAnim->PlayCount(), playsBefore);
    EXPECT_FALSE(music->IsPlaying());
}

}  // namespace
}  // namespace TOVAMI::Gameplay
