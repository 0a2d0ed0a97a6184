/*
 * Forwards widget requests to callbacks shared by the whole program, skipping those not set; a
 * std::exception from the sound or link callback ends as a logged warning, so a failing service
 * doesn't break the press that asked for it.
 */
#include "engine/ui/UiServices.h"

#include <exception>

#include "engine/Log.h"

namespace TOVAMI::Engine::UI {

// Assigning nullptr empties a std::function, which the calls below test for.
void UiServices::Reset() {
    sound_ = nullptr;
    url_ = nullptr;
    clipboardGet_ = nullptr;
    clipboardSet_ = nullptr;
}

void UiServices::PlaySound(std::string_view soundKey) {
    if (soundKey.empty() || !sound_) return;
    try {
        sound_(soundKey);
    } catch (const std::exception& e) {
        Log::Warning(std::string("Interface sound failed: ") + e.what());
    }
}

void UiServices::OpenUrl(const std::string& url) {
    if (!url_) {
        Log::Info("Open URL: " + url);
        return;
    }
    try {
        url_(url);
    } catch (const std::exception& e) {
        Log::Warning(std::string("Opening a link failed: ") + e.what());
    }
}

std::string UiServices::GetClipboard() {
    return clipboardGet_ ? clipboardGet_() : std::string();
}

void UiServices::SetClipboardText(const std::string& text) {
    if (clipboardSet_) clipboardSet_(text);
}

}  // namespace TOVAMI::Engine::UI
