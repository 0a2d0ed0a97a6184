/*
 * Tests two preparation steps of a chart: marking the notes that are hit together, and turning
 * each layer's loose speed events into one joined timeline that carries the distance covered so
 * far. Small helpers build the charts in memory, so no chart text is parsed. The speed tests run
 * InitSpeedEvents first, then check the resulting events or ask GameplayUtility::GetLayerDistance
 * for distances on the prepared layer.
 */
#include "chart/ChartUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "chart/GameplayUtility.h"
#include "common/Utility.h"

using namespace TOVAMI::Data;
using TOVAMI::Utils::ChartUtility;
using TOVAMI::Utils::GameplayUtility;

namespace {

TrackData Track(const std::vector<float>& hitTimes, std::size_t layers = 1) {
    TrackData track;
    // Creates the list even when there are no hit times: an absent list makes the preparation
    // throw, an empty one does not.
    track.Notes.emplace();
    for (const float hit : hitTimes) {
        NoteData note;
        note.HitTime = hit;
        track.Notes->push_back(note);
    }
    track.EventLayers = std::vector<EventLayerData>(layers);
    return track;
}

ChartData Chart(std::vector<TrackData> tracks) {
    ChartData chart;
    chart.Tracks = std::move(tracks);
    return chart;
}

TrackEvent Speed(float start, float end, float from, float to) {
    TrackEvent e;
    e.StartTime = start;
    e.EndTime = end;
    e.StartValue = from;
    e.EndValue = to;
    return e;
}

// A chart of one track whose only layer carries `speeds`, prepared.
ChartData PreparedLayer(EventList speeds) {
    ChartData chart = Chart({Track({})});
    (*chart.Tracks)[0].EventLayers->at(0).SpeedEvent = std::move(speeds);
    ChartUtility::InitSpeedEvents(chart);
    return chart;
}

// Returns a reference into the chart, so the chart must outlive it. The optional list is read
// unchecked, which holds after InitSpeedEvents because even a layer without speeds gets an event.
const std::vector<TrackEvent>& Timeline(const ChartData& chart) {
    return *chart.Tracks->at(0).EventLayers->at(0).SpeedEvent;
}

// duration is compared with TrackEvent::Duration, which on a prepared timeline holds the distance
// covered up to the event's start, not a length of time.
struct Segment { float start, end, from, to, duration; };

void ExpectTimeline(const std::vector<TrackEvent>& timeline, const std::vector<Segment>& expected) {
    // A different size ends this helper before a list is indexed out of range. It ends only the
    // helper; the calling test goes on.
    ASSERT_EQ(timeline.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        EXPECT_EQ(timeline[k].StartTime, expected[k].start);
        EXPECT_EQ(timeline[k].EndTime, expected[k].end);
        EXPECT_EQ(timeline[k].StartValue, expected[k].from);
        EXPECT_EQ(timeline[k].EndValue, expected[k].to);
        EXPECT_EQ(timeline[k].Duration, expected[k].duration);
    }
}

}  // namespace

// ---- highlight ---------------------------------------------------------------------------------

TEST(NoteHighlight, MarksNotesSharingAMillisecondAcrossTheChart) {
    // marked has the same shape as tracks: one flag for each hit time, in the same order. Notes
    // are matched by the millisecond their time rounds to, not by how far apart they are.
    struct Case {
        const char* name;
        std::vector<std::vector<float>> tracks;
        std::vector<std::vector<bool>> marked;
    };
    const Case cases[] = {
        // The float products lie just below 1000.5 and 1000.4: both round to 1000.
        {"just below the half", {{1.0005f}, {1.0004f}}, {{true}, {true}}},
        // 1001.5 exactly (a half, to even: 1002) and just above 1002.5 (1003).
        {"the float product decides", {{1.0015f}, {1.0025f}}, {{false}, {false}}},
        {"three on one millisecond", {{1, 2, 2.0001f}, {3, 2.0004f}}, {{false, true, true}, {false, true}}},
        {"within one track", {{0.5f, 0.5f, 0.75f}}, {{true, true, false}}},
        {"apart by a millisecond", {{0.25f}, {0.251f}}, {{false}, {false}}},
        // 0.0025 × 1000 is exactly 2.5 in float: to even, so it meets 0.002 and not 0.003.
        {"a half goes to even", {{0.0025f, 0.003f}, {0.002f}}, {{true, false}, {true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TrackData> tracks;
        for (const auto& hits : c.tracks) tracks.push_back(Track(hits));
        ChartData chart = Chart(std::move(tracks));
        ChartUtility::InitNoteHighLight(chart);
        for (std::size_t t = 0; t < c.marked.size(); ++t) {
            for (std::size_t n = 0; n < c.marked[t].size(); ++n) {
                EXPECT_EQ(chart.Tracks->at(t).Notes->at(n).IsHighLighted, c.marked[t][n]) << "track " << t << " note " << n;
            }
        }
    }
}

TEST(NoteHighlight, FakeNotesTakePart) {
    ChartData chart = Chart({Track({4}), Track({4})});
    chart.Tracks->at(1).Notes->at(0).Attribute = NoteAttribute::IsFake;
    ChartUtility::InitNoteHighLight(chart);
    EXPECT_TRUE(chart.Tracks->at(0).Notes->at(0).IsHighLighted);
    EXPECT_TRUE(chart.Tracks->at(1).Notes->at(0).IsHighLighted);
}

TEST(ChartPreparation, RejectsTracksWithoutNotesOrLayers) {
    ChartData noNotes = Chart({Track({1}), Track({2})});
    noNotes.Tracks->at(1).Notes.reset();
    ChartData noLayers = Chart({Track({1})});
    noLayers.Tracks->at(0).EventLayers.reset();
    ChartData noTracks;

    for (ChartData* chart : {&noNotes, &noLayers, &noTracks}) {
        EXPECT_THROW(ChartUtility::InitNoteHighLight(*chart), std::runtime_error);
        EXPECT_THROW(ChartUtility::InitSpeedEvents(*chart), std::runtime_error);
    }
    // The message counts from 0, so the second track is called track 1. This block would pass
    // silently without an exception; that the call throws is settled by the loop above.
    try {
        ChartUtility::InitSpeedEvents(noNotes);
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Track 1 has no note list");
    }

    // Empty lists are fine.
    ChartData empty = Chart({Track({}, 0)});
    EXPECT_NO_THROW(ChartUtility::InitNoteHighLight(empty));
    EXPECT_NO_THROW(ChartUtility::InitSpeedEvents(empty));
}

// ---- speed timelines ---------------------------------------------------------------------------

TEST(SpeedTimeline, CoversTheChartWithCumulativeDistances) {
    // The lead-in from −10 to 0 runs at the first event's starting speed 1 and covers 10. The ramp
    // from 1 to 3 over 2 s covers 2 × (1 + 3) / 2 = 4, so the closing event starts at 14 and keeps
    // speed 3 up to 9999.
    const ChartData chart = PreparedLayer(std::vector<TrackEvent>{Speed(0, 2, 1, 3)});
    ExpectTimeline(Timeline(chart), {{-10, 0, 1, 1, 0}, {0, 2, 1, 3, 10}, {2, 9999, 3, 3, 14}});

    const EventLayerData& layer = chart.Tracks->at(0).EventLayers->at(0);
    EXPECT_EQ(GameplayUtility::GetLayerDistance(1, layer), 11.5f);   // 10 + 1 × (1 + 2) × 0.5
    EXPECT_EQ(GameplayUtility::GetLayerDistance(-12, layer), -2.0f);  // before the timeline, at speed 1
    EXPECT_EQ(GameplayUtility::GetLayerDistance(0, layer), 10.0f);
    EXPECT_EQ(GameplayUtility::GetLayerDistance(4, layer), 20.0f);
}

TEST(SpeedTimeline, LayerWithoutSpeedsGetsOneStillEvent) {
    for (EventList speeds : {EventList(), EventList(std::vector<TrackEvent>{})}) {
        const ChartData chart = PreparedLayer(std::move(speeds));
        ExpectTimeline(Timeline(chart), {{-10, 9999, 0, 0, 0}});
        EXPECT_EQ(Timeline(chart)[0].EasingType, 0);
        EXPECT_EQ(Timeline(chart)[0].CustomEasingIndex, -1);
        for (const float t : {-20.0f, 0.0f, 500.0f}) {
            EXPECT_EQ(GameplayUtility::GetLayerDistance(t, chart.Tracks->at(0).EventLayers->at(0)), 0.0f);
        }
    }
}

TEST(SpeedTimeline, SortsEventsAndFillsEveryGap) {
    // Given out of order; the first starts before the timeline, so no leading event.
    const ChartData chart = PreparedLayer(std::vector<TrackEvent>{Speed(5, 6, 2, 2), Speed(-12, 1, 1, 1)});
    // 13 s at speed 1 give 13, the 4 s gap keeps speed 1 and reaches 17, and one second at 2
    // reaches 19. Distance 0 lies at −12 here, not at −10.
    ExpectTimeline(Timeline(chart), {
        {-12, 1, 1, 1, 0},
        {1, 5, 1, 1, 13},
        {5, 6, 2, 2, 17},
        {6, 9999, 2, 2, 19},
    });
}

TEST(SpeedTimeline, EqualEventsKeepTheSortsOrder) {
    // Three events equal in order but not in speed: a sorted list stays as it is, an unsorted one
    // takes FastSort's order.
    const std::vector<TrackEvent> sorted{Speed(0, 1, 1, 1), Speed(0, 1, 2, 2), Speed(0, 1, 3, 3), Speed(2, 3, 4, 4)};
    std::vector<TrackEvent> shuffled{Speed(2, 3, 4, 4), Speed(0, 1, 2, 2), Speed(0, 1, 3, 3), Speed(0, 1, 1, 1)};
    std::vector<TrackEvent> reference = shuffled;
    TOVAMI::Utils::Utility::FastSort(reference);

    for (const auto& [input, expected] : {std::pair{sorted, sorted}, std::pair{shuffled, reference}}) {
        const ChartData chart = PreparedLayer(input);
        const std::vector<TrackEvent>& timeline = Timeline(chart);
        // Each event is followed by a filler up to the next start, or to 9999 after the last, and
        // one lead-in comes first: four events give 2 × 4 + 1 = 9. The given events thus lie at
        // the odd indices.
        ASSERT_EQ(timeline.size(), 2 * expected.size() + 1);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(timeline[2 * k + 1].StartValue, expected[k].StartValue) << k;
        }
    }
}

TEST(SpeedTimeline, OverlappingEventsLeaveBackwardGaps) {
    // [0, 4] and [1, 2] overlap: the gap after the first runs from 4 back to 1 and subtracts.
    const ChartData chart = PreparedLayer(std::vector<TrackEvent>{Speed(0, 4, 1, 1), Speed(1, 2, 3, 3)});
    // The backward gap lasts 1 − 4 = −3 s at speed 1, so the distance drops from 14 to 11; the
    // second event adds 1 × 3 and returns to 14.
    ExpectTimeline(Timeline(chart), {
        {-10, 0, 1, 1, 0},
        {0, 4, 1, 1, 10},
        {4, 1, 1, 1, 14},
        {1, 2, 3, 3, 11},
        {2, 9999, 3, 3, 14},
    });
}

TEST(SpeedTimeline, DistanceIsTheIntegralOfSpeedAndContinuous) {
    // Speeds that rise, stop, run backwards and jump; the distance must equal the integral of the
    // speed over time and never jump (no event lies on top of another).
    const std::vector<TrackEvent> speeds{Speed(-4, -1, 0, 2), Speed(0, 3, 2, 0), Speed(3.5f, 5, -1, -1),
                                         Speed(5, 8, 4, 6), Speed(10, 10, 9, 9)};
    const ChartData chart = PreparedLayer(speeds);
    const EventLayerData& layer = chart.Tracks->at(0).EventLayers->at(0);

    const std::vector<TrackEvent>& timeline = Timeline(chart);
    // Works out the speed from the events alone, linear between the two values of the event that
    // contains t. The half-open test keeps the zero-length event at 10 from matching, so the
    // divisor is never zero.
    auto speedAt = [&](double t) {
        double v = 0;
        for (const TrackEvent& e : timeline) {
            if (t >= e.StartTime && t < e.EndTime) {
                v = e.StartValue + (e.EndValue - e.StartValue) * (t - e.StartTime) / (e.EndTime - e.StartTime);
            }
        }
        return v;
    };
    double integral = 0;
    // 1/512 has an exact binary form, so t gathers no rounding error and the event boundaries,
    // such as 3.5, fall on a step.
    const double step = 1.0 / 512;
    for (double t = -10; t < 12; t += step) {
        // The trapezoid is exact on linear pieces and errs by half the jump times the step where
        // the speed jumps. The jumps of −1, +5 and +3 at 3.5, 5 and 10 sum to 7 / 2 / 512 ≈ 0.007,
        // inside the 0.02 allowed.
        integral += (speedAt(t) + speedAt(t + step)) / 2 * step;
        const float at = static_cast<float>(t + step);
        EXPECT_NEAR(GameplayUtility::GetLayerDistance(at, layer), integral, 0.02) << at;
    }
    for (const TrackEvent& e : timeline) {
        // The closest float below the start lies in the event before, or before the timeline for
        // the first one, so the two calls meet the boundary from both sides.
        const float before = std::nextafter(e.StartTime, -1e9f);
        EXPECT_NEAR(GameplayUtility::GetLayerDistance(before, layer), GameplayUtility::GetLayerDistance(e.StartTime, layer), 1e-4)
            << e.StartTime;
    }
}

TEST(SpeedTimeline, PreparesEveryLayerOfEveryTrack) {
    ChartData chart = Chart({Track({}, 2), Track({}, 1)});
    chart.Tracks->at(0).EventLayers->at(1).SpeedEvent = std::vector<TrackEvent>{Speed(0, 1, 2, 2)};
    chart.Tracks->at(1).EventLayers->at(0).SpeedEvent = std::vector<TrackEvent>{Speed(-10, 0, 1, 1)};
    ChartUtility::InitSpeedEvents(chart);
    EXPECT_EQ(chart.Tracks->at(0).EventLayers->at(0).SpeedEvent->size(), 1u);
    EXPECT_EQ(chart.Tracks->at(0).EventLayers->at(1).SpeedEvent->size(), 3u);
    EXPECT_EQ(chart.Tracks->at(1).EventLayers->at(0).SpeedEvent->size(), 2u);  // starts at −10: no lead-in
    // 10 s of lead-in and 1 s of the event, both at speed 2: 20 + 2 = 22.
    EXPECT_EQ(GameplayUtility::GetLayerDistance(1, chart.Tracks->at(0).EventLayers->at(1)), 22.0f);  // lead-in at 2
    EXPECT_EQ(GameplayUtility::GetLayerDistance(5, chart.Tracks->at(1).EventLayers->at(0)), 15.0f);
}
