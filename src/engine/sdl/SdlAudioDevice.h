#pragma once
// The desktop audio output: an SDL2 audio device in float32 stereo at the mixer's rate whose
// callback runs Mixer::Render on SDL's audio thread. SDL converts to whatever the hardware wants,
// so only the buffer size may differ from the request.

#include <atomic>
#include <cstdint>

#include "engine/audio/AudioDevice.h"

namespace TOVAMI::Engine::Sdl {

class SdlAudioDevice final : public Audio::AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void Open(Audio::Mixer& mixer, int bufferFrames) override;
    void Close() override;
    bool IsOpen() const override { return device_ != 0; }
    void Start() override;
    void Stop() override;
    bool IsRunning() const override { return running_; }
    Audio::AudioConfiguration GetConfiguration() const override { return configuration_; }
    Audio::AudioConfiguration Reset(const Audio::AudioConfiguration& configuration) override;
    double DspTime() const override;
    // SDL's buffer plus about as much again in the driver.
    double OutputLatency() const override;
    std::int64_t ImmediateStartFrame() const override;
    void OnFrame() override;

    // The SDL callback (SDL_AudioCallback); `self` is the device.
    static void AudioCallback(void* self, unsigned char* stream, int length);

private:
    void OpenDevice(int bufferFrames);
    void CloseDevice();

    Audio::Mixer* mixer_ = nullptr;
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID
    bool subsystemStarted_ = false;
    bool running_ = false;
    Audio::AudioConfiguration configuration_{};

    // When the last callback began and at which DSP frame, under a sequence lock (audio thread
    // writes, main thread reads) for ImmediateStartFrame.
    std::atomic<std::uint32_t> timingVersion_{0};
    std::atomic<std::int64_t> callbackFrame_{-1};
    std::atomic<std::int64_t> callbackNanoseconds_{0};
    std::atomic<int> callbackFrames_{0};
};

}  // namespace TOVAMI::Engine::Sdl
