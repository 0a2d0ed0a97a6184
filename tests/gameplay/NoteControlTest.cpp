// Note controllers: when a hit mark becomes a judgement, misses, holds, double flicks, fake notes,
// fading and the lending of visuals. Windows: precise 0.05, great 0.1, blur 0.15, miss 0.05 s;
// frame-rate setting 120. Touches are played by calling HitNote() and setting the track's flags
// where touch processing would.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gameplay/GameplayFixture.h"
#include "gameplay/HitFeedback.h"

namespace TOVAMI::Gameplay {
namespace {

using Controls::DFlickControl;
using Controls::HoldControl;
using Controls::NoteControl;
using Data::NoteType;
using Testing::ChartBuilder;
using Testing::GameplayOptions;
using Testing::GameplayScene;

// One frame at the frame-rate setting of 120, about 0.0083 s. Tests step by it and use it as the
// tolerance wherever an event may fall on the next frame of the grid.
constexpr float Frame = 1.0f / 120;

// The chart time of every OnNoteJudged, next to the fixture's record.
struct JudgeClock {
    // The clock keeps a reference, so the scene must outlive it. It should be created before the
    // first judgement, because a record already present would be given the time of the first frame
    // run.
    explicit JudgeClock(GameplayScene& scene) : scene(scene) {}
    // Runs frames and notes the clock whenever a judgement arrives.
    void Run(float from, float to, const std::function<void(float)>& touches = {}) {
        // Times are noted before the touches run, so entry i of times belongs to entry i of
        // scene.Judged. The while loop pushes one time per record, which keeps the two lists
        // equally long even when several notes are judged in one frame.
        scene.Run(from, to, Frame, [&](float now) {
            while (times.size() < scene.Judged.size()) times.push_back(now);
            if (touches) touches(now);
        });
    }
    GameplayScene& scene;
    std::vector<float> times;
};

// A hit just marks the note; the next update turns the mark into a judgement, using its own clock
// less one frame. So +0.058 counts as about +0.050 and is still Precise, while -0.045 counts as
// about -0.053 and falls to Great.
TEST(ClickNote, AccuracyComesFromTheClockOfTheJudgingUpdate) {
    struct Case {
        float offset;  // NowTime − HitTime of the update after the hit
        HitAccuracy expected;
    };
    const std::vector<Case> cases = {
        {0.058f, HitAccuracy::Precise},  // one frame of input delay is taken off
        {-0.045f, HitAccuracy::Great},   {0.0f, HitAccuracy::Precise}, {0.1f, HitAccuracy::Great},
        {-0.14f, HitAccuracy::Blur},     {0.12f, HitAccuracy::Blur},
    };
    for (const Case& c : cases) {
        GameplayScene scene(ChartBuilder().Track().Click(2.0f).Build());
        NoteControl& note = scene.Note(0, 0);
        // The touch lands one frame before the judging update. For the earliest case this is 2.0 -
        // 0.14 - 0.0083 = 1.8517, still inside the window that opens at 1.85, so the next
        // assertion holds for every row.
        scene.Step(2.0f + c.offset - Frame);
        ASSERT_TRUE(note.IsInJudgeTime()) << c.offset;
        ASSERT_TRUE(note.HitNote());
        EXPECT_FALSE(note.HitNote()) << "a second mark is not new";
        EXPECT_TRUE(scene.Judged.empty());
        scene.Step(2.0f + c.offset);
        ASSERT_EQ(scene.Judged.size(), 1u) << c.offset;
        EXPECT_EQ(scene.Judged[0], std::make_pair(NoteType::Click, c.expected)) << c.offset;
        // Running on to 2.5 passes the miss deadline at 2.15, so a note that was judged and then
        // missed as well would show up as a second record.
        scene.Run(2.0f + c.offset, 2.5f);
        EXPECT_EQ(scene.Judged.size(), 1u) << "judged once";
    }
}

// Nothing touches this note. Its window spans 0.15 s on both sides of 2.0, with both edges
// included: 1.84 is closed, 1.85 is open, 2.15 is still open, and the miss arrives with the first
// update after that.
TEST(ClickNote, OpensAtTheBlurWindowAndIsMissedAfterIt) {
    GameplayScene scene(ChartBuilder().Track().Click(2.0f).Build());
    NoteControl& note = scene.Note(0, 0);
    scene.Step(2.0f - 0.16f);
    EXPECT_FALSE(note.IsInJudgeTime());
    scene.Step(2.0f - 0.15f);
    EXPECT_TRUE(note.IsInJudgeTime());
    scene.Step(2.15f);
    EXPECT_TRUE(scene.Judged.empty()) << "the deadline itself is still open";
    scene.Step(2.151f);
    ASSERT_EQ(scene.Judged.size(), 1u);
    EXPECT_EQ(scene.Judged[0], std::make_pair(NoteType::Click, HitAccuracy::Miss));
    EXPECT_TRUE(note.IsJudged);
}

// Unlike a click, a touched drag or flick is not judged by the next update. The mark is kept until
// the clock reaches the note's end, and the result is Precise even though the touch came early.
TEST(DragAndFlickNotes, OpenAtThePreciseWindowAndJudgeAtTheirEnd) {
    // The second argument of Flick is the length of its tail. The flick at 3.0 ends at 3.1, before
    // its blur deadline of 3.15; the one at 4.0 ends at 4.5, well past its deadline of 4.15. Notes
    // are indexed in the order they are added to the track.
    GameplayScene scene(ChartBuilder().Track().Drag(2.0f).Flick(3.0f, 0.1f).Flick(4.0f, 0.5f).Build());
    NoteControl& drag = scene.Note(0, 0);
    NoteControl& flick = scene.Note(0, 1);

    scene.Step(2.0f - 0.06f);
    EXPECT_FALSE(drag.IsInJudgeTime()) << "too early for a touch";
    scene.Step(2.0f - 0.04f);
    ASSERT_TRUE(drag.IsInJudgeTime());
    // Marked at 1.96, the drag stays unjudged one frame before 2.0 and is judged at 2.0 itself.
    drag.HitNote();
    scene.Step(2.0f - Frame);
    EXPECT_TRUE(scene.Judged.empty());
    scene.Step(2.0f);
    ASSERT_EQ(scene.Judged.size(), 1u);
    EXPECT_EQ(scene.Judged[0], std::make_pair(NoteType::Drag, HitAccuracy::Precise));

    // A flick with a short tail is judged at its tail; one whose tail outlasts the blur window is
    // missed at the window's end whatever the touch did.
    scene.Step(3.0f);
    flick.HitNote();
    scene.Step(3.05f);
    EXPECT_EQ(scene.Judged.size(), 1u);
    scene.Step(3.1f);
    ASSERT_EQ(scene.Judged.size(), 2u);
    EXPECT_EQ(scene.Judged[1], std::make_pair(NoteType::Flick, HitAccuracy::Precise));

    NoteControl& longFlick = scene.Note(0, 2);
    scene.Step(4.0f);
    // The mark is set exactly on time, so the miss at 4.16 comes from the tail's length alone and
    // not from a bad touch.
    longFlick.HitNote();
    scene.Step(4.15f);
    EXPECT_EQ(scene.Judged.size(), 2u);
    scene.Step(4.16f);
    ASSERT_EQ(scene.Judged.size(), 3u);
    EXPECT_EQ(scene.Judged[2], std::make_pair(NoteType::Flick, HitAccuracy::Miss));
}

// Each row plays one hold through a head hit and a finger flag. The head's timing sets the
// accuracy, and letting go too early turns it into a Miss. A lift is forgiven close to the end
// (0.15 s before it, but not 0.25 s), and a 0.3 s hold needs nothing beyond its head.
TEST(HoldNote, HeadTimingAndHoldingDecideTheJudgement) {
    struct Case {
        std::string name;
        float holdTime;
        float headAt;               // chart time of the head hit; the finger goes down with it
        std::optional<float> lift;  // chart time the finger is lifted
        // With this set, the track is flagged as touched from the first frame. The rows for +0.07
        // and +0.14 appear both with and without it and expect the same results, because a finger
        // on the track does not stand in for hitting the head.
        bool fingerAlreadyDown;     // another finger went down on the track before the hold
        HitAccuracy expected;
        // A kept hold is judged at its end, 1 + 1 = 2.0, or 1 + 0.3 = 1.3 for the short one. A
        // lost hold is not reported when it is lost but 0.15 s after its end, at 2.15.
        float judgedAt;  // the first frame at or after this time
    };
    // Hold from 1.0. Tracking begins after 1.05 (HitTime + missRange); until the head is hit the
    // 0.05 s grace runs, so a head at +0.07 still holds and one at +0.14 is lost.
    const std::vector<Case> cases = {
        {"early great head held to the end", 1, 0.93f, std::nullopt, false, HitAccuracy::Great, 2.0f},
        {"precise head held to the end", 1, 1.0f, std::nullopt, false, HitAccuracy::Precise, 2.0f},
        {"lifted at half-time", 1, 1.0f, 1.5f, false, HitAccuracy::Miss, 2.15f},
        {"lifted 0.25 s before the end", 1, 1.0f, 1.75f, false, HitAccuracy::Miss, 2.15f},
        {"lifted 0.15 s before the end", 1, 1.0f, 1.85f, false, HitAccuracy::Precise, 2.0f},
        {"short hold counts once hit", 0.3f, 1.0f, 1.01f, false, HitAccuracy::Precise, 1.3f},
        {"head at +0.14 is already lost", 1, 1.14f, std::nullopt, true, HitAccuracy::Miss, 2.15f},
        {"head at +0.07 is in time", 1, 1.07f, std::nullopt, true, HitAccuracy::Great, 2.0f},
        {"head at +0.07 with no finger on the track before", 1, 1.07f, std::nullopt, false, HitAccuracy::Great, 2.0f},
        {"head at +0.14 with no finger on the track before", 1, 1.14f, std::nullopt, false, HitAccuracy::Miss, 2.15f},
        {"lifted right after a late head", 1, 1.07f, 1.1f, false, HitAccuracy::Miss, 2.15f},
    };
    for (const Case& c : cases) {
        GameplayScene scene(ChartBuilder().Track().Hold(1.0f, c.holdTime).Build());
        auto& hold = scene.NoteAs<HoldControl>(0, 0);
        Controls::TrackControl& track = scene.Track(0);
        bool headHit = false;
        JudgeClock clock(scene);
        clock.Run(0.5f, 3.0f, [&](float now) {
            // Half a frame of slack picks the frame nearest to headAt. Counted from 0.5 in steps
            // of 1/120, a head at 1.07 is hit at 1.0667 rather than 1.075.
            if (!headHit && now >= c.headAt - Frame / 2) {
                // The window depends on the clock and not on whether the hold is already lost, so
                // it must be open even for the rows at +0.14. A failed ASSERT here leaves just
                // this callback, not the test, and the frames go on.
                ASSERT_TRUE(hold.IsInJudgeTime()) << c.name;
                headHit = hold.HitNote();
            }
            // The flag is worked out anew each frame, after the head hit, so the finger counts as
            // down from the very frame in which the head is marked and stays up once the lift time
            // is reached.
            track.IsFlicking = (headHit || c.fingerAlreadyDown) && !(c.lift && now >= *c.lift);
        });
        ASSERT_EQ(scene.Judged.size(), 1u) << c.name;
        EXPECT_EQ(scene.Judged[0], std::make_pair(NoteType::Hold, c.expected)) << c.name;
        // The judgement must come in the first frame at or after judgedAt, hence the range of one
        // frame; the 1e-4 absorbs rounding in the float clock.
        EXPECT_GE(clock.times[0], c.judgedAt - 1e-4f) << c.name;
        EXPECT_LT(clock.times[0], c.judgedAt + Frame + 1e-4f) << c.name;
    }
}

// The body of the first hold lasts until 2.0, yet its touch window closes at 1.15, as it would for
// a click at the same time.
TEST(HoldNote, IsOpenOnlyAroundItsHeadAndRefusesFakes) {
    GameplayScene scene(ChartBuilder().Track().Hold(1.0f, 1.0f).Hold(3.0f, 0.5f).Fake().Build());
    NoteControl& hold = scene.Note(0, 0);
    for (const auto& [now, open] : std::vector<std::pair<float, bool>>{
             {0.84f, false}, {0.85f, true}, {1.15f, true}, {1.16f, false}}) {
        scene.Step(now);
        EXPECT_EQ(hold.IsInJudgeTime(), open) << now;
    }
    // At exactly its HitTime the second hold would accept a touch if it were real, so the refusal
    // is due to the fake mark and not to timing.
    scene.Step(3.0f);
    EXPECT_FALSE(scene.Note(0, 1).HitNote());
}

// Notes here move 10 units per second on a track 10 units long. Before its time the whole hold
// approaches; afterwards the head is pinned at 0 and the visible size is the time left times 10,
// so 2.5 leaves 0.5 s and a size of 5.
TEST(HoldNote, HeadStaysOnTheLineWhileTheBodyShrinks) {
    GameplayScene scene(ChartBuilder().Track().Hold(1.0f, 2.0f).Build());
    auto& hold = scene.NoteAs<HoldControl>(0, 0);
    Controls::TrackControl& track = scene.Track(0);

    scene.Step(0.5f);
    ASSERT_NE(hold.HoldNoteInstance, nullptr);
    // 0.5 s ahead: head at 5, body 20 units long clipped at the track's end (10 − 5).
    EXPECT_NEAR(hold.NoteInstance->GetNode().LocalPosition().y, 5, 1e-4f);
    EXPECT_NEAR(hold.CalculateHoldSize(), 5, 1e-4f);

    struct Case {
        float now;
        float size;
    };
    scene.Step(1.0f);
    hold.HitNote();
    track.IsFlicking = true;
    float last = 1.0f;
    for (const Case& c : {Case{2.0f, 10}, Case{2.5f, 5}, Case{2.9f, 1}}) {
        // The flag is set again in every frame because a released hold would lose its judgement
        // and its colour, and the test needs a hold that is kept to the end.
        scene.Run(last, c.now, 0.1f, [&](float) { track.IsFlicking = true; });
        last = c.now;
        ASSERT_NE(hold.HoldNoteInstance, nullptr) << c.now;
        EXPECT_EQ(hold.NoteInstance->GetNode().LocalPosition().y, 0) << c.now;
        EXPECT_NEAR(hold.CalculateHoldSize(), c.size, 1e-3f) << c.now;
        // The body's scale is five times the size, less 2 units that belong to the end piece.
        // Sizes 10, 5 and 1 give bodies of 48, 23 and 3, and the end piece sits 2 above each. The
        // lower bound of 0 keeps very short remainders from turning negative.
        const float body = std::max(c.size * 5 - 2, 0.0f);
        EXPECT_NEAR(hold.HoldNoteInstance->holdBodyTransform.LocalScale().y, body, 1e-3f) << c.now;
        EXPECT_NEAR(hold.HoldNoteInstance->holdEndTexture.GetNode().LocalPosition().y, body + 2, 1e-3f) << c.now;
        // The clip value stays at 1 while the size is at least 1.56 and then falls in proportion:
        // size 1 gives about 0.641.
        EXPECT_NEAR(*hold.HoldNoteInstance->holdAppliqueTexture.PropertyBlock().GetFloat(
                        Engine::ShaderProperty::Clip),
                    std::min(c.size / 1.56f, 1.0f), 1e-4f)
            << c.now;
    }

    scene.Step(3.0f);
    ASSERT_TRUE(hold.IsJudged);
    scene.Step(3.2f);
    EXPECT_NE(hold.NoteInstance, nullptr) << "kept until 0.2 s after the end";
    scene.Step(3.21f);
    EXPECT_EQ(hold.NoteInstance, nullptr);
    // A full pool shows that the visual was handed back and not merely dropped by the note.
    EXPECT_EQ(scene.Pools.Pool(NoteType::Hold).Count(), Managers::NotePoolManager::PoolLength);
}

// The head is hit on time but the track is never flagged as touched, so the grace period runs out
// soon after 1.05 and the hold counts as released. The grey must reach the head's property block
// as well as TargetColor.
TEST(HoldNote, ReleasedHoldTurnsGrey) {
    GameplayScene scene(ChartBuilder().Track().Hold(1.0f, 1.0f).Build());
    auto& hold = scene.NoteAs<HoldControl>(0, 0);
    scene.Run(0.5f, 1.0f);
    hold.HitNote();
    scene.Run(1.0f, 1.3f);  // never flicking: released
    EXPECT_FALSE(hold.IsHolding);
    EXPECT_EQ(hold.TargetColor, Engine::Color(0.75f, 0.75f, 0.75f, 1));
    EXPECT_EQ(hold.NoteInstance->baseTexture.PropertyBlock().GetColor(Engine::ShaderProperty::Color),
              hold.TargetColor);
}

// The halves lie on different tracks and are judged one after the other. If the first is never
// tapped it is missed at 1.0 + 0.15, and the second is missed at 1.5 + 0.15 although it is touched
// from 1.5 on.
TEST(DFlickNote, HalvesJudgeInOrderAndAnUntappedFirstHalfDoomsTheSecond) {
    struct Case {
        std::string name;
        bool tapFirst;
        std::vector<std::pair<float, HitAccuracy>> expected;  // judgement times and results
    };
    const std::vector<Case> cases = {
        {"both halves hit", true, {{1.0f, HitAccuracy::Precise}, {1.5f, HitAccuracy::Precise}}},
        {"first half untapped", false, {{1.15f, HitAccuracy::Miss}, {1.65f, HitAccuracy::Miss}}},
    };
    for (const Case& c : cases) {
        GameplayScene scene(ChartBuilder().Track().DFlick(1.0f, 3, 0).Track().DFlick(1.5f, 3, 1).Build());
        auto& first = scene.NoteAs<DFlickControl>(0, 0);
        auto& second = scene.NoteAs<DFlickControl>(1, 0);
        // Both halves carry the number 3 and differ in their last argument, 0 or 1. The rest of
        // the test depends on their having been linked to each other.
        ASSERT_EQ(first.OtherDFlick, &second);
        JudgeClock clock(scene);
        clock.Run(0.5f, 2.5f, [&](float now) {
            // The calls repeat in every later frame. This does no harm, since a second mark is not
            // new and the return value is not used here.
            if (c.tapFirst && now >= 1.0f) first.HitNote();
            if (now >= 1.5f) second.HitNote();  // the flick comes either way
        });
        ASSERT_EQ(scene.Judged.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(scene.Judged[i], std::make_pair(NoteType::DFlick, c.expected[i].second)) << c.name << i;
            // Two frames are allowed: one for the first frame at or after the touch time, and one
            // because the mark is judged by the following update.
            EXPECT_NEAR(clock.times[i], c.expected[i].first, 2 * Frame + 1e-4f) << c.name << i;
        }
        EXPECT_EQ(second.CanJudge, c.tapFirst) << c.name;
    }
}

TEST(DFlickNote, SecondHalfWaitsForTheFirstAndTheLineJoinsThem) {
    GameplayScene scene(ChartBuilder().Track().DFlick(1.0f, 3, 0).Track().DFlick(1.05f, 3, 1).Build());
    auto& first = scene.NoteAs<DFlickControl>(0, 0);
    auto& second = scene.NoteAs<DFlickControl>(1, 0);
    // At 0.5 the first half is 5 up, the second 5.5 up: the line runs between them in world space.
    // The second half's track moves after the first half's notes, so the line sees it as it stood
    // in the previous frame: step twice at the same time.
    scene.Step(0.5f);
    // Positions follow from 10 units per second: 0.5 s ahead is 5 up, and 0.55 s ahead is 5.5 up.
    scene.Step(0.5f);
    ASSERT_NE(first.DFlickNoteInstance, nullptr);
    const Engine::LineRenderer& line = first.DFlickNoteInstance->dFlickLine;
    ASSERT_TRUE(line.Enabled());
    ASSERT_EQ(line.PositionCount(), 2);
    EXPECT_NEAR(line.GetPosition(0).y, 5, 1e-4f);
    EXPECT_NEAR(line.GetPosition(1).y, 5.5f, 1e-4f);
    EXPECT_FALSE(second.DFlickNoteInstance->dFlickLine.Enabled()) << "only the first half draws";
    EXPECT_EQ(second.NoteInstance->baseTexture.SharedMaterial(), second.DFlickNoteInstance->otherNormalMat);

    // The second half is touched before the first: it waits.
    scene.Step(1.04f);
    // The mark is accepted although the first half is still open. At 1.05 the second half's own
    // time has come, but it stays unjudged until the first half is hit, and then both are judged
    // in the same update.
    ASSERT_TRUE(second.HitNote());
    scene.Step(1.05f);
    EXPECT_TRUE(scene.Judged.empty());
    ASSERT_TRUE(first.HitNote());
    scene.Step(1.06f);
    ASSERT_EQ(scene.Judged.size(), 2u);
    EXPECT_TRUE(first.IsJudged && second.IsJudged);
}

// A fake refuses touches and plays its hit from the clock alone, leaving the judgement state and
// record untouched. Its visual is hidden after the hit but stays lent until 0.2 s past the note's
// end, so 1.19 still has it and 1.21 does not.
TEST(FakeNote, PlaysItsHitWithoutJudgementAndGivesItsVisualBack) {
    GameplayScene scene(ChartBuilder().Track().Click(1.0f).Fake().Build());
    NoteControl& fake = scene.Note(0, 0);
    scene.Step(0.95f);
    EXPECT_FALSE(fake.HitNote());
    EXPECT_FALSE(fake.isFakeOutOfTime);
    scene.Step(1.0f);
    EXPECT_TRUE(fake.isFakeOutOfTime) << "hit played when the clock reaches it";
    scene.Run(1.0f, 1.19f);
    EXPECT_EQ(fake.TargetColor.a, 0) << "invisible after its end";
    ASSERT_NE(fake.NoteInstance, nullptr);
    scene.Step(1.21f);
    EXPECT_EQ(fake.NoteInstance, nullptr);
    scene.Run(1.21f, 2.0f);
    EXPECT_FALSE(fake.IsJudged);
    EXPECT_FALSE(fake.IsPreJudged);
    EXPECT_TRUE(scene.Judged.empty()) << "no count changes";

    // A clock that goes back re-arms the hit.
    scene.Step(0.9f);
    EXPECT_FALSE(fake.isFakeOutOfTime);
    scene.Step(1.0f);
    EXPECT_TRUE(fake.isFakeOutOfTime);
}

TEST(NoteFading, AlphaFollowsJudgementAndTheEnd) {
    GameplayScene scene(
        ChartBuilder().Track().Drag(1.0f).LocalAlpha(0.8f).Click(1.0f).Click(1.0f).Fake().Build());
    NoteControl& late = scene.Note(0, 0);
    NoteControl& judged = scene.Note(0, 1);
    NoteControl& fake = scene.Note(0, 2);
    // Reads the alpha last written to the head's property block. It follows NoteInstance without a
    // check, so it may be used only while the note has a visual, which here means up to 0.2 s past
    // its end.
    const auto headAlpha = [](const NoteControl& note) {
        return note.NoteInstance->baseTexture.PropertyBlock().GetColor(Engine::ShaderProperty::Color)->a;
    };

    scene.Step(0.9f);
    EXPECT_FLOAT_EQ(headAlpha(late), 0.8f);
    EXPECT_FLOAT_EQ(headAlpha(judged), 1);
    judged.HitNote();
    scene.Step(1.0f);
    ASSERT_TRUE(judged.IsJudged);
    scene.Step(1.01f);
    EXPECT_EQ(headAlpha(judged), 0) << "a judged note vanishes with the next drawing";
    // The untouched drag is missed only after 1.15, so at 1.1 it is still fading: 0.1 of the 0.2 s
    // have passed, leaving 0.8 x 0.5 = 0.4.
    scene.Step(1.1f);
    EXPECT_NEAR(headAlpha(late), 0.4f, 1e-5f) << "0.1 s past its end: half its alpha";
    EXPECT_EQ(headAlpha(fake), 0);
}

// The click and the drag share the time 1.0 and are highlighted; the click at 1.5 has no partner.
// At 0.8 that one is 0.7 s ahead, 7 units up a track of 10, so all three already have visuals to
// compare.
TEST(NoteVisuals, HighlightedHeadsUseTheHighlightMaterial) {
    GameplayScene scene(ChartBuilder().Track().Click(1.0f).Drag(1.0f).Click(1.5f).Build());
    scene.Step(0.8f);
    const auto& click = *scene.Note(0, 0).NoteInstance;
    const auto& drag = *scene.Note(0, 1).NoteInstance;
    const auto& alone = *scene.Note(0, 2).NoteInstance;
    EXPECT_EQ(click.baseTexture.SharedMaterial(), click.highlightMat);
    EXPECT_EQ(drag.baseTexture.SharedMaterial(), drag.highlightMat);
    EXPECT_EQ(alone.baseTexture.SharedMaterial(), alone.normalMat);
}

// ---- feedback of judged notes -----------------------------------------------------------

// Vibrations of Click 0.3, Drag 0.8, Flick 0.5, Hold 0.4 (sharpness 0.9, 0.1, 0.2, 0.4; duration
// 0.02, 0.03, 0.05, 0.04 s).
GameplayOptions WithHaptics() {
    GameplayOptions options;
    options.usingHaptic = true;
    // Each entry holds a name, intensity, sharpness and duration. The highest intensity, sharpness
    // and duration belong to Drag, Click and Flick in turn, so the merging test can tell a mix of
    // maxima from a copy of one note's values.
    options.hapticVolumes = {
        {NoteType::Click, {"Click", 0.3f, 0.9f, 0.02f}},
        {NoteType::Drag, {"Drag", 0.8f, 0.1f, 0.03f}},
        {NoteType::Flick, {"Flick", 0.5f, 0.2f, 0.05f}},
        {NoteType::Hold, {"Hold", 0.4f, 0.4f, 0.04f}},
    };
    return options;
}

// The feedback of a GameplayScene's judged notes.
class Feedback {
public:
    explicit Feedback(GameplayScene& scene) : scene(scene) {}

    // Effects of an accuracy taken from the pool so far (right while none went back, 0.8 s).
    int Shown(HitAccuracy accuracy) const {
        // Counts what is out of the pool, measured against the default pool length. A scene built
        // with another effectPoolLength would give wrong numbers; WithHaptics() leaves it
        // unchanged.
        return GameplayOptions{}.effectPoolLength - scene.Effects.IdleCount(accuracy);
    }
    std::array<int, 3> Shown() const {
        return {Shown(HitAccuracy::Precise), Shown(HitAccuracy::Great), Shown(HitAccuracy::Blur)};
    }
    const std::array<int, 3>& Sounds() const { return scene.Session.Feedback.PlayedCounts; }
    const std::vector<Testing::VibrationRecorder::Played>& Vibrations() const { return scene.Vibrations.played; }
    // One frame at chart time `now`, then the end-of-step vibration flush.
    void Step(float now) {
        // The flush comes after the scene's step so that the requests of all notes judged in this
        // frame are there to be merged into one vibration.
        scene.Step(now, Frame);
        scene.Parts().Haptics.OnUpdate();
    }

    GameplayScene& scene;
};

// A blur click shows an effect but makes no sound, and without a sound there is no vibration
// either. The sound index follows the note type: 0 for clicks, 1 for drags, 2 for flicks.
TEST(JudgementFeedback, EffectAndSoundFollowTheAccuracy) {
    struct Case {
        std::string name;
        NoteType type;
        std::optional<float> hitOffset;  // touch time − HitTime; none: never touched
        HitAccuracy expected;
        std::array<int, 3> effects;  // Precise, Great, Blur shown
        std::array<int, 3> sounds;   // by sound index
    };
    const std::vector<Case> cases = {
        {"missed click", NoteType::Click, std::nullopt, HitAccuracy::Miss, {0, 0, 0}, {0, 0, 0}},
        {"blur click", NoteType::Click, -0.14f, HitAccuracy::Blur, {0, 0, 1}, {0, 0, 0}},
        {"great click", NoteType::Click, -0.045f, HitAccuracy::Great, {0, 1, 0}, {1, 0, 0}},
        {"precise click", NoteType::Click, 0.0f, HitAccuracy::Precise, {1, 0, 0}, {1, 0, 0}},
        {"drag", NoteType::Drag, -0.03f, HitAccuracy::Precise, {1, 0, 0}, {0, 1, 0}},
        {"flick", NoteType::Flick, -0.03f, HitAccuracy::Precise, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        ChartBuilder chart;
        chart.Track().Note([&] {
            Data::NoteData note;
            note.Type = c.type;
            note.HitTime = 1.0f;
            return note;
        }());
        GameplayScene scene(chart.Build(), WithHaptics());
        Feedback feedback(scene);
        NoteControl& note = scene.Note(0, 0);
        bool touched = false;
        // The loop runs past the miss deadline of 1.15 but stops before any effect goes back to
        // the pool: the earliest, from the blur click, appears near 0.87 and would stay out until
        // about 1.67.
        for (float now = 0.5f; now < 1.5f; now += Frame) {
            feedback.Step(now);
            // The touch follows the step, one frame ahead of the wanted offset, because a click is
            // judged by the next update: for offset 0 it lands at 0.9917 and is judged at 1.0. The
            // 1e-5 keeps float rounding from delaying it by a frame.
            if (c.hitOffset && !touched && now >= 1.0f + *c.hitOffset - Frame - 1e-5f) touched = note.HitNote();
        }
        ASSERT_EQ(scene.Judged.size(), 1u) << c.name;
        EXPECT_EQ(scene.Judged[0].second, c.expected) << c.name;
        EXPECT_EQ(feedback.Shown(), c.effects) << c.name;
        EXPECT_EQ(feedback.Sounds(), c.sounds) << c.name;
        const bool sounded = c.sounds != std::array<int, 3>{0, 0, 0};
        EXPECT_EQ(feedback.Vibrations().size(), sounded ? 1u : 0u) << c.name << ": vibrates with its sound";
    }
}

// The attributes are bit flags and can be combined. The no-effect mark works on real and fake
// notes alike, the no-sound mark just on fakes, and a fake does not vibrate even when it sounds.
TEST(JudgementFeedback, AttributesSilenceFakesOnlyAndHideEffects) {
    struct Case {
        std::string name;
        int attributes;
        std::array<int, 3> effects;
        int sounds;
        std::size_t vibrations;
    };
    using Data::NoteAttribute;
    const std::vector<Case> cases = {
        {"fake", NoteAttribute::IsFake, {1, 0, 0}, 1, 0},
        {"fake without sound", NoteAttribute::IsFake | NoteAttribute::IsNoHitSound, {1, 0, 0}, 0, 0},
        {"fake without effect", NoteAttribute::IsFake | NoteAttribute::IsNoHitEffect, {0, 0, 0}, 1, 0},
        {"real note ignores the no-sound mark", NoteAttribute::IsNoHitSound, {1, 0, 0}, 1, 1},
        {"real note without effect", NoteAttribute::IsNoHitEffect, {0, 0, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        GameplayScene scene(ChartBuilder().Track().Click(1.0f).Attribute(c.attributes).Build(), WithHaptics());
        Feedback feedback(scene);
        NoteControl& note = scene.Note(0, 0);
        for (float now = 0.9f; now < 1.3f; now += Frame) {
            feedback.Step(now);
            // Real clicks are marked one frame early and judged Precise near 1.0. Fakes ignore the
            // calls, and their effect, also counted as Precise, comes from the clock.
            if (now >= 1.0f - Frame - 1e-5f) note.HitNote();  // refused by fakes
        }
        EXPECT_EQ(feedback.Shown(), c.effects) << c.name;
        EXPECT_EQ(feedback.Sounds()[0], c.sounds) << c.name;
        EXPECT_EQ(feedback.Vibrations().size(), c.vibrations) << c.name;
    }
}

TEST(JudgementFeedback, VibrationsMergeWithinAFrameAndStay50msApart) {
    // Three notes judged in one frame, then two clicks 0.03 s apart.
    GameplayScene scene(ChartBuilder()
                            .Track().Click(1.0f).Click(2.0f)
                            .Track().Drag(1.0f).Click(2.03f)
                            .Track().Flick(1.0f)
                            .Build(),
                        WithHaptics());
    Feedback feedback(scene);
    // Clicks are touched in the frame before the one that should judge them; the drag and the
    // flick early, as they are judged when their time comes.
    struct Touch {
        int track, index;
        float time;
        bool click;
    };
    const std::vector<Touch> touches = {
        {0, 0, 1.0f, true}, {1, 0, 1.0f, false}, {2, 0, 1.0f, false}, {0, 1, 2.0f, true}, {1, 1, 2.03f, true}};
    std::vector<float> judgedAt;
    // Times are computed from the index instead of being summed, so rounding does not build up
    // over 170 frames and `next` is exactly the `now` of the following pass. The click rule below
    // relies on this to hit the frame that judges the other two notes.
    for (int i = 0; i < 170; ++i) {
        const float now = 0.9f + Frame * static_cast<float>(i);
        const float next = 0.9f + Frame * static_cast<float>(i + 1);
        feedback.Step(now);
        while (judgedAt.size() < scene.Judged.size()) judgedAt.push_back(now);
        for (const Touch& t : touches)
            if (t.click ? next >= t.time : now >= t.time - 0.03f) scene.Note(t.track, t.index).HitNote();
    }
    ASSERT_EQ(scene.Judged.size(), 5u);
    // The times never decrease, so equal first and third entries mean that the second is equal
    // too.
    EXPECT_EQ(judgedAt[0], judgedAt[2]) << "the first three share a frame";
    const auto& played = feedback.Vibrations();
    ASSERT_EQ(played.size(), 3u);
    // The merged vibration takes the maximum of each value on its own: intensity from the drag,
    // sharpness from the click, duration from the flick.
    EXPECT_EQ(played[0].intensity, 0.8f);
    EXPECT_EQ(played[0].sharpness, 0.9f);
    EXPECT_EQ(played[0].duration, 0.05f);

    // The click at 2.03 is held back until 0.05 s after the one at 2.0.
    EXPECT_EQ(played[1].intensity, 0.3f);
    // The clicks are judged about 0.033 s apart, less than the spacing requires. Flushes happen
    // once a frame, so the wait may overshoot 0.05 s by up to one frame.
    const double gap = played[2].at - played[1].at;
    EXPECT_GT(gap, 0.05);
    EXPECT_LT(gap, 0.05 + Frame + 1e-6);
    // Only the vibration is held back; the two judgements keep their own distance.
    EXPECT_NEAR(judgedAt[4] - judgedAt[3], 0.03f, Frame);
}

// The effects fall near 1.083, 1.208, 1.333 and 1.458. A fifth repeat would come at 1.583, past
// the limit of 1.5, so the last effect is the judgement's own at 1.6.
TEST(HoldNote, HeldHoldRepeatsItsTargetEffectEverySixteenth) {
    // At 120 BPM a sixteenth is 0.125 s. Head at +0.07 (Great), held through.
    GameplayScene scene(ChartBuilder().Track().Hold(1.0f, 0.6f).Build(), WithHaptics());
    Feedback feedback(scene);
    auto& hold = scene.NoteAs<HoldControl>(0, 0);
    Controls::TrackControl& track = scene.Track(0);
    std::vector<float> shownAt;
    // Stopping at 1.75 keeps the count valid, as the first effect stays out of the pool for 0.8 s,
    // until about 1.88.
    for (float now = 0.9f; now < 1.75f; now += Frame) {
        feedback.Step(now);
        while (static_cast<int>(shownAt.size()) < feedback.Shown(HitAccuracy::Great)) shownAt.push_back(now);
        if (now >= 1.07f - 1e-5f && !hold.IsPreJudged) {
            ASSERT_TRUE(hold.HitNote());
        }
        track.IsFlicking = hold.IsPreJudged;
    }
    ASSERT_EQ(scene.Judged.size(), 1u);
    EXPECT_EQ(scene.Judged[0].second, HitAccuracy::Great);
    // The repeats and the final effect all use the head's accuracy, so nothing may come from the
    // Precise pool.
    EXPECT_EQ(feedback.Shown(HitAccuracy::Precise), 0);
    EXPECT_EQ(feedback.Sounds()[0], 1) << "the head sounded, the repeats do not";

    // Repeats from the first held frame until 0.1 s before the end, then the judgement's own.
    ASSERT_EQ(shownAt.size(), 5u);
    EXPECT_NEAR(shownAt[0], 1.07f + Frame, Frame);
    // The last gap is left out because the judgement's effect follows the hold's end and not the
    // sixteenths: 1.6 - 1.458 is about 0.142 s.
    for (std::size_t i = 1; i + 1 < shownAt.size(); ++i) {
        EXPECT_GE(shownAt[i] - shownAt[i - 1], 0.125f - 1e-4f) << i;
        EXPECT_LE(shownAt[i] - shownAt[i - 1], 0.125f + Frame + 1e-4f) << i;
    }
    EXPECT_LE(shownAt[3], 1.5f);
    EXPECT_NEAR(shownAt[4], 1.6f, Frame + 1e-4f);
}

}  // namespace
}  // namespace TOVAMI::Gameplay
