#pragma once
// The audio output behind the mixer. The desktop backend drives Mixer::Render from the SDL2 audio
// callback; the headless backend renders into memory as the virtual clock steps frames. Both keep
// the mixer's DSP clock, so sources, sources' schedules and hit sounds behave the same.

#include <cstdint>
#include <stdexcept>

namespace TOVAMI::Engine::Audio {

class Mixer;

// The device-wide settings, as the game reads and changes them.
struct AudioConfiguration {
    int SampleRate = 48000;   // Hz; fixed by the mixer, a Reset cannot change it
    int DspBufferSize = 512;  // frames per audio callback
    bool operator==(const AudioConfiguration&) const = default;
};

inline constexpr int MinDspBufferSize = 64;
inline constexpr int MaxDspBufferSize = 4096;

// Clamps a requested buffer size to MinDspBufferSize … MaxDspBufferSize and rounds it up to a
// power of two (what audio drivers accept).
int NormalisedBufferSize(int frames);

// The DSP frame at which a sound started "now" should begin: the frame that was being produced
// when the last callback started, plus the time since then, plus one buffer, so a start always
// falls inside the next callback, at the offset that keeps equal time between starts.
// `secondsSinceCallback` beyond one buffer (a late callback) is clamped to the buffer's last frame.
std::int64_t EstimateStartFrame(std::int64_t callbackStartFrame, int callbackFrames,
                                double secondsSinceCallback, int sampleRate);

class AudioDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Opens the output for `mixer` at the mixer's rate with the requested buffer size (normalised).
    // The mixer must outlive the device or the next Close(). Opened stopped. Logs the size obtained.
    // Throws AudioDeviceError.
    virtual void Open(Mixer& mixer, int bufferFrames) = 0;
    // Stops and closes; afterwards the audio thread no longer touches the mixer.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Starts and stops the callbacks (and with them the DSP clock).
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

    // The configuration obtained.
    virtual AudioConfiguration GetConfiguration() const = 0;
    // Reopens the output with `configuration`'s buffer size (normalised), keeping whether it ran;
    // sources, their positions and the DSP clock carry over. A different sample rate is refused
    // with a warning. Logs and returns the configuration obtained. Throws AudioDeviceError.
    virtual AudioConfiguration Reset(const AudioConfiguration& configuration) = 0;

    // The DSP clock: seconds of audio the device has consumed (mixer frames / rate).
    virtual double DspTime() const = 0;
    // Seconds from a sample leaving the mixer to it being heard (an estimate).
    virtual double OutputLatency() const = 0;
    // The DSP frame for a sound started now (see EstimateStartFrame); main thread.
    virtual std::int64_t ImmediateStartFrame() const = 0;

    // Once per frame from the main thread: lets the mixer free what the audio thread let go of;
    // the headless device renders the frame's audio here.
    virtual void OnFrame() = 0;
};

}  // namespace TOVAMI::Engine::Audio
