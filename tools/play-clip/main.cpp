// play-clip FILE [--buffer FRAMES] [--low-pass HZ]: decodes FILE and plays it once through the
// SDL2 audio output, printing the configuration, latency and DSP clock. SDL_AUDIODRIVER=disk
// writes the output to a file instead of a sound card.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/sdl/SdlAudioDevice.h"

using namespace TOVAMI::Engine;

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::printf("usage: play-clip FILE [--buffer FRAMES] [--low-pass HZ]\n");
        return argc < 2 ? 2 : 0;
    }
    int buffer = 512;
    float lowPass = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--buffer") buffer = std::atoi(argv[i + 1]);
        if (option == "--low-pass") lowPass = static_cast<float>(std::atof(argv[i + 1]));
    }
    Log::AddSink(std::make_shared<StderrLogSink>());
    try {
        Audio::AudioEngine engine(std::make_unique<Sdl::SdlAudioDevice>(), {48000, buffer});
        Audio::AudioSource source(engine.GetMixer());
        source.SetClip(Audio::DecodeFile(argv[1], engine.GetMixer().SampleRate()));
        if (lowPass > 0) source.SetFilter(Audio::FilterKind::LowPass, {true, lowPass, 0.7071f});
        source.Play();
        Log::Info("Playing " + std::to_string(source.Clip()->Length()) + " s, output latency " +
                  std::to_string(engine.Device().OutputLatency() * 1000) + " ms");
        while (source.IsPlaying()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            engine.OnFrame();
        }
        Log::Info("Done at DSP time " + std::to_string(engine.DspTime()) + " s");
    } catch (const std::exception& error) {
        Log::Error(std::string("play-clip: ") + error.what());
        return 1;
    }
    return 0;
}
