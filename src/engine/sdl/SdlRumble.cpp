/*
 * Keeps a list of open, rumble-capable controllers and plays each rumble on all of them. HasRumble
 * and Rumble both call Refresh first, which drops detached pads and looks for new ones, so the
 * list is brought up to date on use. ControllerCount only reads the list as the last refresh left
 * it.
 */
#include "engine/sdl/SdlRumble.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace TOVAMI::Engine::Sdl {

struct SdlRumble::Impl {
    struct Pad {
        SDL_GameController* Controller;
        SDL_JoystickID Id;
    };
    bool Started = false;
    // Starts at -1, which no device count equals, so the first Refresh always scans.
    int SeenDevices = -1;  // SDL_NumJoysticks() at the last scan
    std::vector<Pad> Pads;
};

SdlRumble::SdlRumble() : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(std::string("Gamepad rumble unavailable: ") + SDL_GetError());
        // Started stays false, which makes Refresh return at once and leaves the list empty.
        return;
    }
    impl_->Started = true;
    impl_->Pads.reserve(8);
}

SdlRumble::~SdlRumble() {
    if (!impl_->Started) return;
    // Controllers must be closed while the subsystem that owns them is still running.
    for (const Impl::Pad& pad : impl_->Pads) SDL_GameControllerClose(pad.Controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlRumble::Refresh() {
    if (!impl_->Started) return;
    auto& pads = impl_->Pads;
    // The predicate also closes each detached controller, so its entry must be erased straight
    // after.
    const auto gone = std::remove_if(pads.begin(), pads.end(), [](const Impl::Pad& pad) {
        if (SDL_GameControllerGetAttached(pad.Controller)) return false;
        SDL_GameControllerClose(pad.Controller);
        return true;
    });
    const bool lost = gone != pads.end();
    pads.erase(gone, pads.end());
    const int devices = SDL_NumJoysticks();
    // A pad lost forces a scan even at an equal count: with one unplugged and another plugged in,
    // the number stays the same.
    if (!lost && devices == impl_->SeenDevices) return;
    impl_->SeenDevices = devices;
    for (int index = 0; index < devices; ++index) {
        if (!SDL_IsGameController(index)) continue;
        // The index shifts as devices come and go; the instance id does not, so it is what tells
        // whether a pad is already open.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (std::any_of(pads.begin(), pads.end(), [id](const Impl::Pad& pad) { return pad.Id == id; })) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (!controller) continue;
        if (!SDL_GameControllerHasRumble(controller)) {
            SDL_GameControllerClose(controller);
            continue;
        }
        pads.push_back({controller, id});
        Log::Info(std::string("Gamepad rumble: ") + (SDL_GameControllerName(controller) ? SDL_GameControllerName(controller) : "controller"));
    }
}

bool SdlRumble::HasRumble() {
    Refresh();
    return !impl_->Pads.empty();
}

int SdlRumble::ControllerCount() const { return static_cast<int>(impl_->Pads.size()); }

void SdlRumble::Rumble(float intensity, float seconds) {
    Refresh();
    // Written as a negation so that NaN is rejected along with zero and negative durations.
    if (impl_->Pads.empty() || !(seconds > 0)) return;
    // Scales to SDL's 16-bit range: 0.5 becomes 32768, and anything above 1 becomes 65535.
    const auto strength = static_cast<Uint16>(std::lround(std::clamp(intensity, 0.0f, 1.0f) * 65535.0f));
    // At least a millisecond: a zero duration would stop the motors instead.
    const auto ms = static_cast<Uint32>(std::max(1L, std::lround(seconds * 1000.0f)));
    for (const Impl::Pad& pad : impl_->Pads) SDL_GameControllerRumble(pad.Controller, strength, strength, ms);
}

}  // namespace TOVAMI::Engine::Sdl
