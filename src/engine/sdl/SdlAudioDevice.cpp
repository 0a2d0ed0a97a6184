/*
 * Plays a mixer through an SDL audio device. Open starts the SDL subsystem and opens the device,
 * which stays silent until Start; from then on SDL's audio thread calls AudioCallback, which
 * renders each buffer from the mixer. Before rendering, the callback publishes its frame position
 * and time, and ImmediateStartFrame reads them on another thread to estimate where a sound started
 * now would begin. Reset swaps the device but keeps the mixer and the subsystem.
 */
#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <string>

#include "engine/Log.h"
#include "engine/audio/Mixer.h"

namespace TOVAMI::Engine::Sdl {
namespace {

std::int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Open(Audio::Mixer& mixer, int bufferFrames) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw Audio::AudioDeviceError(std::string("SDL audio: ") + SDL_GetError());
    }
    // Set before anything else can throw, so that the Close below gives back exactly the subsystem
    // reference just taken.
    subsystemStarted_ = true;
    mixer_ = &mixer;
    try {
        OpenDevice(bufferFrames);
    } catch (...) {
        Close();
        throw;
    }
}

void SdlAudioDevice::OpenDevice(int bufferFrames) {
    SDL_AudioSpec wanted{};
    wanted.freq = mixer_->SampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(Audio::NormalisedBufferSize(bufferFrames));
    wanted.callback = &SdlAudioDevice::AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // Rate, format and channels must be exactly the mixer's (SDL converts); the buffer may differ.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) throw Audio::AudioDeviceError(std::string("SDL audio: ") + SDL_GetError());
    configuration_.SampleRate = obtained.freq;
    configuration_.DspBufferSize = obtained.samples;
    // SDL opens devices paused, so no callback runs yet. The −1 drops the timing of a previous
    // device, and ImmediateStartFrame reports −1 until the new one has called back.
    callbackFrame_.store(-1, std::memory_order_relaxed);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info("Audio output: " + std::to_string(obtained.freq) + " Hz, " +
              std::to_string(obtained.samples) + " frames per buffer (asked for " +
              std::to_string(wanted.samples) + "), driver " + (driver != nullptr ? driver : "?"));
}

void SdlAudioDevice::CloseDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // returns after the last callback has finished
        device_ = 0;
    }
    running_ = false;
}

void SdlAudioDevice::Close() {
    // The device goes first: its callback reads mixer_ on the audio thread, so the pointer may be
    // cleared only after the last callback.
    CloseDevice();
    mixer_ = nullptr;
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

void SdlAudioDevice::Start() {
    if (device_ == 0) throw Audio::AudioDeviceError("SDL audio: not open");
    SDL_PauseAudioDevice(device_, 0);
    running_ = true;
}

void SdlAudioDevice::Stop() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    running_ = false;
}

Audio::AudioConfiguration SdlAudioDevice::Reset(const Audio::AudioConfiguration& configuration) {
    if (device_ == 0 || mixer_ == nullptr) throw Audio::AudioDeviceError("SDL audio: not open");
    // A different rate is merely logged, because OpenDevice takes the mixer's rate again; the
    // buffer size is the part of the request that counts.
    if (configuration.SampleRate != configuration_.SampleRate) {
        Log::Warning("Audio output: the sample rate stays " +
                     std::to_string(configuration_.SampleRate) + " Hz");
    }
    // Read before CloseDevice, which clears running_.
    const bool wasRunning = running_;
    CloseDevice();
    OpenDevice(configuration.DspBufferSize);
    if (wasRunning) Start();
    return configuration_;
}

double SdlAudioDevice::DspTime() const { return mixer_ != nullptr ? mixer_->DspTime() : 0.0; }

double SdlAudioDevice::OutputLatency() const {
    if (configuration_.SampleRate <= 0) return 0.0;
    // Two buffers: 512 frames at 48000 Hz give 1024 / 48000, about 21 ms.
    return 2.0 * configuration_.DspBufferSize / static_cast<double>(configuration_.SampleRate);
}

std::int64_t SdlAudioDevice::ImmediateStartFrame() const {
    if (mixer_ == nullptr) return -1;
    std::int64_t frame = 0, nanoseconds = 0;
    int frames = 0;
    for (;;) {
        const std::uint32_t before = timingVersion_.load(std::memory_order_acquire);
        // An odd version means the callback is between its two version stores, so the read starts
        // over. An unchanged even version after the three loads proves that they belong to the
        // same callback.
        if ((before & 1u) != 0) continue;
        frame = callbackFrame_.load(std::memory_order_acquire);
        nanoseconds = callbackNanoseconds_.load(std::memory_order_acquire);
        frames = callbackFrames_.load(std::memory_order_acquire);
        if (timingVersion_.load(std::memory_order_relaxed) == before) break;
    }
    if (frame < 0) return -1;  // no callback yet: the first one starts it
    const double since = static_cast<double>(NowNanoseconds() - nanoseconds) * 1e-9;
    return Audio::EstimateStartFrame(frame, frames, since, configuration_.SampleRate);
}

void SdlAudioDevice::OnFrame() {
    if (mixer_ != nullptr) mixer_->Update();
}

void SdlAudioDevice::AudioCallback(void* self, unsigned char* stream, int length) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    // A stereo float frame is 8 bytes, so 4096 bytes are 512 frames.
    const int frames = length / static_cast<int>(2 * sizeof(float));
    if (device->mixer_ == nullptr) {
        // SDL does not clear the buffer beforehand, so silence has to be written.
        std::memset(stream, 0, static_cast<std::size_t>(length));
        return;
    }
    const std::uint32_t version = device->timingVersion_.load(std::memory_order_relaxed);
    // Goes from even to odd, say 4 to 5, and to 6 once the fields are written. Relaxed is enough
    // here, because the release stores that follow carry it: a reader that sees a new field also
    // sees that the version moved.
    device->timingVersion_.store(version + 1, std::memory_order_relaxed);
    // Taken before Render, so it is the position at which this buffer begins.
    device->callbackFrame_.store(device->mixer_->FramesRendered(), std::memory_order_release);
    device->callbackNanoseconds_.store(NowNanoseconds(), std::memory_order_release);
    device->callbackFrames_.store(frames, std::memory_order_release);
    device->timingVersion_.store(version + 2, std::memory_order_release);
    device->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace TOVAMI::Engine::Sdl
