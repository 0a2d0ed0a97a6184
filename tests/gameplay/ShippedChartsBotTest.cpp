// Every shipped level at every difficulty it offers, played by the scripted player through the
// real touch path on a virtual clock at 120 fps.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Scene.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/headless/ScriptedInput.h"
#include "gameplay/BotPlayer.h"
#include "gameplay/GameScene.h"
#include "gameplay/JudgementManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ResultManager.h"
#include "common/ScoreRecord.h"
#include "profile/CatalogueIndex.h"
#include "profile/ChapterData.h"
#include "profile/GameManager.h"
#include "profile/GlobalSettings.h"
#include "profile/LevelDataHelper.h"
#include "ShippedContent.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Gameplay {
namespace {

using Data::LevelHarder;
using Managers::LevelManager;

using Testing::ShippedChapters;
using Testing::ShippedLevels;
const std::filesystem::path& ContentDir = Testing::ShippedContentDir;

struct Played {
    ScoreRecord Record;
    // An accuracy gets a key only once a note is judged with it, so size() of an inner map is the
    // number of different accuracies seen for that type. The tests below rely on this.
    std::map<Data::NoteType, std::map<HitAccuracy, int>> ByType;
};

// One play of one level on the headless host, the scripted player in front of its input.
class BotSession {
public:
    // The host calls the InputFront factory with its scripted input. The factory keeps a plain
    // pointer in bot_ before handing ownership over, and it captures this, so the session must
    // stay at one address.
    explicit BotSession(BotMode mode, int fps = 120) {
        Engine::Headless::HeadlessOptions options;
        options.Fps = fps;
        options.ContentDirectory = ContentDir;
        options.InputFront = [this, mode](Engine::Headless::ScriptedInput& scripted) {
            auto bot = std::make_unique<BotPlayer>(mode, &scripted);
            bot_ = bot.get();
            return bot;
        };
        host_.emplace(std::move(options));
        // Created once per session, while Play loads the game scene again for each level, so the
        // node goes into the kept scene. FindLevel reads the catalogue through this instance.
        Engine::Node& node = App().GetScenes().KeptScene().CreateNode("GameManager");
        Data::CatalogueIndex::LoadInto(node.AddComponent<Global::GameManager>());
        RegisterGameScene(App().GetScenes());
    }
    // SceneRequest is static and may still hold a handler that captures a local of Play if a step
    // threw, so it is cleared before the host is torn down.
    ~BotSession() {
        LevelManager::SceneRequest = nullptr;
        host_.reset();
    }

    Engine::Application& App() { return host_->App(); }
    BotPlayer& Bot() { return *bot_; }

    // Plays to the result; none when the play never got there.
    std::optional<Played> Play(const std::shared_ptr<Data::LevelData>& level, LevelHarder harder) {
        // The scene of the previous play keeps its own chart until the new one replaces it.
        level->UsingChart = nullptr;
        level->UsingLevelHarder = harder;
        if (!Data::LevelDataHelper::LoadChart(*level, harder)) return std::nullopt;
        Data::LevelDataHelper::LoadMusicClipImmediate(*level);
        // The hand-off must name the level before LoadScene below starts the scene that picks it
        // up.
        PlayHandOff::RequestPlay(level);
        // The result manager may still hold the record of an earlier play. Keeping a shared
        // pointer to it also keeps its address in use, so a different pointer afterwards proves
        // that a new record was made.
        const std::shared_ptr<ScoreRecord> previous = Managers::ResultManager::ScoreRecord();
        bool ended = false;
        // Any request to leave the scene counts as the end of the play; the requested name is
        // ignored and no scene change follows from here.
        LevelManager::SceneRequest = [&ended](const Global::SceneName&) { ended = true; };
        Played played;
        int subscription = -1;
        App().GetScenes().LoadScene(GameSceneName);
        // A play that hangs is cut off after 600 virtual seconds: at 120 fps that is 72000 frames,
        // counted from the current frame because one host runs many plays.
        const long long limit = host_->Frame() + static_cast<long long>(host_->Fps()) * 600;
        while (!ended && host_->Frame() < limit) {
            host_->Step();
            // The judgement manager appears only once the scene is running, so this is tried after
            // each step. The stored subscription index stops a second handler from being added,
            // which would count each note twice.
            if (subscription < 0 && Managers::JudgementManager::Instance())
                subscription = Managers::JudgementManager::Instance()->OnNoteJudged +=
                    [&played](Data::NoteType type, HitAccuracy accuracy) { ++played.ByType[type][accuracy]; };
        }
        LevelManager::SceneRequest = nullptr;
        const std::shared_ptr<ScoreRecord> record = Managers::ResultManager::ScoreRecord();
        // Fails on a timeout, on a missing record, and on a record left over from before this
        // play.
        if (!ended || !record || record == previous) return std::nullopt;
        played.Record = *record;
        return played;
    }

    // A catalogue level by identifier.
    static std::shared_ptr<Data::LevelData> FindLevel(const std::string& id) {
        // Needs a live session, since that is what creates the GameManager. Chapters that do not
        // load are skipped, the first match wins, and an unknown identifier gives null.
        for (const auto& [chapter, name] : Global::GameManager::Instance()->AllChaptersName)
            if (const auto asset = Data::ChapterDataObject::Load(chapter))
                for (const auto& level : asset->levelDataObjects)
                    if (level->levelData->identifier == id) return level->CurrentData();
        return nullptr;
    }

private:
    BotPlayer* bot_ = nullptr;  // owned by the host
    std::optional<Engine::Headless::HeadlessHost> host_;
};

class ShippedCharts : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so missing content shows up as this
    // one message. Default settings are put in place so that every play starts from the same ones.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(ContentDir / "DataAssets" / "CatalogueIndex.json"))
            << "build the content first";
        profile_.emplace(folder_.Path() / "prefs");
        Global::GlobalSettings::UseSettings(Global::GlobalSettings{});
    }
    void TearDown() override { Global::GlobalSettings::ResetCurrentSettings(); }

    // Declared before profile_, so it is destroyed after it and the folder outlives the profile
    // scope that points into it.
    Testing::TempFolder folder_ = Testing::TempFolder::ForCurrentTest();
    std::optional<Testing::ProfileScope> profile_;
};

class EveryChapter : public ShippedCharts, public ::testing::WithParamInterface<std::string> {};

// One session plays the whole chapter, which also exercises going from one play to the next. A
// play without a result stops the chapter, while a wrong score is reported and the loop goes on.
TEST_P(EveryChapter, PerfectPlayScoresTheMaximumWithAllPrecise) {
    BotSession session(BotMode{});
    const auto levels = ShippedLevels(GetParam());
    ASSERT_FALSE(levels.empty()) << GetParam();
    for (const std::shared_ptr<Data::LevelData>& level : levels) {
        for (const LevelHarder harder :
             {LevelHarder::Easy, LevelHarder::Parallel, LevelHarder::Rhythm, LevelHarder::Havoc, LevelHarder::Error}) {
            // levelHarder is a set of flags, so difficulties the level does not offer are skipped.
            if (!Data::HasAll(level->levelHarder, harder)) continue;
            SCOPED_TRACE(level->identifier + " " + std::string(Data::LevelDataHelper::Abbr(harder)));
            const std::optional<Played> played = session.Play(level, harder);
            ASSERT_TRUE(played) << "the play did not reach its result";
            const ScoreRecord& r = played->Record;
            EXPECT_EQ(r.ToFixedScore(), 2000000);
            EXPECT_EQ(r.ToComboState(), ScoreRecord::ComboState::AllPrecise)
                << "Great " << r.Great << ", Blur " << r.Blur << ", Miss " << r.Miss;
            EXPECT_EQ(static_cast<int>(r.Precise), static_cast<int>(r.NoteCount));
        }
    }
}

// The chapter name becomes the test name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Shipped, EveryChapter, ::testing::ValuesIn(ShippedChapters()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(ShippedCharts, WithoutTouchesEveryNoteIsMissed) {
    BotSession session(*BotMode::Parse("none"));
    const auto level = BotSession::FindLevel("Dawnline");
    ASSERT_TRUE(level);
    const std::optional<Played> played = session.Play(level, LevelHarder::Havoc);
    ASSERT_TRUE(played);
    const ScoreRecord& r = played->Record;
    EXPECT_GT(static_cast<int>(r.NoteCount), 0);
    EXPECT_EQ(static_cast<int>(r.Miss), static_cast<int>(r.NoteCount));
    EXPECT_EQ(static_cast<int>(r.Precise) + r.Great + r.Blur, 0);
    EXPECT_EQ(r.ToString(), "0000000");
    // Shows that the misses come from having no touches at all, not from touches that were planned
    // and landed badly.
    EXPECT_EQ(session.Bot().PlannedCount(), 0u);
}

TEST_F(ShippedCharts, LateTouchesTurnClicksIntoGreatAndLeaveDragsPrecise) {
    BotSession session(*BotMode::Parse("offset:70"));
    const auto level = BotSession::FindLevel("Dawnline");
    ASSERT_TRUE(level);
    // Not const, because operator[] on the map needs write access. A type that was never judged
    // yields an empty map, which the assertions below catch.
    std::optional<Played> played = session.Play(level, LevelHarder::Havoc);
    ASSERT_TRUE(played);
    const auto& clicks = played->ByType[Data::NoteType::Click];
    const auto& drags = played->ByType[Data::NoteType::Drag];
    ASSERT_FALSE(clicks.empty());
    ASSERT_FALSE(drags.empty());
    // A single key, together with the check that Great is present, means that no click got any
    // other accuracy.
    EXPECT_EQ(clicks.size(), 1u) << "every click should be Great";
    EXPECT_GT(clicks.count(HitAccuracy::Great), 0u);
    EXPECT_EQ(drags.size(), 1u) << "every drag should be Precise";
    EXPECT_GT(drags.count(HitAccuracy::Precise), 0u);
}

TEST_F(ShippedCharts, ASeedReplaysTheSameTimingErrors) {
    // Looked up anew for each session, because the lookup goes through the GameManager of the
    // session that is alive at that moment.
    const auto level = [] { return BotSession::FindLevel("Dawnline"); };
    std::optional<Played> first, second, other;
    {
        // Each session has its own block, so its host is gone before the next one starts and the
        // runs share no bot state.
        BotSession session(*BotMode::Parse("random:7"));
        first = session.Play(level(), LevelHarder::Havoc);
    }
    {
        BotSession session(*BotMode::Parse("random:7"));
        second = session.Play(level(), LevelHarder::Havoc);
    }
    {
        BotSession session(*BotMode::Parse("random:8"));
        other = session.Play(level(), LevelHarder::Havoc);
    }
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(first->Record.ToJson(), second->Record.ToJson());
    EXPECT_EQ(first->ByType, second->ByType);
    // Errors of 25 ms spread some taps out of the Precise window.
    EXPECT_LT(first->Record.ToFixedScore(), 2000000);
    // A different seed must change the counts; otherwise the equality above would also hold for a
    // bot that ignored its seed.
    EXPECT_NE(first->ByType, other->ByType);
}

}  // namespace
}  // namespace TOVAMI::Gameplay
