#include "chart/GameplayUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "chart/EaseUtility.h"

using namespace TOVAMI::Data;
using TOVAMI::Utils::EaseUtility;
using TOVAMI::Utils::GameplayUtility;

namespace {

TrackEvent Event(float start, float end, float from, float to, EaseUtility::Ease ease = EaseUtility::Ease::Linear) {
    TrackEvent e;
    e.StartTime = start;
    e.EndTime = end;
    e.StartValue = from;
    e.EndValue = to;
    e.EasingType = static_cast<std::int32_t>(ease);
    return e;
}

std::unique_ptr<CustomEasingData> Sampled(std::vector<float> samples) {
    auto curve = std::make_unique<CustomEasingDataMathExp>();
    curve->CurrentData = std::move(samples);
    return curve;
}

}  // namespace

// ---- tempo map ---------------------------------------------------------------------------------

TEST(TempoMap, ConvertsBeatsThroughTheGroups) {
    struct Probe { float beat; float seconds; };
    struct Case {
        const char* name;
        std::vector<BpmGroup> groups;  // {TargetBpm, ChangeBeat}
        std::vector<float> durations;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"two groups", {{120, 0}, {60, 4}}, {0, 2}, {{2, 1}, {4, 2}, {6, 4}, {0, 0}}},
        {"one group", {{150, 0}}, {0}, {{3, 1.2f}, {-1, -0.4f}, {0, 0}}},
        {"first group after beat 0", {{60, 1}, {120, 3}}, {0, 3}, {{2, 1}, {0.5f, 0.5f}, {3, 3}, {4, 3.5f}}},
        // Equal beats keep the order of the text: the later of the two decides from beat 2 on.
        {"equal beats", {{120, 0}, {60, 2}, {240, 2}, {100, 4}}, {0, 1, 1, 1.5f}, {{3, 1.25f}, {6, 2.7f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BpmGroup> groups = c.groups;
        GameplayUtility::Init(groups);
        for (std::size_t k = 0; k < groups.size(); ++k) EXPECT_EQ(groups[k].Duration, c.durations[k]) << "group " << k;
        for (const auto& [beat, seconds] : c.probes) EXPECT_EQ(GameplayUtility::GetTimeFromBeat(beat, groups), seconds) << beat;
    }
}

TEST(TempoMap, DurationsFollowBeatOrderWhileTheArrayKeepsItsOrder) {
    // The text lists the groups out of order; equal beats (the two at beat 2) keep their text order.
    std::vector<BpmGroup> groups{{100, 4}, {60, 2}, {120, 0}, {240, 2}};
    GameplayUtility::Init(groups);
    EXPECT_EQ(groups[0].ChangeBeat, 4.0f);
    EXPECT_EQ(groups[0].Duration, 1.5f);  // 1 + (4 − 2) × 60/240: the 240 BPM group came later
    EXPECT_EQ(groups[1].Duration, 1.0f);
    EXPECT_EQ(groups[2].Duration, 0.0f);
    EXPECT_EQ(groups[3].Duration, 1.0f);

    // Many groups, shuffled, with runs of equal beats: each run keeps its text order. Beat b
    // holds groups at 60·(k+1) BPM for k = 0, 1, 2 of that run, so the run's last group decides.
    std::vector<BpmGroup> many;
    for (int b = 0; b < 30; ++b) {
        const int beat = (b * 7) % 30;  // a fixed shuffle of 0…29
        for (int k = 0; k < 3; ++k) many.push_back({60.0f * static_cast<float>(k + 1), static_cast<float>(beat)});
    }
    GameplayUtility::Init(many);
    // Each whole beat after the first runs at 180 BPM (⅓ s); beat 0's own run starts the count.
    for (const BpmGroup& g : many) EXPECT_NEAR(g.Duration, g.ChangeBeat / 3.0f, 1e-5) << g.ChangeBeat << " " << g.TargetBpm;
}

TEST(TempoMap, EmptyMapCannotConvert) {
    std::vector<BpmGroup> none;
    GameplayUtility::Init(none);
    EXPECT_THROW(GameplayUtility::GetTimeFromBeat(1, none), std::runtime_error);
}

// ---- event lookup and values -------------------------------------------------------------------

TEST(EventLookup, FindsTheLastEventStartedBeforeNow) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        // Sorted start times with many repeats.
        std::vector<TrackEvent> events(1 + rng() % 40);
        float start = -3;
        for (auto& e : events) {
            if (rng() % 3 != 0) start += static_cast<float>(rng() % 4);
            e.StartTime = start;
        }
        for (float now = -5; now <= start + 2; now += 0.5f) {
            int expected = 0;
            for (std::size_t k = 0; k < events.size(); ++k) {
                if (events[k].StartTime < now) expected = static_cast<int>(k);
            }
            ASSERT_EQ(GameplayUtility::FindEventIndex(now, events), expected) << "round " << round << " now " << now;
        }
    }
}

TEST(EventLookup, UnsortedTimelineFollowsTheSearchPath) {
    // Overlapping speed events leave a timeline whose start times go back (4 then 1). The search
    // still halves: for 1.5 it stops at index 1, not at the last start before 1.5 (index 3).
    std::vector<TrackEvent> events(5);
    const float starts[] = {-10, 0, 4, 1, 2};
    for (std::size_t k = 0; k < events.size(); ++k) events[k].StartTime = starts[k];
    struct Case { float now; int expected; };
    for (const auto& [now, expected] : {Case{1.5f, 1}, Case{3, 1}, Case{4.5f, 4}, Case{-10, 0}, Case{0.5f, 1}}) {
        EXPECT_EQ(GameplayUtility::FindEventIndex(now, events), expected) << now;
    }
}

TEST(EventValue, FollowsTheEventsAndHoldsBetweenThem) {
    std::vector<TrackEvent> events{
        Event(0, 2, 0, 10),
        Event(4, 6, 20, 40, EaseUtility::Ease::InQuad),
        Event(7, 9, 1, 2, EaseUtility::Ease::InQuad),
    };
    events[2].StartRange = 0.5f;  // the second half of InQuad

    struct Case { float now; float expected; };
    const Case cases[] = {
        {-1, 0},                // before the first event
        {0, 0},                 // exactly the first StartTime
        {1, 5},
        {2, 10},
        {3, 10},                // between events: the earlier EndValue holds
        {4, 10},                // at a later StartTime the lookup still finds the earlier event
        {5, 25},                // 20 + 20 × 0.25
        {6.5f, 40},
        {8, 1.41666666f},       // the range cut at progress 0.5
        {9, 2},                 // exactly the last EndTime
        {100, 2},
    };
    for (const auto& [now, expected] : cases) {
        EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(now, EventList(events), 7), expected) << now;
    }
    // An instantaneous first event: at its time the start value still holds.
    const EventList jump = std::vector<TrackEvent>{Event(1, 1, 3, 5), Event(2, 3, 5, 6)};
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(1, jump, 0), 3.0f);
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(1.5f, jump, 0), 5.0f);

    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(1, EventList(), 7), 7.0f);
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(1, EventList(std::vector<TrackEvent>{}), 60), 60.0f);
}

TEST(EventValue, LaterStartingEventDecidesWhereEventsOverlap) {
    const EventList events = std::vector<TrackEvent>{Event(0, 4, 0, 10), Event(1, 2, 5, 6), Event(5, 6, 7, 8)};
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(3, events, 0), 6.0f);
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(4.5f, events, 0), 6.0f);
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(0.5f, events, 0), 1.25f);
    EXPECT_EQ(GameplayUtility::GetValueFromTrackEvent(1.5f, events, 0), 5.5f);
}

TEST(EventValue, CustomCurveReplacesTheEasingOnlyWhenItExists) {
    CustomEasingList curves;
    curves.push_back(Sampled({0, 0.5f, 0.75f, 1}));  // 0.5 at progress 0.25
    curves.push_back(nullptr);                       // a slot no record filled

    std::vector<TrackEvent> events{Event(0, 4, 0, 100, EaseUtility::Ease::InQuad)};
    auto valueAt = [&](float now, std::int32_t index, const CustomEasingList* list) {
        events[0].CustomEasingIndex = index;
        return GameplayUtility::GetValueFromTrackEvent(now, std::span<const TrackEvent>(events), 0, list);
    };
    EXPECT_EQ(valueAt(1, 0, &curves), 50.0f);
    EXPECT_EQ(valueAt(0, 0, &curves), 0.0f);
    EXPECT_EQ(valueAt(4, 0, &curves), 100.0f);
    // No curve by that index: the event's own InQuad, 100 × (1/4)².
    for (const std::int32_t index : {-1, 1, 2, 99}) EXPECT_EQ(valueAt(1, index, &curves), 6.25f) << index;
    EXPECT_EQ(valueAt(1, 0, nullptr), 6.25f);
}

TEST(EventValue, CustomChangeUsesTheCurveEndsOutsideItsSpan) {
    CustomEasingDataMathExp curve;
    curve.CurrentData = std::vector<float>{0.2f, 0.6f, 0.9f};  // not 0 and 1 at the ends
    auto value = [&](float now) { return GameplayUtility::GetValueFromTimeAndValue(now, 0, 3, 10, 20, curve); };
    EXPECT_EQ(value(-1), 12.0f);
    EXPECT_EQ(value(0), 12.0f);
    EXPECT_NEAR(value(1), 16.0f, 1e-5);
    EXPECT_EQ(value(3), 19.0f);
    EXPECT_EQ(value(8), 19.0f);
}

// ---- distance ----------------------------------------------------------------------------------

TEST(SpeedDistance, IsTheTrapezoidUpToTheEasedSpeed) {
    TrackEvent ranged = Event(0, 2, 0, 4, EaseUtility::Ease::InQuad);
    ranged.StartRange = 0.5f;  // ranges do not shape speeds
    ranged.CustomEasingIndex = 0;

    struct Case { TrackEvent e; float time; float expected; };
    const Case cases[] = {
        {Event(0, 2, 1, 3), 1, 1.5f},   // exact for linear events
        {Event(0, 2, 1, 3), 2, 4},
        {Event(0, 2, 1, 3), 3, 6},      // past the end at the end speed
        {Event(0, 2, 1, 3), -1, -1},    // negative before the event
        {Event(2, 2, 5, 7), 2, 0},
        {Event(2, 2, 5, 7), 3, 6},      // zero-length event
        {Event(0, 2, 0, 4, EaseUtility::Ease::InQuad), 1, 0.5f},  // speed 1 at t = 1
        {ranged, 1, 0.5f},
    };
    for (const auto& [e, time, expected] : cases) {
        EXPECT_EQ(GameplayUtility::CalculateDistance(time, e), expected)
            << "[" << e.StartTime << ", " << e.EndTime << "] at " << time;
    }
}

TEST(SpeedDistance, LayerWithoutTimelineCoversNothing) {
    EventLayerData layer;
    EXPECT_EQ(GameplayUtility::GetLayerDistance(5, layer), 0.0f);
    layer.SpeedEvent.emplace();
    EXPECT_EQ(GameplayUtility::GetLayerDistance(5, layer), 0.0f);
}
