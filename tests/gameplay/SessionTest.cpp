// The play session: chart clock, lead-in, pause and countdown, end of play, restart and the
// hand-over to the result screen, on the real game scene in the headless host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/GameHud.h"
#include "gameplay/GameScene.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/ResultManager.h"
#include "gameplay/ScoreManager.h"
#include "gameplay/StateManager.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"
#include "common/SceneDatabase.h"

namespace TOVAMI::Testing {
namespace {

using Gameplay::Managers::LevelManager;
using Gameplay::Managers::ProgressManager;
using Gameplay::Managers::ResultManager;
using Gameplay::Managers::ScoreManager;
using Gameplay::Managers::StateManager;

// ---- the chart clock on its own ---------------------------------------------------------------

TEST(ChartClock, MovesInWholeMillisecondsFromItsOffset) {
    Engine::Application app;
    Gameplay::PlaySession session;
    Engine::Node& node = app.GetScenes().ActiveScene().CreateNode("clock");
    // Init has to supply the session before the component wakes, so the node stays inactive until
    // then.
    node.SetActive(false);
    auto& clock = node.AddComponent<ProgressManager>();
    clock.Init({.Session = session});
    node.SetActive(true);
    // A reference, so later reads see what the clock has written in the latest frame.
    const float& NowTime = session.NowTime;
    // Time passes here, but nobody has called StartTiming, so the chart time must stay where it
    // was.
    app.StepFrame(0.1);
    EXPECT_EQ(NowTime, 0.0f);

    clock.SetOffset(0.0125f);
    clock.StartTiming();
    // The steps accumulate, and only whole milliseconds since StartTiming are added to the offset.
    // The expected values are written as the same float division and sum, because they are
    // compared exactly.
    struct Case {
        double step;       // real seconds of the frame
        float expected;    // chart time the frame sees
    } const cases[] = {
        {0.0004, 0.0125f},                          // 0.4 ms: no whole millisecond yet
        {0.0004, 0.0125f},                          // 0.8 ms: the same time in a second frame
        {0.0004, 0.0125f + 1.0f / 1000.0f},         // 1.2 ms
        {0.9990, 0.0125f + 1000.0f / 1000.0f},      // 1000.2 ms
        {0.2345, 0.0125f + 1234.0f / 1000.0f},      // 1234.7 ms, rounded down
    };
    for (const Case& c : cases) {
        // The time source is moved first and the prediction asked before the frame runs. RunFrame
        // then works on the same reading, so prediction and chart time must agree to the last bit.
        const float predicted = [&] {
            app.OwnedClock()->Advance(c.step);
            return clock.PredictNowTime();
        }();
        app.RunFrame();
        EXPECT_EQ(NowTime, c.expected) << "after a step of " << c.step;
        EXPECT_EQ(predicted, NowTime) << "prediction disagrees with the frame";
    }

    // Stopped, the clock stands; continued, it goes on from the stopped reading.
    clock.StopTiming();
    // None of these five seconds may count: 10 ms after the clock continues, the reading is 1244
    // ms and not more than 6000.
    app.StepFrame(5.0);
    EXPECT_EQ(NowTime, 0.0125f + 1234.0f / 1000.0f);
    clock.ContinueTiming();
    app.StepFrame(0.010);
    EXPECT_EQ(NowTime, 0.0125f + 1244.0f / 1000.0f);
}

// ---- the whole scene --------------------------------------------------------------------------

// A silent clip of `seconds` at the mixer's rate.
Engine::Audio::ClipPtr SilentClip(float seconds) {
    // The clip takes two floats for each frame, hence the doubled sample count. Zero seconds is
    // allowed and gives a clip that exists but has no samples, a case one of the tests below
    // needs.
    constexpr int rate = Engine::Audio::AudioConfiguration{}.SampleRate;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    return std::make_shared<Engine::Audio::AudioClip>("silence", rate, std::vector<float>(frames * 2, 0.0f));
}

// Builds a complete level around a chart. `clip` may be null, in which case the length of the play
// comes from the chart. The rating shown on screen is picked from the five difficulties by the
// chosen harder level.
std::shared_ptr<Data::LevelData> MakeLevel(Data::ChartData chart, Engine::Audio::ClipPtr clip) {
    auto level = std::make_shared<Data::LevelData>();
    level->identifier = "session-test";
    level->musicName = "Session Song";
    level->UsingLevelHarder = Data::LevelHarder::Havoc;
    level->levelDifficulty = {2, 6, 9, 13.5f, 15};
    level->UsingChart = std::make_shared<Data::ChartData>(std::move(chart));
    level->UsingMusicClip = std::move(clip);
    return level;
}

// Two notes on one track, the first at 20 s, so a test can play for several seconds without a note
// being due. The hold ends at 95.2 s, well before the 120-second clip that most tests use.
Data::ChartData ShortChart() { return ChartBuilder().Track().Click(20.0f).Hold(95.0f, 0.2f).Build(); }

// The game scene started with `level` at `fps`; scene requests are recorded instead of followed.
class Session {
public:
    // The order matters. Default settings replace whatever an earlier test left, the level is
    // handed off and the request callback installed, and only then is the scene loaded, so both
    // are in place when its managers start. The callback captures `this`, so a Session must stay
    // where it was built.
    Session(int fps, std::shared_ptr<Data::LevelData> level) : host_(Options(fps)) {
        Global::GlobalSettings::UseSettings(Global::GlobalSettings{});
        if (level) Gameplay::PlayHandOff::RequestPlay(std::move(level));
        LevelManager::SceneRequest = [this](const Global::SceneName& scene) { Requests.push_back(scene.Name); };
        Gameplay::RegisterGameScene(host_.App().GetScenes());
        host_.App().GetScenes().LoadScene(Gameplay::GameSceneName);
        host_.Step();  // built at the end of this frame; managers start in the next
    }
    // The callback is static and outlives this object. It is cleared before the members are
    // destroyed, so nothing can call into a dead Session.
    ~Session() { LevelManager::SceneRequest = nullptr; }

    Engine::Headless::HeadlessHost& Host() { return host_; }
    // Looked up on each call, because a restart replaces the managers. A reference kept across a
    // restart would point to a destroyed object.
    StateManager& State() { return *StateManager::Instance(); }
    const StateManager::HudParts& Hud() { return State().Parts().Hud; }
    ProgressManager& Clock() { return *ProgressManager::Instance(); }
    LevelManager& Level() { return *LevelManager::Instance(); }
    // The session of the scene that runs now (a restart brings a new one).
    Gameplay::PlaySession& Play() { return Level().Session(); }
    float Now() { return Play().NowTime; }

    // Frames until the lead-in has handed over to the stopwatch.
    void RunLeadIn() {
        // Gives up after five seconds' worth of frames, against a lead-in of about three. A failed
        // assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(host_.StepUntil([] { return ProgressManager::Instance()->IsTiming(); }, host_.Fps() * 5));
    }
    // Stops on the first frame at or past `chartTime`, so the clock may be up to a frame beyond
    // it. The limit allows ten seconds more than the target, which covers the lead-in as well.
    void StepUntilNow(float chartTime) {
        ASSERT_TRUE(host_.StepUntil([this, chartTime] { return Now() >= chartTime; },
                                    static_cast<int>((chartTime + 10) * static_cast<float>(host_.Fps()))));
    }
    void StepSeconds(double seconds) { host_.StepSeconds(seconds); }

    // Declared before `host_`, so it is destroyed after the host and its scene.
    std::vector<std::string> Requests;

private:
    // Uses the content directory of the build, so the scene loads its real assets, such as the
    // completion sound checked further down.
    static Engine::Headless::HeadlessOptions Options(int fps) {
        Engine::Headless::HeadlessOptions options;
        options.Fps = fps;
        options.ContentDirectory = std::string(TOVAMI_BINARY_DIR) + "/content";
        return options;
    }
    Engine::Headless::HeadlessHost host_;
};

TEST(Session, LeadInEndsOnTheFirstStepPastThreeSecondsAndKeepsTheOvershoot) {
    // At 8 fps every step is exactly 0.125 s: a timer of exactly 3.0 must take one more frame.
    Session session(8, MakeLevel(ShortChart(), SilentClip(120)));
    Engine::Audio::AudioEngine* audio = session.Host().App().GetAudio();
    ASSERT_NE(audio, nullptr);
    // Negative means not yet recorded. The hook fills it once, at the end of the first frame in
    // which the clock is timing, and leaves it alone after that.
    double dspWhenScheduled = -1;
    session.Host().App().AddFrameHook(Engine::FramePhase::EndOfFrame, [&] {
        if (dspWhenScheduled < 0 && ProgressManager::Instance() && ProgressManager::Instance()->IsTiming())
            dspWhenScheduled = audio->DspTime();
    });

    // The predicate runs frame by frame and keeps the last chart time seen before the stopwatch
    // took over. The starting value lies below the -3 at which the lead-in begins.
    float lastLeadInTime = -10;
    ASSERT_TRUE(session.Host().StepUntil(
        [&] {
            if (!ProgressManager::Instance()->IsTiming()) lastLeadInTime = session.Now();
            return ProgressManager::Instance()->IsTiming();
        },
        80));
    EXPECT_TRUE(session.Play().IsPlaying());
    // 24 steps of 0.125 s reach exactly 3.0, which is not yet past the limit. The 25th gives
    // 3.125, and the 0.125 beyond three seconds becomes the clock's offset.
    EXPECT_EQ(session.State()._waitTime, 3.125f);
    EXPECT_EQ(session.Clock().Offset(), 0.125f);
    EXPECT_LE(lastLeadInTime, 0.0f) << "the lead-in clock runs from -3 up to the first value above 0";

    // The clock continues from the overshoot on the stopwatch: one frame later 125 ms have passed.
    session.Host().Step();
    EXPECT_EQ(session.Now(), 0.125f + 125.0f / 1000.0f);

    // The music was scheduled the overshoot after the moment of scheduling.
    session.Host().Step(16);
    // Sixteen steps of 0.125 s are two seconds, enough for the scheduled start to have passed. The
    // position is then the device time gone by since scheduling, less the 0.125 s delay.
    Engine::Audio::AudioSource* music = session.Level().MusicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
    const double expectedPosition = audio->DspTime() - (dspWhenScheduled + 0.125);
    EXPECT_NEAR(music->Time(), expectedPosition, 0.01);
}

TEST(Session, SecondPressPausesOnlyWithinHalfASecond) {
    struct Case {
        double gap;
        bool pauses;
    } const cases[] = {{0.4, true}, {0.6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        // A new session for each gap, so that no press is carried over from the case before.
        Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
        session.RunLeadIn();
        session.StepSeconds(1.0);
        StateManager& state = session.State();
        
        state.PressPauseButton();
        EXPECT_EQ(session.Hud().pauseImage.GetColor().a, 1.0f) << "a first press lights the button";
        session.StepSeconds(c.gap);
        state.PressPauseButton();
        // Gives the pause two frames to take effect before the state is read.
        session.StepSeconds(0.1);
        EXPECT_EQ(session.Play().IsPaused, c.pauses);
        EXPECT_EQ(session.Play().IsPlaying(), !c.pauses);
        // The late second press counts as a new first press, with a window of its own. Together
        // with the 0.1 s above, 0.7 s have passed since then, so in both cases the count is back
        // at 0 and the button dimmed.
        session.StepSeconds(0.6);
        EXPECT_EQ(state._pressNum, 0);
        EXPECT_NEAR(session.Hud().pauseImage.GetColor().a, 150.0f / 255.0f, 1e-6);
    }
}

TEST(Session, TwoTapsOnThePauseButtonPause) {
    Session session(60, MakeLevel(ShortChart(), SilentClip(120)));
    session.RunLeadIn();
    session.StepSeconds(1.0);
    // The button's centre on the 1920 x 1080 screen of the host (pixels from the bottom left).
    const Engine::Rect rect = Engine::UI::RectTransform::Of(session.Hud().pauseButton.GetNode())->ScreenRect();
    const Engine::Vector2 centre = rect.Center();
    // The taps are queued at host times still to come, 0.2 s apart and so within the half-second
    // window. They travel through input and hit testing, whereas the previous test calls
    // PressPauseButton directly.
    const double now = session.Host().Now();
    session.Host().Input().Tap(now + 0.05, 0, centre);
    session.Host().Input().Tap(now + 0.25, 0, centre);
    session.StepSeconds(0.5);
    EXPECT_TRUE(session.Play().IsPaused);
}

// Tries the three ways into a pause at half of the three-second lead-in: the direct call, a double
// press and the loss of focus. The short steps after them would let a delayed pause show itself.
TEST(Session, PauseIsIgnoredDuringTheLeadIn) {
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    session.StepSeconds(1.5);
    session.State().PauseGame();
    session.State().PressPauseButton();
    session.State().PressPauseButton();
    session.StepSeconds(0.2);
    EXPECT_FALSE(session.Play().IsPaused);
    session.Host().App().NotifyFocus(false);
    session.StepSeconds(0.2);
    EXPECT_FALSE(session.Play().IsPaused);
}

TEST(Session, ContinueCountsDownAndResumesAtThePausedTime) {
    Session session(200, MakeLevel(ShortChart(), SilentClip(120)));
    session.RunLeadIn();
    session.StepUntilNow(12.345f);
    session.Host().App().NotifyFocus(false);  // focus loss pauses while playing
    session.Host().Step();
    StateManager& state = session.State();
    ASSERT_TRUE(session.Play().IsPaused);
    const float pausedAt = session.Now();
    // At 200 fps a frame lasts 5 ms. The pause can therefore land up to one frame after the
    // target, plus a little for rounding to milliseconds.
    EXPECT_NEAR(pausedAt, 12.345f, 0.006f);
    session.StepSeconds(0.5);
    // Half a second of frames has run, yet the chart time must be exactly equal and not merely
    // close.
    EXPECT_EQ(session.Now(), pausedAt);
        EXPECT_TRUE(session.Hud().pausePanel.GetNode().ActiveSelf());
    EXPECT_TRUE(session.Hud().pausePanel.Interactable());
    EXPECT_FALSE(session.Level().MusicSource()->IsPlaying());

    state.ContinueGame();
    EXPECT_FALSE(session.Hud().pausePanel.Interactable());
    // The countdown text at each second: "3" at once, then "2", "1", and play again after 3 s.
    struct Mark {
        double at;
        const char* text;
    } const marks[] = {{0.1, "3"}, {1.1, "2"}, {2.1, "1"}};
    // The marks are times since ContinueGame, so each step covers only the difference from the
    // mark before: 0.1, 1.0 and 1.0 s.
    double elapsed = 0;
    for (const Mark& m : marks) {
        session.StepSeconds(m.at - elapsed);
        elapsed = m.at;
        EXPECT_EQ(session.Hud().counterText.GetText(), m.text) << "at " << m.at << " s";
        EXPECT_TRUE(session.Play().IsPaused);
        EXPECT_EQ(session.Now(), pausedAt);
    }
    EXPECT_FALSE(session.Hud().pausePanel.GetNode().ActiveSelf()) << "the panel hides after its fade";
    // 2.1 s of the countdown have gone by, so about 0.9 s remain; 400 frames at this rate are two
    // seconds.
    ASSERT_TRUE(session.Host().StepUntil([&] { return !session.Play().IsPaused; }, 400));
    EXPECT_EQ(session.Now(), pausedAt) << "the frame that resumes still sees the paused time";
    EXPECT_FALSE(session.Hud().counterText.GetNode().ActiveSelf());
    EXPECT_TRUE(session.Level().MusicSource()->IsPlaying());
    session.Host().Step();
    EXPECT_NEAR(session.Now(), pausedAt + 0.005f, 1e-5f);
}

// With a clip its own 120 s count, although the last note ends earlier. Without one the hold
// decides: start 95 plus length 0.2. The sum is written out in float, as the exact comparison
// could fail against a literal 95.2f.
TEST(Session, MusicLengthIsTheClipOrTheLatestNoteEnd) {
    struct Case {
        const char* name;
        bool clip;
        float expected;
    } const cases[] = {{"clip", true, 120.0f}, {"no clip", false, 95.0f + 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(20, MakeLevel(ShortChart(), c.clip ? SilentClip(120) : nullptr));
        EXPECT_EQ(session.Play().MusicLength, c.expected);
    }
}

TEST(Session, EndOfPlayHandsOverThreeSecondsAfterTheClipEnds) {
    Session session(20, MakeLevel(ChartBuilder().Track().Click(90.0f).Hold(95.0f, 0.2f).Build(), SilentClip(120)));
    session.RunLeadIn();
    session.StepUntilNow(119.9f);
    EXPECT_FALSE(session.Level().GameOvered);
    ASSERT_NE(ScoreManager::Instance(), nullptr);
    const std::shared_ptr<Gameplay::ScoreRecord> record = ScoreManager::Instance()->CurrentScoreRecord;
    // The result holder is static and may still carry the record of an earlier test, so the check
    // is for a different record and not for none.
    EXPECT_NE(ResultManager::ScoreRecord(), record) << "nothing published before the end";
    ASSERT_TRUE(session.Host().StepUntil([&] { return session.Level().GameOvered; }, 100));
    EXPECT_GT(session.Now(), 120.0f);
    // The end is noticed on the first frame past 120 s, so the clock can be at most one 0.05 s
    // frame beyond it, with a small margin for float error.
    EXPECT_LE(session.Now(), 120.0f + 0.05f + 1e-4f);
    const double endedAt = session.Host().Now();
    EXPECT_EQ(ResultManager::LevelData(), session.Play().LevelData);
    EXPECT_EQ(ResultManager::ScoreRecord(), record) << "the same record";
    EXPECT_TRUE(session.Requests.empty());

    ASSERT_TRUE(session.Host().StepUntil([&] { return !session.Requests.empty(); }, 200));
    // The request also falls on a frame boundary, so the tolerance is slightly more than one
    // frame.
    EXPECT_NEAR(session.Host().Now() - endedAt, 3.0, 0.06);
    EXPECT_EQ(session.Requests, std::vector<std::string>{Global::SceneDatabase::Result.Name});
    // Long enough for a second hand-over, had the first one started the three-second wait again.
    session.StepSeconds(5);
    EXPECT_EQ(session.Requests.size(), 1u) << "the end of play runs once";
}

// The record must account for both notes of the chart even if the play ends before some are due.
// With a 5-second clip the click at 50 s is never reached, so the end of play itself has to enter
// it as a Miss.
TEST(Session, NotesTheMusicEndsBeforeCountAsMissed) {
    struct Case {
        const char* name;
        float clipSeconds;
        bool hitTheDrag;  // the drag at 2 s is touched in time
        int precise, miss;
    } const cases[] = {
        {"music shorter than the chart", 5, true, 1, 1},
        {"nothing touched", 5, false, 0, 2},
        {"a clip without samples", 0, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The click at 50 s lies beyond the music.
        Session session(20,
                        MakeLevel(ChartBuilder().Track().Drag(2.0f).Click(50.0f).Build(), SilentClip(c.clipSeconds)));
        if (c.hitTheDrag) {
            session.RunLeadIn();
            // Stops shortly before the drag's time of 2 s, so the note is hit while it still waits
            // to be judged. HitNote is called on the note itself, without going through touch
            // input.
            session.StepUntilNow(1.97f);
            ASSERT_TRUE(session.Level().Tracks()[0]->Notes[0]->HitNote());
        }
        // 200 frames are ten seconds at 20 fps, which covers the lead-in and the 5-second clip.
        ASSERT_TRUE(session.Host().StepUntil([&] { return session.Level().GameOvered; }, 20 * 10));
        const std::shared_ptr<Gameplay::ScoreRecord> record = ResultManager::ScoreRecord();
        ASSERT_EQ(record, ScoreManager::Instance()->CurrentScoreRecord);
        EXPECT_EQ(static_cast<int>(record->Precise), c.precise);
        EXPECT_EQ(static_cast<int>(record->Miss), c.miss);
        EXPECT_EQ(record->JudgedNoteCount(), record->NoteCount) << "every note is in the record";
        // Even the best case has 1 Precise of 2 notes, 1,000,000 points, and the Miss has broken
        // the combo.
        EXPECT_EQ(record->ToComboState(), Gameplay::ScoreRecord::ComboState::Failed);
    }
}

TEST(Session, RestartBuildsAFreshSessionOfTheSameLevel) {
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    const std::shared_ptr<Data::LevelData> level = session.Play().LevelData;
    session.RunLeadIn();
    session.StepUntilNow(2.0f);
    session.State().PauseGame();
    session.StepSeconds(0.5);
    ASSERT_TRUE(session.Play().IsPaused);
    // The weak reference becomes null when the old manager is destroyed, which proves the rebuild.
    // Comparing addresses would not, since a new object may be placed where the old one was.
    const Engine::WeakRef<StateManager> oldState(&session.State());
    const std::shared_ptr<Gameplay::ScoreRecord> oldRecord = ScoreManager::Instance()->CurrentScoreRecord;

    session.State().RestartGame();
    // Hidden at once, before any frame runs; the new scene arrives during the steps that follow.
    EXPECT_FALSE(session.Level().LevelBaseTransform().ActiveSelf());
    // Half a second covers the reload and leaves the new lead-in still far from done: its timer is
    // below 1 s and the chart time still negative. The accessors used from here on find the new
    // managers.
    session.StepSeconds(0.5);
    ASSERT_NE(StateManager::Instance(), nullptr);
    EXPECT_EQ(oldState.Get(), nullptr) << "the scene was built anew";
    EXPECT_EQ(session.Play().LevelData, level);
    EXPECT_LT(session.State()._waitTime, 1.0f) << "a fresh lead-in";
    // A session of its own: the old one was paused two seconds in.
    EXPECT_LT(session.Now(), 0.0f);
    EXPECT_TRUE(session.Play().IsPlaying());
    if (oldRecord) {
        EXPECT_NE(ScoreManager::Instance()->CurrentScoreRecord, oldRecord) << "a new score record";
    }
    EXPECT_TRUE(session.Requests.empty()) << "restart reloads directly";
}

TEST(Session, VolumesAndEffectSizeFollowTheSettingsUntilTheSceneIsGone) {
    using Global::GlobalSettings;
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    session.RunLeadIn();
    session.StepSeconds(1.0);
    GlobalSettings settings;
    settings.MusicVolume = 0.3f;
    settings.UIVolume = 0.2f;
    settings.HitFxSize = 2.0f;
    // No frame is stepped before the volumes are read, so the managers must react to the change
    // itself and not wait for their next update.
    GlobalSettings::UseSettings(settings);
    EXPECT_EQ(session.Level().MusicSource()->Volume(), 0.3f);
    ASSERT_TRUE(session.Level().mVideoMusicSource);
    EXPECT_EQ(session.Level().mVideoMusicSource->Volume(), 0.2f);
    Gameplay::Managers::HitEffectManager& effects = *Gameplay::Managers::HitEffectManager::Instance();
    Engine::Node& track = session.Level().Tracks()[0]->GetNode();
    // The effect is added as a child of the track. It is the newest one, so it is found at the
    // last index, and its scale is the size just set.
    effects.ShowHitEffect(Gameplay::HitAccuracy::Precise, track, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(track.Child(track.ChildCount() - 1).LocalScale(), Engine::Vector3(2)) << "effects take the new size";

    // The pause music follows while the panel is open.
    session.State().PauseGame();
    session.StepSeconds(1.0);
    // The panel becomes interactable once it has opened, so this confirms that the pause music is
    // being tested in the state it belongs to.
    ASSERT_TRUE(session.Hud().pausePanel.Interactable());
    settings.MusicVolume = 0.6f;
    GlobalSettings::UseSettings(settings);
    ASSERT_TRUE(session.State().loopSource);
    EXPECT_EQ(session.State().loopSource->Volume(), 0.6f);

    // An empty scene is enough: loading it removes the game scene and the managers with it.
    session.Host().App().GetScenes().Register("Scenes/Elsewhere", [](Engine::Scene&) {});
    session.Host().App().GetScenes().LoadScene("Scenes/Elsewhere");
    session.Host().Step();
    // The settings outlive the scene. A listener left behind would be called on a destroyed
    // manager at the next change of settings.
    EXPECT_TRUE(GlobalSettings::Changed().Empty()) << "the play's managers stop listening with their scene";
}

TEST(Session, BackGoesToTheReturnTarget) {
    // The return target is static, so it is set before the scene starts and put back to Home at
    // the end. Otherwise later tests in the same run would inherit it.
    LevelManager::SetSceneToDo(Global::SceneName("Scenes/TestPlayScene"));
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    session.RunLeadIn();
    session.StepUntilNow(1.0f);
    session.State().PauseGame();
    session.StepSeconds(0.5);
    session.State().BackGame();
    session.Host().Step();
    EXPECT_FALSE(session.Play().IsStart);
    EXPECT_EQ(session.Requests, std::vector<std::string>{"Scenes/TestPlayScene"});
    LevelManager::SetSceneToDo(Global::SceneDatabase::Home);
}

// A null level means that no play was requested. The managers still exist, so they can be asked
// for tracks and state, but play never starts and the single request leads to the return target.
TEST(Session, WithoutALevelTheSceneGoesBackAndBuildsNothing) {
    LevelManager::SetSceneToDo(Global::SceneName("Scenes/TestPlayScene"));
    Session session(20, nullptr);
    session.StepSeconds(1.0);
    EXPECT_EQ(session.Requests, std::vector<std::string>{"Scenes/TestPlayScene"});
    EXPECT_TRUE(session.Level().Tracks().empty());
    EXPECT_FALSE(session.Play().IsStart);
    LevelManager::SetSceneToDo(Global::SceneDatabase::Home);
}

TEST(Session, AChartWithAnUnknownNoteTypeIsRefusedBeforePlay) {
    LevelManager::SetSceneToDo(Global::SceneName("Scenes/TestPlayScene"));
    ChartBuilder builder;
    builder.Track().Click(20.0f);
    // The builder makes only valid notes, so the type is overwritten afterwards with a value
    // outside the enumeration.
    builder.LastNote().Type = static_cast<Data::NoteType>(9);
    // Must exist before the session, because the refusal is logged while the scene is being
    // started.
    Engine::ScopedLogCapture log;
    Session session(20, MakeLevel(builder.Build(), SilentClip(120)));
    session.StepSeconds(1.0);
    EXPECT_EQ(session.Requests, std::vector<std::string>{"Scenes/TestPlayScene"});
    EXPECT_TRUE(session.Level().Tracks().empty());
    EXPECT_FALSE(session.Play().IsStart);
    const std::vector<std::string> errors = log.Errors();
    // Both phrases have to be in one and the same error line, so two unrelated messages cannot
    // satisfy the check together.
    const bool named = std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
        return line.find("cannot be played") != std::string::npos && line.find("note type 9") != std::string::npos;
    });
    EXPECT_TRUE(named) << "the refusal names the fault";
    LevelManager::SetSceneToDo(Global::SceneDatabase::Home);
}

TEST(Session, ShowsTitleAndDifficulty) {
    Session session(20, MakeLevel(ShortChart(), nullptr));
    const Data::LevelData& level = *session.Play().LevelData;
    // The rating is looked up with the same helper index the game data uses, so the test does not
    // depend on the position of Havoc among the five difficulties.
    const float rating = level.levelDifficulty[static_cast<std::size_t>(Data::LevelDataHelper::Index(level.UsingLevelHarder))];
    const LevelManager::HudParts& hud = session.Level().Parts().Hud;
    EXPECT_EQ(hud.mMusicName.GetText(), "Session Song");
    EXPECT_EQ(hud.mLevelHarder.GetText(), "Havoc " + Data::LevelDataHelper::GetDifficultyName(rating));
    // The texts are checked right after the session is built; the tracks need one more frame, in
    // which the managers start.
    session.Host().Step();
    EXPECT_EQ(session.Level().Tracks().size(), 1u);
}

TEST(Session, TempoPhaseAdvancesOnlyWhilePlaying) {
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    const auto& material = session.Level().AppliqueMaterial();
    ASSERT_NE(material, nullptr);
    session.RunLeadIn();
    session.StepSeconds(1.0);
    // The value is optional, because a material may not have the property set. The assertion
    // separates a phase that was never written from one that is zero.
    const std::optional<float> playing = material->Properties.GetFloat(LevelManager::AppliqueID);
    ASSERT_TRUE(playing.has_value());
    EXPECT_GT(*playing, 0.0f);
    EXPECT_EQ(*playing, session.Play()._bpmDuringTime);
    session.State().PauseGame();
    // The pause gets four frames to take effect before the reference value is read, so the second
    // that follows lies wholly inside it.
    session.StepSeconds(0.2);
    const float paused = session.Play()._bpmDuringTime;
    session.StepSeconds(1.0);
    EXPECT_EQ(session.Play()._bpmDuringTime, paused);
}

TEST(Session, ReadyShowsFromTheSecondLeadInStepUntilPlayStarts) {
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    StateManager& state = session.State();
    // Points at a component of the running scene, which is valid throughout because this test
    // never restarts.
    const Gameplay::HudAnimator* ready = &session.Hud().readyClips;
    EXPECT_FALSE(session.Hud().readyAnim.ActiveSelf());

    // The lead-in starts with the level's start step; its second step finds the timer at 1 s or
    // less and plays the clip from its start.
    ASSERT_TRUE(session.Host().StepUntil([&] { return session.Hud().readyAnim.ActiveSelf(); }, 5));
    EXPECT_LE(state._waitTime, 1.0f);
    EXPECT_EQ(ready->StateName(), Gameplay::HudClips::Ready);
    EXPECT_EQ(ready->PlayCount(), 1);
    session.StepSeconds(1.5);
    EXPECT_TRUE(session.Hud().readyAnim.ActiveSelf()) << "still shown in the middle of the lead-in";
    EXPECT_EQ(ready->PlayCount(), 1) << "played once";

    // The clip may not hide the node too early or leave it on screen: it was still visible 1.5 s
    // into the lead-in and must be gone on the frame that starts the clock.
    session.RunLeadIn();
    EXPECT_FALSE(session.Hud().readyAnim.ActiveSelf()) << "hidden when play starts";
    session.StepSeconds(2.0);
    EXPECT_FALSE(session.Hud().readyAnim.ActiveSelf());
    EXPECT_EQ(ready->PlayCount(), 1);
}

TEST(Session, PausePanelOpensAndClosesWithItsBandAndFigure) {
    Session session(50, MakeLevel(ShortChart(), SilentClip(120)));
    session.RunLeadIn();
    session.StepSeconds(1.0);
    StateManager& state = session.State();
    const Engine::UI::RectTransform& figure = session.Hud().pauseCharacter.GetRect();

    state.PauseGame();
    // The sequence opens the panel after the frame has been drawn: the entrance starts from a
    // 200-high band and a hidden figure at the edge.
    ASSERT_TRUE(session.Host().StepUntil([&] { return session.Hud().pausePanel.GetNode().ActiveSelf(); }, 5));
    EXPECT_EQ(session.Hud().pauseMask.Size().y, 200.0f);
    EXPECT_EQ(session.Hud().pauseCharacter.Alpha(), 0.0f);
    EXPECT_EQ(figure.AnchoredPosition().x, 0.0f);
    // Three frames at 50 fps fall in the middle of the opening, so the band must lie strictly
    // between its two heights, 200 and 420.
    session.StepSeconds(0.06);
    EXPECT_GT(session.Hud().pauseMask.Size().y, 200.0f) << "the band is opening";
    EXPECT_LT(session.Hud().pauseMask.Size().y, 420.0f);
    session.StepSeconds(0.5);
    EXPECT_EQ(session.Hud().pauseMask.Size().y, 420.0f);
    EXPECT_EQ(session.Hud().pauseCharacter.Alpha(), 1.0f);
    EXPECT_EQ(figure.AnchoredPosition().x, -185.0f);
    EXPECT_EQ(session.Hud().pausePanel.Alpha(), 1.0f);

    const Gameplay::HudAnimator* tick = &session.Hud().counterTick;
    state.ContinueGame();
    // Closing brings the band and figure back to the values the entrance starts from. Only half a
    // second of the countdown has passed, so just the "3" has beaten so far; "2" and "1" bring the
    // count to three.
    session.StepSeconds(0.5);
    EXPECT_EQ(session.Hud().pauseMask.Size().y, 200.0f);
    EXPECT_EQ(session.Hud().pauseCharacter.Alpha(), 0.0f);
    EXPECT_EQ(figure.AnchoredPosition().x, 0.0f);
    EXPECT_EQ(tick->PlayCount(), 1) << "the countdown ring beats with each number";
    ASSERT_TRUE(session.Host().StepUntil([&] { return !session.Play().IsPaused; }, 200));
    EXPECT_EQ(tick->PlayCount(), 3);
}

TEST(Session, CompletionBannerPlaysItsClipAndSoundThenLeaves) {
    Session session(20, MakeLevel(ShortChart(), SilentClip(120)));
    session.RunLeadIn();
    ScoreManager& score = *ScoreManager::Instance();
    const ScoreManager::HudParts& hud = score.Parts().Hud;
    const Gameplay::HudAnimator* banner = &hud.completeAnimator;
    ASSERT_TRUE(score.completeMusicSource);
    EXPECT_NE(score.completeMusicSource->Clip(), nullptr) << "the completion sound is loaded from the content";
    for (std::string_view clip : {score.completeAnimAp, score.completeAnimFc, score.completeAnimAc})
        EXPECT_NE(banner->FindClip(clip), nullptr) << clip;

    // Both notes of the chart judged Precise, as the judgement would report them.
    score.OnNoteJudged(Gameplay::HitAccuracy::Precise);
    // ShortChart has two notes, so this second report completes the play with 2,000,000 points.
    // The first real note is due only at 20 s, so nothing else is judged in the meantime.
    score.OnNoteJudged(Gameplay::HitAccuracy::Precise);
    ASSERT_TRUE(score.isCompleted);
    EXPECT_TRUE(hud.completeAnimPlayer.ActiveSelf());
    EXPECT_EQ(banner->StateName(), Gameplay::HudClips::CompleteAp);
    EXPECT_EQ(hud.completeAnimText.GetText(), "ALL PRECISE");
    EXPECT_TRUE(score.completeMusicSource->IsPlaying());
    session.StepSeconds(1.0);
    EXPECT_TRUE(hud.completeAnimPlayer.ActiveSelf());
    // With the second before it, this makes 3.5 s since the banner was shown.
    session.StepSeconds(2.5);
    EXPECT_FALSE(hud.completeAnimPlayer.ActiveSelf()) << "the banner leaves after its clip";
    EXPECT_EQ(banner->PlayCount(), 1);
}

TEST(PauseBackGround, KeepsTheReferenceLayoutCovered) {
    struct Case {
        int width, height;
        float x, y;
    } const cases[] = {
        {1920, 1080, 1920, 1080},  // 16:9
        {2400, 1080, 2400, 1080},  // wider: x = 1.25
        {1600, 1200, 1920, 1440},  // 4:3: taller
    };
    // The expected sizes keep the screen's own proportions and are just large enough to cover 1920
    // x 1080. For 1600 x 1200 the width needs a factor of 1920 / 1600 = 1.2 and the height only
    // 0.9; the larger one gives 1920 x 1440. For 2400 x 1080 the height decides, with a factor of
    // 1.
    for (const Case& c : cases) {
        const Engine::Vector2 size = StateManager::PauseBackGroundSize(c.width, c.height);
        EXPECT_NEAR(size.x, c.x, 0.01f) << c.width << "x" << c.height;
        EXPECT_NEAR(size.y, c.y, 0.01f) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace TOVAMI::Testing
