/*
 * Feeds chart texts to ChartUtility::ReadChart and checks the chart, the failure text and the log
 * that come out. Most tests write the readable form, which ReadRestored passes through
 * ChartKeyword::Store because the reader takes the stored form. The player's settings are shared
 * state that a read without explicit options depends on, so they are set before reading. Whole
 * charts are compared by turning them into text with Describe. The sorting and number tests take
 * Utility::FastSort, ParseFloat and ParseInt32 as the reference the reader has to match.
 */
#include "chart/ChartUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "chart/ChartKeyword.h"
#include "chart/ChartSummary.h"
#include "chart/StringEncryptor.h"
#include "common/NumberText.h"
#include "common/Utility.h"
#include "engine/Log.h"
#include "profile/GlobalSettings.h"

using namespace TOVAMI;
using Data::ChartData;
using Data::NoteData;
using Data::NoteType;
using Data::TrackEvent;
using Engine::ScopedLogCapture;
using Global::GlobalSettings;
using Utils::ChartKeyword;
using Utils::ChartUserOptions;
using Utils::ChartUtility;
using Utils::FormatFloat;

namespace {

// The source directory is compiled in, so the fixtures are found from whatever directory the tests
// are started.
const std::filesystem::path kFixtures = std::filesystem::path(TOVAMI_SOURCE_DIR) / "tests/chart/fixtures";

std::string ReadText(const std::filesystem::path& path) {
    // Binary mode keeps a CR LF pair as it is; text mode would turn it into LF on Windows and hide
    // the line-break handling.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The player's settings the reader applies; the DSP buffer adds 0.13 ms per frame to the offset.
void UseSettings(float chartOffset, int dspFrames, float noteSpeed) {
    // Settings not named here go back to their defaults, since each call installs a fresh object.
    GlobalSettings settings;
    settings.ChartOffsetLocalWired = chartOffset;
    settings.DSPBufferSize = dspFrames;
    settings.SetGlobalNoteSpeed(noteSpeed);
    GlobalSettings::UseSettings(settings);
}

// Restored text is what a test can read; the game reads the stored form.
std::optional<ChartData> ReadRestored(std::string_view restored) {
    return ChartUtility::ReadChart(ChartKeyword::Store(restored));
}

std::string Describe(const TrackEvent& e) {
    return FormatFloat(e.StartTime) + ".." + FormatFloat(e.EndTime) + " " + FormatFloat(e.StartValue) + "->" +
           FormatFloat(e.EndValue) + " e" + std::to_string(e.EasingType) + " [" + FormatFloat(e.StartRange) + "," +
           FormatFloat(e.EndRange) + "] c" + std::to_string(e.CustomEasingIndex) + " d" + FormatFloat(e.Duration);
}

std::string Describe(const NoteData& n) {
    return std::to_string(static_cast<int>(n.Type)) + " " + FormatFloat(n.HitTime) + "+" + FormatFloat(n.HoldTime) +
           " k" + std::to_string(n.DFlickKey) + "/" + std::to_string(n.DFlickNum) + " s" + FormatFloat(n.LocalSpeed) +
           " a" + FormatFloat(n.LocalAlpha) + " f" + std::to_string(n.Attribute) + " b" +
           std::to_string(n.BindingEventIndex) + "," + FormatFloat(n.BindingEventOffset) + " xy" +
           FormatFloat(n.PositionXOffset) + "," + FormatFloat(n.PositionYOffset) + (n.IsHighLighted ? " H" : "");
}

std::string Describe(const Data::EventList& list) {
    // An absent list and an empty one read differently, "null" against "[]", so a comparison tells
    // them apart.
    if (!list) return "null";
    std::string text = "[";
    for (const auto& e : *list) text += Describe(e) + "; ";
    return text + "]";
}

// Every field of a chart as text, so two charts compare with a readable difference.
std::string Describe(const ChartData& chart) {
    std::string text = "v" + std::to_string(chart.Version) + " o" + FormatFloat(chart.Offset) + " n" +
                       std::to_string(chart.NoteCount) + "\n";
    if (chart.BpmGroups)
        for (const auto& g : *chart.BpmGroups)
            text += "bpm " + FormatFloat(g.ChangeBeat) + " " + FormatFloat(g.TargetBpm) + " " + FormatFloat(g.Duration) + "\n";
    if (chart.Tracks)
        for (const auto& t : *chart.Tracks) {
            text += "track " + std::to_string(t.BindingMovementIndex) + " " + std::to_string(t.BindingEventIndex) + " " +
                    FormatFloat(t.BindingEventOffset) + " " + std::to_string(t.BindingJudgementIndex) + " " +
                    (t.NoteSpeedFixing ? "fixed" : "free") + "\n";
            if (t.Notes)
                for (const auto& n : *t.Notes) text += "  note " + Describe(n) + "\n";
            if (t.EventLayers)
                for (const auto& layer : *t.EventLayers)
                    for (int k = 0; k < Data::EventLayerData::EventRange; ++k)
                        text += "  kind " + std::to_string(k) + " " + Describe(*layer.GetEventByIndex(k)) + "\n";
        }
    for (int k = 0; k < Data::CameraData::EventRange; ++k)
        text += "camera " + std::to_string(k) + " " + Describe(*chart.Camera.GetEventByIndex(k)) + "\n";
    text += "camera binding " + std::to_string(chart.Camera.BindingMovementIndex) + "\n";
    for (const auto& easing : chart.CustomEasings) {
        // An empty slot holds a null pointer, for which both casts give null, so it ends as
        // "empty". Of a curve only the first and fourth preview value, or the number of samples,
        // is written; two curves that differ elsewhere give the same text.
        if (const auto* b = dynamic_cast<const Data::CustomEasingDataBezier*>(easing.get()))
            text += "bezier " + FormatFloat(b->CurrentData->valuePreview[0]) + " " +
                    FormatFloat(b->CurrentData->valuePreview[3]) + "\n";
        else if (const auto* s = dynamic_cast<const Data::CustomEasingDataMathExp*>(easing.get()))
            text += "samples " + std::to_string(s->CurrentData->size()) + "\n";
        else
            text += "empty\n";
    }
    return text;
}

class ChartReaderTest : public ::testing::Test {
protected:
    // Each test starts with no offset, no audio buffer and note speed 1, whatever a test before it
    // set.
    void SetUp() override { UseSettings(0, 0, 1); }
};

// A small chart around one note record; `header` and `tail` add records.
std::string OneNoteChart(std::string_view musicOffset, std::string_view note, std::string_view tail = "") {
    // The offset record stands before the note because it applies only to what follows it. The
    // single tempo entry is 120 BPM from beat 0, so a beat lasts 0.5 s: a note at beat 2 is hit at
    // 1 s less the offset. The tail comes after the layer's records and may be empty.
    return "#4\n@,? 1\n" + std::string(musicOffset) +
           "\n^? 1\n^ 0 120\n:? 1\n: 0 -1 -1 0 -1 0\n,? 0 1\n" + std::string(note) +
           "\n[? 0 1\n]? 0 0 8 1\n] 0 0 8 0 4 1 1 0 0 1 -1\n" + std::string(tail);
}

}  // namespace

TEST_F(ChartReaderTest, EveryRecordKindLandsInThePreparedChart) {
    UseSettings(0, 0, 1.5f);
    const auto chart = ReadRestored(ReadText(kFixtures / "v4/every_record.txt"));
    ASSERT_TRUE(chart);
    // Beats become seconds with the tempo map (0: 120 BPM, 4: 60 BPM), minus the offset of 120 ms.
    const float offset = 120 / 1000.0f;
    // Repeats the subtraction in float, so times can be compared exactly instead of within a
    // tolerance.
    const auto T = [&](float seconds) { return seconds - offset; };
    EXPECT_EQ(chart->Version, 4);
    EXPECT_EQ(chart->NoteCount, 3);
    EXPECT_EQ(chart->Offset, offset);
    ASSERT_EQ(chart->BpmGroups->size(), 2u);
    EXPECT_EQ((*chart->BpmGroups)[1].ChangeBeat, 4);
    EXPECT_EQ((*chart->BpmGroups)[1].TargetBpm, 60);
    // Duration of a tempo group holds the seconds gone by when it starts: 4 beats at 120 BPM take
    // 2 s.
    EXPECT_EQ((*chart->BpmGroups)[1].Duration, 2);

    const auto& tracks = *chart->Tracks;
    ASSERT_EQ(tracks.size(), 2u);
    // The seven-field track record (its last field ignored) and the six-field one.
    EXPECT_EQ(tracks[0].BindingMovementIndex, -1);
    EXPECT_TRUE(tracks[0].NoteSpeedFixing);
    EXPECT_EQ(tracks[1].BindingMovementIndex, 0);
    EXPECT_EQ(tracks[1].BindingEventIndex, 3);
    EXPECT_EQ(tracks[1].BindingEventOffset, 0.5f);
    EXPECT_EQ(tracks[1].BindingJudgementIndex, 0);
    EXPECT_FALSE(tracks[1].NoteSpeedFixing);

    // Written hold first, click second; sorted by hit time.
    const auto& notes0 = *tracks[0].Notes;
    ASSERT_EQ(notes0.size(), 2u);
    EXPECT_EQ(notes0[0].Type, NoteType::Click);
    EXPECT_EQ(notes0[0].HitTime, T(0.25f));
    const NoteData& hold = notes0[1];
    EXPECT_EQ(hold.Type, NoteType::Hold);
    EXPECT_EQ(hold.HitTime, T(0.5f));
    // The hold's length is the difference of two shifted times, not a plain 0.5, because
    // subtracting the offset rounds each end by itself.
    EXPECT_EQ(hold.HoldTime, T(1.0f) - T(0.5f));
    EXPECT_EQ(hold.LocalSpeed, 1.25f);  // the track fixes its speed: the note speed 1.5 is not applied
    EXPECT_EQ(hold.LocalAlpha, 0.5f);
    EXPECT_EQ(hold.Attribute, 2);
    EXPECT_EQ(hold.PositionXOffset, 0.5f);
    EXPECT_EQ(hold.PositionYOffset, -0.5f);
    EXPECT_FALSE(hold.IsHighLighted);

    const auto& notes1 = *tracks[1].Notes;
    ASSERT_EQ(notes1.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(notes1[i].Type, NoteType::DFlick);
        // 4 s of music is beat 6 in this tempo map: 2 s for the first 4 beats at 120 BPM, then 2 s
        // for 2 beats at 60 BPM.
        EXPECT_EQ(notes1[i].HitTime, T(4.0f));
        EXPECT_EQ(notes1[i].DFlickKey, 7);
        EXPECT_EQ(notes1[i].DFlickNum, i);
        EXPECT_EQ(notes1[i].LocalSpeed, 1.5f);  // speed field 1 × the player's note speed
        EXPECT_TRUE(notes1[i].IsHighLighted);   // the same millisecond
    }
    EXPECT_TRUE(notes1[0].IsFake());
    EXPECT_TRUE(notes1[1].IsNoHitEffect());

    // Track events are sorted by start time; easing, ranges and curve index are kept.
    const auto& layer0 = (*tracks[0].EventLayers)[0];
    ASSERT_TRUE(layer0.MoveXEvent);
    ASSERT_EQ(layer0.MoveXEvent->size(), 2u);
    const TrackEvent& first = (*layer0.MoveXEvent)[0];
    EXPECT_EQ(first.StartTime, T(0));
    EXPECT_EQ(first.EndTime, T(1));
    EXPECT_EQ(first.EndValue, 5);
    EXPECT_EQ(first.CustomEasingIndex, 0);
    const TrackEvent& second = (*layer0.MoveXEvent)[1];
    EXPECT_EQ(second.StartTime, T(1));
    EXPECT_EQ(second.EndTime, T(2));
    EXPECT_EQ(second.StartValue, 5);
    EXPECT_EQ(second.EasingType, 4);
    EXPECT_EQ(second.StartRange, 0.5f);
    EXPECT_EQ(second.CustomEasingIndex, -1);
    EXPECT_FALSE(layer0.AlphaEvent);
    // Speed events become a timeline from −10 s to 9999 s.
    ASSERT_EQ(layer0.SpeedEvent->size(), 3u);
    // Index 0 is the lead-in and index 2 the closing event, so the written event sits at index 1.
    EXPECT_EQ((*layer0.SpeedEvent)[1].StartTime, T(0));
    EXPECT_EQ((*layer0.SpeedEvent)[1].EndTime, T(6));  // beat 8: 2 s + 4 beats at 60 BPM
    EXPECT_EQ((*layer0.SpeedEvent)[2].EndTime, 9999);

    // Kind 6 is the scale list, not alpha.
    const auto& layer1 = (*tracks[1].EventLayers)[0];
    ASSERT_TRUE(layer1.ScaleEvent);
    EXPECT_EQ(layer1.ScaleEvent->front().EndValue, 2);
    EXPECT_FALSE(layer1.AlphaEvent);
    ASSERT_EQ(layer1.SpeedEvent->size(), 1u);  // no speed events: one still event

    // The camera keeps its written order.
    const auto& fov = chart->Camera.FOVEvent;
    ASSERT_TRUE(fov);
    ASSERT_EQ(fov->size(), 2u);
    EXPECT_EQ((*fov)[0].StartTime, T(2));
    // The event at 2 s stays ahead of the one at 0 s, so code that walks a camera list cannot
    // count on rising start times as it can with track events.
    EXPECT_EQ((*fov)[0].CustomEasingIndex, 1);
    EXPECT_EQ((*fov)[1].StartTime, T(0));
    EXPECT_FALSE(chart->Camera.MoveXEvent);
    EXPECT_EQ(chart->Camera.BindingMovementIndex, 1);

    // "=? 1" then index 2: the array grows to 3, the middle entry empty.
    ASSERT_EQ(chart->CustomEasings.size(), 3u);
    const auto* bezier = dynamic_cast<const Data::CustomEasingDataBezier*>(chart->CustomEasings[0].get());
    ASSERT_TRUE(bezier && bezier->CurrentData);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(bezier->CurrentData->valuePreview, (std::array<float, 4>{0.25f, 0.1f, 0.25f, 1}));
    EXPECT_EQ(chart->CustomEasings[1], nullptr);
    const auto* samples = dynamic_cast<const Data::CustomEasingDataMathExp*>(chart->CustomEasings[2].get());
    ASSERT_TRUE(samples && samples->CurrentData);
    EXPECT_EQ(samples->CurrentData->size(), 128u);
    EXPECT_EQ(samples->CurrentData->back(), 0.25f);
}

TEST_F(ChartReaderTest, OffsetIsTheChartsMinusThePlayersAtReading) {
    struct Case {
        float local;
        int dspFrames;
        float expectedOffset;
    };
    const Case cases[] = {
        {0.02f, 0, 0.12f - 0.02f},             // 120 ms − 0.02 s = 0.1 s
        {0.02f, 512, 0.12f - (0.02f + 0.06656f)},  // the audio buffer's latency adds to it
        {-0.5f, 0, 0.12f + 0.5f},
    };
    for (const auto& c : cases) {
        UseSettings(c.local, c.dspFrames, 1);
        const auto chart = ReadRestored(OneNoteChart("! 120", ", 0 0 2 0 0 0 1 1 0 -1 0 0 0"));
        ASSERT_TRUE(chart);
        // Compared within a few units in the last place, since the reader's sum and the one
        // written here may round differently. For 512 frames the buffer adds 512 × 0.13 ms = 66.56
        // ms.
        EXPECT_FLOAT_EQ(chart->Offset, c.expectedOffset) << c.local << " " << c.dspFrames;
        // Beat 2 at 120 BPM is 1 s of music.
        EXPECT_FLOAT_EQ((*chart->Tracks)[0].Notes->front().HitTime, 1 - c.expectedOffset);
    }
    UseSettings(0.02f, 0, 1);
    const auto worked = ReadRestored(OneNoteChart("! 120", ", 0 0 2 0 0 0 1 1 0 -1 0 0 0"));
    EXPECT_FLOAT_EQ(worked->Offset, 0.1f);
    EXPECT_FLOAT_EQ((*worked->Tracks)[0].Notes->front().HitTime, 0.9f);
}

TEST_F(ChartReaderTest, OptionsGivenReplaceTheSettingsInBothFormats) {
    const std::string v4Text = ChartKeyword::Store(OneNoteChart("! 120", ", 0 0 2 0 0 0 1 1 0 -1 0 0 0"));
    const std::string legacyText = ReadText(kFixtures / "legacy/basic.txt");
    // The settings say nothing; the options passed say 0.02 s and a note speed of 1.5 ...
    UseSettings(0, 0, 1);
    // First the offset in seconds, then the note speed. The settings in force differ in both, so a
    // read that ignored the options would show.
    const ChartUserOptions options{0.02f, 1.5f};
    const auto v4 = ChartUtility::ReadChart(v4Text, options);
    const auto legacy = ChartUtility::ReadChart(legacyText, options);
    ASSERT_TRUE(v4 && legacy);
    EXPECT_FLOAT_EQ(v4->Offset, 0.12f - 0.02f);
    EXPECT_FLOAT_EQ((*v4->Tracks)[0].Notes->front().LocalSpeed, 1.5f);
    EXPECT_FLOAT_EQ(legacy->Offset, 0.25f - 0.02f);

    // ... which is what the settings' form reads with the same values.
    UseSettings(0.02f, 0, 1.5f);
    // The list holds pointers, so neither the charts nor the texts are copied into it. The values
    // are compared exactly, because both ways have to run the same arithmetic on the same numbers.
    for (const auto& [given, text] : {std::pair{&*v4, &v4Text}, std::pair{&*legacy, &legacyText}}) {
        const auto read = ChartUtility::ReadChart(*text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Offset, given->Offset);
        for (std::size_t t = 0; t < read->Tracks->size(); ++t)
            for (std::size_t n = 0; n < (*read->Tracks)[t].Notes->size(); ++n) {
                const NoteData& a = (*read->Tracks)[t].Notes->at(n);
                const NoteData& b = (*given->Tracks)[t].Notes->at(n);
                EXPECT_EQ(a.HitTime, b.HitTime) << t << "/" << n;
                EXPECT_EQ(a.LocalSpeed, b.LocalSpeed) << t << "/" << n;
            }
    }
}

TEST_F(ChartReaderTest, RecordsAreTakenAsTheyComeAndLaterOffsetsApplyOnlyLater) {
    // A music offset after the note leaves the note without it (and nothing is reported).
    const auto chart = ReadRestored(
        "#4\n^? 1\n^ 0 120\n:? 1\n: 0 -1 -1 0 -1 0\n,? 0 2\n, 0 0 2 0 0 0 1 1 0 -1 0 0 0\n! 500\n"
        ", 0 0 4 0 0 0 1 1 0 -1 0 0 0\n[? 0 1\n]? 0 0 8 0\n");
    ASSERT_TRUE(chart);
    // Beat 2 at 120 BPM with no offset in force yet; the second note, at beat 4, is 2 s less the
    // 500 ms read in between.
    EXPECT_EQ((*chart->Tracks)[0].Notes->at(0).HitTime, 1.0f);
    EXPECT_EQ((*chart->Tracks)[0].Notes->at(1).HitTime, 2.0f - 0.5f);
    EXPECT_EQ(chart->Version, 4);
    EXPECT_EQ(chart->NoteCount, 0);  // no "@,?" record
}

TEST_F(ChartReaderTest, TheFourCursorsAreSharedByTheirWholeFamily) {
    // After ",? 1 2" the note cursor is at 0 whatever track the next records name; ",? 2 0" resets
    // it again, so the four notes fill both tracks' slots out of the usual order.
    const auto chart = ReadRestored(
        "#4\n^? 1\n^ 0 60\n:? 3\n: 0 -1 -1 0 -1 0\n: 1 -1 -1 0 -1 0\n: 2 -1 -1 0 -1 0\n"
        ",? 0 2\n,? 1 2\n, 0 0 1 0 0 0 1 1 0 -1 0 0 0\n, 1 0 2 0 0 0 1 1 0 -1 0 0 0\n"
        ",? 2 0\n, 1 0 3 0 0 0 1 1 0 -1 0 0 0\n, 0 0 4 0 0 0 1 1 0 -1 0 0 0\n"
        "[? 0 0\n[? 1 0\n[? 2 0\n");
    ASSERT_TRUE(chart);
    const auto& tracks = *chart->Tracks;
    // One cursor counts for both tracks: the notes at beats 1 and 2 take slot 0 of track 0 and
    // slot 1 of track 1; after the reset those at beats 3 and 4 take slot 0 of track 1 and slot 1
    // of track 0. At 60 BPM a beat is a second.
    EXPECT_EQ(tracks[0].Notes->at(0).HitTime, 1);
    EXPECT_EQ(tracks[0].Notes->at(1).HitTime, 4);
    EXPECT_EQ(tracks[1].Notes->at(0).HitTime, 2);  // slot 1 was filled first; sorting swaps them
    EXPECT_EQ(tracks[1].Notes->at(1).HitTime, 3);
    EXPECT_TRUE(tracks[2].Notes->empty());
}

TEST_F(ChartReaderTest, SpeedFieldIsScaledByTheNoteSpeedUnlessTheTrackFixesIt) {
    // The speed field is 2 in each case, so a free track gives 2 × 1.4 = 2.8 and a fixed one
    // leaves 2.
    UseSettings(0, 0, 1.4f);
    struct Case {
        std::string_view trackRecord;
        float expected;
    };
    const Case cases[] = {
        {": 0 -1 -1 0 -1 0", 2 * 1.4f},
        {": 0 -1 -1 0 -1 1", 2},
        {": 0 -1 -1 0 -1 1 9", 2},  // a seventh field changes nothing
        {": 0 -1 -1 0 -1 2", 2 * 1.4f},  // only 1 fixes
    };
    for (const auto& c : cases) {
        const std::string text = "#4\n^? 1\n^ 0 120\n:? 1\n" + std::string(c.trackRecord) +
                                 "\n,? 0 1\n, 0 0 2 0 0 0 2 1 0 -1 0 0 0\n[? 0 0\n";
        const auto chart = ReadRestored(text);
        ASSERT_TRUE(chart) << c.trackRecord;
        EXPECT_EQ((*chart->Tracks)[0].Notes->front().LocalSpeed, c.expected) << c.trackRecord;
    }
}

TEST_F(ChartReaderTest, LineBreaksMayBeCrLfOrCrAlone) {
    const std::string lf = OneNoteChart("! 30", ", 0 3 2 1 0 0 1 1 0 -1 0 0 0");
    const auto reference = ReadRestored(lf);
    ASSERT_TRUE(reference);
    for (const std::string_view eol : {"\r\n", "\r"}) {
        std::string text;
        // The breaks are exchanged in the readable text; storing maps number symbols only, so they
        // reach the reader as written here.
        for (const char c : lf) text += c == '\n' ? std::string(eol) : std::string(1, c);
        const auto chart = ReadRestored(text);
        ASSERT_TRUE(chart);
        EXPECT_EQ(Describe(*chart), Describe(*reference));
    }
}

TEST_F(ChartReaderTest, CustomEasingRecordsGrowTheArrayAndCountRecordsReplaceIt) {
    const std::string bezier = "= 5 0 0.5 0 0.5 1\n";
    // The first record writes index 0 with no count before it and grows the array to 1; the count
    // record then replaces it with two empty slots, and index 5 grows it to 6.
    const auto chart = ReadRestored(OneNoteChart("! 0", ", 0 0 2 0 0 0 1 1 0 -1 0 0 0",
                                                 "= 0 0 0 0 1 1\n=? 2\n" + bezier));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->CustomEasings.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(chart->CustomEasings[i], nullptr) << i;  // "=? 2" dropped entry 0
    EXPECT_NE(dynamic_cast<const Data::CustomEasingDataBezier*>(chart->CustomEasings[5].get()), nullptr);
}

// Each fixture holds one fault and, on its "~ expect:" line, the message the read must fail with.
TEST_F(ChartReaderTest, EveryFailureIsLoggedWithItsLineAndYieldsNothing) {
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures / "v4/fail")) {
        const std::string text = ReadText(entry.path());
        const std::size_t at = text.find("~ expect: ");
        ASSERT_NE(at, std::string::npos) << entry.path();
        // 10 is the length of the marker "~ expect: ". If that line is the last and has no line
        // break, find yields npos and substr takes all that remains.
        const std::size_t from = at + 10;
        const std::string expected = text.substr(from, text.find('\n', from) - from);
        // A new capture for each fixture, so the comparison below sees the errors of this read
        // alone.
        ScopedLogCapture log;
        EXPECT_FALSE(ReadRestored(text)) << entry.path();
        // Comparing the whole list also demands that the failure is logged once, with no second
        // error beside it.
        EXPECT_EQ(log.Errors(), std::vector<std::string>{std::string(ChartUtility::ReadFailedLog) + expected})
            << entry.path();
        ++fixtures;
    }
    // An empty fixture folder would otherwise pass without a single read.
    EXPECT_GT(fixtures, 0);
}

TEST_F(ChartReaderTest, EncryptedTextReadsLikeItsPlainText) {
    const std::string stored = ChartKeyword::Store(ReadText(kFixtures / "v4/every_record.txt"));
    const auto plain = ChartUtility::ReadChart(stored);
    // The call gives no hint that the text is encrypted; the reader has to tell from the text
    // itself.
    const auto encrypted = ChartUtility::ReadChart(Utils::Tools::StringEncryptor::Encrypt(stored));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(Describe(*encrypted), Describe(*plain));
}

TEST_F(ChartReaderTest, TextOfNoKnownFormSaysWhatItIsAndWhatWasExpected) {
    const std::string expected = "a chart starts with \"#_\" (version 4 as stored) or \"ver,\" (legacy), or is one of "
                                 "these encrypted (Base64)";
    // says is the beginning of the message, not always all of it. Texts with NUL bytes pass their
    // length to std::string, because a literal alone would be cut at the first NUL.
    const struct {
        const char* what;
        std::string text;
        std::string says;
    } cases[] = {
        {"empty", "", "the text is empty; " + expected},
        {"white space", " \r\n", "the text is only white space; " + expected},
        {"UTF-16", std::string("\xFF\xFE#\0_\0\n\0", 8), "the text is UTF-16 (it starts with a UTF-16 byte-order mark); save the chart as UTF-8"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0#\0_", 6), "the text is UTF-16"},
        {"UTF-32", std::string("\xFF\xFE\0\0#\0\0\0", 8), "the text is UTF-32"},
        {"NUL bytes", std::string("#\0_\0", 4), "the text holds NUL bytes: it is not a chart text"},
        {"restored", OneNoteChart("! 0", ", 0 0 2 0 0 0 1 1 0 -1 0 0 0"),
         "the text is a restored version-4 chart (its first line is \"#4\"); the game reads the stored form"},
        {"plain text", "this is no chart\nat all",
         "the text starts with \"this is no chart\", which is not a chart, and it is not an encrypted chart either "
         "(not Base64: length is not a multiple of 4); " + expected},
        {"Base64 of another key", "c2Vjb25kIHRleHQgb2YgMzIgYnl0ZXMgLi4uLi4uLi4=",
         "the text is Base64 but does not decrypt with this build's cipher key and IV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        std::string failure;
        EXPECT_FALSE(ChartUtility::ReadChart(c.text, &failure));
        // Only the beginning is checked here; the next line compares the log with the full message
        // the caller received.
        EXPECT_THAT(failure, ::testing::StartsWith(c.says));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{std::string(ChartUtility::ReadFailedLog) + failure});
    }

    // Ciphertext of something that is no chart either: nothing, and nothing logged.
    ScopedLogCapture log;
    std::string failure;
    EXPECT_FALSE(ChartUtility::ReadChart(Utils::Tools::StringEncryptor::Encrypt("hello"), &failure));
    EXPECT_TRUE(log.Entries().empty());
    // The reason still reaches the caller although the log stays empty, so code that shows errors
    // has to take it from failure and not from the log.
    EXPECT_EQ(failure, "the decrypted text is neither a version-4 chart nor a legacy chart");
}

TEST_F(ChartReaderTest, AChartOfMoreTracksThanAPlayCanMoveIsRefused) {
    // Builds a chart of n tracks, each without notes and with one layer. The track count is the
    // sixth line, after the version, note count, offset and two tempo records, and that is the
    // line the failure names.
    const auto tracks = [](int n) {
        std::string text = "#4\n@,? 0\n! 0\n^? 1\n^ 0 120\n:? " + std::to_string(n) + "\n";
        for (int t = 0; t < n; ++t) {
            const std::string i = std::to_string(t);
            text += ": " + i + " -1 -1 0 -1 0\n,? " + i + " 0\n[? " + i + " 1\n]? " + i + " 0 8 0\n";
        }
        return ChartKeyword::Store(text + std::string(4000, '\n'));
    };
    std::string failure;
    // The limit itself is still read: 1000 tracks pass and 1001 is the first count refused.
    EXPECT_TRUE(ChartUtility::ReadChart(tracks(ChartUtility::MaxTracks), &failure)) << failure;
    ScopedLogCapture log;
    EXPECT_FALSE(ChartUtility::ReadChart(tracks(ChartUtility::MaxTracks + 1), &failure));
    EXPECT_EQ(failure, "line 6: the track count record announces 1001 tracks; a chart may have at most 1000");
}

TEST(ChartSummaryProblems, ADeclaredCountThatIsNotTheRealNotesAndAChartWithoutNotesAreNamed) {
    Utils::ChartSummary summary;
    summary.NotesWithFake = 54;
    summary.NotesFake = 2;
    // Real notes are all notes less the fake ones: 54 − 2 = 52, which matches the declared count,
    // so neither check complains.
    summary.NotesDeclared = 52;
    EXPECT_EQ(summary.CountProblem(), std::nullopt);
    EXPECT_EQ(summary.PlayProblem(), std::nullopt);
    // A wrong count is reported but does not stop a play: 60 against 52 gives a count problem and
    // no play problem.
    summary.NotesDeclared = 60;
    EXPECT_EQ(summary.CountProblem(), "the chart declares 60 notes (its note count record), but holds 52 real notes");
    EXPECT_EQ(summary.PlayProblem(), std::nullopt);
    summary.NotesDeclared = 0;
    EXPECT_THAT(*summary.PlayProblem(), ::testing::StartsWith("the chart declares 0 notes"));
    // All 54 notes are fake now and the declared count is still 0, so both causes hold; the lack
    // of real notes is the one named.
    summary.NotesFake = 54;
    EXPECT_EQ(summary.PlayProblem(), "the chart has no real note to play");
}

TEST(ChartReaderSort, MatchesFastSortExactly) {
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        // Few distinct keys, so equal keys are common; some equal elements are exact copies
        // (order cannot show), others differ in a field the sort does not look at.
        const int n = static_cast<int>(rng() % 60);
        std::vector<NoteData> notes(static_cast<std::size_t>(n));
        std::vector<TrackEvent> events(static_cast<std::size_t>(n));
        // On even rounds every element carries its own index, so a different order of equal keys
        // shows; on odd rounds these fields are 0 and elements with equal keys are exact copies.
        const bool distinguishable = round % 2 == 0;
        for (int i = 0; i < n; ++i) {
            // Four hit times and two hold times allow at most 8 combinations, so a list of 9 or
            // more notes has ties.
            notes[i].HitTime = static_cast<float>(rng() % 4);
            notes[i].HoldTime = static_cast<float>(rng() % 2);
            notes[i].DFlickKey = distinguishable ? i : 0;
            events[i].StartTime = static_cast<float>(rng() % 4);
            events[i].EndTime = static_cast<float>(rng() % 2);
            events[i].StartValue = distinguishable ? static_cast<float>(i) : 0;
        }
        // Every fifth round starts from lists in descending order, the reverse of the sort's
        // result, which random filling would hardly produce for longer lists.
        if (round % 5 == 0) {
            std::sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.CompareTo(b) > 0; });
            std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.CompareTo(b) > 0; });
        }
        auto expectedNotes = notes;
        auto expectedEvents = events;
        // FastSort serves as the reference: its order of equal elements has to be reproduced, not
        // just some valid sorted order.
        Utils::Utility::FastSort(expectedNotes);
        Utils::Utility::FastSort(expectedEvents);
        ChartUtility::SortNotes(notes);
        ChartUtility::SortEvents(events);
        for (int i = 0; i < n; ++i) {
            // Comparing the described elements covers fields the sort ignores, so two swapped
            // equal notes are noticed; a check with CompareTo would let them pass.
            ASSERT_EQ(Describe(notes[i]), Describe(expectedNotes[i])) << round << " " << i;
            ASSERT_EQ(Describe(events[i]), Describe(expectedEvents[i])) << round << " " << i;
        }
    }
}

TEST(ChartReaderSort, LongReversedListsSortWithoutTheQuadraticPartition) {
    // Distinct keys in reverse order: the partition would recurse once per element.
    std::vector<NoteData> notes(200000);
    // Hit times run from 200000 down to 1. Whole numbers up to 2^24 are exact in float, so the
    // keys stay distinct.
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].HitTime = static_cast<float>(notes.size() - i);
    ChartUtility::SortNotes(notes);
    EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.CompareTo(b) < 0; }));
    EXPECT_EQ(notes.front().HitTime, 1);
}

TEST_F(ChartReaderTest, NumbersReadExactlyAsTheNumberTextRules) {
    // Decimal texts of every shape a chart may hold; the reader must give the very float (and
    // refuse the very texts) that ParseFloat does.
    std::mt19937 rng(11);
    // These cover what the random texts below leave out, such as exponents and a point with no
    // digit on one side. 16777217 is 2^24 + 1, which float cannot hold, and the 21-digit number
    // exceeds a 64-bit integer, so both put rounding to the test.
    std::vector<std::string> texts = {"0", "-0", "007", "0.5000000", "16777216", "16777217", "0.1", "-3.4028235e38",
                                      "1e-7", "123456789012345678901", "0.0000000001", "99999999.5", "5.", ".5"};
    for (int i = 0; i < 3000; ++i) {
        std::string text = rng() % 4 == 0 ? "-" : "";
        // Up to 9 digits before the point and 11 after it make up to 20 in all, far more than a
        // float can keep.
        const int whole = static_cast<int>(rng() % 10);
        const int fraction = static_cast<int>(rng() % 12);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + rng() % 10);
        // A text without whole digits gets a 0, so in the random texts a point always follows a
        // digit and no text is empty.
        if (whole == 0) text += '0';
        if (fraction > 0) text += '.';
        for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + rng() % 10);
        texts.push_back(text);
    }
    std::string chart = "#4\n^? 1\n^ 0 60\n:? 1\n: 0 -1 -1 0 -1 0\n,? 0 " + std::to_string(texts.size()) + "\n";
    // Each note's beat is its index, and at 60 BPM its hit time in seconds too. The times rise
    // strictly, so sorting keeps the order and notes[i] still belongs to texts[i].
    for (std::size_t i = 0; i < texts.size(); ++i)
        chart += ", 0 0 " + std::to_string(i) + " 0 0 0 1 1 0 -1 0 " + texts[i] + " 0\n";
    chart += "[? 0 0\n";
    const auto read = ReadRestored(chart);
    ASSERT_TRUE(read);
    const auto& notes = *(*read->Tracks)[0].Notes;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto expected = Utils::ParseFloat(texts[i]);
        ASSERT_TRUE(expected) << texts[i];
        // Comparing bits tells -0 from 0, which == would treat as equal; "-0" is among the texts.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(notes[i].PositionXOffset), std::bit_cast<std::uint32_t>(*expected))
            << texts[i];
    }

    // Integers: the sign rules and the int32 range.
    struct IntCase {
        std::string_view text;
        bool valid;
    };
    // 2147483647 and -2147483648 are the ends of int32; one above the upper end must be refused,
    // not wrapped. Leading zeros and a single plus sign are accepted.
    const IntCase ints[] = {{"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"+7", true},
                            {"+-7", false},       {"-", false},          {"1.0", false},        {"0012", true}};
    for (const auto& c : ints) {
        // The text takes the fifth field of the note record, which is read back below as
        // DFlickKey.
        const std::string text = "#4\n^? 1\n^ 0 60\n:? 1\n: 0 -1 -1 0 -1 0\n,? 0 1\n, 0 0 1 0 " + std::string(c.text) +
                                 " 0 1 1 0 -1 0 0 0\n[? 0 0\n";
        ScopedLogCapture log;
        const auto result = ReadRestored(text);
        EXPECT_EQ(result.has_value(), c.valid) << c.text;
        if (result) {
            EXPECT_EQ((*result->Tracks)[0].Notes->front().DFlickKey, *Utils::ParseInt32(c.text)) << c.text;
        }
    }
}
