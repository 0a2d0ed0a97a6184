/*
 * Runs the installed restart handler and lets an empty handler, a std::exception and a false
 * result all end in the same popup.
 */
#include "online/AppRestart.h"

#include <exception>
#include <string>

#include "common/PopupManager.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::Network {

namespace {
// The function-local static is built on first use, so SetHandler works even during static
// initialisation.
AppRestart::Handler& Slot() {
    static AppRestart::Handler handler;
    return handler;
}
}  // namespace

void AppRestart::SetHandler(Handler handler) { Slot() = std::move(handler); }

void AppRestart::Restart() {
    bool started = false;
    try {
        if (Slot()) started = Slot()();
        else Engine::Log::Error("This program cannot restart itself");
    } catch (const std::exception& error) {
        Engine::Log::Error(std::string("Restart failed: ") + error.what());
    }
    if (started) return;
    GameUI::Global::Popup::PopupManager::PopupSingleStatic(
        Language::LanguageManager::Translate("basic.gamesave.restarterror"), [] {
            // The application is looked up when the button is pressed, and null is tolerated.
            if (Engine::Application* app = Engine::Application::TryCurrent()) app->Quit();
        });
}

}  // namespace TOVAMI::Network
