/*
 * Checks the chart data model: default values, the ordering of notes and events, access to event
 * lists by number, custom easing curves and deep copying. The ordering tests build on one another,
 * from comparing single floats to comparing notes and events and then sorting a list, and all of
 * them put NaN first. Event lists are optional, so the tests keep a list that is absent apart from
 * one that is present but empty. Camera and layer number their lists separately, and a number
 * outside the range gives a null pointer or is ignored.
 */
#include "chart/ChartData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/Utility.h"

using namespace TOVAMI::Data;
using TOVAMI::Utils::CustomEasingUtility;
using TOVAMI::Utils::Utility;

namespace {

// NaN is unequal to itself, so it is tested through CompareFloat, CompareTo or std::isnan, not
// through plain equality.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

NoteData Note(float hit, float hold = 0) {
    NoteData n;
    n.HitTime = hit;
    n.HoldTime = hold;
    return n;
}

TrackEvent Event(float start, float end) {
    TrackEvent e;
    e.StartTime = start;
    e.EndTime = end;
    return e;
}

// Reduces a comparison to −1, 0 or 1, since callers of CompareTo may rely on its sign but not on
// its size.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(ChartModel, FreshChartHasCameraWithoutListsAndAnEmptyCurveList) {
    const ChartData chart;
    // GetEventByIndex returns a pointer to the optional list: the slot exists for each valid index
    // even when no list is in it.
    for (int k = 0; k < CameraData::EventRange; ++k) EXPECT_FALSE(chart.Camera.GetEventByIndex(k)->has_value()) << k;
    EXPECT_EQ(chart.Camera.BindingMovementIndex, -1);
    EXPECT_TRUE(chart.CustomEasings.empty());
    EXPECT_FALSE(chart.BpmGroups.has_value());
    EXPECT_FALSE(chart.Tracks.has_value());

    const TrackEvent e;
    EXPECT_EQ(e.EndRange, 1.0f);
    // An index of −1 means "none", because 0 is a valid position in a list; the binding indices
    // below follow the same rule.
    EXPECT_EQ(e.CustomEasingIndex, -1);
    const NoteData n;
    EXPECT_EQ(n.LocalSpeed, 1.0f);
    EXPECT_EQ(n.BindingEventIndex, -1);
    const TrackData t;
    EXPECT_EQ(t.BindingMovementIndex, -1);
    EXPECT_EQ(t.BindingJudgementIndex, -1);
}

// Bit 1 marks a fake note, bit 2 one without a hit sound and bit 4 one without a hit effect. They
// combine freely: 6 = 2 + 4 is silent and without effect, but not fake.
TEST(ChartModel, NoteFlagsFollowTheAttributeBits) {
    struct Case { std::int32_t attribute; bool fake, silent, noEffect; };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, false, true, false},
        {4, false, false, true},  {6, false, true, true},  {7, true, true, true},
        {8, false, false, false},  // unknown bits mean nothing
    };
    for (const auto& [attribute, fake, silent, noEffect] : cases) {
        NoteData n;
        n.Attribute = attribute;
        EXPECT_EQ(n.IsFake(), fake) << attribute;
        EXPECT_EQ(n.IsNoHitSound(), silent) << attribute;
        EXPECT_EQ(n.IsNoHitEffect(), noEffect) << attribute;
    }
    NoteData n;
    for (const NoteType type : {NoteType::Click, NoteType::Drag, NoteType::DFlick, NoteType::Hold, NoteType::Flick}) {
        n.Type = type;
        EXPECT_EQ(n.IsDFlick(), type == NoteType::DFlick);
        EXPECT_EQ(n.IsHold(), type == NoteType::Hold);
    }
}

// NaN sorts before everything, even −infinity, and equals itself, while the two zeros are equal. A
// plain < answers false for every comparison with NaN, which is no consistent order and would
// leave a sort with undefined results.
TEST(ChartModel, FloatOrderIsTotalWithNaNFirst) {
    struct Case { float a, b; int expected; };
    const Case cases[] = {
        {1, 2, -1},      {2, 1, 1},       {1, 1, 0},        {-0.0f, 0.0f, 0}, {0.0f, -0.0f, 0},
        {NaN, -Inf, -1}, {-Inf, NaN, 1},  {NaN, NaN, 0},    {Inf, 1e38f, 1},  {NaN, 0, -1},
    };
    for (const auto& [a, b, expected] : cases) EXPECT_EQ(CompareFloat(a, b), expected) << a << " vs " << b;
}

TEST(ChartModel, NotesOrderByHitTimeThenHoldTime) {
    struct Case { float hitA, holdA, hitB, holdB; int expected; };
    const Case cases[] = {
        {1, 5, 2, 0, -1},  // hit time decides before hold time
        {2, 0, 1, 5, 1},
        {1, 0.5f, 1, 1, -1},
        {1, 2, 1, 1, 1},
        {1, 1, 1, 1, 0},
        {NaN, 9, -100, 0, -1},
        {NaN, 0, NaN, 1, -1},  // equal NaN hit times fall to hold time
        {-0.0f, 0, 0.0f, 0, 0},
    };
    for (const auto& [hitA, holdA, hitB, holdB, expected] : cases) {
        const NoteData a = Note(hitA, holdA), b = Note(hitB, holdB);
        EXPECT_EQ(Sign(a.CompareTo(b)), expected) << hitA << "/" << holdA << " vs " << hitB << "/" << holdB;
        // Swapping the operands must flip the sign, or the outcome of a sort would depend on the
        // order of its input.
        EXPECT_EQ(Sign(b.CompareTo(a)), -expected);
    }

    const NoteData nan = Note(NaN, NaN);
    // Equal although both fields are NaN, which a comparison by == would deny.
    EXPECT_EQ(nan.CompareTo(nan), 0);  // the same object
    EXPECT_EQ(nan.CompareTo(&nan), 0);
    // Anything, even a note at −infinity, sorts after a null pointer.
    EXPECT_EQ(nan.CompareTo(nullptr), 1);
    EXPECT_EQ(Note(-Inf).CompareTo(static_cast<const NoteData*>(nullptr)), 1);
}

TEST(ChartModel, EventsOrderByStartTimeThenEndTime) {
    EXPECT_LT(Event(0, 9).CompareTo(Event(1, 2)), 0);
    EXPECT_LT(Event(1, 2).CompareTo(Event(1, 3)), 0);
    EXPECT_GT(Event(1, 3).CompareTo(Event(1, 2)), 0);
    EXPECT_EQ(Event(1, 2).CompareTo(Event(1, 2)), 0);
    EXPECT_LT(Event(NaN, 0).CompareTo(Event(-Inf, 0)), 0);
    EXPECT_EQ(Event(1, 2).CompareTo(nullptr), 1);

    // Holds a NaN, a negative start and two events with the same start time, so one sort exercises
    // every rule of the order.
    std::vector<TrackEvent> events{Event(3, 4), Event(1, 5), Event(NaN, 0), Event(1, 2), Event(-1, 0)};
    Utility::FastSort(events);
    // Tested apart from the others because EXPECT_EQ fails on NaN; the expected pairs therefore
    // begin at index 1.
    EXPECT_TRUE(std::isnan(events[0].StartTime));
    const std::pair<float, float> expected[] = {{-1, 0}, {1, 2}, {1, 5}, {3, 4}};
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(events[k + 1].StartTime, expected[k].first) << k;
        EXPECT_EQ(events[k + 1].EndTime, expected[k].second) << k;
    }
}

// Scale is number 6 and alpha number 7. Chart data refers to lists by these numbers, so moving an
// entry would send events to the wrong list.
TEST(ChartModel, EventKindIndexSwapsScaleAndAlpha) {
    EventLayerData layer;
    EventList EventLayerData::*const expected[] = {
        &EventLayerData::MoveXEvent,   &EventLayerData::MoveYEvent,       &EventLayerData::MoveZEvent,
        &EventLayerData::RotateXEvent, &EventLayerData::RotateYEvent,     &EventLayerData::RotateZEvent,
        &EventLayerData::ScaleEvent,   &EventLayerData::AlphaEvent,       &EventLayerData::SpeedEvent,
        &EventLayerData::GlobalScaleEvent, &EventLayerData::JudgeScaleEvent, &EventLayerData::JudgeOffsetEvent,
    };
    // Stops the build when a kind is added without an entry in this table.
    static_assert(std::size(expected) == EventLayerData::EventRange);
    const EventLayerData& constLayer = layer;
    for (int k = 0; k < EventLayerData::EventRange; ++k) {
        // Compares addresses, so a list that merely has equal contents does not pass; the caller
        // has to reach the layer's own list in order to change it.
        EXPECT_EQ(layer.GetEventByIndex(k), &(layer.*expected[k])) << k;
        EXPECT_EQ(constLayer.GetEventByIndex(k), &(layer.*expected[k])) << k;
    }
    // 12 is the first number past the last kind, 11.
    for (const int outside : {-1, 12, 1000}) EXPECT_EQ(layer.GetEventByIndex(outside), nullptr) << outside;

    CameraData camera;
    EXPECT_EQ(camera.GetEventByIndex(5), &camera.RotateZEvent);
    // The camera shares numbers 0 to 5 with the layer at most as far as rotation; its 6 is the
    // field of view, and 7 is already outside.
    EXPECT_EQ(camera.GetEventByIndex(6), &camera.FOVEvent);
    EXPECT_EQ(camera.GetEventByIndex(7), nullptr);
    EXPECT_EQ(camera.GetEventByIndex(-1), nullptr);
}

TEST(ChartModel, InitEventByIndexReplacesTheListOfThatKind) {
    EventLayerData layer;
    layer.RotateXEvent = std::vector<TrackEvent>{Event(1, 2), Event(3, 4)};
    // Number 3 is RotateX. Its two events are discarded, not extended: five default events remain.
    layer.InitEventByIndex(3, 5);
    ASSERT_TRUE(layer.RotateXEvent.has_value());
    ASSERT_EQ(layer.RotateXEvent->size(), 5u);
    for (const auto& e : *layer.RotateXEvent) EXPECT_EQ(e.CompareTo(TrackEvent{}), 0);

    layer.InitEventByIndex(7, 2);
    EXPECT_EQ(layer.AlphaEvent->size(), 2u);
    EXPECT_FALSE(layer.ScaleEvent.has_value());
    layer.InitEventByIndex(6, 0);
    // A count of 0 still creates the list, which differs from never having had one.
    ASSERT_TRUE(layer.ScaleEvent.has_value());  // present but empty
    EXPECT_TRUE(layer.ScaleEvent->empty());

    // Numbers outside the range must change nothing; the snapshot shows that no list appeared or
    // vanished.
    const EventLayerData before = layer;
    layer.InitEventByIndex(12, 3);
    layer.InitEventByIndex(-1, 3);
    for (int k = 0; k < EventLayerData::EventRange; ++k) {
        EXPECT_EQ(layer.GetEventByIndex(k)->has_value(), before.GetEventByIndex(k)->has_value()) << k;
    }

    CameraData camera;
    camera.InitEventByIndex(6, 4);
    EXPECT_EQ(camera.FOVEvent->size(), 4u);
    camera.InitEventByIndex(7, 4);
    // A negative count for a valid kind is an error and throws, whereas an unknown kind, as in the
    // line above, is passed over silently.
    EXPECT_THROW(camera.InitEventByIndex(0, -1), std::invalid_argument);
}

TEST(CustomEasingData, BezierAndSampledCurvesFollowTheSameRules) {
    CustomEasingDataBezier bezier;
    CustomEasingDataMathExp sampled;
    const CustomEasingData* curves[] = {&bezier, &sampled};

    // Without data: the progress itself.
    for (const CustomEasingData* curve : curves) {
        EXPECT_EQ(curve->Evaluate(0.3f), 0.3f);
        // With a second argument the first is a time and the second a duration: 1 / 4 = 0.25.
        EXPECT_EQ(curve->Evaluate(1.0f, 4.0f), 0.25f);
        // A negative duration gives 0, not the quotient −0.25.
        EXPECT_EQ(curve->Evaluate(1.0f, -4.0f), 0.0f);
    }

    bezier.CurrentData.emplace(0.3f, 1.6f, 0.7f, 1.6f);
    sampled.CurrentData = std::vector<float>{0, 0.5f, 2, 1};
    // The x control values 0.3 and 0.7 are symmetric, so progress 0.5 is met at curve parameter
    // 0.5. There y = 0.375 * 1.6 + 0.375 * 1.6 + 0.125 = 1.325; a curve may overshoot 1.
    EXPECT_NEAR(bezier.Evaluate(0.5f), 1.325f, 1e-5);
    EXPECT_NEAR(bezier.Evaluate(2.0f, 4.0f), 1.325f, 1e-5);
    // Progress is multiplied by the number of samples, not by that number less one: 0.5 * 4 = 2
    // picks the third sample, 2.0.
    EXPECT_EQ(sampled.Evaluate(0.5f), 2.0f);
    // Progress 0.5 / 4 = 0.125 gives position 0.5, halfway between the samples 0 and 0.5, so 0.25.
    EXPECT_EQ(sampled.Evaluate(0.5f, 4.0f), 0.25f);
    EXPECT_EQ(sampled.Evaluate(3.0f, 4.0f), 1.0f);  // p = 3 lies on the last sample
    for (const CustomEasingData* curve : curves) {
        EXPECT_EQ(curve->Evaluate(1.0f, -0.5f), 0.0f);  // a negative duration, whatever the data
        // A zero duration is answered with 0 before it can lead to a division by zero.
        EXPECT_EQ(curve->Evaluate(1.0f, 0.0f), 0.0f);
    }
}

// Fills each kind of nested part, clones the chart, then changes the copy and looks for traces in
// the original. The curves need the most care, as they are held by pointer to a base class.
TEST(ChartModel, CloneCopiesEveryPartDeeply) {
    ChartData chart;
    chart.Version = 4;
    chart.Offset = -0.25f;
    chart.NoteCount = 1;
    chart.BpmGroups = std::vector<BpmGroup>{{120, 0, 0}};
    TrackData track;
    track.Notes = std::vector<NoteData>{Note(1.5f, 0.5f)};
    track.EventLayers = std::vector<EventLayerData>(1);
    (*track.EventLayers)[0].SpeedEvent = std::vector<TrackEvent>{Event(0, 1)};
    chart.Tracks = std::vector<TrackData>{track};
    chart.Camera.FOVEvent = std::vector<TrackEvent>{Event(2, 3)};
    chart.Camera.BindingMovementIndex = 0;
    auto bezier = std::make_unique<CustomEasingDataBezier>();
    bezier->CurrentData.emplace(0.25f, 0.1f, 0.25f, 1);
    chart.CustomEasings.push_back(std::move(bezier));
    // An empty slot has to survive cloning, because curves are referred to by index and dropping
    // it would shift the ones after it.
    chart.CustomEasings.push_back(nullptr);
    auto sampled = std::make_unique<CustomEasingDataMathExp>();
    sampled->CurrentData = std::vector<float>{0, 1};
    chart.CustomEasings.push_back(std::move(sampled));

    ChartData copy = chart.Clone();
    EXPECT_EQ(copy.Version, 4);
    EXPECT_EQ(copy.Offset, -0.25f);
    EXPECT_EQ(copy.NoteCount, 1);
    EXPECT_EQ(copy.BpmGroups->at(0).TargetBpm, 120.0f);
    EXPECT_EQ(copy.Camera.BindingMovementIndex, 0);
    ASSERT_EQ(copy.CustomEasings.size(), 3u);
    // A different object, yet of the same derived type as the casts below confirm; copying through
    // the base class alone would lose the curve's data.
    EXPECT_NE(copy.CustomEasings[0].get(), chart.CustomEasings[0].get());
    EXPECT_NE(dynamic_cast<CustomEasingDataBezier*>(copy.CustomEasings[0].get()), nullptr);
    EXPECT_EQ(copy.CustomEasings[1], nullptr);
    EXPECT_NE(dynamic_cast<CustomEasingDataMathExp*>(copy.CustomEasings[2].get()), nullptr);
    EXPECT_EQ(copy.CustomEasings[0]->Evaluate(0.5f), chart.CustomEasings[0]->Evaluate(0.5f));

    // Changing the copy leaves the original alone.
    (*copy.Tracks)[0].Notes->at(0).HitTime = 9;
    (*(*copy.Tracks)[0].EventLayers)[0].SpeedEvent->at(0).EndTime = 9;
    copy.Camera.FOVEvent->clear();
    // The reference form of the cast throws if the type is wrong, instead of yielding a null
    // pointer.
    dynamic_cast<CustomEasingDataMathExp&>(*copy.CustomEasings[2]).CurrentData->at(1) = 5;
    EXPECT_EQ((*chart.Tracks)[0].Notes->at(0).HitTime, 1.5f);
    EXPECT_EQ((*(*chart.Tracks)[0].EventLayers)[0].SpeedEvent->at(0).EndTime, 1.0f);
    EXPECT_EQ(chart.Camera.FOVEvent->size(), 1u);
    // Position 0.25 * 2 = 0.5 lies halfway between 0 and 1. Had the samples been shared, the 5
    // written to the copy would make this 2.5.
    EXPECT_EQ(chart.CustomEasings[2]->Evaluate(0.25f), 0.5f);
}
