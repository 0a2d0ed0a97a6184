// The recorder passes events through untouched and writes a script that replays them to the same
// frames.

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/InputRecorder.h"
#include "engine/headless/ScriptedInput.h"
#include <unistd.h>

namespace TOVAMI::Engine {
namespace {

using Headless::ScriptedInput;

// Frame times as the headless host makes them: frame / fps, not sums of 1/fps.
std::vector<double> FrameTimes(int fps, int frames) {
    // Counting starts at 1, so the first frame is at 1/fps. With as many frames as fps the last
    // one is at exactly 1.0, past the last scripted event at 0.5.
    std::vector<double> times;
    for (int i = 1; i <= frames; ++i) times.push_back(static_cast<double>(i) / fps);
    return times;
}

// Each poll gets an empty InputEvents, so element f holds the events of frame f alone, and frames
// without events stay in the list as empty entries.
std::vector<InputEvents> Drain(IInputSource& source, const std::vector<double>& times) {
    std::vector<InputEvents> frames;
    for (const double t : times) {
        InputEvents events;
        source.Poll(t, events);
        frames.push_back(events);
    }
    return frames;
}

// The sizes are asserted before indexing, since a shorter list would otherwise be read past its
// end.
void ExpectSameFrames(const std::vector<InputEvents>& a, const std::vector<InputEvents>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t f = 0; f < a.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(a[f].Pointers.size(), b[f].Pointers.size());
        for (std::size_t i = 0; i < a[f].Pointers.size(); ++i) {
            EXPECT_EQ(a[f].Pointers[i].FingerId, b[f].Pointers[i].FingerId);
            EXPECT_EQ(a[f].Pointers[i].Action, b[f].Pointers[i].Action);
            EXPECT_EQ(a[f].Pointers[i].Position, b[f].Pointers[i].Position);  // bit for bit
        }
        ASSERT_EQ(a[f].Keys.size(), b[f].Keys.size());
        for (std::size_t i = 0; i < a[f].Keys.size(); ++i) {
            EXPECT_EQ(a[f].Keys[i].Key, b[f].Keys[i].Key);
            EXPECT_EQ(a[f].Keys[i].Down, b[f].Keys[i].Down);
        }
    }
}

// Polling uses a script up, so every run needs a new copy from here. Several events share a time
// to check that their order is kept too.
ScriptedInput Original() {
    ScriptedInput script;
    script.Down(0.1, 0, {100.25f, 200.5f});
    script.Move(0.1, 0, {101.0f / 3.0f, 7.0f / 9.0f});  // values without a short decimal form
    script.Key(0.2, KeyCode::Escape, true);
    script.Down(0.2, 7, {1919.9f, 0.1f});
    script.Cancel(0.3, 7, {5, 5});
    script.Up(1.0 / 3.0, 0, {-40.5f, 1e-7f});
    script.Key(0.5, KeyCode::Alpha1, false);
    return script;
}

TEST(InputRecorder, ReplaysToTheSameFramesBitForBit) {
    // The event at 0.1 s falls exactly on frame 6 at 60 fps, but at 144 fps it lies between two
    // frames and arrives in frame 15, at about 0.104 s.
    for (const int fps : {60, 120, 144}) {
        SCOPED_TRACE(fps);
        const std::vector<double> times = FrameTimes(fps, fps);
        ScriptedInput source = Original();
        // The recorder only sees events that are polled through it, so the drain below goes to the
        // recorder and not to the source.
        InputRecorder recorder(source);
        const std::vector<InputEvents> recorded = Drain(recorder, times);

        ScriptedInput direct = Original();
        ExpectSameFrames(recorded, Drain(direct, times));  // passed through untouched

        ScriptedInput replay;
        replay.LoadJson(recorder.ToJson());
        ExpectSameFrames(recorded, Drain(replay, times));
    }
}

TEST(InputRecorder, SavesAFileTheScriptReaderLoads) {
    // The process id in the name keeps test runs at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovami-input-recorder-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ScriptedInput source = Original();
    InputRecorder recorder(source);
    const std::vector<double> times = FrameTimes(60, 60);
    const std::vector<InputEvents> recorded = Drain(recorder, times);
    const auto file = folder / "touches.json";
    recorder.Save(file);
    EXPECT_FALSE(std::filesystem::exists(folder / "touches.json.tmp"));
    ScriptedInput replay;
    replay.LoadFile(file);
    ExpectSameFrames(recorded, Drain(replay, times));

    // A missing parent folder is an error for the caller; Save does not create it.
    EXPECT_THROW(recorder.Save(folder / "missing" / "touches.json"), std::runtime_error);
    std::filesystem::remove_all(folder);
}

TEST(InputRecorder, AnEmptyRecordingIsAValidScript) {
    ScriptedInput source;
    InputRecorder recorder(source);
    InputEvents events;
    // A frame without events leaves no mark in the script, so even after this poll the list is
    // empty.
    recorder.Poll(0.5, events);
    EXPECT_EQ(recorder.ToJson(), R"({"events":[]})");
    ScriptedInput replay;
    EXPECT_NO_THROW(replay.LoadJson(recorder.ToJson()));
    EXPECT_EQ(replay.Pending(), 0u);
}

}  // namespace
}  // namespace TOVAMI::Engine
