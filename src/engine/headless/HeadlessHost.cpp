/*
 * Builds an Application on services held by the host and drives it one virtual frame at a time.
 * The constructor hands over plain pointers to the clock, renderer, decoders and input, so those
 * members have to outlive the application. Step sets the clock before running each frame, and
 * StepSeconds and StepUntil both work through it.
 */
#include "engine/headless/HeadlessHost.h"

#include <cmath>

#include "engine/Resources.h"
#include "engine/ffmpeg/VideoDecoder.h"
#include "engine/headless/HeadlessAudio.h"

namespace TOVAMI::Engine::Headless {

HeadlessHost::HeadlessHost(HeadlessOptions options) : fps_(options.Fps > 0 ? options.Fps : 60) {
    if (options.InputFront) front_ = options.InputFront(input_);
    EngineServices services;
    services.Clock = &clock_;
    services.Renderer = &renderer_;
    services.ImageDecoder = &decoder_;
    if (options.Video) {
        video_ = std::make_unique<Ffmpeg::VideoDecoder>(Ffmpeg::VideoDecoderOptions{.Pixels = options.VideoPixels});
        services.VideoDecoder = video_.get();
    }
    services.InputSource = front_ ? front_.get() : static_cast<IInputSource*>(&input_);
    services.ContentDirectory = std::move(options.ContentDirectory);
    services.ScreenInfo = options.ScreenInfo;
    if (options.Audio) {
        auto device = std::make_unique<HeadlessAudioDevice>(fps_);
        // The plain pointer is taken before ownership moves into the services; afterwards the host
        // only observes the device.
        audio_ = device.get();
        services.AudioOutput = std::move(device);
    }
    app_ = std::make_unique<Application>(std::move(services));
    app_->GetResources().SetDeterministic(true);
    if (options.Audio && !app_->GetAudio()) audio_ = nullptr;  // it failed to open
    app_->GetFrameLimiter().SetTargetFrameRate(fps_);
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        ++frame_;
        // From the frame number, not by adding 1/fps: no drift over long runs.
        clock_.Set(static_cast<double>(frame_) / fps_);
        app_->RunFrame();
    }
}

void HeadlessHost::StepSeconds(double seconds) {
    // Rounds up to a whole frame: 0.51 s from zero at 60 fps is 30.6, so frame 31. The small
    // subtraction keeps a product a hair above 30 from costing an extra frame.
    const long long target = static_cast<long long>(std::ceil((Now() + seconds) * fps_ - 1e-9));
    if (target > frame_) Step(static_cast<int>(target - frame_));
}

bool HeadlessHost::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    // The condition is first tested after one frame, so a limit of 0 returns false without calling
    // it.
    for (int i = 0; i < maxFrames; ++i) {
        Step();
        if (condition()) return true;
    }
    return false;
}

}  // namespace TOVAMI::Engine::Headless
