#pragma once
// The desktop host: owns the window, the OpenGL renderer, the image decoder, the input source and
// the steady clock, hands them to an Application as its services and runs its frames: SDL events,
// one Application frame, present, then wait for the frame cap (vsync on besides).
//
//   SdlHost host(options);
//   Application app(host.Services());
//   ... register and load scenes ...
//   return host.Run(app);

#include <filesystem>
#include <memory>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/sdl/GlRenderer.h"
#include "engine/sdl/SdlImage.h"
#include "engine/sdl/SdlInput.h"
#include "engine/sdl/SdlWindow.h"

namespace TOVAMI::Engine::Sdl {

struct SdlHostOptions {
    WindowOptions Window;
    std::filesystem::path ContentDirectory;
    // Stop after this many frames (0: run until the application or the window closes).
    long long Frames = 0;
    // A PNG of the last frame is written here when the run ends.
    std::filesystem::path Screenshot;
    // Open the SDL audio output for the application (off in tests that need no sound card).
    bool Audio = true;
    // When above 0, the application runs on a virtual clock advanced by 1 / FixedFps seconds per
    // frame, as fast as frames render (screenshots at exact times); sound keeps its own pace.
    int FixedFps = 0;
};

class SdlHost {
public:
    // Opens the window and the renderer. Throws std::runtime_error (no display, no OpenGL 3.3).
    explicit SdlHost(SdlHostOptions options);
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The services for the Application (a new audio device each call when audio is on).
    EngineServices Services();

    // Runs frames until the application quits, the window is closed or `Frames` frames ran; then
    // writes the screenshot if one was asked for. Returns 0, or 1 when the screenshot failed.
    int Run(Application& app);
    // Handles pending SDL events and runs one frame, presented (tests that step frame by frame).
    void Step(Application& app);

    SdlWindow& Window() { return *window_; }
    GlRenderer& Renderer() { return *renderer_; }
    SdlInput& InputSource() { return input_; }
    const SdlImageDecoder& Decoder() const { return decoder_; }
    const IClock& Clock() const { return *clock_; }
    long long FramesRun() const { return framesRun_; }

private:
    void PumpEvents(Application& app);
    void RefreshScreen(Application& app);

    SdlHostOptions options_;
    SteadyClock steadyClock_;
    ManualClock virtualClock_;
    IClock* clock_ = &steadyClock_;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    SdlImageDecoder decoder_;
    std::unique_ptr<IVideoDecoder> video_;
    SdlInput input_;
    long long framesRun_ = 0;
    bool minimised_ = false;
};

}  // namespace TOVAMI::Engine::Sdl
