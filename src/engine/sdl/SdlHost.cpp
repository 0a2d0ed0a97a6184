/*
 * Runs an application on the desktop: it owns the window, the renderer, the input and the clocks,
 * and lends them out through Services. Run repeats Step, which handles the waiting events, lets
 * the application run a frame, presents it and swaps the window. Between steps Run either sleeps
 * until the next frame is due or, at a fixed frame rate, advances a virtual clock without
 * sleeping.
 */
#include "engine/sdl/SdlHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/Log.h"
#include "engine/ffmpeg/VideoDecoder.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/ui/UiServices.h"

namespace TOVAMI::Engine::Sdl {

SdlHost::SdlHost(SdlHostOptions options) : options_(std::move(options)) {
    if (options_.FixedFps > 0) clock_ = &virtualClock_;
    // The window has to exist before the renderer, which needs a current OpenGL context when it is
    // constructed.
    window_ = std::make_unique<SdlWindow>(options_.Window);
    const char* fontOverride = std::getenv("TOVAMI_FONT");
    GlRendererOptions rendererOptions;
    // The environment variable wins over the window settings unless it is unset or empty.
    rendererOptions.DefaultFont = fontOverride && *fontOverride ? fontOverride : window_->Settings().Font;
    renderer_ = std::make_unique<GlRenderer>(std::move(rendererOptions));
    video_ = std::make_unique<Ffmpeg::VideoDecoder>();
    // Links and the clipboard of the widgets go through the desktop.
    UI::UiServices::SetUrlOpener([](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("Cannot open " + url + ": " + SDL_GetError());
    });
    UI::UiServices::SetClipboard(
        [] {
            char* text = SDL_GetClipboardText();
            std::string result = text ? text : "";
            // SDL hands over ownership of the text, so it is copied into the string first and then
            // freed with SDL's own function.
            SDL_free(text);
            return result;
        },
        [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
}

SdlHost::~SdlHost() {
    renderer_.reset();  // GL objects go while the context lives
    window_.reset();
}

// Apart from the audio device, which is handed over, the services are borrowed pointers into this
// host, so it must outlive whoever uses them.
EngineServices SdlHost::Services() {
    EngineServices services;
    services.Clock = clock_;
    services.Renderer = renderer_.get();
    services.ImageDecoder = &decoder_;
    services.VideoDecoder = video_.get();
    services.InputSource = &input_;
    services.ContentDirectory = options_.ContentDirectory;
    services.ScreenInfo = window_->ScreenInfo();
    if (options_.Audio) services.AudioOutput = std::make_unique<SdlAudioDevice>();
    return services;
}

void SdlHost::RefreshScreen(Application& app) {
    const Screen now = window_->ScreenInfo();
    const Screen& was = app.GetScreen();
    // Compared after every pump instead of relying on resize events, so a change of DPI alone is
    // noticed too, and SetScreen is called only for a real difference.
    if (now.Width != was.Width || now.Height != was.Height || now.Dpi != was.Dpi) app.SetScreen(now);
}

void SdlHost::PumpEvents(Application& app) {
    const WindowSize size = window_->Size();
    const WindowSize drawable = window_->DrawableSize();
    // Window size and drawable size can differ on high-density displays, for example 800 x 600
    // against 1600 x 1200, so the input gets both. They are read once and hold for all events of
    // this pump.
    const PointerSpace space{size.Width, size.Height, drawable.Width, drawable.Height};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            // The rest of the queue is still drained, and the current Step finishes its frame
            // before Run looks at the request.
            app.Quit();
            continue;
        }
        if (window_->Handle(event)) continue;
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    app.NotifyFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input_.ReleaseAll();  // their releases would go to another window
                    app.NotifyFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // The flag keeps pause notifications paired: a repeated minimise event, or a
                    // shown event for a window that was not minimised, notifies nobody.
                    if (!minimised_) app.NotifyPause(true);
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (minimised_) app.NotifyPause(false);
                    minimised_ = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    app.Quit();
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    input_.MouseLeft();
                    break;
                default:
                    break;
            }
            continue;
        }
        input_.Handle(event, space);
    }
    RefreshScreen(app);
}

void SdlHost::Step(Application& app) {
    PumpEvents(app);
    app.RunFrame();
    // Asked again after the frame, since the size may have changed since the events were pumped.
    const WindowSize drawable = window_->DrawableSize();
    renderer_->Present(drawable.Width, drawable.Height);
    window_->Swap();
    ++framesRun_;
}

int SdlHost::Run(Application& app) {
    while (true) {
        const double frameStart = clock_->NowSeconds();
        Step(app);
        if (options_.Frames > 0 && framesRun_ >= options_.Frames) break;
        if (app.QuitRequested()) break;
        if (options_.FixedFps > 0) {
            // Time moves by exactly one frame however long the work took: at 60 fps, 120 frames
            // span two virtual seconds.
            virtualClock_.Advance(1.0 / options_.FixedFps);
            continue;
        }
        // The frame cap from the settings; vsync (when the driver has it) paces the swap besides.
        double next = app.GetFrameLimiter().NextFrameStart(frameStart);
        if (minimised_) next = std::max(next, frameStart + 0.05);  // nothing to show: run slowly
        // Only the rest of the frame is slept: if it began at 10.000, is due again at 10.050 and
        // took 0.012 s, the wait is 0.038 s. A late frame does not wait.
        const double wait = next - clock_->NowSeconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (!options_.Screenshot.empty()) {
        // Reads the renderer's own finished frame, so swapping the window does not matter. A PNG
        // that cannot be written makes the exit code 1.
        const Image frame = renderer_->ReadFrame();
        if (!WritePng(frame, options_.Screenshot)) return 1;
        Log::Info("Screenshot: " + options_.Screenshot.string() + " (" + std::to_string(frame.Width) + " x " +
                  std::to_string(frame.Height) + ")");
    }
    return 0;
}

}  // namespace TOVAMI::Engine::Sdl
