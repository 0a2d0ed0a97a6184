/*
 * Creates the SDL window with its OpenGL 3.3 core context and tracks how the window should look
 * when it is not fullscreen. The constructor merges saved settings with the caller's options, and
 * Handle and SetFullscreen then keep windowed_, windowedMaximized_ and fullscreen_ current as the
 * user resizes or switches. SaveSettings writes that state back, at the latest from the
 * destructor. The size queries feed ScreenInfo, which works in drawable pixels, while the
 * remembered size is in window coordinates.
 */
#include "engine/sdl/SdlWindow.h"

#include <SDL.h>

#include <stdexcept>

#include "engine/Log.h"

namespace TOVAMI::Engine::Sdl {

namespace {

std::runtime_error SdlFailure(const char* what) { return std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

// The desktop area left over by task bars and docks, or 1280 x 720 when SDL cannot tell or reports
// an empty area.
WindowSize UsableArea(int display) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return {1280, 720};
    return {usable.w, usable.h};
}

}  // namespace

SdlWindow::SdlWindow(const WindowOptions& options) : settingsFile_(options.SettingsFile) {
    // With an empty path nothing is loaded here or saved later, and settings_ keeps its defaults.
    if (!settingsFile_.empty()) settings_ = DesktopSettings::Load(settingsFile_);
    // A touch is a touch and a click a click: no synthetic mouse events from touches or back.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Nothing needs undoing if this throws, as no window exists yet.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw SdlFailure("SDL video");

    // These attributes must be set before the window is created, because SDL picks the pixel
    // format then.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own framebuffer
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    const WindowSize usable = UsableArea(0);
    // A size given by the caller wins over the saved one, also cancels a saved maximised state,
    // and is never written back. A one-off size therefore does not replace the user's own.
    persistSize_ = !options.Size.has_value();
    windowed_ = options.Size ? *options.Size : FitWindowSize(settings_.Window, usable);
    windowedMaximized_ = settings_.Maximized && !options.Size;
    // The caller's choice comes first if there is one, then the saved setting.
    const bool fullscreen = options.Fullscreen.value_or(settings_.Fullscreen);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Hidden) flags |= SDL_WINDOW_HIDDEN;
    if (windowedMaximized_ && !fullscreen) flags |= SDL_WINDOW_MAXIMIZED;
    window_ = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed_.Width,
                               windowed_.Height, flags);
    // A constructor that throws does not run the destructor, so each failure from here on has to
    // release what was already made.
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw SdlFailure("SDL window");
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw SdlFailure("OpenGL 3.3 core context");
    }
    // The swap interval belongs to the current context, so this comes before setting it.
    SDL_GL_MakeCurrent(window_, context_);
    // Adaptive vsync where the driver has it, plain vsync otherwise.
    if (options.VSync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!options.VSync) SDL_GL_SetSwapInterval(0);
    if (fullscreen) SetFullscreen(true);
    const WindowSize drawable = DrawableSize();
    Log::Info("Window: " + std::to_string(drawable.Width) + " x " + std::to_string(drawable.Height) + " pixels" +
              (fullscreen_ ? ", fullscreen" : ""));
}

SdlWindow::~SdlWindow() {
    // Saved first, while window_ is still set; SaveSettings does nothing without a window. The
    // context goes before the window it draws to, and the subsystems last.
    SaveSettings();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::SaveSettings() {
    if (settingsFile_.empty() || !window_) return;
    // Starting from the loaded settings keeps the stored size and maximised state when
    // persistSize_ is false.
    DesktopSettings saved = settings_;
    saved.Fullscreen = fullscreen_;
    if (persistSize_) {
        saved.Window = windowed_;
        saved.Maximized = windowedMaximized_;
    }
    // Avoids rewriting the file when nothing changed.
    if (saved.Window == settings_.Window && saved.Fullscreen == settings_.Fullscreen &&
        saved.Maximized == settings_.Maximized)
        return;
    // settings_ follows only a successful save, so after a failure the difference remains and the
    // next call tries again.
    if (saved.Save(settingsFile_)) settings_ = saved;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_) return;
    if (fullscreen) {
        // Remember where to come back to.
        windowedMaximized_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
        if (!windowedMaximized_) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            if (w > 0 && h > 0) windowed_ = {w, h};
        }
        // Desktop fullscreen keeps the display's mode and stretches the window over it.
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Log::Warning(std::string("Window: no fullscreen: ") + SDL_GetError());
            // fullscreen_ is still false here, so the state matches the window and a later call
            // can try again.
            return;
        }
        fullscreen_ = true;
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        fullscreen_ = false;
        // Returns to what was remembered on entry: maximised, or the earlier size, centred on the
        // display.
        if (windowedMaximized_) {
            SDL_MaximizeWindow(window_);
        } else {
            SDL_SetWindowSize(window_, windowed_.Width, windowed_.Height);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
}

void SdlWindow::ToggleFullscreen() { SetFullscreen(!fullscreen_); }

// Returns true only for the fullscreen shortcuts, F11 and Alt+Enter, which the caller need not
// pass on. Window events update the remembered state but return false, so others can react to them
// too.
bool SdlWindow::Handle(const SDL_Event& event) {
    // Repeats are left out, or holding F11 would keep flipping between the two modes.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
        const SDL_Keycode key = event.key.keysym.sym;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
            ToggleFullscreen();
            return true;
        }
        return false;
    }
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window_)) return false;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const Uint32 flags = SDL_GetWindowFlags(window_);
            const bool maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
            // Only the size of a plain window is remembered. If it is dragged to 1000 x 700 and
            // then maximised, windowed_ stays {1000, 700}, and that is the size to come back to.
            if (!fullscreen_ && (flags & SDL_WINDOW_FULLSCREEN) == 0 && !maximized && event.window.data1 > 0 &&
                event.window.data2 > 0)
                windowed_ = {event.window.data1, event.window.data2};
            return false;  // the host still refreshes the screen size
        }
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!fullscreen_) windowedMaximized_ = true;
            return false;
        case SDL_WINDOWEVENT_RESTORED:
            // Restoring from minimised can lead back to a maximised window, so the flag is asked
            // for, not assumed to be false.
            if (!fullscreen_) windowedMaximized_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
            return false;
        default:
            return false;
    }
}

WindowSize SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    // Can be larger than Size() on HiDPI displays, as the window is created with
    // SDL_WINDOW_ALLOW_HIGHDPI.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

WindowSize SdlWindow::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

float SdlWindow::Dpi() const {
    float diagonal = 0, horizontal = 0, vertical = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // Falls back to 96, the usual desktop value, when the display is unknown, the query fails or
    // the result is not positive.
    if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, &horizontal, &vertical) != 0 || !(diagonal > 0))
        return 96.0f;
    return diagonal;
}

Screen SdlWindow::ScreenInfo() const {
    Screen screen;
    const WindowSize drawable = DrawableSize();
    screen.Width = drawable.Width;
    screen.Height = drawable.Height;
    screen.Dpi = Dpi();
    // The whole drawable counts as safe: a desktop window has no notch or rounded corners to keep
    // clear of.
    screen.SafeArea = Rect{0, 0, static_cast<float>(drawable.Width), static_cast<float>(drawable.Height)};
    return screen;
}

// Shows the finished back buffer; with vsync on, this may wait for the display.
void SdlWindow::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace TOVAMI::Engine::Sdl
