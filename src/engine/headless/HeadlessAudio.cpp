/*
 * Pulls sound from a mixer on the caller's thread, in amounts worked out from a frame count
 * instead of a sound card's demand. OnFrame turns the virtual frames so far into a total of audio
 * frames due, and RenderFrames fetches the difference in pieces no larger than the DSP buffer.
 * Open must come before Start, and nothing is rendered until Start sets the running flag. The
 * mixer is borrowed, so it must stay alive until Close drops the pointer.
 */
#include "engine/headless/HeadlessAudio.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "engine/audio/Mixer.h"

namespace TOVAMI::Engine::Headless {

HeadlessAudioDevice::HeadlessAudioDevice(int framesPerSecond) : framesPerSecond_(framesPerSecond) {
    if (framesPerSecond <= 0) throw std::invalid_argument("HeadlessAudioDevice: fps must be positive");
}

HeadlessAudioDevice::~HeadlessAudioDevice() { Close(); }

void HeadlessAudioDevice::Open(Audio::Mixer& mixer, int bufferFrames) {
    // Close also clears the running flag, so a newly opened device is silent until Start.
    Close();
    mixer_ = &mixer;
    // Rendered on the main thread: wait for streamed clips, so every run hears the same samples.
    mixer.SetWaitForStreams(true);
    configuration_.SampleRate = mixer.SampleRate();
    configuration_.DspBufferSize = Audio::NormalisedBufferSize(bufferFrames);
    buffer_.assign(static_cast<std::size_t>(configuration_.DspBufferSize) * 2, 0.0f);
    Log::Info("Audio output (headless): " + std::to_string(configuration_.SampleRate) + " Hz, " +
              std::to_string(configuration_.DspBufferSize) + " frames per buffer");
}

void HeadlessAudioDevice::Close() {
    running_ = false;
    mixer_ = nullptr;
}

void HeadlessAudioDevice::Start() {
    if (mixer_ == nullptr) throw Audio::AudioDeviceError("HeadlessAudioDevice: not open");
    running_ = true;
}

void HeadlessAudioDevice::Stop() { running_ = false; }

Audio::AudioConfiguration HeadlessAudioDevice::Reset(const Audio::AudioConfiguration& configuration) {
    if (mixer_ == nullptr) throw Audio::AudioDeviceError("HeadlessAudioDevice: not open");
    if (configuration.SampleRate != configuration_.SampleRate) {
        Log::Warning("Audio output: the sample rate stays " +
                     std::to_string(configuration_.SampleRate) + " Hz");
    }
    // Open goes through Close, which would leave a running device stopped. The frame totals are
    // not touched, so OnFrame carries on from where it was.
    const bool wasRunning = running_;
    Open(*mixer_, configuration.DspBufferSize);
    running_ = wasRunning;
    return configuration_;
}

double HeadlessAudioDevice::DspTime() const { return mixer_ != nullptr ? mixer_->DspTime() : 0.0; }

double HeadlessAudioDevice::OutputLatency() const {
    return static_cast<double>(configuration_.DspBufferSize) /
           static_cast<double>(configuration_.SampleRate);
}

std::int64_t HeadlessAudioDevice::ImmediateStartFrame() const {
    return mixer_ != nullptr ? mixer_->FramesRendered() : 0;
}

void HeadlessAudioDevice::SetFramesPerSecond(int framesPerSecond) {
    if (framesPerSecond <= 0) throw std::invalid_argument("HeadlessAudioDevice: fps must be positive");
    framesPerSecond_ = framesPerSecond;
    // Both totals restart together: the next difference would otherwise mix frames counted at the
    // old rate with the new one.
    frameCount_ = 0;
    framesOwed_ = 0;
}

void HeadlessAudioDevice::OnFrame() {
    if (mixer_ == nullptr) return;
    if (running_) {
        // Frame k ends at sample floor(k × rate / fps): integer arithmetic, no drift.
        ++frameCount_;
        // At 48000 Hz and 144 fps the totals are 333, 666 and 1000, so three frames render 333,
        // 333 and 334.
        const std::int64_t due = frameCount_ * configuration_.SampleRate / framesPerSecond_;
        RenderFrames(due - framesOwed_);
        framesOwed_ = due;
    }
    mixer_->Update();
}

// A direct call is not entered in framesOwed_, so its audio comes on top of what OnFrame renders.
void HeadlessAudioDevice::RenderFrames(std::int64_t frames) {
    if (mixer_ == nullptr || !running_) return;
    while (frames > 0) {
        mixer_->Update();  // hands over commands queued aside while the ring was full
        const int n = static_cast<int>(std::min<std::int64_t>(frames, configuration_.DspBufferSize));
        mixer_->Render(buffer_.data(), n);
        // Only the first 2 × n floats are new; after a short last piece the rest still holds older
        // samples.
        if (capture_) captured_.insert(captured_.end(), buffer_.begin(), buffer_.begin() + 2 * n);
        frames -= n;
    }
}

}  // namespace TOVAMI::Engine::Headless
