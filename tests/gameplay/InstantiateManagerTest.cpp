// Building a chart into tracks and note controllers: the summary log, controller kinds, double-flick
// pairs, movement binding and the note visual pools.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Log.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/NoteTypes.h"

namespace TOVAMI::Gameplay {
namespace {

using Controls::DFlickControl;
using Controls::NoteVisual;
using Data::NoteType;
using Testing::ChartBuilder;
using Testing::GameplayScene;

// Track 0 gets ten clicks, track 1 stays empty and track 2 gets one note of each kind, so one
// chart exercises the totals, the empty case and the choice of controller.
TEST(InstantiateManager, BuildsTracksAndControllersAndLogsTheSummary) {
    ChartBuilder builder;
    // The declared count of 99 deliberately disagrees with the 13 real notes, which shows that the
    // "in chart" line repeats the chart's own figure while the other totals are counted.
    builder.Version(4).NoteCount(99);
    builder.Track();
    for (int i = 0; i < 10; ++i) builder.Click(1.0f + 0.1f * static_cast<float>(i));
    // Fake() marks the note just added instead of adding one: track 0 keeps 10 notes, track 2
    // keeps 5, and of these 15 two are fake, leaving 13 real.
    builder.Fake();
    builder.Track();
    builder.Track().Drag(1.0f).DFlick(1.5f, 1, 0).Hold(2.0f, 1.0f).Flick(3.5f).Click(4.0f).Fake();

    // The capture has to exist before the scene, because the summary is written while the scene is
    // being built.
    Engine::ScopedLogCapture log;
    GameplayScene scene(builder.Build());

    const std::string expected =
        "Chart Version : 4\n"
        "Total Tracks : 3\n"
        "Total Notes(with fake) : 15\n"
        "Total Notes(only real) : 13\n"
        "Total Notes(only real in chart) : 99\n"
        "Total Notes(only fake) : 2\n";
    int summaries = 0;
    for (const std::string& line : log.Infos()) {
        // With a start position of 0, rfind can match only at the beginning of the line, so this
        // is a prefix test that skips unrelated messages.
        if (line.rfind("Chart Version", 0) != 0) continue;
        ++summaries;
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(summaries, 1) << "one log call for the whole block";

    // Fatal on a mismatch, since the loop below indexes the tracks by position.
    ASSERT_EQ(scene.Tracks().size(), 3u);
    const std::vector<std::size_t> sizes = {10, 0, 5};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(scene.Track(static_cast<int>(i)).GetNode().Name(), "Track - " + std::to_string(i));
        EXPECT_EQ(scene.Track(static_cast<int>(i)).Notes.size(), sizes[i]);
        // Addresses are compared, not values: a controller refers to the element inside the
        // chart's own vector, so that vector must not be reallocated while controllers live.
        EXPECT_EQ(&scene.Track(static_cast<int>(i)).CurrentData, &(*scene.Chart().Tracks)[i]);
    }
    // The track without notes gets its touch mark too.
    EXPECT_EQ(scene.Session._trackTouchMarks.size(), 3u);

    // Controller kind by note type, with times and distances from the note and its track.
    const std::vector<const std::type_info*> kinds = {&typeid(Controls::DragControl), &typeid(DFlickControl),
                                                      &typeid(Controls::HoldControl), &typeid(Controls::FlickControl),
                                                      &typeid(Controls::ClickControl)};
    // The index j follows the order in which track 2 was filled: drag, double flick, hold, flick,
    // click.
    for (std::size_t j = 0; j < kinds.size(); ++j) {
        const Controls::NoteControl& note = scene.Note(2, static_cast<int>(j));
        // On a polymorphic reference typeid gives the dynamic type, so the exact class is required
        // and a subclass would not pass.
        EXPECT_EQ(typeid(note), *kinds[j]) << j;
        EXPECT_EQ(&note.CurrentData, &(*(*scene.Chart().Tracks)[2].Notes)[j]);
        EXPECT_EQ(&note.Track, &scene.Track(2));
        // Distance here is 100 plus 10 per second. The hold at 2.0 lasting 1.0 starts at 120 and
        // ends at 130.
        EXPECT_FLOAT_EQ(note.StartDistance, 100 + 10 * note.HitTime);
        EXPECT_FLOAT_EQ(note.EndDistance, 100 + 10 * (note.HitTime + note.HoldTime));
    }
    EXPECT_FLOAT_EQ(scene.Note(2, 2).HoldTime, 1.0f);

    // A track without notes still moves.
    scene.Step(0.5f);
    // 100 + 10 * 0.5 = 105, the same formula as for the notes.
    EXPECT_FLOAT_EQ(scene.Track(1).NowDistance, 105);
}

TEST(InstantiateManager, PairsDoubleFlicksByKeyAcrossTracks) {
    GameplayScene scene(ChartBuilder()
                            .Track()
                            .DFlick(1.0f, 7, 0)
                            .DFlick(1.2f, 9, 0)
                            .Track()
                            .DFlick(1.5f, 7, 1)
                            .Track()
                            .DFlick(2.0f, 7, 1)
                            .Build());
    // Each later note of key 7 links to the first and the first links back to it. The second note
    // sets first to second, then the third overwrites that with third, so second still points at a
    // note that no longer points back.
    auto& first = scene.NoteAs<DFlickControl>(0, 0);
    auto& alone = scene.NoteAs<DFlickControl>(0, 1);
    auto& second = scene.NoteAs<DFlickControl>(1, 0);
    auto& third = scene.NoteAs<DFlickControl>(2, 0);
    EXPECT_EQ(second.OtherDFlick, &first);
    EXPECT_EQ(third.OtherDFlick, &first);
    EXPECT_EQ(first.OtherDFlick, &third) << "the first of a key ends up with the last";
    // Key 9 occurs once, and such a note is its own partner, so the pointer is not null even
    // without a pair.
    EXPECT_EQ(alone.OtherDFlick, &alone);
    for (const DFlickControl* note : {&first, &alone, &second, &third}) {
        EXPECT_TRUE(note->CanJudge);
        EXPECT_EQ(note->otherStartHeight, -1);
    }
}

TEST(InstantiateManager, MovementBindingMakesATrackFollowAnother) {
    ChartBuilder builder;
    // Track 1 does not exist yet when track 0 is described, so parents can be resolved only once
    // the nodes of both tracks are there.
    builder.Track().BindMovement(1);  // bound to a later track
    builder.FirstLayer().MoveXEvent = std::vector{ChartBuilder::Constant(1)};
    builder.Track();
    builder.FirstLayer().MoveXEvent = std::vector{ChartBuilder::Constant(5)};
    builder.FirstLayer().GlobalScaleEvent = std::vector{ChartBuilder::Constant(2)};
    GameplayScene scene(builder.Build());

    Engine::Node& follower = scene.Track(0).GetNode();
    Engine::Node& leader = scene.Track(1).GetNode();
    EXPECT_EQ(follower.Parent(), &leader);
    EXPECT_EQ(leader.Parent(), &scene.Level());
    // A step at time 0 applies the constant events: the leader stands at x 5 with scale 2 and the
    // follower at local x 1, giving 5 + 2 * 1 = 7 in the world.
    scene.Step(0);
    // The follower's own move is in the leader's (scaled) frame.
    EXPECT_NEAR(follower.Position().x, 7, 1e-5f);
    EXPECT_NEAR(follower.LossyScale().x, 2, 1e-5f);
}

TEST(InstantiateManager, ChartsWithContentErrorsAreRefusedNamingTheFault) {
    const auto unknownType = [] {
        ChartBuilder builder;
        builder.Track().Click(1.0f).Track().Click(1.0f).Drag(2.0f);
        // The last note is the drag, second on the second track. The message counts from zero,
        // hence "track 1, note 1".
        builder.LastNote().Type = static_cast<NoteType>(7);
        return builder.Build();
    };
    const auto missingBinding = [] {
        ChartBuilder builder;
        // Two tracks have the indices 0 and 1, so 2 is the first index past the end.
        builder.Track().Track().BindMovement(2);
        return builder.Build();
    };
    const struct {
        Data::ChartData chart;
        const char* named;
    } cases[] = {{unknownType(), "track 1, note 1 has the unknown note type 7"},
                 {missingBinding(), "track 1 is bound to the missing track 2"}};
    for (const auto& c : cases) {
        try {
            Managers::InstantiateManager::CheckPlayable(c.chart);
            // Without this line a chart that is wrongly accepted would pass the test in silence,
            // as no catch block would run.
            ADD_FAILURE() << "accepted: " << c.named;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.named);
        }
    }
    // The counter-check: a plain chart must pass, or a check that refuses everything would satisfy
    // the cases above.
    EXPECT_NO_THROW(Managers::InstantiateManager::CheckPlayable(ChartBuilder().Track().Click(1).Build()));
}

TEST(NoteTypeTable, EveryTypeHasItsRowInValueOrder) {
    for (std::size_t i = 0; i < NoteTypes::All.size(); ++i) {
        const NoteType type = NoteTypes::All[i];
        // A type's numeric value is its row index, so a new type has to be added at the position
        // its value names.
        EXPECT_EQ(static_cast<std::size_t>(type), i);
        // Of() throws for a type it does not know, so membership is settled before the lookup.
        ASSERT_TRUE(NoteTypes::IsKnown(type));
        EXPECT_EQ(NoteTypes::Of(type).Type, type);
    }
    EXPECT_FALSE(NoteTypes::IsKnown(static_cast<NoteType>(5)));
    EXPECT_THROW(NoteTypes::Of(static_cast<NoteType>(-1)), std::invalid_argument);
    // Only double flicks come in halves; a half numbered otherwise can never be hit.
    Data::NoteData half;
    half.Type = NoteType::DFlick;
    for (const auto& [number, touch] : {std::pair{0, NoteTouch::Tap}, {1, NoteTouch::Move}, {2, NoteTouch::Never}}) {
        // The type alone does not decide the touch here, which is why RoleOf takes the whole note.
        half.DFlickNum = number;
        EXPECT_EQ(NoteTypes::RoleOf(half).Touch, touch) << number;
    }
}

TEST(NotePools, LendSixtyFourVisualsPerTypeThenGrowAndReuseInOrder) {
    ChartBuilder builder;
    builder.Track();
    // All 70 share one hit time, so they need their visuals together and exceed the 64 prepared
    // ones by 6.
    for (int i = 0; i < 70; ++i) builder.Click(1.0f);
    GameplayScene scene(builder.Build());
    auto& clicks = scene.Pools.Pool(NoteType::Click);
    ASSERT_EQ(clicks.Count(), 64);
    EXPECT_EQ(scene.Pools.Pool(NoteType::Hold).Count(), 64);

    scene.Step(0.5f);
    EXPECT_EQ(clicks.Length, 70) << "64 pooled + 6 new";
    // Count() is the number of idle visuals and Length the number ever made, so with everything
    // lent out they read 0 and 70.
    EXPECT_EQ(clicks.Count(), 0);
    for (const auto& note : scene.Track(0).Notes) {
        ASSERT_NE(note->NoteInstance, nullptr);
        EXPECT_TRUE(note->NoteInstance->GetNode().ActiveInHierarchy());
        EXPECT_EQ(note->NoteInstance->GetNode().Parent(), &scene.Track(0).noteTransform);
    }

    // Given back in a known order, they come out again in that order.
    Managers::NotePoolManager& pools = scene.Pools;
    std::vector<NoteVisual*> lent;
    // The pointers are saved first because returning a visual clears the note's NoteInstance.
    for (auto& note : scene.Track(0).Notes) lent.push_back(note->NoteInstance);
    NoteVisual* a = lent[5];
    NoteVisual* b = lent[2];
    a->GetNode().SetLocalPosition(Engine::Vector3(1, 2, 3));
    // Note 5 goes back before note 2, against track order, so first-in first-out is told apart
    // from both a stack and a search by index, which would each hand out b first.
    scene.Track(0).Notes[5]->ReturnNoteInstance();
    scene.Track(0).Notes[2]->ReturnNoteInstance();
    EXPECT_EQ(scene.Track(0).Notes[5]->NoteInstance, nullptr);
    EXPECT_EQ(a->GetNode().Parent(), &pools.Parts().poolTransform);
    EXPECT_EQ(a->GetNode().LocalPosition(), Engine::Vector3(1, 2, 3)) << "local placement kept";
    // ActiveSelf looks at the node's own flag, so the visual itself must be switched off, whatever
    // the state of its new parent.
    EXPECT_FALSE(a->GetNode().ActiveSelf());
    EXPECT_EQ(&pools.PrepareNote(NoteType::Click), a);
    EXPECT_EQ(&pools.PrepareNote(NoteType::Click), b);
    EXPECT_EQ(clicks.Length, 70) << "nothing new while idle visuals wait";
}

}  // namespace
}  // namespace TOVAMI::Gameplay
