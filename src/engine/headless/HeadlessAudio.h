#pragma once
// The headless audio output: no sound card, no thread. Each OnFrame renders exactly one virtual
// frame's worth of audio (rate / fps frames, the remainders carried so that N frames always make
// N × rate / fps samples), so the DSP clock advances with the virtual clock and tests can read
// every sample the mixer produced. The mixer waits for songs still being decoded rather than
// playing silence, so every run hears the same however fast the decoding workers are.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace TOVAMI::Engine::Headless {

class HeadlessAudioDevice final : public Audio::AudioDevice {
public:
    // `framesPerSecond`: the virtual clock's frame rate (the application's --fps).
    explicit HeadlessAudioDevice(int framesPerSecond = 60);
    ~HeadlessAudioDevice() override;

    void Open(Audio::Mixer& mixer, int bufferFrames) override;
    void Close() override;
    bool IsOpen() const override { return mixer_ != nullptr; }
    void Start() override;
    void Stop() override;
    bool IsRunning() const override { return running_; }
    Audio::AudioConfiguration GetConfiguration() const override { return configuration_; }
    Audio::AudioConfiguration Reset(const Audio::AudioConfiguration& configuration) override;
    double DspTime() const override;
    // One buffer: what a device of this buffer size would hold back.
    double OutputLatency() const override;
    // Headless renders after the frame's logic, so a sound started now begins the next render.
    std::int64_t ImmediateStartFrame() const override;
    // Renders one virtual frame of audio while running; always lets the mixer free old clips.
    void OnFrame() override;

    // Renders `frames` frames at once (while running), in callbacks of the buffer size.
    void RenderFrames(std::int64_t frames);
    void SetFramesPerSecond(int framesPerSecond);

    // Keeps every rendered frame (interleaved stereo) when on; off by default, so a long headless
    // run does not grow without bound.
    void SetCapture(bool capture) { capture_ = capture; }
    const std::vector<float>& Captured() const { return captured_; }
    void ClearCaptured() { captured_.clear(); }

private:
    Audio::Mixer* mixer_ = nullptr;
    Audio::AudioConfiguration configuration_{};
    int framesPerSecond_;
    std::int64_t frameCount_ = 0;   // virtual frames rendered at this frame rate
    std::int64_t framesOwed_ = 0;   // audio frames rendered for those virtual frames
    bool running_ = false;
    bool capture_ = false;
    std::vector<float> buffer_;
    std::vector<float> captured_;
};

}  // namespace TOVAMI::Engine::Headless
