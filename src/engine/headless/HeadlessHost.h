#pragma once
// The deterministic host: an application on a virtual clock that steps exactly 1/fps per frame,
// with scripted input, a recording renderer, a size-only image decoder, a video decoder that reads
// clips' timing and sound (pictures on request) and the silent audio device. Tests read like step
// scripts:
//
//   HeadlessHost host;                         // 60 fps, 1920 × 1080
//   host.Input().Tap(0.5, 0, {960, 540});
//   host.StepSeconds(1.0);
//   EXPECT_EQ(host.Renderer().LastFrame().size(), 3u);
//
// Another input source can stand in front of the scripted input (a scripted player, a recorder,
// or both chained in one object): HeadlessOptions::InputFront is called once with the scripted
// input before the application is built, and the source it returns is what the application polls.
// That source reads the scripted one itself; the host keeps it until after the application is gone.
//
//   options.InputFront = [](ScriptedInput& scripted) { return std::make_unique<InputRecorder>(scripted); };

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/headless/HeadlessImageDecoder.h"
#include "engine/headless/RecordingRenderer.h"
#include "engine/headless/ScriptedInput.h"

namespace TOVAMI::Engine::Headless {

class HeadlessAudioDevice;

struct HeadlessOptions {
    int Fps = 60;                            // virtual frames per second
    std::filesystem::path ContentDirectory;  // Resources root
    Screen ScreenInfo;                       // 1920 × 1080 at 96 dpi by default
    bool Audio = true;                       // a silent audio device that advances with the frames
    // Video clips load with their real timing and sound; their pictures are decoded only with
    // VideoPixels (tests of the pictures): headless runs draw nothing.
    bool Video = true;
    bool VideoPixels = false;
    // Optional: builds the source the application reads, in front of the scripted input. Called
    // once, before the application exists (so it may load a script into `scripted`); an exception
    // leaves the constructor. A null result leaves the scripted input as the source.
    std::function<std::unique_ptr<IInputSource>(ScriptedInput& scripted)> InputFront;
};

class HeadlessHost {
public:
    explicit HeadlessHost(HeadlessOptions options = {});
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Application& App() { return *app_; }
    ScriptedInput& Input() { return input_; }
    // The source InputFront returned, or null without one.
    IInputSource* Front() { return front_.get(); }
    RecordingRenderer& Renderer() { return renderer_; }
    // The audio device, or null without audio.
    HeadlessAudioDevice* Audio() { return audio_; }
    int Fps() const { return fps_; }
    // Frames run so far.
    long long Frame() const { return frame_; }
    // Virtual seconds since start-up.
    double Now() const { return clock_.NowSeconds(); }

    // Runs `frames` frames, each 1/fps later than the one before.
    void Step(int frames = 1);
    // Runs frames until at least `seconds` of virtual time have passed.
    void StepSeconds(double seconds);
    // Runs frames until `condition()` holds after a frame, at most `maxFrames`; true when it held.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames);

private:
    int fps_;
    long long frame_ = 0;
    ManualClock clock_;
    ScriptedInput input_;
    RecordingRenderer renderer_;
    HeadlessImageDecoder decoder_;
    std::unique_ptr<IVideoDecoder> video_;
    HeadlessAudioDevice* audio_ = nullptr;  // owned by the application's audio engine
    std::unique_ptr<IInputSource> front_;   // before app_: outlives the application that polls it
    std::unique_ptr<Application> app_;
};

}  // namespace TOVAMI::Engine::Headless
