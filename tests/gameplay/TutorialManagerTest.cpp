// Tutorial captions: script parsing, the window each caption is shown in, which script the language
// picks, and which levels run captions at all. A small scene: a state manager set playing, the
// tutorial manager with its panel, caption scripts written into a content folder of the test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Object.h"
#include "engine/ui/Widgets.h"
#include "gameplay/AutoplayManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/StateManager.h"
#include "gameplay/TutorialManager.h"
#include "localisation/LanguageManager.h"
#include "profile/LevelData.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {
namespace {

using Gameplay::Managers::LevelManager;
using Gameplay::Managers::ProgressManager;
using Gameplay::Managers::StateManager;
using Gameplay::Managers::TutorialManager;
using Language::LanguageManager;
using Language::LanguageType;

// ---- parsing --------------------------------------------------------------------------------

TEST(TutorialScript, ParsesEntriesInScriptOrder) {
    struct Expected {
        // False stands for a slot that holds no caption. Text and times are not compared for such
        // a slot, which is why the cases give it an empty text and leave the times at zero.
        bool readable;
        std::string text;
        float start = 0, end = 0;
    };
    struct Case {
        const char* name;
        std::string script;
        std::vector<Expected> captions;
    } const cases[] = {
        {"times widen by 0.15 s in float32", "text:2.5:5", {{true, "text", 2.5f - 0.15f, 5.0f + 0.15f}}},
        {"text and fields trimmed, CJK spaces too",
         "  \u3000Hold on\u3000 : 1 : 2 ;\r\n", {{true, "Hold on", 1.0f - 0.15f, 2.0f + 0.15f}}},
        {"blank entries skipped", ";;  ;\n\t;a:1:2;;", {{true, "a", 1.0f - 0.15f, 2.0f + 0.15f}}},
        {"fields after the third ignored", "a:1:2:junk:9", {{true, "a", 1.0f - 0.15f, 2.0f + 0.15f}}},
        {"two fields: an empty slot", "a:1:2;b:3;c:4:5",
         {{true, "a", 0.85f, 2.15f}, {false, ""}, {true, "c", 4.0f - 0.15f, 5.0f + 0.15f}}},
        {"times that do not parse: empty slots", "a:x:2;b:1,5:3;c:1:;d:1:2",
         {{false, ""}, {false, ""}, {false, ""}, {true, "d", 0.85f, 2.15f}}},
        {"no trailing separator needed", "a:1:2;b:3:4", {{true, "a", 0.85f, 2.15f}, {true, "b", 2.85f, 4.15f}}},
        {"an empty caption text is still a caption", ":1:2", {{true, "", 0.85f, 2.15f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = TutorialManager::ParseTutorials(c.script);
        // The sizes must match before the loop indexes both lists. Unreadable entries count here,
        // because they keep their slot: "a:1:2;b:3;c:4:5" gives three slots with an empty one in
        // the middle. Blank entries get no slot at all.
        ASSERT_EQ(parsed.size(), c.captions.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(parsed[i].has_value(), c.captions[i].readable);
            // An empty slot has no value to read, so the comparisons below would be invalid for
            // it.
            if (!parsed[i]) continue;
            EXPECT_EQ(parsed[i]->text, c.captions[i].text);
            // The times are compared exactly, so widening the window has to happen in float: 2.5
            // becomes 2.5f - 0.15f, not a rounded double result.
            EXPECT_EQ(parsed[i]->start, c.captions[i].start);
            EXPECT_EQ(parsed[i]->end, c.captions[i].end);
        }
    }
}

TEST(TutorialScript, LanguagePicksTheScript) {
    struct Case {
        LanguageType language;
        // The numbers are positions in the order Simplified Chinese, Traditional Chinese, English,
        // Japanese. Values outside the enumeration, here 5 and -1, fall back to the English
        // script, so an unknown language never gives an index out of range.
        int script;
    } const cases[] = {{LanguageType::SimChinese, 0},
                       {LanguageType::TradChinese, 1},
                       {LanguageType::English, 2},
                       {LanguageType::Japanese, 3},
                       {static_cast<LanguageType>(5), 2},
                       {static_cast<LanguageType>(-1), 2}};
    for (const Case& c : cases)
        EXPECT_EQ(TutorialManager::ScriptIndex(c.language), c.script) << static_cast<int>(c.language);
}

TEST(TutorialScript, OnlyLevelsBeginningWithTutorialRunCaptions) {
    struct Case {
        // The match is a plain, case-sensitive prefix test. A leading space or a lower-case first
        // letter is enough to fail it, and text after the prefix does no harm.
        const char* identifier;
        bool runs;
    } const cases[] = {{"Tutorial", true},      {"TutorialAdvanced", true}, {"MyTutorial", false},
                       {"tutorial", false},     {" Tutorial", false},       {"", false}};
    for (const Case& c : cases) EXPECT_EQ(TutorialManager::IsTutorialLevel(c.identifier), c.runs) << c.identifier;
}

// The check happens while compiling: if IsEnable were to return true, or could no longer be
// evaluated as a constant, the test program would not build.
TEST(TutorialScript, AutoplayIsOff) { static_assert(!Gameplay::Managers::AutoplayManager::IsEnable()); }

// ---- in a scene -------------------------------------------------------------------------------

class TutorialCaptions : public ContentProfileTest {
protected:
    TutorialCaptions() : ContentProfileTest(0.02) {}

    // Every language's script (the language picks which one is read).
    void WriteScripts(const std::string& zhCn, const std::string& zhTw, const std::string& en, const std::string& jp) {
        WriteContent("Levels/Beginner/Tutorial/Captions_zh_cn.txt", zhCn);
        WriteContent("Levels/Beginner/Tutorial/Captions_zh_tw.txt", zhTw);
        WriteContent("Levels/Beginner/Tutorial/Captions_en.txt", en);
        WriteContent("Levels/Beginner/Tutorial/Captions_jp.txt", jp);
    }
    // With the same script in all four files, a test does not depend on which language happens to
    // be current.
    void WriteScript(const std::string& script) { WriteScripts(script, script, script, script); }

    // The managers of a level `identifier` as the game scene builds them, the play running.
    void StartLevel(const std::string& identifier) {
        auto level = std::make_shared<Data::LevelData>();
        level->identifier = identifier;
        // The manager follows this session object while it runs, so the tests steer it by changing
        // the clock and the flags here. A second StartLevel replaces the object, which is why
        // EndLevel must remove the old manager first.
        session_.emplace(level);
        managers_ = &NewNode("Managers");
        // The node stays inactive until the manager has been attached and the panel reference
        // taken, so activation finds the complete set of parts.
        managers_->SetActive(false);
        Engine::UI::Canvas& canvas = Engine::UI::Build::CreateCanvas(app_->GetScenes().ActiveScene(), "UI");
        hud_ = &Engine::UI::Build::AddSafeArea(canvas.GetNode()).GetNode();
        manager_ = &Gameplay::Managers::AddTutorialManager(*managers_, *hud_, *session_);
        // The weak reference is taken before activation, because a level without captions loses
        // its panel and the test must still be able to ask whether it exists.
        panel_ = &manager_->Parts().target;
        managers_->SetActive(true);
        session_->IsStart = true;
        session_->IsPaused = false;
    }

    // Drops the managers and the canvas, so that the next StartLevel begins afresh.
    void EndLevel() {
        Engine::DestroyImmediate(*managers_);
        // The stored node is the safe area, so its parent, the canvas, is what has to go. The raw
        // pointers of the fixture stay as they were and must not be used until StartLevel sets
        // them again.
        Engine::DestroyImmediate(*hud_->Parent());
        app_->StepFrame(0.02);
    }

    // One frame at chart time `now`.
    void At(float now, double frameSeconds = 0.02) {
        // The chart time is set before the frame so that the frame sees it. It is independent of
        // the frame length, which moves the fades on: chart time can stand still while a fade
        // runs.
        session_->NowTime = now;
        app_->StepFrame(frameSeconds);
    }
    // Frames at a standing clock, long enough for any fade to finish.
    void Hold(float now) {
        // Ten frames of 0.02 s give a fade 0.2 s to finish.
        for (int i = 0; i < 10; ++i) At(now);
    }

    TutorialManager& Manager() const { return *manager_; }
    std::string Caption() const { return manager_->Parts().tutorial.GetText(); }
    float Opacity() const { return manager_->Parts().target.Alpha(); }

    std::optional<Gameplay::PlaySession> session_;
    Engine::Node* managers_ = nullptr;
    Engine::Node* hud_ = nullptr;
    TutorialManager* manager_ = nullptr;
    Engine::WeakRef<Engine::UI::CanvasGroup> panel_;
};

TEST_F(TutorialCaptions, CaptionShowsFrom0_15sBeforeItsStartTo0_15sAfterItsEnd) {
    WriteScript("text:2.5:5;");
    StartLevel("Tutorial");
    EXPECT_EQ(Opacity(), 1.0f) << "the panel starts opaque";

    // The clock in whole milliseconds, as the session's stopwatch gives it.
    float firstShown = -1, firstFadeOut = -1;
    Engine::Tween lastFade;
    // Counting in whole milliseconds and dividing each time keeps rounding errors from adding up,
    // so the exact comparisons after the loop are possible. The frame length matches the 1 ms step
    // of the clock.
    for (int ms = 2300; ms <= 5300; ++ms) {
        const float now = static_cast<float>(ms) / 1000.0f;
        At(now, 0.001);
        if (firstShown < 0 && Caption() == "text") {
            firstShown = now;
            // This remembers the fade that came with the caption. With a single caption in the
            // script, the next different tween can only be the fade-out.
            lastFade = Manager()._tween;
        }
        if (firstShown >= 0 && firstFadeOut < 0 && !(Manager()._tween == lastFade)) firstFadeOut = now;
        if (ms == 5150) {
            EXPECT_EQ(Opacity(), 1.0f) << "still shown at 5.15";
        }
    }
    // The window opens at 2.5 - 0.15 = 2.35, and the comparison is strict: 2.350 still shows
    // nothing and 2.351 is the first hit. The end works the same way, 5 + 0.15 = 5.15 being the
    // last time without a fade-out.
    EXPECT_EQ(firstShown, 2351.0f / 1000.0f) << "not at 2.34 nor at 2.35 itself";
    EXPECT_EQ(firstFadeOut, 5151.0f / 1000.0f) << "fades out at the first time past 5.15";
    EXPECT_EQ(Opacity(), 0.0f) << "the fade-out, restarted every frame, keeps the panel hidden";
    EXPECT_EQ(Manager().index, 0);
}

TEST_F(TutorialCaptions, UnreadableEntryIsSkippedAndThePreviousCaptionKeepsItsOwnEnd) {
    WriteScript("first:1:3;second:2;\n\nthird:5:6:ignored;");
    StartLevel("Tutorial");
    // The two-field entry takes slot 1, so the third caption has index 2 in the steps below.
    ASSERT_EQ(Manager().tutorials.size(), 3u);

    // The windows are 0.85 to 3.15 for the first caption and 4.85 to 6.15 for the third. After a
    // fade-out the text and the index stay as they were and only the opacity drops. An index of -1
    // means that no caption has come up yet.
    struct Step {
        float now;
        const char* caption;
        float opacity;
        int index;
    } const steps[] = {
        {0.5f, "", 1, -1},        // nothing yet (the band stays hidden until a caption comes)
        {1.0f, "first", 1, 0},    // 0.85 has passed
        {2.5f, "first", 1, 0},    // the two-field entry changes nothing
        {3.1f, "first", 1, 0},    // still within 0.15 s of its end
        {3.2f, "first", 0, 0},    // its own end
        {4.9f, "third", 1, 2},    // the next readable caption
        {6.2f, "third", 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        // Opacity is compared exactly, so the fades must have ended before the checks.
        Hold(s.now);
        EXPECT_EQ(Caption(), s.caption);
        EXPECT_EQ(Opacity(), s.opacity);
        EXPECT_EQ(Manager().index, s.index);
    }
}

TEST_F(TutorialCaptions, CaptionsPassedTogetherShowOnePerFrameAndTheLastStays) {
    // The first three windows open at 0.85, 1.35 and 1.85, so a jump from 0.5 to 3.0 passes all of
    // them at once. The fourth opens at 19.85 and must stay out of it.
    WriteScript("a:1:9;b:1.5:9;c:2:9;late:20:21");
    StartLevel("Tutorial");
    At(0.5f);
    const char* const expected[] = {"a", "b", "c", "c", "c"};
    for (const char* caption : expected) {
        At(3.0f);
        EXPECT_EQ(Caption(), caption);
    }
    Hold(3.0f);
    EXPECT_EQ(Opacity(), 1.0f);
    EXPECT_EQ(Manager().index, 2);
}

TEST_F(TutorialCaptions, NothingHappensWhilePaused) {
    WriteScript("a:1:2;b:3:4");
    StartLevel("Tutorial");
    Hold(1.2f);
    ASSERT_EQ(Caption(), "a");

    session_->IsPaused = true;
    // At 3.5 the first caption has been over since 2.15 and the second open since 2.85, so either
    // change would show if the pause were ignored.
    Hold(3.5f);  // past a's end and b's start, but the play stands still
    EXPECT_EQ(Caption(), "a");
    EXPECT_EQ(Opacity(), 1.0f);
    EXPECT_EQ(Manager().index, 0);

    session_->IsPaused = false;
    // One frame is enough to move on to the second caption, even though the end of the first was
    // passed during the pause.
    At(3.5f);
    EXPECT_EQ(Caption(), "b");
}

TEST_F(TutorialCaptions, TheCurrentLanguagePicksItsScript) {
    struct Case {
        LanguageType language;
        const char* caption;
        const char* glyphs;
    } const cases[] = {{LanguageType::SimChinese, "简体", "zh-Hans"},
                       {LanguageType::TradChinese, "繁體", "zh-Hant"},
                       {LanguageType::English, "English", "en"},
                       {LanguageType::Japanese, "日本語", "ja"}};
    WriteScripts("简体:0:1", "繁體:0:1", "English:0:1", "日本語:0:1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The language is set before the level starts, so the manager finds it in place when it
        // picks its script. The window reaches from -0.15 to 1.15, which covers the 0.1 s used
        // below.
        LanguageManager::SetUsingLanguage(c.language);
        StartLevel("Tutorial");
        At(0.1f);
        EXPECT_EQ(Caption(), c.caption);
        EXPECT_EQ(Manager().Parts().tutorial.Language(), c.glyphs);
        // The next level of the loop gets a scene of its own.
        EndLevel();
    }
}

TEST_F(TutorialCaptions, OtherLevelsLoseTheManagerAndThePanel) {
    WriteScript("a:0:9");
    struct Case {
        const char* identifier;
        bool runs;
    } const cases[] = {{"TutorialAdvanced", true}, {"MyTutorial", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        StartLevel(c.identifier);
        At(0.5f);
        EXPECT_EQ(TutorialManager::Instance() != nullptr, c.runs);
        EXPECT_EQ(static_cast<bool>(panel_), c.runs);
        if (c.runs) {
            // The script lies in the folder of the level "Tutorial", yet "TutorialAdvanced" shows
            // it too: the identifier decides whether captions run, not where they are read from.
            EXPECT_EQ(Caption(), "a");
            // Only the running case is cleaned up. The other one stands last, so no further
            // StartLevel follows it.
            EndLevel();
        }
    }
}

}  // namespace
}  // namespace TOVAMI::Testing
