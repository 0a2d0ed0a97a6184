// Track motion: travelled distance, event combination, visibility and colour, touch area, and the
// placement of notes on their track.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/GameplayFixture.h"

namespace TOVAMI::Gameplay {
namespace {

using Controls::NoteControl;
using Controls::TrackControl;
using Testing::ChartBuilder;
using Testing::GameplayScene;

// The pointer to member chooses which event list of the layer receives the single event, so one
// helper serves speed and alpha layers alike. The other lists keep what a default layer has.
Data::EventLayerData LayerWith(Data::EventList Data::EventLayerData::*list, Data::TrackEvent event) {
    Data::EventLayerData layer;
    layer.*list = std::vector<Data::TrackEvent>{event};
    return layer;
}

TEST(TrackDistance, FollowsTheSpeedTimelineAsTrapezoids) {
    struct Case {
        std::string name;
        std::vector<Data::TrackEvent> speeds;
        float time;
        float distance;
    };
    // The expected distance is the area under the speed line. Constant 10 gives 100 at time 0, so
    // that event begins at -10, and a time before the start counts backwards: one second earlier
    // gives -10. The ramp from 0 to 10 has reached speed 5 at 0.5, a triangle of 0.5 * 5 / 2 =
    // 1.25; it ends at 5, and its last speed runs on, so 2 s gives 5 + 10 = 15. In the pair of
    // events, 11 s at speed 2 make 22, and half a second at 4 adds 2.
    const std::vector<Case> cases = {
        {"constant 10 at 0", {ChartBuilder::Constant(10)}, 0, 100},
        {"constant 10 at 1", {ChartBuilder::Constant(10)}, 1, 110},
        {"constant 10 before the start", {ChartBuilder::Constant(10)}, -11, -10},
        {"linear 0 to 10, halfway", {ChartBuilder::Linear(0, 1, 0, 10)}, 0.5f, 1.25f},
        {"linear 0 to 10, at its end", {ChartBuilder::Linear(0, 1, 0, 10)}, 1, 5},
        {"linear 0 to 10, after it", {ChartBuilder::Linear(0, 1, 0, 10)}, 2, 15},
        {"time on an event start uses the previous one",
         {ChartBuilder::Constant(2, -10, 1), ChartBuilder::Constant(4, 1, 9999)}, 1, 22},
        {"just after that start",
         {ChartBuilder::Constant(2, -10, 1), ChartBuilder::Constant(4, 1, 9999)}, 1.5f, 24},
    };
    for (const Case& c : cases) {
        ChartBuilder builder;
        builder.Track();
        builder.FirstLayer().SpeedEvent = c.speeds;
        GameplayScene scene(builder.Build());
        // The distance is asked for directly, with no Step before it, so GetDistance must work
        // from the chart and the given time alone.
        EXPECT_NEAR(scene.Track(0).GetDistance(c.time), c.distance, 1e-4f) << c.name;
    }
}

TEST(TrackDistance, SumsTheLayersAndIsKeptAsNowDistance) {
    ChartBuilder builder;
    // Two layers with speeds 10 and 5 add up. Over the 10 s before time 0 that gives 100 + 50 =
    // 150, and at 2 s it gives 120 + 60 = 180, which Step stores in NowDistance.
    builder.Track(10).Layer(LayerWith(&Data::EventLayerData::SpeedEvent, ChartBuilder::Constant(5)));
    GameplayScene scene(builder.Build());
    EXPECT_FLOAT_EQ(scene.Track(0).GetDistance(0), 150);
    scene.Step(2);
    EXPECT_FLOAT_EQ(scene.Track(0).NowDistance, 180);
}

TEST(TrackEvents, CombineLayersIntoPlacementScaleAndClip) {
    ChartBuilder builder;
    builder.Track();
    // The two layers hold different values so that a sum and a product cannot be confused. Moves
    // and rotations add: x is 1 + 2 = 3 and the angle 30 + 15 = 45. Scales multiply: 0.5 * 0.4 =
    // 0.2, and the global scale is 2 * 3 = 6.
    Data::EventLayerData& first = builder.FirstLayer();
    first.MoveXEvent = std::vector{ChartBuilder::Constant(1)};
    first.RotateZEvent = std::vector{ChartBuilder::Constant(30)};
    first.ScaleEvent = std::vector{ChartBuilder::Constant(0.5f)};
    first.GlobalScaleEvent = std::vector{ChartBuilder::Constant(2)};
    Data::EventLayerData second;
    second.MoveXEvent = std::vector{ChartBuilder::Constant(2)};
    // Only the second layer moves in y, and its ramp from 0 to 4 stands at 2 when the clock is at
    // 0.5.
    second.MoveYEvent = std::vector{ChartBuilder::Linear(0, 1, 0, 4)};
    second.RotateZEvent = std::vector{ChartBuilder::Constant(15)};
    second.ScaleEvent = std::vector{ChartBuilder::Constant(0.4f)};
    second.GlobalScaleEvent = std::vector{ChartBuilder::Constant(3)};
    builder.Layer(second);
    GameplayScene scene(builder.Build());

    scene.Step(0.5f);
    const TrackControl& track = scene.Track(0);
    const Engine::Node& node = track.GetNode();
    // NowScale is ten times the combined scale, 0.2 * 10 = 2, while the centre node carries the
    // plain 0.2. That value goes into the node's y scale and leaves x at 1.
    EXPECT_FLOAT_EQ(track.NowScale, 2);
    EXPECT_FLOAT_EQ(track.center.LocalScale().y, 0.2f);
    EXPECT_FLOAT_EQ(track.center.LocalScale().x, 1);
    EXPECT_EQ(node.LocalPosition(), Engine::Vector3(3, 2, 0));
    EXPECT_NEAR(node.LocalEulerAngles().z, 45, 1e-3f);
    EXPECT_EQ(node.LocalScale(), Engine::Vector3(6));
    EXPECT_NEAR(*track.trackApplique.PropertyBlock().GetFloat(Engine::ShaderProperty::Clip), 2 / 3.65f, 1e-6f);
}

TEST(TrackEvents, AlphaAndScaleDecideVisibilityAndColour) {
    // NowScale must land exactly on 0.01.
    float tiny = 0.001f;
    while (tiny * 10 < 0.01f) tiny = std::nextafter(tiny, 1.0f);
    while (tiny * 10 > 0.01f) tiny = std::nextafter(tiny, 0.0f);
    // The loops above move one representable float at a time, up and then down. Rounding could
    // still step over 0.01, so the test stops here unless the product is exact; the two scale
    // cases below mean nothing without it.
    ASSERT_EQ(tiny * 10, 0.01f);

    struct Case {
        std::string name;
        std::vector<float> alphas;  // one layer each
        float scale;
        bool touching;
        std::optional<Engine::Color> color;  // none: hidden
    };
    // Alphas add over the layers before they are limited: 1.0 + 0.7 ends as 1, while 0.3 - 0.5 =
    // -0.2 hides the track. Both thresholds belong to the hidden side, alpha 0.001 as well as
    // NowScale 0.01, and the next float above the scale limit is visible again. A touch raises the
    // colour from 0.85 to 1 and leaves alpha as it is.
    const std::vector<Case> cases = {
        {"opaque sum is clamped", {1.0f, 0.7f}, 1, false, Engine::Color(0.85f, 0.85f, 0.85f, 1)},
        {"negative sum hides", {0.3f, -0.5f}, 1, false, std::nullopt},
        {"alpha at the threshold hides", {0.001f}, 1, false, std::nullopt},
        {"half alpha, touched is brighter", {0.5f}, 1, true, Engine::Color(1, 1, 1, 0.5f)},
        {"scale exactly 0.01 hides", {1.0f}, tiny, false, std::nullopt},
        {"scale just above 0.01 shows", {1.0f}, std::nextafter(tiny, 1.0f), false,
         Engine::Color(0.85f, 0.85f, 0.85f, 1)},
    };
    for (const Case& c : cases) {
        ChartBuilder builder;
        builder.Track();
        builder.FirstLayer().AlphaEvent = std::vector{ChartBuilder::Constant(c.alphas[0])};
        builder.FirstLayer().ScaleEvent = std::vector{ChartBuilder::Constant(c.scale)};
        // The first alpha shares its layer with the scale, so further layers start at index 1.
        // They carry no scale event, and the track must still show at the scale of the first
        // layer.
        for (std::size_t i = 1; i < c.alphas.size(); ++i)
            builder.Layer(LayerWith(&Data::EventLayerData::AlphaEvent, ChartBuilder::Constant(c.alphas[i])));
        GameplayScene scene(builder.Build());
        TrackControl& track = scene.Track(0);
        // The touch flag has to be set before Step, because the step works out the colour that is
        // compared below.
        track.IsTouching = c.touching;
        scene.Step(0);

        const std::vector<Engine::MeshRenderer*> parts = {&track.trackBody, &track.trackBottom, &track.trackLine,
                                                          &track.trackApplique};
        EXPECT_EQ(track.IsRenderersActive(), c.color.has_value()) << c.name;
        for (const Engine::MeshRenderer* part : parts) {
            EXPECT_EQ(part->Enabled(), c.color.has_value()) << c.name;
            // Colour is compared for visible tracks only, since a hidden one keeps whatever it was
            // last given.
            if (c.color) {
                EXPECT_EQ(part->PropertyBlock().GetColor(Engine::ShaderProperty::Color), c.color) << c.name;
            }
        }
    }
}

TEST(TrackEvents, HiddenTrackShowsAgainAndKeepsItsLastColourWhileHidden) {
    ChartBuilder builder;
    builder.Track();
    // Alpha falls from 1 at 1 s to -1 at 2 s. It is 1 - 1.8 = -0.8 at 1.9 s, which hides the
    // track, and 1 - 0.5 = 0.5 at 1.25 s.
    builder.FirstLayer().AlphaEvent = std::vector{ChartBuilder::Linear(1, 2, 1, -1)};
    GameplayScene scene(builder.Build());
    TrackControl& track = scene.Track(0);

    scene.Step(1);
    const auto shown = track.trackBody.PropertyBlock().GetColor(Engine::ShaderProperty::Color);
    scene.Step(1.9f);
    EXPECT_FALSE(track.trackBody.Enabled());
    EXPECT_EQ(track.trackBody.PropertyBlock().GetColor(Engine::ShaderProperty::Color), shown);
    // The clock goes backwards here, so visibility must follow from the current time and not from
    // having been hidden once.
    scene.Step(1.25f);
    EXPECT_TRUE(track.trackBody.Enabled());
    EXPECT_EQ(track.trackBody.PropertyBlock().GetColor(Engine::ShaderProperty::Color),
              Engine::Color(0.85f, 0.85f, 0.85f, 0.5f));
}

TEST(TrackJudgePoints, CoverTheTrackWithMarginsInWorldSpace) {
    ChartBuilder builder;
    builder.Track();
    builder.FirstLayer().MoveXEvent = std::vector{ChartBuilder::Constant(5)};
    builder.FirstLayer().ScaleEvent = std::vector{ChartBuilder::Constant(0.5f)};
    builder.FirstLayer().GlobalScaleEvent = std::vector{ChartBuilder::Constant(2)};
    GameplayScene scene(builder.Build());
    scene.Step(0);
    const auto points = scene.Track(0).JudgePoints();
    // Local (−2, −2.5), (−2, 5.5), (2, 5.5), (2, −2.5), scaled by 2 and moved by 5.
    const std::vector<Engine::Vector3> expected = {{1, -5, 0}, {1, 11, 0}, {9, 11, 0}, {9, -5, 0}};
    // Corners are compared by index, so their order counts too: up the left side, then down the
    // right. The first one is -2 * 2 + 5 = 1 in x and -2.5 * 2 = -5 in y.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(points[i].z, expected[i].z, 1e-5f) << i;
    }
}

TEST(NotePlacement, HeightIsDistanceAheadTimesLocalSpeed) {
    GameplayScene scene(ChartBuilder()
                            .Track()
                            .Click(2.0f)
                            .Drag(2.0f)
                            .LocalSpeed(0.5f)
                            .Offset(1.5f, 0.25f)
                            .Click(3.0f)
                            .Build());
    NoteControl& plain = scene.Note(0, 0);
    // LocalSpeed and Offset apply to the note added just before them, so they change the drag and
    // leave both clicks alone.
    NoteControl& slow = scene.Note(0, 1);
    NoteControl& late = scene.Note(0, 2);

    struct Case {
        float now;
        float plainHeight;
        float slowHeight;
    };
    // The track runs at speed 10, so one second before its time the plain note is 10 units up and
    // the half-speed one 5. At 2.1 s both have passed the line, at -1 and -0.5, and still hold
    // their visuals.
    for (const Case& c : {Case{1, 10, 5}, Case{2, 0, 0}, Case{2.1f, -1, -0.5f}}) {
        scene.Step(c.now);
        EXPECT_NEAR(plain.CalculateNoteHeight(), c.plainHeight, 1e-4f) << c.now;
        ASSERT_NE(plain.NoteInstance, nullptr) << c.now;
        EXPECT_NEAR(plain.NoteInstance->GetNode().LocalPosition().y, c.plainHeight, 1e-4f) << c.now;
        ASSERT_NE(slow.NoteInstance, nullptr) << c.now;
        const Engine::Vector3 at = slow.NoteInstance->GetNode().LocalPosition();
        EXPECT_NEAR(at.x, 1.5f, 1e-6f);
        // The offset is added after the speed is applied: at 1 s the drag sits at 5 + 0.25, not at
        // half of the offset.
        EXPECT_NEAR(at.y, c.slowHeight + 0.25f, 1e-4f) << c.now;
        EXPECT_EQ(plain.NoteInstance->GetNode().Parent(), &scene.Track(0).noteTransform);
    }
    // Beyond the end of the track a note borrows nothing: 3.0 is 20 units ahead at 1.0.
    scene.Step(1);
    EXPECT_EQ(late.NoteInstance, nullptr);
    scene.Step(2);
    // At 2 s the last click is 10 units ahead, the length of the track, and that is near enough to
    // get a visual.
    EXPECT_NE(late.NoteInstance, nullptr);
}

TEST(NotePlacement, SkippedFinishedNotesComeBackWhenTheClockGoesBack) {
    GameplayScene scene(ChartBuilder().Track().Click(1.0f).Click(3.0f).Build());
    NoteControl& first = scene.Note(0, 0);
    // Nobody touches the track during the run, so the click at 1 s is missed. By 1.5 s the clock
    // is also past 1.2 s, the end of the note plus 0.2 s, which makes it finished.
    scene.Run(0.5f, 1.5f);
    ASSERT_TRUE(first.IsJudged);  // missed
    EXPECT_EQ(first.NoteInstance, nullptr);
    EXPECT_TRUE(first.IsFinished());
    scene.Step(1.6f);
    EXPECT_EQ(first.NoteInstance, nullptr);

    // A judged note before its end + 0.2 s may hold a visual again (drawn with alpha 0).
    scene.Step(0.5f);
    ASSERT_NE(first.NoteInstance, nullptr);
    // Going back does not undo the judgement, so the visual returns fully transparent.
    EXPECT_EQ(first.TargetColor, Engine::Color(1, 1, 1, 0));
}

TEST(NotePlacement, NotesFarAheadAreLeftAloneButASlowLaterNoteStillShows) {
    // Track speed 10. The click at 5 s moves at ten times that and stays beyond the 10-unit track
    // until just before its time; the click at 6 s moves at a fifth and comes onto the track at
    // 1 s, behind the fast one in the note order.
    GameplayScene scene(
        ChartBuilder().Track().Click(5.0f).LocalSpeed(10).Click(6.0f).LocalSpeed(0.2f).Click(8.0f).Build());
    scene.Step(0.0f);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(scene.Note(0, j).NoteInstance, nullptr) << j;

    // At 2 s the heights are 3 * 100 = 300, 4 * 2 = 8 and 6 * 10 = 60. Only the middle note is on
    // the track, so a search that stopped at the first note out of reach would miss it.
    scene.Step(2.0f);
    EXPECT_EQ(scene.Note(0, 0).NoteInstance, nullptr);
    ASSERT_NE(scene.Note(0, 1).NoteInstance, nullptr);
    EXPECT_NEAR(scene.Note(0, 1).NoteInstance->GetNode().LocalPosition().y, 8, 1e-3f);
    EXPECT_EQ(scene.Note(0, 2).NoteInstance, nullptr);

    // After both have gone, the track still reaches the note behind them in time.
    scene.Run(2.0f, 7.3f);
    EXPECT_TRUE(scene.Note(0, 1).IsJudged);
    ASSERT_NE(scene.Note(0, 2).NoteInstance, nullptr);
    // The note is 0.7 s ahead, which makes 7 units. The tolerance of 0.2 units equals 0.02 s of
    // chart time at this speed.
    EXPECT_NEAR(scene.Note(0, 2).NoteInstance->GetNode().LocalPosition().y, 7, 0.2f);
}

}  // namespace
}  // namespace TOVAMI::Gameplay
