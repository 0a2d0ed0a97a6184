/*
 * Feeds legacy chart text to ChartUtility::ReadChart and checks either the chart that comes back
 * or the one error that is logged. Player settings are global state that the reader takes into
 * account, so the fixture resets them before each test and a test that needs others sets them
 * before reading. The small texts are put together from a few header records plus NineLists, which
 * supplies the events a layer must have. Most of them use 60 BPM, where a beat number is also its
 * time in seconds.
 */
#include "chart/ChartUtilityObsoleted.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Log.h"
#include "profile/GlobalSettings.h"

using namespace TOVAMI;
using Data::NoteType;
using Engine::ScopedLogCapture;
using Global::GlobalSettings;
using Utils::ChartUtility;
using Legacy = Utils::ChartUtility::ChartUtilityObsoleted;

namespace {

// Opens in binary so line endings reach the parser unchanged. The check is an EXPECT because
// gtest's ASSERT macros need a void function; a missing file is therefore reported with its path
// and the test carries on with an empty string.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void UseSettings(float chartOffset, float noteSpeed) {
    GlobalSettings settings;
    settings.ChartOffsetLocalWired = chartOffset;
    settings.DSPBufferSize = 0;
    settings.SetGlobalNoteSpeed(noteSpeed);
    GlobalSettings::UseSettings(settings);
}

// One event of each of the nine lists for a layer; every legacy layer needs them all.
std::string NineLists(int track, int layer, std::string_view except = "") {
    std::string text;
    // The nine fields after the name are track, layer, start beat 0, end beat 4, start value 1,
    // end value 1, easing 0 and the range 0 to 1. Version 3 refuses a shorter track record.
    for (const std::string_view list : {"Mx", "My", "Mz", "Rx", "Ry", "Rz", "Ap", "Sc", "Sp"}) {
        // Leaving one list out lets a caller supply its own events for it, or provoke the
        // missing-event error.
        if (list == except) continue;
        text += "track" + std::string(list) + "," + std::to_string(track) + "," + std::to_string(layer) +
                ",0,4,1,1,0,0,1;";
    }
    return text;
}

std::string ReadFailure(std::string_view text) {
    // The capture has to exist before ReadChart runs, or the error would not be collected.
    ScopedLogCapture log;
    EXPECT_FALSE(ChartUtility::ReadChart(text)) << text;
    const auto errors = log.Errors();
    // Exactly one error is expected per failed read. Any other number comes back as text such as
    // "(0 errors)", which matches no expected message and so shows up in the caller's comparison.
    if (errors.size() != 1) return "(" + std::to_string(errors.size()) + " errors)";
    EXPECT_TRUE(errors[0].starts_with(ChartUtility::ReadFailedLog));
    return errors[0].substr(ChartUtility::ReadFailedLog.size());
}

class LegacyChartTest : public ::testing::Test {
protected:
    // With offset 0 and speed 1, times in the inline texts come out as plain beat times.
    void SetUp() override { UseSettings(0, 1); }
};

}  // namespace

TEST_F(LegacyChartTest, ReadsTheLegacyFixture) {
    UseSettings(0.05f, 1.5f);
    const auto chart =
        ChartUtility::ReadChart(ReadText(std::filesystem::path(TOVAMI_SOURCE_DIR) / "tests/chart/fixtures/legacy/basic.txt"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Version, 3);
    EXPECT_EQ(chart->NoteCount, 4);
    // Seconds, not milliseconds: 0.25 s minus the player's 0.05 s.
    const float offset = -0.05f + 0.25f;
    // Exact comparison works because the expected value is built from the same float operations in
    // the same order; the next check allows for rounding against the literal 0.2.
    EXPECT_EQ(chart->Offset, offset);
    EXPECT_FLOAT_EQ(chart->Offset, 0.2f);
    // Tempo 120 BPM, from beat 8 on 60 BPM (8 beats = 4 s).
    const auto T = [&](float seconds) { return seconds - offset; };
    ASSERT_EQ(chart->BpmGroups->size(), 2u);
    EXPECT_EQ((*chart->BpmGroups)[1].Duration, 4);

    const auto& tracks = *chart->Tracks;
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].BindingMovementIndex, -1);
    EXPECT_FALSE(tracks[1].NoteSpeedFixing);
    // The click on track 3 of a two-track chart is dropped.
    const auto& notes0 = *tracks[0].Notes;
    ASSERT_EQ(notes0.size(), 3u);
    EXPECT_EQ(notes0[0].Type, NoteType::Click);
    EXPECT_EQ(notes0[0].HitTime, T(0.5f));
    EXPECT_EQ(notes0[1].Type, NoteType::Drag);
    // The product is 2.25; one factor equals the note speed given to UseSettings at the top of
    // this test.
    EXPECT_EQ(notes0[1].LocalSpeed, 1.5f * 1.5f);
    EXPECT_EQ(notes0[1].LocalAlpha, 0.5f);
    EXPECT_EQ(notes0[1].Attribute, 2);
    EXPECT_EQ(notes0[2].Type, NoteType::Flick);
    // One second past the tempo change at 4 s.
    EXPECT_EQ(notes0[2].HitTime, T(5));

    const auto& notes1 = *tracks[1].Notes;
    ASSERT_EQ(notes1.size(), 3u);
    EXPECT_EQ(notes1[0].Type, NoteType::Hold);
    EXPECT_EQ(notes1[0].HitTime, T(1.5f));
    // Written as a difference of two shifted times, not as 1, because each subtraction rounds and
    // the comparison is exact.
    EXPECT_EQ(notes1[0].HoldTime, T(2.5f) - T(1.5f));
    EXPECT_EQ(notes1[0].Attribute, 4);
    // The two halves share key 7 and are numbered 0 and 1 in list order.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(notes1[i].Type, NoteType::DFlick);
        EXPECT_EQ(notes1[i].DFlickKey, 7);
        EXPECT_EQ(notes1[i].DFlickNum, i - 1);
        EXPECT_TRUE(notes1[i].IsHighLighted);
    }
    EXPECT_TRUE(notes1[2].IsFake());

    ASSERT_EQ(tracks[0].EventLayers->size(), 1u);
    ASSERT_EQ(tracks[1].EventLayers->size(), 2u);
    const auto& layer = (*tracks[0].EventLayers)[0];
    // "trackRy": the rotate-Y list, 0 to 90 degrees over beats 0 to 4.
    ASSERT_EQ(layer.RotateYEvent->size(), 1u);
    EXPECT_EQ(layer.RotateYEvent->front().StartTime, T(0));
    EXPECT_EQ(layer.RotateYEvent->front().EndTime, T(2));
    EXPECT_EQ(layer.RotateYEvent->front().EndValue, 90);
    EXPECT_EQ(layer.MoveXEvent->size(), 1u);  // events of a missing track or layer are dropped
    EXPECT_EQ(layer.MoveYEvent->front().EasingType, 4);
    // "Ap" feeds the alpha list (sorted), "Sc" the scale list (with its ranges, version 3).
    ASSERT_EQ(layer.AlphaEvent->size(), 2u);
    EXPECT_EQ(layer.AlphaEvent->front().StartTime, T(0));
    EXPECT_EQ(layer.ScaleEvent->front().EndValue, 2);
    EXPECT_EQ(layer.ScaleEvent->front().StartRange, 0.5f);
    // Speed events: sorted into a timeline.
    EXPECT_EQ((*layer.SpeedEvent)[1].StartTime, T(0));
    EXPECT_EQ((*layer.SpeedEvent)[1].StartValue, 1);
    // What the legacy format cannot say stays at its initial value.
    EXPECT_FALSE(layer.GlobalScaleEvent);
    EXPECT_FALSE(layer.JudgeOffsetEvent);
    EXPECT_FALSE(chart->Camera.FOVEvent);
    EXPECT_TRUE(chart->CustomEasings.empty());
}

TEST_F(LegacyChartTest, ScaleEventsKeepTheirTextOrder) {
    // The event for beats 4 to 8 is written before the one for beats 0 to 4. The filler "Sc" event
    // is left out so that the list holds just these two.
    const std::string text = "ver,3;tracksCt,1;eventLy,0,1;bpmGp,0,60;" + NineLists(0, 0, "Sc") +
                             "trackSc,0,0,4,8,2,3,0,0,1;trackSc,0,0,0,4,1,2,0,0,1;";
    const auto chart = ChartUtility::ReadChart(text);
    ASSERT_TRUE(chart);
    const auto& scale = *(*(*chart->Tracks)[0].EventLayers)[0].ScaleEvent;
    ASSERT_EQ(scale.size(), 2u);
    EXPECT_EQ(scale[0].StartTime, 4);
    EXPECT_EQ(scale[1].StartTime, 0);
}

TEST_F(LegacyChartTest, VersionFourReadsNeitherAttributesNorRanges) {
    // Both spellings must parse and give the same result. The extra values 7, 0.5 and 0.75 differ
    // from the defaults 0, 0 and 1, so reading them by mistake would be noticed.
    for (const bool withFields : {false, true}) {
        const std::string note = withFields ? "noteCk,0,1,1,1,7;" : "noteCk,0,1,1,1;";
        const std::string scale = withFields ? "trackSc,0,0,0,4,1,2,0,0.5,0.75;" : "trackSc,0,0,0,4,1,2,0;";
        const std::string text = "ver,4;tracksCt,1;eventLy,0,1;bpmGp,0,60;" + note + NineLists(0, 0, "Sc") + scale;
        const auto chart = ChartUtility::ReadChart(text);
        ASSERT_TRUE(chart) << text;
        EXPECT_EQ(chart->Version, 4);
        EXPECT_EQ((*chart->Tracks)[0].Notes->front().Attribute, 0);
        const auto& event = (*(*chart->Tracks)[0].EventLayers)[0].ScaleEvent->front();
        EXPECT_EQ(event.StartRange, 0);
        EXPECT_EQ(event.EndRange, 1);
    }
}

TEST_F(LegacyChartTest, RecordsBreakLinesAndNumbersMayCarryWhiteSpace) {
    const std::string text = "ver,3;\n tracksCt, 1 ;\neventLy,0,1;\r\nbpmGp,0,120\n;noteCk,0,2,1,1,0\n;" + NineLists(0, 0);
    const auto chart = ChartUtility::ReadChart(text);
    ASSERT_TRUE(chart);
    // At 120 BPM a beat lasts 0.5 s, so beat 2 is 1 s.
    EXPECT_EQ((*chart->Tracks)[0].Notes->front().HitTime, 1);
}

TEST_F(LegacyChartTest, FailuresNameTheirRecord) {
    const std::string version = std::string(Legacy::ObsoletedVersionMessage);
    // These are 12 records: three headers and nine events. After "ver,3;" they fill records 2 to
    // 13, which is why an appended record is reported as record 14.
    const std::string layer = "tracksCt,1;eventLy,0,1;bpmGp,0,60;" + NineLists(0, 0);
    struct Case {
        std::string text;
        std::string expected;
    };
    // An announced count is compared with the number of pieces between semicolons, and the empty
    // piece after the last one counts too: "ver,3;\ntracksCt,1000;" has 3. The case with 1001
    // tracks adds 1100 semicolons so that the text has enough records and the limit of 1000 is
    // what fails.
    const Case cases[] = {
        {"ver,2;" + layer, version},
        {"ver,x;" + layer, version},
        {"ver,;" + layer, version},
        {"ver,3;eventLy,0,1;tracksCt,1;bpmGp,0,60;" + NineLists(0, 0),
         "line 1, record 2 (eventLy): layer record before the 'tracksCt' record"},
        {"ver,3;tracksCt,2;eventLy,0,1;bpmGp,0,60;" + NineLists(0, 0), "track 1 has no layers (no 'eventLy' record)"},
        {"ver,3;tracksCt,1;eventLy,0,1;bpmGp,0,60;" + NineLists(0, 0, "Sp"), "track 0, layer 0 has no 'Sp' event"},
        {"ver,3;" + layer + "noteCk,0,1,1,1;", "line 1, record 14 (noteCk): expected 5 fields, found 4"},
        {"ver,3;" + layer + "noteHd,0,1,x,1,1,0;", "line 1, record 14 (noteHd): field 3 is not a float number: \"x\""},
        {"ver,3;" + layer + "noteDf,0,1,7.5,0,1,1,0;", "line 1, record 14 (noteDf): field 3 is not an integer: \"7.5\""},
        {"ver,3;tracksCt,1;eventLy,0,1;noteCk,0,1,1,1,0;" + NineLists(0, 0),
         "line 1, record 4 (noteCk): the chart has no 'bpmGp' record to convert its beats"},
        {"ver,3;bpmGp,0,60;", "the chart has no 'tracksCt' record"},
        {"ver,3;\ntracksCt,1000;", "line 2, record 2 (tracksCt): announces 1000 tracks, more than the 3 records of the text"},
        {"ver,3;tracksCt,1;eventLy,0,-1;bpmGp,0,60;" + NineLists(0, 0), "track 0 has no layers (no 'eventLy' record)"},
        {"ver,3;" + layer + "trackMx,0,0,0,4,0,1,0;", "line 1, record 14 (trackMx): expected 9 fields, found 7"},
        {"ver,3;noteCt,-52;" + layer, "line 1, record 2 (noteCt): negative notes count (-52)"},
        {"ver,3;noteCt,2147483647;" + layer,
         "line 1, record 2 (noteCt): announces 2147483647 notes, more than the 15 records of the text"},
        {"ver,3;tracksCt,1001;" + std::string(1100, ';'), "line 1, record 2 (tracksCt): announces 1001 tracks; a chart may have at most 1000"},
        {"ver,3;" + layer + "noteCk,0,\x01\x02,1,1,0;", "line 1, record 14 (noteCk): field 2 is not a float number: \"\\x01\\x02\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadFailure(c.text), c.expected) << c.text;
}
